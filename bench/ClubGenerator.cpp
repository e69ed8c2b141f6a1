/*
 * Fills an empty database with a made-up club: staff, courts, members and a run of past nights,
 * the last of which is still being played. One seeded random stream and a fake clock drive it, so
 * the order of the draws is part of the result. The club is set up first, then the nights are
 * written in date order, one transaction each, through the same persistence bundle the services
 * use. Within a night, presences are planned first, then checked in, drawn into rounds and summed
 * up in a runtime checkpoint. Running totals and the ids a benchmark needs are gathered along the
 * way and returned.
 */
#include "ClubGenerator.h"

#include "domain/Attendance.h"
#include "domain/ClubEventSnapshot.h"
#include "domain/Game.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/schema/MigrationRunner.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Crypto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace qv::bench {
namespace {

using namespace qv::domain;
using persistence::PersistenceBundle;
using persistence::Transaction;

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kDay = 86'400'000;
// 2020-02-04 18:30 (local club time, kept as UTC here): the first night of the history.
constexpr std::int64_t kFirstNightMs = 1'580'841'000'000;

// These four are in seconds, while instants are in milliseconds, hence the factors of 1000 below.
// A round takes 720 + 60 = 780 s from start to start. Preparation and lock count back from the end
// of play, so they fall 600 s and 660 s into the round.
constexpr std::int64_t kPlayingSeconds = 720;
constexpr std::int64_t kChangeoverSeconds = 60;
constexpr std::int64_t kPreparationSeconds = 120;
constexpr std::int64_t kLockSeconds = 60;
constexpr std::int64_t kFeeMinor = 800;

constexpr std::array kFirstNames = {
    "Aroha", "Ben",    "Chen",   "Dana", "Eli",    "Fiona", "George", "Hana",  "Ivan",  "Jade",
    "Kiri",  "Liam",   "Mere",   "Noah", "Olivia", "Priya", "Quinn",  "Rangi", "Sofia", "Tama",
    "Uma",   "Vikram", "Wiremu", "Xin",  "Yusuf",  "Zara",  "Amir",   "Bella"};
constexpr std::array kLastNames = {"Ngata", "Smith",  "Li",       "Patel",  "Walker",
                                   "Tane",  "Brown",  "Kumar",    "Wilson", "Chen",
                                   "Te Ao", "Taylor", "Singh",    "Martin", "Parata",
                                   "Young", "Wong",   "Anderson", "Kim",    "Hohaia"};

struct Member
{
    // The id of the saved player row; skillLevel is a copy of that row's value, kept so that
    // drawing teams needs no query.
    std::string id;
    int skillLevel = 5;
    // How likely the member is to come on a given night, relative to the others.
    double regularity = 1.0;
    // Cleared on retirement. The entry itself stays in the list, so the list's size still counts
    // everyone who ever joined.
    bool active = true;
};

// One player's presence at one night: the history elements in order.
struct Presence
{
    std::string playerId;
    std::vector<AttendanceEvent> timeline;
    // Games drawn for this player tonight. drawRound raises it and uses it to put those who have
    // played least first.
    int gamesPlayed = 0;

    // Needs a timeline with at least one element; playNight drops empty presences before anything
    // asks for the arrival.
    [[nodiscard]] Instant arrival() const { return timeline.front().at; }
    // The last element at or before t decides, so an element exactly at t already counts. The loop
    // stops at the first later one, which is right only while the timeline is in ascending order.
    // Before the check-in the answer is false.
    [[nodiscard]] bool availableAt(Instant t) const
    {
        bool available = false;
        for (const auto& element : timeline) {
            if (element.at > t)
                break;
            available = element.type == AttendanceEventType::CHECKED_IN
                        || element.type == AttendanceEventType::RESUMED;
        }
        return available;
    }
};

// Propagates the first failure of a generation step.
#define QV_GENERATE(expression)                                                                    \
    do {                                                                                           \
        if (auto qvStep = (expression); !qvStep)                                                   \
            return qvStep.error();                                                                 \
    } while (false)

// Ids, names' skill levels, attendance and scores all draw from m_random. Adding, removing or
// reordering a single draw therefore changes everything generated after it, even with the same
// seed.
class Generator
{
public:
    Generator(PersistenceBundle& persistence, platform::FakeClock& clock, const ClubShape& shape)
        : m_persistence(persistence)
        , m_clock(clock)
        , m_shape(shape)
        , m_random(shape.seed)
    {}

    Result<GeneratedClub> run()
    {
        const int nights = std::max(1, m_shape.years * m_shape.nightsPerYear);
        // About a tenth of the players join later, but at least 8 are there from the start. With
        // 100 players there are 90 founders and 10 joiners; with 8 there are no joiners.
        const int founders = std::max(8, m_shape.players - m_shape.players / 10);
        // Thirty days before the first night, so that the club's own rows are older than any
        // night.
        m_clock.setNowMs(kFirstNightMs - 30 * kDay);
        QV_GENERATE(transaction([&](const Transaction& tx) { return setUpClub(founders, tx); }));

        const int joiners = std::max(0, m_shape.players - founders);
        for (int night = 0; night < nights; ++night) {
            // Only the last night is left running; findRunningEvent in the benchmark depends on
            // there being one.
            const bool running = night == nights - 1;
            const Instant start = nightStart(night);
            // Set before the night is written, so that what takes its time from the clock lands
            // shortly before play. Event and game times are computed from the start instead.
            m_clock.setNowMs(start - 45 * kMinute);
            // Joiners are spread by whole division: 299 nights and 20 joiners give one every 14
            // nights, which is 21 chances, and the size check stops the 21st. With more joiners
            // than nights the step is 1 and some never join. Both changes come before playNight,
            // so they already count for that night's attendees.
            auto played = transaction([&](const Transaction& tx) -> Result<void> {
                // Members join and stop playing along the way.
                if (joiners > 0 && (night + 1) % std::max(1, nights / joiners) == 0
                    && static_cast<int>(m_members.size()) < m_shape.players)
                    QV_GENERATE(addMember(tx));
                // Nights 36, 73, 110 and so on, counted from 0.
                if (night % 37 == 36)
                    QV_GENERATE(retireMember(tx));
                return playNight(night, start, running, tx);
            });
            if (!played)
                return played.error();
        }
        // The middle of the history, so normally a finished night; with a single night it is the
        // running one.
        m_club.typicalNightId = m_club.nightIds.at(m_club.nightIds.size() / 2);
        m_club.players = static_cast<std::int64_t>(m_members.size());
        return m_club;
    }

private:
    template <typename Work>
    Result<void> transaction(Work&& work)
    {
        return m_persistence.transactionManager.run(
            [&](const Transaction& tx) -> Result<void> { return work(tx); });
    }

    [[nodiscard]] Instant nightStart(int night) const
    {
        // Nights spread evenly over each year, always at the same time of day.
        const double spacingDays = 365.25 / static_cast<double>(m_shape.nightsPerYear);
        // Rounding down to whole days keeps the time of day. At 50 nights a year the spacing is
        // 7.305 days, so nights 1, 2, 3 and 4 fall on days 7, 14, 21 and 29.
        const auto day = static_cast<std::int64_t>(std::floor(night * spacingDays));
        return kFirstNightMs + day * kDay;
    }

    // The bytes come from the seeded stream rather than from a crypto service, so the ids repeat
    // with the seed as well.
    std::string newId()
    {
        platform::Bytes bytes(16);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(m_random() & 0xffU);
        return platform::formatUuidV4(std::move(bytes));
    }

    std::string base64Of(std::size_t count)
    {
        platform::Bytes bytes(count);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(m_random() & 0xffU);
        return platform::base64Encode(bytes);
    }

    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    bool chance(double probability) { return uniform() < probability; }

    // The order matters: the owner's id goes into the staff and the profiles, and the court ids
    // into both profiles, so each is created before it is used.
    Result<void> setUpClub(int founders, const Transaction& tx)
    {
        const std::array<std::pair<const char*, Sport>, 3> clubs = {
            std::pair{"Riverside Badminton Club", Sport::BADMINTON},
            std::pair{"Hillside Shuttlers", Sport::BADMINTON},
            std::pair{"Harbour Racquets", Sport::BADMINTON}};
        for (const auto& [name, sport] : clubs) {
            Organisation organisation;
            organisation.id = newId();
            organisation.name = name;
            organisation.sport = sport;
            organisation.defaultEventFeeMinor = kFeeMinor;
            organisation.createdAt = m_clock.nowMs();
            QV_GENERATE(m_persistence.organisations.save(organisation, tx));
            // The position has a meaning later: the first is the owner, and checkIn takes a
            // visitor's home club from positions 1 and 2.
            m_organisations.push_back(organisation.id);
        }
        m_club.ownerOrganisationId = m_organisations.front();
        QV_GENERATE(
            m_persistence.organisations.setOwnerOrganisationId(m_club.ownerOrganisationId, tx));

        const std::array<std::pair<const char*, Role>, 4> staff = {
            std::pair{"Mere", Role::ADMIN},
            std::pair{"Tama", Role::OPERATOR},
            std::pair{"Sofia", Role::OPERATOR},
            std::pair{"Ivan", Role::OPERATOR}};
        for (const auto& [firstName, role] : staff) {
            User user;
            user.id = newId();
            user.organisationId = m_club.ownerOrganisationId;
            user.firstName = firstName;
            user.lastName = "Operator";
            user.role = role;
            user.createdAt = m_clock.nowMs();
            QV_GENERATE(m_persistence.users.save(user, tx));
            // Shaped like a real verifier; no key is derived, so nobody can sign in with it.
            PinVerifier verifier{
                user.id,
                base64Of(32),
                base64Of(16),
                "PBKDF2",
                Json{{"hash", "SHA-256"}, {"iterations", 600000}, {"keyLength", 256}},
                1};
            QV_GENERATE(m_persistence.pinCredentials.save(verifier, tx));
        }

        for (int i = 1; i <= m_shape.courts; ++i) {
            // Moves the time on by a millisecond per court, so that a time read from the clock
            // differs from one court to the next.
            m_clock.advanceMs(1);
            Court court{newId(), "Court " + std::to_string(i), true, std::nullopt, std::nullopt};
            QV_GENERATE(m_persistence.courts.save(court, tx));
            m_courts.push_back(court.id);
        }

        ClubEventProfile clubNight;
        clubNight.id = newId();
        clubNight.organisationId = m_club.ownerOrganisationId;
        clubNight.name = "Club Night";
        clubNight.isDefault = true;
        // The order here is playing, changeover, preparation, lock. EventConfiguration::timerBased
        // in playNight takes preparation before changeover, so the two lists cannot be copied from
        // one to the other.
        clubNight.timing = {
            kPlayingSeconds, kChangeoverSeconds, kPreparationSeconds, kLockSeconds, true};
        clubNight.defaultCourtIds = m_courts;
        clubNight.defaultFeeMinor = kFeeMinor;
        QV_GENERATE(m_persistence.clubEventProfiles.save(clubNight, tx));
        // Kept for playNight, which stores a snapshot of this profile with each night.
        m_profile = clubNight;

        // Starts as a copy, so whatever is not set again below is shared with the club night. No
        // night is generated from this profile.
        ClubEventProfile social = clubNight;
        social.id = newId();
        social.name = "Saturday Social";
        social.isDefault = false;
        social.timing = {600, 120, 90, 30, false};
        // Half the courts, rounded down, but at least one: 5 courts leave 2, and 1 court stays 1.
        social.defaultCourtIds.resize(std::max<std::size_t>(1, m_courts.size() / 2));
        social.defaultFeeMinor = 500;
        QV_GENERATE(m_persistence.clubEventProfiles.save(social, tx));

        for (int i = 0; i < founders; ++i)
            QV_GENERATE(addMember(tx));
        return success();
    }

    Result<void> addMember(const Transaction& tx)
    {
        m_clock.advanceMs(1);
        // Taken before the member is added, so it is the index the member will have; it selects
        // the names.
        const auto number = m_members.size();
        Player player;
        player.id = newId();
        player.firstName = kFirstNames.at(number % kFirstNames.size());
        // Adding number / 28 shifts the surnames by one more for each pass through the 28 first
        // names. Member 0 is Aroha Ngata and member 28 is Aroha Chen (1 + 28 = 29, remainder 9).
        // Full names first repeat after 560 members; with number alone they would repeat after
        // 140.
        player.lastName = kLastNames.at((number / kFirstNames.size() + number) % kLastNames.size());
        // Nine coin flips plus one give levels from 1 to 10, with 5 and 6 the most common and the
        // extremes rare.
        player.skillLevel = 1 + std::binomial_distribution<int>(9, 0.5)(m_random);
        // The second draw is made only when the first one fails, which gives 50 % female, 47.5 %
        // male and 2.5 % other.
        player.gender =
            chance(0.5) ? Gender::FEMALE : (chance(0.95) ? Gender::MALE : Gender::OTHER);
        QV_GENERATE(m_persistence.players.save(player, tx));
        // The product of two uniform draws leans towards 0, so most members come seldom and a few
        // come often. The 0.15 keeps the weight above zero, which chooseAttendees needs because it
        // divides by it.
        m_members.push_back(
            {player.id, player.skillLevel, 0.15 + 0.85 * uniform() * uniform(), true});
        return success();
    }

    Result<void> retireMember(const Transaction& tx)
    {
        Member& member = m_members.at(
            static_cast<std::size_t>(between(0, static_cast<int>(m_members.size()) - 1)));
        // The draw covers retired members too. Hitting one changes nothing, so there can be fewer
        // retirements than calls.
        if (!member.active)
            return success();
        member.active = false;
        auto player = m_persistence.players.findById(member.id, tx);
        if (!player)
            return player.error();
        // Changes the stored row rather than building a new one, so that the name, skill and
        // gender stay as they were.
        Player retired = **player;
        retired.active = false;
        return m_persistence.players.save(retired, tx);
    }

    // Weighted choice without replacement: regular members come more often.
    std::vector<const Member*> chooseAttendees()
    {
        const int spread = std::max(1, m_shape.playersPerNight / 10);
        // With 60 players per night the spread is 6, so between 54 and 66 are wanted; never fewer
        // than the 4 that one doubles game needs.
        const int wanted = std::max(4, m_shape.playersPerNight + between(-spread, spread));
        std::vector<std::pair<double, const Member*>> keyed;
        for (const auto& member : m_members) {
            // Raising a uniform draw to 1 / weight and keeping the largest keys gives the weighted
            // choice. For the same draw of 0.5, a regularity of 1 keeps 0.5 while 0.25 gives 0.5
            // to the 4th, 0.0625, and so usually loses.
            if (member.active)
                keyed.emplace_back(std::pow(uniform(), 1.0 / member.regularity), &member);
        }
        // When fewer members are active than wanted, all of them come.
        const auto count = std::min<std::size_t>(keyed.size(), static_cast<std::size_t>(wanted));
        std::partial_sort(keyed.begin(),
                          keyed.begin() + static_cast<std::ptrdiff_t>(count),
                          keyed.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        // The pointers lead into m_members and would dangle if it grew. Members are added before
        // the night is played, not during it.
        std::vector<const Member*> chosen;
        for (std::size_t i = 0; i < count; ++i)
            chosen.push_back(keyed[i].second);
        return chosen;
    }

    [[nodiscard]] Instant roundStart(Instant start, int round) const
    {
        // Rounds count from 1: round 1 begins at the start itself and round 3 begins 2 × 780 s =
        // 26 minutes later.
        return start
               + static_cast<Instant>(round - 1) * (kPlayingSeconds + kChangeoverSeconds) * 1000;
    }
    [[nodiscard]] Instant roundEnd(Instant start, int round) const
    {
        return roundStart(start, round) + kPlayingSeconds * 1000;
    }

    // Arrives before the first round or during the first few; some go away for a round, some
    // leave early, and a few of those come back.
    Presence presenceOf(const Member& member, Instant start)
    {
        const int rounds = m_shape.roundsPerNight;
        const int lateRound = std::min(rounds, 4);
        Presence presence;
        presence.playerId = member.id;
        // Seven in ten come 1 to 25 minutes before the first round. The others come 1 to 10
        // minutes before round 2, 3 or 4; for round 3, starting at minute 26, that is between
        // minutes 16 and 25, while round 2 is played. A night of one round has no late arrivals.
        const Instant arrival =
            chance(0.7) || rounds < 2
                ? start - between(1, 25) * kMinute
                : roundStart(start, between(2, std::max(2, lateRound))) - between(1, 10) * kMinute;
        presence.timeline.push_back({AttendanceEventType::CHECKED_IN, arrival});
        int lastRound = 0;
        if (rounds >= 4 && chance(0.12)) {
            // Stops two rounds short of the end, so that the round in which the player returns
            // exists.
            const int round = between(1, rounds - 2);
            // Someone who arrives after this round has ended is not paused, as the pause would
            // come before the check-in.
            if (roundEnd(start, round) > arrival) {
                // The pause misses exactly one round. For round 2, ending at minute 25, the player
                // pauses at 25:30, misses round 3 and resumes at 38:00, a minute before round 4
                // starts.
                presence.timeline.push_back(
                    {AttendanceEventType::PAUSED, roundEnd(start, round) + 30'000});
                presence.timeline.push_back(
                    {AttendanceEventType::RESUMED, roundStart(start, round + 2) - 60'000});
                lastRound = round + 2;
            }
        }
        // Nobody leaves before the end of round 5, nor before the end of the round after a return
        // from a pause.
        const int earliestLeave = std::max(lastRound + 1, 5);
        if (rounds >= 6 && earliestLeave <= rounds - 1 && chance(0.15)) {
            const int round = between(earliestLeave, rounds - 1);
            // Keeps the timeline ascending, which availableAt relies on.
            if (roundEnd(start, round) > presence.timeline.back().at) {
                presence.timeline.push_back(
                    {AttendanceEventType::LEFT, roundEnd(start, round) + 45'000});
                // The return is two minutes before the second round after leaving, so one round is
                // missed. It needs that round to exist.
                if (round + 2 <= rounds && chance(0.1))
                    presence.timeline.push_back({AttendanceEventType::CHECKED_IN,
                                                 roundStart(start, round + 2) - 2 * kMinute});
            }
        }
        return presence;
    }

    Result<Attendance> attendanceOf(const std::string& eventId, const Presence& presence)
    {
        // Derives the attendance row from the same timeline that checkIn appends as history, so
        // the two agree.
        return replayAttendance(eventId, presence.playerId, presence.timeline);
    }

    Result<std::int64_t>
    advanceRevision(const std::string& eventId, std::int64_t& revision, const Transaction& tx)
    {
        // Hands over the last known revision and keeps the new one, so each caller must pass on
        // the same variable. The number moves only on success.
        auto next = m_persistence.events.incrementRevision(eventId, revision, tx);
        if (!next)
            return next.error();
        revision = *next;
        return revision;
    }

    // Up to one game per court for the players available at the round's start, those who
    // have played least first; each court's four split so the two teams are even.
    std::vector<ProposedGame> drawRound(std::vector<Presence>& presences, Instant at)
    {
        // Pointers into the caller's list, so the games counted below are remembered for the next
        // round.
        std::vector<Presence*> waiting;
        for (auto& presence : presences) {
            if (presence.availableAt(at))
                waiting.push_back(&presence);
        }
        // Shuffling first and then sorting stably leaves players with equal game counts in random
        // order; without the shuffle the same people would be favoured on each tie.
        std::shuffle(waiting.begin(), waiting.end(), m_random);
        std::stable_sort(waiting.begin(), waiting.end(), [](const Presence* a, const Presence* b) {
            return a->gamesPlayed < b->gamesPlayed;
        });
        // Only full fours play: 18 waiting players on 5 courts make 4 games, and 2 sit out. With
        // fewer than 4 waiting the round is empty.
        const std::size_t courts = std::min(m_courts.size(), waiting.size() / 4);
        std::vector<ProposedGame> games;
        for (std::size_t court = 0; court < courts; ++court) {
            std::array<Presence*, 4> four{waiting[court * 4],
                                          waiting[court * 4 + 1],
                                          waiting[court * 4 + 2],
                                          waiting[court * 4 + 3]};
            // Strongest first, so that the first and fourth can face the second and third: levels
            // 8, 6, 5 and 3 make 11 against 11. m_skill must already hold each player, which
            // playNight sees to.
            std::sort(four.begin(), four.end(), [&](const Presence* a, const Presence* b) {
                return m_skill.at(a->playerId) > m_skill.at(b->playerId);
            });
            games.push_back({m_courts[court],
                             EventFormat::DOUBLES,
                             {{{four[0]->playerId, four[3]->playerId}},
                              {{four[1]->playerId, four[2]->playerId}}},
                             ProposalSource::MATCHING_ENGINE});
            for (auto* presence : four)
                ++presence->gamesPlayed;
        }
        return games;
    }

    GameResult resultOfGame()
    {
        const bool team1 = chance(0.5);
        // One game in five has a winner but no score.
        if (chance(0.2))
            return {team1 ? GameOutcome::TEAM_1_WIN : GameOutcome::TEAM_2_WIN,
                    std::nullopt,
                    std::nullopt};
        std::int64_t winner = 21;
        std::int64_t loser = between(6, 19);
        if (chance(0.1)) {
            // A game that goes beyond 21: 24 becomes 26:24. The winner is capped at 30 and the
            // loser is then set to 29, so a draw of 28 gives 30:29.
            loser = between(20, 28);
            winner = std::min<std::int64_t>(loser + 2, 30);
            if (winner == 30)
                loser = 29;
        }
        return team1 ? GameResult{GameOutcome::TEAM_1_WIN, winner, loser}
                     : GameResult{GameOutcome::TEAM_2_WIN, loser, winner};
    }

    Result<void> playRoundGames(const std::string& eventId,
                                const std::vector<ProposedGame>& round,
                                Instant startedAt,
                                bool stillPlaying,
                                const Transaction& tx)
    {
        for (const auto& assignment : round) {
            // Games go through the domain's own transitions in order. Each step runs only if the
            // one before succeeded, so the first error reaches the check before the save.
            auto game = createGame({newId(),
                                    eventId,
                                    assignment.courtId,
                                    assignment.format,
                                    assignment.teams,
                                    startedAt});
            if (game)
                game = startGame(*game, startedAt);
            if (game && !stillPlaying) {
                // One game in a hundred is cancelled after five minutes and gets no result. Its
                // players keep it in their count, since drawRound counted it beforehand.
                if (chance(0.01))
                    game = cancelGame(*game, startedAt + 5 * kMinute);
                else {
                    game = finishGame(*game, startedAt + kPlayingSeconds * 1000);
                    if (game)
                        game = recordGameResult(*game, resultOfGame());
                }
            }
            if (!game)
                return game.error();
            QV_GENERATE(m_persistence.games.save(*game, tx));
            ++m_club.games;
        }
        return success();
    }

    Result<void> proposeNextRound(const std::string& eventId,
                                  const std::string& key,
                                  std::vector<Presence>& presences,
                                  Instant at,
                                  std::int64_t baseRevision,
                                  const Transaction& tx)
    {
        std::vector<Presence> copy = presences; // proposing plays nothing yet
        auto assignments = drawRound(copy, at);
        // Courts without a game are listed as unassigned, so that each of the club's courts
        // appears in the proposal one way or the other.
        std::set<std::string> used;
        for (const auto& assignment : assignments)
            used.insert(assignment.courtId);
        ProposedRound round{eventId, assignments, {}, at};
        for (const auto& courtId : m_courts) {
            if (used.count(courtId) == 0)
                round.unassignedCourtIds.push_back(courtId);
        }
        PendingProposal proposal;
        proposal.id = key;
        proposal.eventId = eventId;
        std::vector<AssignmentPolicy> policies;
        // Varies the stored shapes by position. With 5 games, 1 and 4 get a policy with a relaxed
        // preference, 2 is marked as adjusted, and 0 and 3 stay plain.
        for (std::size_t i = 0; i < round.assignments.size(); ++i) {
            if (i % 3 == 2)
                round.assignments[i].source = ProposalSource::MATCHING_ENGINE_ADJUSTED;
            else if (i % 3 == 1)
                policies.push_back({round.assignments[i].courtId,
                                    round.assignments[i].teams,
                                    {RelaxationPriority::PREFERENCE}});
        }
        // Moved only now, because the loop above still reads the assignments.
        proposal.proposal = std::move(round);
        proposal.assignmentPolicies = std::move(policies);
        proposal.createdAt = at;
        proposal.generationKey = key;
        // The revision the proposal was drawn from; the caller advances it after this call.
        proposal.baseRevision = baseRevision;
        QV_GENERATE(m_persistence.pendingProposals.save(proposal, tx));
        ++m_club.pendingProposals;
        return success();
    }

    Result<void> playNight(int night, Instant start, bool running, const Transaction& tx)
    {
        const int rounds = m_shape.roundsPerNight;
        // The running night stops at half its rounds, at least one: 9 rounds leave 4 played. Its
        // present moment is 600 + 50 = 650 s into that round, so 50 s after the proposal and 10 s
        // before the lock.
        const int playedRounds = running ? std::max(1, rounds / 2) : rounds;
        // The running night stands just after its next round was proposed, before the lock.
        const Instant now = running ? roundStart(start, playedRounds)
                                          + (kPlayingSeconds - kPreparationSeconds) * 1000 + 50'000
                                    : roundEnd(start, rounds) + 10 * kMinute;

        Event event;
        event.id = newId();
        event.name = "Club Night " + std::to_string(night + 1);
        event.configuration = EventConfiguration::timerBased(
            {kPlayingSeconds, kPreparationSeconds, kChangeoverSeconds, true, true});
        event.feeMinor = kFeeMinor;
        event.createdAt = start - 40 * kMinute;
        // Saved as running first, whichever night it is; a finished night is saved a second time
        // at the end with its final status.
        event.status = EventStatus::RUNNING;
        event.startedAt = start - 35 * kMinute;
        QV_GENERATE(m_persistence.events.save(event, tx));
        QV_GENERATE(
            m_persistence.clubEventSnapshots.save(snapshotFromProfile(event.id, m_profile), tx));
        for (const auto& courtId : m_courts)
            QV_GENERATE(m_persistence.eventCourts.save({event.id, courtId, true}, tx));
        std::int64_t revision = 0;
        QV_GENERATE(advanceRevision(event.id, revision, tx));
        m_club.nightIds.push_back(event.id);

        std::vector<Presence> presences;
        for (const Member* member : chooseAttendees()) {
            Presence presence = presenceOf(*member, start);
            // On the running night this removes what has not happened yet: a player whose return
            // is still ahead stays paused, and one who has not arrived is left out altogether.
            std::erase_if(presence.timeline, [&](const AttendanceEvent& e) { return e.at > now; });
            if (presence.timeline.empty())
                continue;
            // Filled before the first draw, as drawRound looks up each player here.
            m_skill[member->id] = member->skillLevel;
            presences.push_back(std::move(presence));
        }
        // Everyone is checked in before any game is written, so revisions follow the order of
        // writing and not the times of the night.
        for (const auto& presence : presences)
            QV_GENERATE(checkIn(event.id, presence, now, revision, tx));

        // Keep-together pairs among those who came, some ended before the night was over.
        for (std::size_t i = 0; i + 1 < presences.size() && i < 4; i += 2) {
            if (!chance(0.6))
                continue;
            auto first = presences[i].playerId;
            auto second = presences[i + 1].playerId;
            // The smaller id goes first, so a pair is stored the same way whichever of the two was
            // chosen first. The draw itself does not look at pairs.
            if (second < first)
                std::swap(first, second);
            const Instant created =
                std::max(presences[i].arrival(), presences[i + 1].arrival()) + kMinute;
            std::optional<Instant> ended;
            if (!running && chance(0.5))
                ended = roundEnd(start, rounds);
            QV_GENERATE(m_persistence.eventPlayerPairings.save(
                {newId(), event.id, first, second, PairingKind::KEEP_TOGETHER, created, ended},
                tx));
            ++m_club.pairings;
            QV_GENERATE(advanceRevision(event.id, revision, tx));
        }

        for (int round = 1; round <= playedRounds; ++round) {
            const bool current = running && round == playedRounds;
            // Drawn in round order, since each draw depends on the games counted in the earlier
            // ones.
            const auto assignments = drawRound(presences, roundStart(start, round));
            QV_GENERATE(
                playRoundGames(event.id, assignments, roundStart(start, round), current, tx));
            // Generated, started, and (unless still playing) finished: three commands.
            for (int command = 0; command < (current ? 2 : 3); ++command)
                QV_GENERATE(advanceRevision(event.id, revision, tx));
        }

        // All times derive from the last round played. For round 4, from minute 39 to 51, the pick
        // is at 49, the lock at 50 and the next round at 52.
        RuntimeCheckpoint runtime;
        runtime.eventId = event.id;
        runtime.roundNumber = playedRounds;
        runtime.roundStartedAt = roundStart(start, playedRounds);
        runtime.nextPickAt = roundEnd(start, playedRounds) - kPreparationSeconds * 1000;
        runtime.nextRoundLockAt = roundEnd(start, playedRounds) - kLockSeconds * 1000;
        runtime.playingEndsAt = roundEnd(start, playedRounds);
        runtime.nextRoundStartsAt = roundEnd(start, playedRounds) + kChangeoverSeconds * 1000;
        // Carries the number of the round being played, not of the one proposed. The proposal and
        // the completeness record reuse this key, which ties the three together.
        runtime.nextPickGenerationKey =
            event.id + ":" + std::to_string(playedRounds) + ":next-pick";
        runtime.nextPickCompletedAt = *runtime.nextPickAt + 400;

        // Besides the running night, nights 20, 60, 100 and so on keep a proposal, so that
        // finished nights in the history have some too.
        const bool keepsProposal = running || night % 40 == 20;
        if (keepsProposal) {
            QV_GENERATE(proposeNextRound(event.id,
                                         *runtime.nextPickGenerationKey,
                                         presences,
                                         *runtime.nextPickAt,
                                         revision,
                                         tx));
            QV_GENERATE(advanceRevision(event.id, revision, tx));
            RoundCompleteness completeness;
            completeness.generationKey = *runtime.nextPickGenerationKey;
            // Taken after the proposal's own advance, so it is later than the proposal's
            // baseRevision.
            completeness.checkedRevision = revision;
            completeness.outcome = CompletenessOutcome::COMPLETED;
            runtime.completeness = completeness;
        }
        if (running) {
            runtime.phase = RuntimePhase::ROUND_PLAYING;
            // Two players on court have said what happens to them when the round ends.
            std::size_t told = 0;
            for (const auto& presence : presences) {
                // Takes the first two who are available now and have been drawn at least once
                // tonight; the first will go away, the second will leave.
                if (told == 2 || !presence.availableAt(now) || presence.gamesPlayed == 0)
                    continue;
                QV_GENERATE(m_persistence.eventPlayerDispositions.save(
                    {event.id,
                     presence.playerId,
                     told == 0 ? FutureDisposition::GO_AWAY : FutureDisposition::LEAVE_EVENT},
                    tx));
                QV_GENERATE(advanceRevision(event.id, revision, tx));
                ++told;
            }
            m_club.runningNightId = event.id;
            m_club.nowMs = now;
        } else {
            runtime.phase = RuntimePhase::CHANGEOVER;
            event.status = EventStatus::FINISHED;
            event.finishedAt = now;
            QV_GENERATE(m_persistence.events.save(event, tx));
            QV_GENERATE(advanceRevision(event.id, revision, tx));
        }
        // Must follow the last advance, so that the checkpoint carries the event's final revision.
        runtime.revision = revision;
        // The present moment for the running night, the end of the last round for a finished one.
        runtime.updatedAt = std::min(now, roundEnd(start, playedRounds));
        QV_GENERATE(m_persistence.runtimeCheckpoints.save(runtime, tx));
        ++m_club.runtimeCheckpoints;
        return success();
    }

    Result<void> checkIn(const std::string& eventId,
                         const Presence& presence,
                         Instant now,
                         std::int64_t& revision,
                         const Transaction& tx)
    {
        // One in twenty plays as a guest of one of the other two clubs; for the rest the entry
        // names no club.
        const bool visitor = chance(0.05);
        QV_GENERATE(m_persistence.eventPlayerEntries.save(
            {eventId,
             presence.playerId,
             visitor ? std::optional(m_organisations.at(static_cast<std::size_t>(between(1, 2))))
                     : std::nullopt},
            tx));
        auto attendance = attendanceOf(eventId, presence);
        if (!attendance)
            return attendance.error();
        QV_GENERATE(m_persistence.attendance.save(*attendance, tx));
        ++m_club.attendances;
        // History entries are numbered from 1 in timeline order, and each counts as one command.
        for (std::size_t i = 0; i < presence.timeline.size(); ++i) {
            const auto& element = presence.timeline[i];
            QV_GENERATE(m_persistence.attendance.appendEvent({newId(),
                                                              eventId,
                                                              presence.playerId,
                                                              element.type,
                                                              element.at,
                                                              static_cast<std::int64_t>(i + 1)},
                                                             tx));
            ++m_club.attendanceHistoryEntries;
            QV_GENERATE(advanceRevision(eventId, revision, tx));
        }

        auto payment = createPayment(eventId, presence.playerId, kFeeMinor);
        // Drawn for everyone, even if the payment then stays open. On the running night a payment
        // whose time is still ahead is left unconfirmed.
        const Instant paidAt = presence.arrival() + between(1, 40) * kMinute;
        if (payment && chance(0.9) && paidAt <= now) {
            // A visitor's confirmation carries an amount of its own, 1,000 against the fee of 800;
            // a member's carries none.
            payment = confirmPayment(
                *payment, visitor ? std::optional<std::int64_t>(1'000) : std::nullopt, paidAt);
            QV_GENERATE(advanceRevision(eventId, revision, tx));
        }
        if (!payment)
            return payment.error();
        QV_GENERATE(m_persistence.eventPayments.save(*payment, tx));
        ++m_club.payments;
        return success();
    }

    PersistenceBundle& m_persistence;
    // generateClubDatabase gives the same clock to the persistence bundle, so moving it here also
    // moves the time seen there.
    platform::FakeClock& m_clock;
    ClubShape m_shape;
    std::mt19937_64 m_random;
    GeneratedClub m_club;
    std::vector<std::string> m_organisations;
    std::vector<std::string> m_courts;
    // Only ever appended to; retired members stay, which keeps the name index and the player total
    // right.
    std::vector<Member> m_members;
    std::map<std::string, int> m_skill;
    ClubEventProfile m_profile;
};

} // namespace

Result<GeneratedClub>
generateClub(PersistenceBundle& persistence, platform::FakeClock& clock, const ClubShape& shape)
{
    // The lower limits keep the arithmetic below meaningful: 8 players match the smallest founding
    // group, and 4 a night fill one doubles game. Nothing is written when a limit is missed.
    if (shape.years < 1 || shape.nightsPerYear < 1 || shape.players < 8 || shape.playersPerNight < 4
        || shape.courts < 1 || shape.roundsPerNight < 1)
        return Error::of(
            ErrorCode::INVALID_ARGUMENT,
            "A club needs at least 1 year, 1 night, 8 players, 4 a night, 1 court and 1 round.");
    return Generator(persistence, clock, shape).run();
}

std::filesystem::path clubDatabaseFile(const std::filesystem::path& profileDirectory)
{
    // Has to be the file that LocalStorage opens for the same profile directory, as the backup
    // benchmark generates here and then opens the profile that way.
    return profileDirectory / "quorvel-sahpool" / "quorvel.sqlite3";
}

Result<GeneratedClub> generateClubDatabase(const std::filesystem::path& profileDirectory,
                                           const ClubShape& shape)
{
    const auto file = clubDatabaseFile(profileDirectory);
    // Errors from preparing the folder are not reported here; a folder that could not be made
    // shows up when the database is opened.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // An earlier database is replaced. Its side files must go with it, because SQLite could
    // otherwise apply a leftover log or journal to the new file.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix, ignored);

    auto connection = persistence::sqlite::Connection::open(file);
    if (!connection)
        return connection.error();
    // Generation is one long write that is simply repeated if it is interrupted.
    QV_GENERATE(connection->execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; "
                                    "PRAGMA foreign_keys = ON;"));
    platform::FakeClock clock(kFirstNightMs - 30 * kDay);
    QV_GENERATE(persistence::schema::runMigrations(*connection, clock));

    persistence::ConnectionExecutor executor(*connection);
    // The fake clock serves as both the wall clock and the steady clock, so no real time enters
    // through the bundle.
    PersistenceBundle persistence(
        {executor, diagnostics::NullLogger::instance(), clock, clock, nullptr});
    auto club = generateClub(persistence, clock, shape);
    if (!club)
        return club;
    // Moves the log's contents into the main file and empties the log, so that the database file
    // is complete on its own.
    QV_GENERATE(connection->execute("PRAGMA wal_checkpoint(TRUNCATE)"));
    QV_GENERATE(connection->close());
    return club;
}

} // namespace qv::bench
