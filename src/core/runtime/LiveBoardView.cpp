/*
 * Turns the state of one event into the values the live board shows, and formats its countdown.
 * The build first indexes playing games and the pending proposal by court, then walks the courts,
 * the attendance records, the ended games and the payments, filling lists and figures as it goes.
 * Those indexes hold pointers into the given state, so it must stay unchanged during the build;
 * the finished view holds copies of names and ids. The countdown is separate: one function picks
 * the deadline for the phase, the other turns it and the current time into text.
 */
#include "runtime/LiveBoardView.h"

#include "domain/Money.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace qv::runtime {
namespace {

// An id without a player record is shown as the id itself, so a name on the board is not lost to a
// missing record.
std::string playerName(const EventState& state, const std::string& playerId)
{
    const domain::Player* player = state.findPlayer(playerId);
    return player ? player->displayName() : playerId;
}

std::string courtName(const EventState& state, const std::string& courtId)
{
    const domain::Court* court = state.findCourt(courtId);
    return court ? court->name : courtId;
}

LiveGameView gameView(const EventState& state,
                      std::string gameId,
                      domain::EventFormat format,
                      const domain::Teams& teams)
{
    LiveGameView view{std::move(gameId), format, {}};
    for (const domain::Team& team : teams) {
        std::vector<std::string> names;
        for (const std::string& playerId : team.playerIds)
            names.push_back(playerName(state, playerId));
        view.teamNames.push_back(std::move(names));
    }
    return view;
}

// Cancelled games keep their end in a different field from finished ones, so the status decides
// which is read. A game in any other status has no end.
std::optional<domain::Instant> endOf(const domain::Game& game)
{
    if (game.status == domain::GameStatus::FINISHED)
        return game.finishedAt;
    if (game.status == domain::GameStatus::CANCELLED)
        return game.cancelledAt;
    return std::nullopt;
}

bool ended(const domain::Game& game)
{
    return game.status == domain::GameStatus::FINISHED
           || game.status == domain::GameStatus::CANCELLED;
}

// The proposed game for each court of the pending proposal.
std::map<std::string, const domain::ProposedGame*> proposedByCourt(const EventState& state)
{
    // Values point into the pending proposal. If a round named the same court twice, the later
    // assignment would replace the earlier one.
    std::map<std::string, const domain::ProposedGame*> byCourt;
    if (!state.pendingProposal)
        return byCourt;
    if (const auto* round = state.pendingProposal->round()) {
        for (const auto& assignment : round->assignments)
            byCourt[assignment.courtId] = &assignment;
    } else if (const auto* game = state.pendingProposal->game()) {
        byCourt[game->courtId] = game;
    }
    return byCourt;
}

LiveProposalView upcomingOf(const EventState& state)
{
    // Without a pending proposal the view keeps its defaults: kind NONE, no courts and no court
    // name.
    LiveProposalView view;
    if (!state.pendingProposal)
        return view;
    if (const auto* round = state.pendingProposal->round()) {
        view.kind = LiveProposalKind::ROUND;
        for (const auto& courtId : round->unassignedCourtIds)
            view.unassignedCourtNames.push_back(courtName(state, courtId));
    } else if (const auto* game = state.pendingProposal->game()) {
        view.kind = LiveProposalKind::GAME;
        view.courtName = courtName(state, game->courtId);
    }
    return view;
}

} // namespace

LiveBoardView buildLiveBoardView(const EventState& state)
{
    LiveBoardView view;
    view.startedAt = state.event.startedAt;
    view.mode = state.event.mode;
    view.runtime = state.runtime;

    std::map<std::string, const domain::Game*> playingByCourt;
    std::set<std::string> onCourt;
    for (const domain::Game& game : state.games) {
        if (game.status != domain::GameStatus::PLAYING)
            continue;
        // emplace keeps the first playing game found for a court. Players are gathered from every
        // playing game, whichever court it is on, so the attendance pass can tell who is on court.
        playingByCourt.emplace(game.courtId, &game);
        for (const auto& playerId : domain::playersOf(game.teams))
            onCourt.insert(playerId);
    }

    const auto proposed = proposedByCourt(state);
    // An event without a runtime checkpoint has no phase, so it cannot be in changeover.
    const bool changeover =
        state.runtime && state.runtime->phase == domain::RuntimePhase::CHANGEOVER;
    for (const domain::EventCourt& eventCourt : state.eventCourts) {
        LiveCourtView court;
        court.courtId = eventCourt.courtId;
        court.name = courtName(state, eventCourt.courtId);
        const auto playing = playingByCourt.find(eventCourt.courtId);
        const auto next = proposed.find(eventCourt.courtId);
        if (playing != playingByCourt.end())
            court.currentGame = gameView(
                state, playing->second->id, playing->second->format, playing->second->teams);
        // A proposed game gets an empty id. The next game is filled in whenever the proposal uses
        // the court, even while another game is still playing there.
        if (next != proposed.end())
            court.nextGame = gameView(state, {}, next->second->format, next->second->teams);
        // The order of the tests sets the priority. A disabled court with a playing game shows
        // DISABLED but still carries that game, and an enabled court with only a proposed game
        // stays AVAILABLE until the changeover phase begins.
        if (!eventCourt.enabled)
            court.state = LiveCourtState::DISABLED;
        else if (court.currentGame)
            court.state = LiveCourtState::PLAYING;
        else if (changeover && court.nextGame)
            court.state = LiveCourtState::CHANGEOVER;
        else
            court.state = LiveCourtState::AVAILABLE;
        view.courts.push_back(std::move(court));
    }

    // Indexed by player so that each attendance record finds its payment without another scan;
    // with two payments for one player the first is kept.
    std::map<std::string, const domain::EventPayment*> payments;
    for (const auto& payment : state.payments)
        payments.emplace(payment.playerId, &payment);

    for (const domain::Attendance& attendance : state.attendance) {
        LivePlayerView player;
        player.playerId = attendance.playerId;
        player.name = playerName(state, attendance.playerId);
        // A missing player record leaves the skill level at its default of 0.
        if (const domain::Player* record = state.findPlayer(attendance.playerId))
            player.skillLevel = record->skillLevel;
        player.status = attendance.status;
        player.availableSince = attendance.currentAvailableSince;
        // Every game is scanned for each attendance record, and cancelled games count as played
        // too. With ends at 100 and 300 the player's last end is 300, whatever the order of the
        // games; a game without an end instant still adds to the count.
        for (const domain::Game& game : state.games) {
            if (!ended(game) || !domain::containsPlayer(game.teams, attendance.playerId))
                continue;
            ++player.gamesPlayed;
            const auto end = endOf(game);
            if (end && (!player.lastGameEndedAt || *end > *player.lastGameEndedAt))
                player.lastGameEndedAt = end;
        }
        const auto payment = payments.find(attendance.playerId);
        // The unrecorded figure counts attendance records, while paid and unpaid further down
        // count payments, so a payment without attendance appears only in the latter two.
        if (payment != payments.end())
            player.paymentStatus = payment->second->status;
        else
            ++view.figures.unrecorded;

        // Being on court is decided by the playing games, not by the attendance status. Testing it
        // first keeps an AVAILABLE player in a playing game out of the waiting list.
        const bool isOnCourt = onCourt.count(attendance.playerId) > 0;
        if (attendance.status == domain::AttendanceStatus::LEFT)
            ++view.figures.left;
        else
            ++view.figures.checkedIn;
        if (isOnCourt) {
            ++view.figures.playing;
            view.playing.push_back(player);
        } else if (attendance.status == domain::AttendanceStatus::AVAILABLE) {
            ++view.figures.waiting;
            view.waiting.push_back(player);
        }
        // Tested apart from the chain above, so a PAUSED player who is still in a playing game is
        // listed and counted under both.
        if (attendance.status == domain::AttendanceStatus::PAUSED) {
            ++view.figures.paused;
            view.paused.push_back(player);
        }
    }
    const auto byId = [](const LivePlayerView& a, const LivePlayerView& b) {
        return a.playerId < b.playerId;
    };
    std::sort(view.playing.begin(), view.playing.end(), byId);
    std::sort(view.paused.begin(), view.paused.end(), byId);
    // A player without an availableSince counts as 0 and so comes before those with positive
    // instants: none, 100 and 200 sort in that order. The id breaks ties, which keeps the order
    // the same from one build to the next.
    std::sort(view.waiting.begin(),
              view.waiting.end(),
              [](const LivePlayerView& a, const LivePlayerView& b) {
                  const auto since = [](const LivePlayerView& p) {
                      return p.availableSince.value_or(0);
                  };
                  if (since(a) != since(b))
                      return since(a) < since(b);
                  return a.playerId < b.playerId;
              });

    view.upcoming = upcomingOf(state);

    std::vector<const domain::Game*> endedGames;
    for (const domain::Game& game : state.games)
        if (ended(game))
            endedGames.push_back(&game);
    // Latest end first. An ended game without an end instant counts as 0 and falls behind games
    // with positive ones; equal ends are ordered by id because std::sort does not keep the input
    // order of equal elements.
    std::sort(
        endedGames.begin(), endedGames.end(), [](const domain::Game* a, const domain::Game* b) {
            const auto endA = endOf(*a).value_or(0);
            const auto endB = endOf(*b).value_or(0);
            if (endA != endB)
                return endA > endB;
            return a->id < b->id;
        });
    // The guard lets resize only shrink the list. With three ended games, an unguarded resize to
    // five would add two null pointers, which the next loop would dereference.
    if (endedGames.size() > kRecentGameCount)
        endedGames.resize(kRecentGameCount);
    for (const domain::Game* game : endedGames)
        view.recentGames.push_back(
            RecentGameView{gameView(state, game->id, game->format, game->teams),
                           game->status,
                           courtName(state, game->courtId),
                           endOf(*game),
                           game->result});

    std::vector<std::int64_t> collected;
    std::vector<std::int64_t> outstanding;
    for (const domain::EventPayment& payment : state.payments) {
        if (payment.status == domain::PaymentStatus::PAID) {
            ++view.figures.paid;
            collected.push_back(payment.amountMinor);
        } else {
            // Every status other than PAID counts as unpaid and adds to the outstanding amount.
            ++view.figures.unpaid;
            outstanding.push_back(payment.amountMinor);
        }
    }
    // Each total is absent when it would leave the safe range, independently of the other and of
    // the counts.
    view.figures.collectedMinor = domain::sumMinorAmounts(collected);
    view.figures.outstandingMinor = domain::sumMinorAmounts(outstanding);
    return view;
}

std::optional<domain::Instant> countdownDeadline(const domain::RuntimeCheckpoint& runtime)
{
    switch (runtime.phase) {
    case domain::RuntimePhase::ROUND_PLAYING:
        return runtime.playingEndsAt;
    case domain::RuntimePhase::CHANGEOVER:
        return runtime.nextRoundStartsAt;
    case domain::RuntimePhase::READY:
    case domain::RuntimePhase::PAUSED:
    case domain::RuntimePhase::HOLD:
        return std::nullopt;
    }
    // Reached only if the phase holds a value outside the listed ones. Leaving out a default case
    // lets compilers warn when a new phase is not handled.
    return std::nullopt;
}

std::string countdownText(std::optional<domain::Instant> deadline, domain::Instant now)
{
    if (!deadline)
        return "--:--";
    // Deadlines and clocks are safe integers, so the difference cannot overflow.
    const std::int64_t remainingMs = std::max<std::int64_t>(0, *deadline - now);
    // Adding 999 before the division rounds up, so 00:00 appears only once the deadline is
    // reached: 6001 ms gives 7000 / 1000 = 7 and "00:07", and 1 ms still gives "00:01". 4,500,000
    // ms gives 4500 seconds and "75:00".
    const std::int64_t seconds = (remainingMs + 999) / 1000;
    // The largest 64-bit millisecond count yields 15 digits of minutes, so with the colon, two
    // digits of seconds and the terminator the text fits.
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%02lld:%02lld",
                  static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

} // namespace qv::runtime
