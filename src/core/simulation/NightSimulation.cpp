/*
 * Plays a generated club night twice from one seed, once with the matching adapter choosing the
 * games and once with a random draw, and returns the fairness figures of both as JSON. The
 * constructor builds the roster, the courts and the first check-ins. Each round then reaches play,
 * which writes the games into the snapshot and moves the clock on, so what one round records is
 * what the next generation sees. Options have to pass check before a night is constructed, because
 * the constructor does not test them itself.
 */
#include "NightSimulation.h"

#include "reports/Fairness.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

namespace qv::simulation {
namespace {

using namespace qv::matching;

// Instants count milliseconds, so a minute is 60'000 and a round 900'000. The start is fixed
// rather than read from a clock, so that equal options give equal instants.
constexpr Instant kStart = 1'700'000'000'000;
constexpr Instant kMinute = 60'000;
constexpr Instant kRoundLength = 15 * kMinute;
constexpr int kMaximumPlayers = 999;
constexpr int kMaximumCourts = 99;
constexpr int kMaximumRounds = 500;

const std::string kEventId = "simulated-night";

// Draws below `bound` from the generator; the same on every platform, unlike the standard
// distributions.
std::uint64_t below(std::mt19937_64& random, std::uint64_t bound)
{
    // A zero bound answers 0 without drawing, which leaves the generator where it was. The modulo
    // favours low values slightly, which is negligible for bounds as small as these.
    return bound == 0 ? 0 : random() % bound;
}

// Walks from the back and swaps each slot with one at or before it, so a value may stay in place.
// It takes one draw fewer than there are values; changing the number or order of draws changes
// everything taken later from the same generator.
template <typename T>
void shuffle(std::vector<T>& values, std::mt19937_64& random)
{
    for (std::size_t index = values.size(); index > 1; --index)
        std::swap(values[index - 1], values[below(random, index)]);
}

Error invalidOption(const std::string& message)
{
    return Error::of(ErrorCode::INVALID_ARGUMENT, message);
}

domain::EventFormat domainFormat(MatchFormat format)
{
    return format == MatchFormat::SINGLES ? domain::EventFormat::SINGLES
                                          : domain::EventFormat::DOUBLES;
}

SnapshotAttendance checkIn(const std::string& playerId, Instant at)
{
    return {kEventId,
            playerId,
            AttendanceStatus::AVAILABLE,
            at,
            at,
            {{AttendanceEntryType::CHECKED_IN, at}}};
}

} // namespace

Result<void> SimulationOptions::check() const
{
    if (players < 1 || players > kMaximumPlayers)
        return invalidOption(fmt::format("players must be from 1 to {}", kMaximumPlayers));
    if (courts < 1 || courts > kMaximumCourts)
        return invalidOption(fmt::format("courts must be from 1 to {}", kMaximumCourts));
    if (rounds < 1 || rounds > kMaximumRounds)
        return invalidOption(fmt::format("rounds must be from 1 to {}", kMaximumRounds));
    // Late players and leavers are separate groups cut from one shuffled order, so together they
    // have to fit into the roster: with 16 players, 10 late and 7 leavers are refused.
    if (late < 0 || leavers < 0 || late + leavers > players)
        return invalidOption("late and leavers must not be negative nor together exceed players");
    return success();
}

SimulatedNight::SimulatedNight(const SimulationOptions& options)
    : m_options(options)
{
    m_snapshot.policy = options.policy;
    std::mt19937_64 random(options.seed);
    const auto count = static_cast<std::size_t>(options.players);

    std::vector<int> levels;
    // Spreads the levels evenly before they are shuffled. With 16 players, index 2 gives 1 + 20 /
    // 16 = 2 and index 15 gives 1 + 150 / 16 = 10. With fewer than ten players some levels are
    // skipped: four players get 1, 3, 6 and 8.
    for (std::size_t index = 0; index < count; ++index)
        levels.push_back(1 + static_cast<int>(index * 10 / count));
    shuffle(levels, random);

    std::vector<std::size_t> order(count);
    for (std::size_t index = 0; index < count; ++index)
        order[index] = index;
    // This second shuffle decides who is late and who leaves, independently of skill. The first
    // lateCount entries arrive late and the next leaverCount leave early, so nobody is both.
    shuffle(order, random);

    m_roster.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        m_roster[index].id = fmt::format("player-{:03}", index + 1);
        m_roster[index].skillLevel = levels[index];
    }
    const auto lateCount = static_cast<std::size_t>(options.late);
    const auto leaverCount = static_cast<std::size_t>(options.leavers);
    // Rounds are numbered from 0, and late players arrive for round 1 up to half the night: 1 to 5
    // out of 10 rounds. In a night of one round they arrive for round 1, which is not played.
    const int lastArrival = std::max(1, options.rounds / 2);
    for (std::size_t index = 0; index < lateCount; ++index)
        m_roster[order[index]].arrivesForRound =
            1 + static_cast<int>(below(random, static_cast<std::uint64_t>(lastArrival)));
    // With 10 rounds the last round a leaver plays is between 4 and 8, so round 9 is missed at the
    // latest. With a single round both bounds are 0, and the leaver still plays it.
    const int firstLeaving = std::max(0, options.rounds / 2 - 1);
    const int lastLeaving = std::max(firstLeaving, options.rounds - 2);
    for (std::size_t index = lateCount; index < lateCount + leaverCount; ++index)
        m_roster[order[index]].leavesAfterRound =
            firstLeaving
            + static_cast<int>(
                below(random, static_cast<std::uint64_t>(lastLeaving - firstLeaving + 1)));

    auto& event = m_snapshot.event;
    event = {kEventId,
             "Simulated night",
             EventMode::TIMER_BASED,
             options.format,
             EventStatus::RUNNING,
             kStart - 30 * kMinute,
             kStart - 20 * kMinute,
             std::nullopt,
             std::nullopt};
    for (const auto& player : m_roster) {
        // Drawn for late players too, in roster order. Below, substr(7) cuts off "player-" and
        // leaves the number, such as "001", so the prefix and that offset have to change together.
        const auto gender = below(random, 2) == 0 ? Gender::FEMALE : Gender::MALE;
        m_snapshot.players.push_back(
            {player.id, "Player", player.id.substr(7), player.skillLevel, gender, true});
        // Late players are already among the snapshot's players but have no attendance until
        // advanceTo checks them in.
        if (player.arrivesForRound == 0)
            m_snapshot.attendance.push_back(checkIn(player.id, kStart - 10 * kMinute));
    }
    for (int court = 1; court <= options.courts; ++court) {
        const auto id = fmt::format("court-{:02}", court);
        m_snapshot.courts.push_back({id, fmt::format("Court {}", court), true});
        m_snapshot.eventCourts.push_back({kEventId, id, true});
    }
    advanceTo(0);
}

Instant SimulatedNight::roundStart(int round) const
{
    return kStart + round * kRoundLength;
}

void SimulatedNight::advanceTo(int round)
{
    // From here on m_round is the zero-based round to be generated next. For round 2, which starts
    // 30 minutes into the night, late players are checked in at minute 25 and generation sees
    // minute 28.
    m_round = round;
    if (round > 0) {
        for (const auto& player : m_roster) {
            if (player.arrivesForRound == round)
                m_snapshot.attendance.push_back(
                    checkIn(player.id, roundStart(round) - 5 * kMinute));
        }
    }
    m_snapshot.now = roundStart(round) - 2 * kMinute;
}

RoundSelection SimulatedNight::nextSelection() const
{
    RoundSelection selection;
    for (const auto& eventCourt : m_snapshot.eventCourts)
        selection.courtIds.push_back(eventCourt.courtId);
    for (const auto& player : m_roster) {
        // Somebody whose last round is 4 is excluded once m_round is 5. Their attendance still
        // reads AVAILABLE at that point, since play marks them LEFT only when the round starts, so
        // this list is what keeps them out.
        if (player.leavesAfterRound && *player.leavesAfterRound < m_round)
            selection.excludedPlayerIds.push_back(player.id);
    }
    return selection;
}

std::vector<std::string> SimulatedNight::presentForNextRound() const
{
    std::vector<std::string> present;
    for (const auto& player : m_roster) {
        const bool gone = player.leavesAfterRound && *player.leavesAfterRound < m_round;
        if (player.arrivesForRound <= m_round && !gone)
            present.push_back(player.id);
    }
    return present;
}

void SimulatedNight::play(const std::vector<domain::ProposedGame>& games)
{
    const Instant start = roundStart(m_round);
    // Has to run before the new games are added, or they would be finished at the instant they
    // start.
    for (auto& game : m_snapshot.games) {
        if (game.status == GameStatus::PLAYING) {
            game.status = GameStatus::FINISHED;
            game.finishedAt = start;
        }
    }
    for (auto& attendance : m_snapshot.attendance) {
        const auto player = std::find_if(m_roster.begin(), m_roster.end(), [&](const auto& p) {
            return p.id == attendance.playerId;
        });
        // Attendance is created from roster ids alone, so the search finds a player. The status
        // test keeps a second LEFT entry from being added in every later round.
        if (player->leavesAfterRound && *player->leavesAfterRound < m_round
            && attendance.status != AttendanceStatus::LEFT) {
            attendance.status = AttendanceStatus::LEFT;
            attendance.currentAvailableSince.reset();
            attendance.events.push_back({AttendanceEntryType::LEFT, start});
        }
    }
    for (const auto& proposed : games) {
        SnapshotGame game;
        // The round counts from 1 in the id, as in "game-001-court-01". Ids stay distinct as long
        // as a round uses a court once.
        game.id = fmt::format("game-{:03}-{}", m_round + 1, proposed.courtId);
        game.eventId = kEventId;
        game.courtId = proposed.courtId;
        game.format = m_options.format;
        for (std::size_t team = 0; team < 2 && team < proposed.teams.size(); ++team)
            game.teams[team].playerIds = proposed.teams[team].playerIds;
        game.status = GameStatus::PLAYING;
        game.createdAt = m_snapshot.now;
        game.startedAt = start;
        m_snapshot.games.push_back(std::move(game));
    }
    // An entry is added even when no games were played, because nightFigures takes the position in
    // this list as the round number.
    m_played.push_back(games);
    advanceTo(m_round + 1);
}

Result<void> SimulatedNight::playWithMatching(const runtime::MatchingAdapter& adapter)
{
    auto decision = adapter.generateRound(m_snapshot, nextSelection());
    // On failure the night stays as it was. A decision without a round is played as an empty one
    // instead, so time still moves on.
    if (!decision)
        return decision.error();
    play(decision->round ? decision->round->assignments : std::vector<domain::ProposedGame>{});
    return success();
}

void SimulatedNight::playAtRandom(std::mt19937_64& draws)
{
    auto present = presentForNextRound();
    shuffle(present, draws);
    const std::size_t size = groupSize(m_options.format);
    const std::size_t perTeam = size / 2;
    std::vector<domain::ProposedGame> games;
    std::size_t next = 0;
    for (const auto& eventCourt : m_snapshot.eventCourts) {
        // Courts fill in order until too few players remain for a whole game; the rest sit out.
        // With groups of four, 10 players fill two courts and two sit out.
        if (next + size > present.size())
            break;
        domain::ProposedGame game;
        game.courtId = eventCourt.courtId;
        game.format = domainFormat(m_options.format);
        game.source = domain::ProposalSource::MANUAL;
        for (int team = 0; team < 2; ++team) {
            domain::Team players;
            for (std::size_t place = 0; place < perTeam; ++place)
                players.playerIds.push_back(present[next++]);
            game.teams.push_back(std::move(players));
        }
        games.push_back(std::move(game));
    }
    play(games);
}

Json nightFigures(const SimulatedNight& night)
{
    // Computed by the same code as a stored night's fairness, so the two always agree.
    reports::FairnessInput input;
    const auto rounds = night.rounds().size();
    for (const auto& player : night.roster()) {
        reports::FairnessPlayer entry;
        entry.id = player.id;
        entry.skillLevel = player.skillLevel;
        for (std::size_t round = 0; round < rounds; ++round) {
            const int r = static_cast<int>(round);
            // The same bounds as in presentForNextRound, applied to each past round: the arrival
            // round and the last round both count as present.
            entry.present.push_back(player.arrivesForRound <= r
                                    && !(player.leavesAfterRound && *player.leavesAfterRound < r));
        }
        entry.presentAllNight = player.arrivesForRound == 0 && !player.leavesAfterRound;
        if (player.arrivesForRound > 0)
            entry.arrivesForRound = player.arrivesForRound;
        entry.leavesAfterRound = player.leavesAfterRound;
        input.players.push_back(std::move(entry));
    }
    for (const auto& round : night.rounds()) {
        auto& games = input.rounds.emplace_back();
        for (const auto& game : round)
            games.push_back(game.teams);
    }
    input.courtsPerRound = night.options().courts;
    return reports::fairnessJson(reports::fairnessFigures(input));
}

Result<Json> simulateNight(const SimulationOptions& options,
                           const runtime::MatchingAdapter& adapter)
{
    if (auto checked = options.check(); !checked)
        return checked.error();
    SimulatedNight matched(options);
    SimulatedNight baseline(options);
    // The baseline draws from its own stream, so the roster is the same for both nights.
    std::mt19937_64 draws(options.seed ^ 0x9e3779b97f4a7c15ULL);
    // Both nights advance in step. If matching fails in one round, the error is returned and no
    // figures are reported for either night.
    for (int round = 0; round < options.rounds; ++round) {
        if (auto played = matched.playWithMatching(adapter); !played)
            return played.error();
        baseline.playAtRandom(draws);
    }
    return Json{{"options",
                 {{"players", options.players},
                  {"courts", options.courts},
                  {"rounds", options.rounds},
                  {"format", enumName(options.format)},
                  {"seed", options.seed},
                  {"late", options.late},
                  {"leavers", options.leavers},
                  {"policy", enumName(options.policy)}}},
                {"matching", nightFigures(matched)},
                {"randomBaseline", nightFigures(baseline)}};
}

} // namespace qv::simulation
