/*
 * Builds one read-only snapshot of the event for a board screen from the stored state, the
 * viewer's control mode and a hold flag. Player rows come first, and the player lists hold
 * positions into those rows, so the rows must keep their order once the lists exist. Courts,
 * recent games and totals are then added from the same state, with the phase and permissions set
 * beforehand because the court step reads them. Totals come after the players because they count
 * the finished lists. Records that name an unknown player or court still appear, with the id in
 * place of the name.
 */
#include "runtime/views/BoardView.h"

#include "domain/Money.h"
#include "foundation/SafeInteger.h"
#include "runtime/projection/WaitingOrder.h"
#include "runtime/views/Countdown.h"

#include <algorithm>
#include <map>
#include <set>

namespace qv::runtime {
namespace {

// The enum value is used directly as the position in view.lists, so the order of the enumerators
// and the layout of that array must stay in step.
std::size_t index(PlayerList list)
{
    return static_cast<std::size_t>(list);
}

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

// Teams and players keep their stored order. A player without a record still takes a place on the
// side, so a side never looks shorter than the stored team.
GameView gameView(const EventState& state,
                  std::string gameId,
                  domain::EventFormat format,
                  const domain::Teams& teams)
{
    GameView view{std::move(gameId), format, {}};
    for (const domain::Team& team : teams) {
        auto& side = view.teams.emplace_back();
        for (const std::string& playerId : team.playerIds) {
            CourtPlayerView shown;
            shown.id = playerId;
            shown.name = playerId;
            if (const domain::Player* player = state.findPlayer(playerId)) {
                shown.known = true;
                shown.name = player->displayName();
                shown.firstName = player->firstName;
                shown.lastName = player->lastName;
                shown.gender = player->gender;
            }
            side.push_back(std::move(shown));
        }
    }
    return view;
}

// Gives nothing for a game that is neither finished nor cancelled, so callers can tell "no end"
// from a real instant.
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
    // The map holds pointers into the pending proposal, so it must not outlive the state or
    // survive a change to it. If a round names the same court twice, the later assignment replaces
    // the earlier one.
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

// Without a pending proposal the default summary is returned untouched. A round lists the courts
// it leaves empty, while a single game names the court it is for.
ProposalSummary upcomingOf(const EventState& state)
{
    ProposalSummary view;
    if (!state.pendingProposal)
        return view;
    if (const auto* round = state.pendingProposal->round()) {
        view.kind = ProposalKind::ROUND;
        for (const auto& courtId : round->unassignedCourtIds)
            view.unassignedCourtNames.push_back(courtName(state, courtId));
    } else if (const auto* game = state.pendingProposal->game()) {
        view.kind = ProposalKind::GAME;
        view.courtName = courtName(state, game->courtId);
    }
    return view;
}

// The actions beside a name on the lists, and those of the player's details, by the player's
// state on the board.
void addActions(PlayerView& player)
{
    using domain::BoardPlayerStatus;
    using domain::FutureDisposition;
    // Pairing is a toggle decided by pairingId, so the row's pairing must be filled in before this
    // function runs.
    const PlayerAction pairing =
        player.pairingId ? PlayerAction::REMOVE_PAIRING : PlayerAction::PAIR;
    switch (player.state) {
    case BoardPlayerStatus::WAITING:
        // Pairing is offered beside the name but not in the details list, so the two lists differ
        // here on purpose of placement and must be kept up separately.
        player.quickActions = {pairing, PlayerAction::MARK_AWAY, PlayerAction::LEAVE_EVENT};
        player.actions = {PlayerAction::MARK_AWAY, PlayerAction::LEAVE_EVENT};
        break;
    case BoardPlayerStatus::PLAYING:
    case BoardPlayerStatus::LEAVING:
        player.quickActions = {
            pairing, PlayerAction::BREAK_AFTER_ROUND, PlayerAction::LEAVE_AFTER_ROUND};
        // The details list leaves out the choice already in force. With GO_AWAY stored it offers
        // stay and leave; with nothing stored it offers break and leave, because an empty optional
        // differs from both values compared below and staying is already the default.
        if (player.disposition && player.disposition != FutureDisposition::RETURN_TO_WAITING)
            player.actions.push_back(PlayerAction::STAY_AFTER_ROUND);
        if (player.disposition != FutureDisposition::GO_AWAY)
            player.actions.push_back(PlayerAction::BREAK_AFTER_ROUND);
        if (player.disposition != FutureDisposition::LEAVE_EVENT)
            player.actions.push_back(PlayerAction::LEAVE_AFTER_ROUND);
        break;
    case BoardPlayerStatus::AWAY:
        player.quickActions = {PlayerAction::RETURN_TO_WAITING, PlayerAction::LEAVE_EVENT};
        player.actions = player.quickActions;
        break;
    // Both action lists stay empty for someone who has left.
    case BoardPlayerStatus::LEFT:
        break;
    }
}

// Fills one row in a fixed order: onCourt and disposition feed the board state, the state feeds
// sitsOutNext, and the actions at the end need state, disposition and pairing together.
PlayerView playerView(const EventState& state,
                      const domain::Attendance& attendance,
                      const std::set<std::string>& onCourt,
                      const std::set<std::string>& proposed,
                      bool hasPendingProposal)
{
    PlayerView row;
    row.id = attendance.playerId;
    row.name = attendance.playerId;
    if (const domain::Player* player = state.findPlayer(attendance.playerId)) {
        row.known = true;
        row.name = player->displayName();
        row.gender = player->gender;
        row.skillLevel = player->skillLevel;
        row.clubActive = player->active;
    }
    row.attendance = attendance.status;
    row.availableSince = attendance.currentAvailableSince;
    row.onCourt = onCourt.contains(row.id);
    // There is no early exit, so if several entries name the player the last one counts. The
    // payment loop below works the same way.
    for (const auto& disposition : state.eventPlayerDispositions)
        if (disposition.playerId == row.id)
            row.disposition = disposition.futureDisposition;
    row.state = domain::boardPlayerState(attendance, row.onCourt, row.disposition).state;
    row.proposed = proposed.contains(row.id);
    // Someone who is already leaving is not marked as sitting out, because the state must be
    // exactly PLAYING. Without a pending proposal nobody is marked, since there is no next line-up
    // to be missing from.
    row.sitsOutNext =
        hasPendingProposal && !row.proposed && row.state == domain::BoardPlayerStatus::PLAYING;
    // Ended pairings are skipped, and the partner is whichever of the two ids is not this
    // player's.
    for (const auto& pairing : state.eventPlayerPairings) {
        if (!pairing.isActive() || (pairing.player1Id != row.id && pairing.player2Id != row.id))
            continue;
        row.pairingId = pairing.id;
        row.partnerName =
            playerName(state, pairing.player1Id == row.id ? pairing.player2Id : pairing.player1Id);
    }
    for (const auto& payment : state.payments)
        if (payment.playerId == row.id)
            row.payment = payment;
    for (const domain::Game& game : state.games) {
        if (!ended(game) || !domain::containsPlayer(game.teams, row.id))
            continue;
        // Cancelled games count as well as finished ones, and a game counts even when it has no
        // end time. The latest end is kept whatever the order of the games: ends of 100, 300 and
        // 200 give 300.
        ++row.gamesPlayed;
        const auto end = endOf(game);
        if (end && (!row.lastGameEndedAt || *end > *row.lastGameEndedAt))
            row.lastGameEndedAt = end;
    }
    addActions(row);
    return row;
}

void addPlayers(BoardView& view, const EventState& state)
{
    std::set<std::string> proposed;
    for (const auto& [courtId, game] : proposedByCourt(state))
        for (const auto& id : domain::playersOf(game->teams))
            proposed.insert(id);
    // Being on court is read from the playing games, not from attendance, so it follows the games
    // even where the attendance record says otherwise.
    std::set<std::string> onCourt;
    for (const auto& game : state.games)
        if (game.status == domain::GameStatus::PLAYING)
            for (const auto& id : domain::playersOf(game.teams))
                onCourt.insert(id);

    // Sorting a copy by player id leaves the state untouched and gives the rows the same order
    // whenever the same attendance is stored.
    auto attendance = state.attendance;
    std::sort(attendance.begin(), attendance.end(), [](const auto& a, const auto& b) {
        return a.playerId < b.playerId;
    });
    std::vector<domain::Attendance> waiting;
    for (const auto& entry : attendance) {
        view.players.push_back(
            playerView(state, entry, onCourt, proposed, view.hasPendingProposal));
        // This reference is good only until the next push_back, which may move the rows, so it is
        // not kept beyond this pass.
        const PlayerView& row = view.players.back();
        // Proposed players are kept out of the waiting list because they appear under NEXT_UP
        // instead.
        if (row.attendance != domain::AttendanceStatus::LEFT
            && row.state == domain::BoardPlayerStatus::WAITING && !row.proposed)
            waiting.push_back(entry);
    }

    // A second pass over the finished rows records positions rather than pointers, so the lists
    // stay valid when the view is copied or moved.
    for (std::size_t i = 0; i < view.players.size(); ++i) {
        const PlayerView& row = view.players[i];
        // On court wins over available, so nobody is in both. Paused is tested separately, so a
        // paused player who is still in a playing game appears in both onCourt and paused.
        if (row.onCourt)
            view.onCourt.push_back(i);
        else if (row.attendance == domain::AttendanceStatus::AVAILABLE)
            view.available.push_back(i);
        if (row.attendance == domain::AttendanceStatus::PAUSED)
            view.paused.push_back(i);
        // Those who left go into none of the named lists, though the checks above may still have
        // placed them in onCourt.
        if (row.attendance == domain::AttendanceStatus::LEFT)
            continue;
        view.lists[index(PlayerList::ALL)].push_back(i);
        if (row.proposed)
            view.lists[index(PlayerList::NEXT_UP)].push_back(i);
        if (row.state == domain::BoardPlayerStatus::AWAY)
            view.lists[index(PlayerList::AWAY)].push_back(i);
        if (row.state == domain::BoardPlayerStatus::PLAYING
            || row.state == domain::BoardPlayerStatus::LEAVING)
            view.lists[index(PlayerList::PLAYING)].push_back(i);
    }
    // Players who sit out next lead the Playing list.
    auto& playing = view.lists[index(PlayerList::PLAYING)];
    // The partition is stable, so both groups keep their id order. If rows 0, 1, 2 and 3 are
    // playing and 1 and 3 sit out next, the list becomes 1, 3, 0, 2.
    std::stable_partition(
        playing.begin(), playing.end(), [&](std::size_t i) { return view.players[i].sitsOutNext; });
    // waitingOrder works on attendance entries, so its result is matched back to row positions by
    // player id, and the list takes its order.
    for (const auto& entry : waitingOrder(waiting, state.games))
        for (std::size_t i = 0; i < view.players.size(); ++i)
            if (view.players[i].id == entry.playerId
                && view.players[i].attendance != domain::AttendanceStatus::LEFT)
                view.lists[index(PlayerList::WAITING)].push_back(i);
    // A missing time counts as 0 and sorts first. Times of 500, none and 300 come out as none,
    // 300, 500, and equal times keep their id order.
    std::stable_sort(view.available.begin(), view.available.end(), [&](auto a, auto b) {
        return view.players[a].availableSince.value_or(0)
               < view.players[b].availableSince.value_or(0);
    });
}

void addCourts(BoardView& view, const EventState& state)
{
    std::map<std::string, const domain::Game*> playingByCourt;
    // emplace keeps the first playing game found for a court and ignores a later one for the same
    // court.
    for (const domain::Game& game : state.games)
        if (game.status == domain::GameStatus::PLAYING)
            playingByCourt.emplace(game.courtId, &game);
    const auto proposed = proposedByCourt(state);
    const bool changeover = view.phase == domain::RuntimePhase::CHANGEOVER;
    // The total is needed before the loop below, because whether one court can be disabled depends
    // on all the others.
    int enabledCourts = 0;
    for (const domain::EventCourt& eventCourt : state.eventCourts)
        enabledCourts += eventCourt.enabled ? 1 : 0;

    for (const domain::EventCourt& eventCourt : state.eventCourts) {
        CourtView court;
        court.courtId = eventCourt.courtId;
        court.name = courtName(state, eventCourt.courtId);
        court.enabled = eventCourt.enabled;
        const domain::Court* club = state.findCourt(eventCourt.courtId);
        // A court missing from the club's records counts as inactive, which also rules out
        // enabling or disabling it.
        court.clubActive = club && club->active;
        if (const auto playing = playingByCourt.find(court.courtId);
            playing != playingByCourt.end())
            court.currentGame = gameView(
                state, playing->second->id, playing->second->format, playing->second->teams);
        // A proposed game gets an empty id because it is not yet one of the stored games.
        if (const auto next = proposed.find(court.courtId); next != proposed.end())
            court.nextGame = gameView(state, {}, next->second->format, next->second->teams);
        // The order of these tests matters: disabled hides a running game from the state, and a
        // running game hides a proposed one. The games themselves stay filled in, so a court can
        // be PLAYING and still show its next game.
        if (!court.enabled)
            court.state = CourtState::DISABLED;
        else if (court.currentGame)
            court.state = CourtState::PLAYING;
        else if (court.nextGame)
            court.state = changeover ? CourtState::CHANGEOVER : CourtState::READY;
        else
            court.state = CourtState::AVAILABLE;
        // The last enabled court, and one in use now or next, stay in the night.
        court.canEnable =
            view.permissions.editSettings && view.permissions.control && court.clubActive;
        court.canDisable =
            court.canEnable && !court.currentGame && !court.nextGame && enabledCourts > 1;
        view.courts.push_back(std::move(court));
    }
}

void addRecentGames(BoardView& view, const EventState& state)
{
    std::vector<const domain::Game*> endedGames;
    for (const domain::Game& game : state.games)
        if (ended(game))
            endedGames.push_back(&game);
    // Newest first, with a missing end treated as 0 and so placed last. Equal ends fall back to
    // the game id, which keeps the order steady between builds. The cut to kRecentGameCount must
    // come after the sort, or recent games could be dropped.
    std::sort(
        endedGames.begin(), endedGames.end(), [](const domain::Game* a, const domain::Game* b) {
            const auto endA = endOf(*a).value_or(0);
            const auto endB = endOf(*b).value_or(0);
            if (endA != endB)
                return endA > endB;
            return a->id < b->id;
        });
    if (endedGames.size() > kRecentGameCount)
        endedGames.resize(kRecentGameCount);
    for (const domain::Game* game : endedGames)
        view.recentGames.push_back(
            RecentGameView{gameView(state, game->id, game->format, game->teams),
                           game->status,
                           courtName(state, game->courtId),
                           endOf(*game),
                           game->result});
}

void addFigures(BoardView& view, const EventState& state)
{
    auto& figures = view.figures;
    for (const PlayerView& player : view.players) {
        // Unrecorded means no payment entry at all, and includes players who have left.
        if (!player.payment)
            ++figures.unrecorded;
        if (player.attendance == domain::AttendanceStatus::LEFT)
            ++figures.left;
        else
            ++figures.checkedIn;
    }
    figures.playing = static_cast<std::int64_t>(view.onCourt.size());
    figures.waiting = static_cast<std::int64_t>(view.available.size());
    figures.paused = static_cast<std::int64_t>(view.paused.size());
    std::vector<std::int64_t> collected;
    std::vector<std::int64_t> outstanding;
    for (const domain::EventPayment& payment : state.payments) {
        // Any status other than PAID counts as outstanding here, whereas the two tallies further
        // down test for UNPAID.
        if (payment.status == domain::PaymentStatus::PAID) {
            ++figures.paid;
            collected.push_back(payment.amountMinor);
        } else {
            ++figures.unpaid;
            outstanding.push_back(payment.amountMinor);
        }
    }
    figures.collectedMinor = domain::sumMinorAmounts(collected);
    figures.outstandingMinor = domain::sumMinorAmounts(outstanding);

    auto& counts = view.counts;
    // These counts are the list sizes, so they match what the lists show. They can differ from the
    // figures above: a proposed player still counts as waiting there but not here.
    counts.checkedIn = static_cast<int>(view.list(PlayerList::ALL).size());
    counts.playing = static_cast<int>(view.list(PlayerList::PLAYING).size());
    counts.waiting = static_cast<int>(view.list(PlayerList::WAITING).size());
    counts.nextUp = static_cast<int>(view.list(PlayerList::NEXT_UP).size());
    for (std::size_t i : view.list(PlayerList::ALL)) {
        const auto& payment = view.players[i].payment;
        if (payment && payment->status == domain::PaymentStatus::UNPAID)
            ++counts.unpaid;
    }
    for (const auto& payment : state.payments)
        if (payment.status == domain::PaymentStatus::PAID)
            if (auto sum = checkedAdd(counts.collectedMinor, payment.amountMinor))
                counts.collectedMinor = *sum;

    auto& totals = view.totals;
    totals.checkedInEver = static_cast<int>(state.attendance.size());
    totals.games = static_cast<int>(state.games.size());
    totals.paymentsRecorded = static_cast<int>(state.payments.size());
    for (const auto& payment : state.payments) {
        // Players who left still count here because their attendance record remains; a payment
        // with no attendance record is passed over.
        if (payment.status != domain::PaymentStatus::UNPAID
            || !state.findAttendance(payment.playerId))
            continue;
        ++totals.unpaidEver;
        if (auto sum = checkedAdd(totals.outstandingMinor, payment.amountMinor))
            totals.outstandingMinor = *sum;
    }
}

std::vector<RoundCommandView> roundCommandsOf(const BoardView& view)
{
    using domain::RuntimePhase;
    // No phase means no runtime, so there is nothing to command. This check also makes the runtime
    // dereference below valid, since buildBoardView sets both together.
    if (!view.phase)
        return {};
    switch (*view.phase) {
    case RuntimePhase::ROUND_PLAYING:
        return {{RoundCommand::PAUSE_EVENT, true}};
    case RuntimePhase::PAUSED:
        return {{RoundCommand::RESUME_EVENT, true}};
    case RuntimePhase::CHANGEOVER:
        // The first command flips with autoStartPaused. Starting early is always listed but is
        // enabled only when a proposal is pending.
        return {{view.runtime->autoStartPaused ? RoundCommand::RESUME_AUTO_START
                                               : RoundCommand::PAUSE_AUTO_START,
                 true},
                {RoundCommand::START_ROUND_EARLY, view.hasPendingProposal}};
    case RuntimePhase::READY:
        return {{RoundCommand::START_ROUND, true}};
    case RuntimePhase::HOLD:
        return {};
    }
    return {};
}

} // namespace

// Searches the ALL list, so a player who left is not found even though their row exists. The
// pointer refers into this view's rows and lasts no longer than they do.
const PlayerView* BoardView::findCheckedIn(std::string_view playerId) const
{
    for (std::size_t i : list(PlayerList::ALL))
        if (players[i].id == playerId)
            return &players[i];
    return nullptr;
}

BoardView buildBoardView(const EventState& state, std::optional<ControlMode> mode, Held held)
{
    BoardView view;
    view.startedAt = state.event.startedAt;
    view.mode = state.event.mode;
    view.runtime = state.runtime;
    view.hasPendingProposal = state.pendingProposal.has_value();
    // The club event snapshot decides when present, then the event's own timer; with neither,
    // automatic start is assumed.
    bool autoStartConfigured = true;
    if (state.clubEventSnapshot)
        autoStartConfigured = state.clubEventSnapshot->autoStartNextRound;
    else if (state.event.configuration.timer)
        autoStartConfigured = state.event.configuration.timer->autoStart;
    if (state.runtime) {
        view.phase = state.runtime->phase;
        view.roundNumber = state.runtime->roundNumber;
        view.countdownDeadline = countdownDeadline(*state.runtime);
        // Manual start takes precedence over a paused auto-start. In the PAUSED phase no
        // auto-start note is set, as the whole event is already stopped.
        if (!autoStartConfigured)
            view.autoStart = AutoStartNote::MANUAL_START;
        else if (state.runtime->autoStartPaused
                 && state.runtime->phase != domain::RuntimePhase::PAUSED)
            view.autoStart = AutoStartNote::AUTO_START_PAUSED;
    } else if (!autoStartConfigured) {
        view.autoStart = AutoStartNote::MANUAL_START;
    }
    // Either the caller's flag or the stored HOLD phase is enough to mark the board as held.
    view.held = held == Held::YES || view.phase == domain::RuntimePhase::HOLD;

    auto& permissions = view.permissions;
    // An absent mode compares unequal to CONTROLLER, so a viewer without a mode gets no control.
    // Editing settings depends on the snapshot alone, which is why the court step tests both
    // permissions.
    permissions.control = mode == ControlMode::CONTROLLER;
    permissions.checkIn = permissions.control;
    permissions.endEvent = permissions.control;
    permissions.confirmPayment = permissions.control;
    permissions.playerActions = permissions.control;
    permissions.editSettings = state.clubEventSnapshot.has_value();

    addPlayers(view, state);
    addCourts(view, state);
    view.upcoming = upcomingOf(state);
    addRecentGames(view, state);
    addFigures(view, state);
    permissions.roundCommands = roundCommandsOf(view);
    return view;
}

} // namespace qv::runtime
