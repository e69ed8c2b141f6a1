/*
 * Turns the stored event state into one snapshot for the board to draw, and turns values from it
 * into display text. buildBoardModel works in passes whose order matters: it gathers the ids in
 * the pending proposal and in running games, makes a row for each attendance that is not LEFT,
 * sorts row indices into tabs, then counts from the finished tabs. Courts, phase and auto start
 * are filled in last. currentLiveSettings reads the same state for a different result, the
 * settings values. The text functions work from their arguments alone, and the countdown functions
 * are given the current time, so callers decide when to refresh.
 */
#include "club-board/BoardModel.h"

#include "domain/Money.h"
#include "foundation/SafeInteger.h"
#include "runtime/projection/WaitingOrder.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The context string is part of the key under which Qt looks up a translation. Changing it would
// leave these texts without the translations filed under it.
QString tr(const char* text)
{
    return QCoreApplication::translate("qv::ui::board::BoardModel", text);
}

// A tab's slot in BoardModel::tabs is its enumerator value. BoardModel::tab makes the same cast,
// so the enum must keep counting up from zero without gaps.
std::size_t index(PlayerTab tab)
{
    return static_cast<std::size_t>(tab);
}

// Keeps the order of teams and players. A player the state cannot find still gets an entry, with
// the placeholder as both full and first name and an empty last name, so a team never looks
// smaller than it is.
CourtTeams courtTeams(const runtime::EventState& state, const domain::Teams& teams)
{
    CourtTeams result;
    for (const auto& team : teams) {
        // This reference stays valid only until the next emplace_back on the outer vector, so it
        // must not be kept beyond this pass of the loop.
        auto& side = result.emplace_back();
        for (const auto& playerId : team.playerIds) {
            const domain::Player* player = state.findPlayer(playerId);
            CourtPlayer shown{playerId,
                              player ? fromStd(player->displayName()) : tr("Unknown player"),
                              {},
                              {},
                              player ? player->gender : domain::Gender::UNSPECIFIED};
            shown.firstName = player ? fromStd(player->firstName) : shown.name;
            shown.lastName = player ? fromStd(player->lastName) : QString();
            side.push_back(shown);
        }
    }
    return result;
}

// The assignments of the pending proposal: a round's games, or one game.
std::vector<domain::ProposedGame> proposedGames(const runtime::EventState& state)
{
    if (!state.pendingProposal)
        return {};
    // The proposal is a variant. When it does not hold a round, std::get below expects a single
    // game and throws for any other alternative.
    if (const auto* round = std::get_if<domain::ProposedRound>(&state.pendingProposal->proposal))
        return round->assignments;
    return {std::get<domain::ProposedGame>(state.pendingProposal->proposal)};
}

} // namespace

// The order of the tests is the precedence. A disabled court reports DISABLED even while a game is
// on it, and a court with both a running and a proposed game reports PLAYING, so READY means that
// nothing is being played there.
CourtState BoardCourt::state() const
{
    if (!enabled)
        return CourtState::DISABLED;
    if (playing)
        return CourtState::PLAYING;
    if (proposed)
        return CourtState::READY;
    return CourtState::AVAILABLE;
}

// The pointer refers into `players` and is lost when that vector changes or the model goes away.
// An id without a row gives null, which includes players who have LEFT.
const BoardPlayer* BoardModel::findPlayer(const std::string& playerId) const
{
    auto found = std::find_if(
        players.begin(), players.end(), [&](const BoardPlayer& p) { return p.id == playerId; });
    return found == players.end() ? nullptr : &*found;
}

BoardModel buildBoardModel(const runtime::EventState& state)
{
    BoardModel model;
    const auto proposals = proposedGames(state);
    model.hasPendingProposal = state.pendingProposal.has_value();
    // A set, so an id that appears in several games is held once and each row can test its
    // membership cheaply.
    std::set<std::string> proposed;
    for (const auto& game : proposals)
        for (const auto& id : domain::playersOf(game.teams))
            proposed.insert(id);
    std::set<std::string> onCourt;
    // Games with any other status are skipped, so an earlier game does not keep its players on
    // court.
    for (const auto& game : state.games)
        if (game.status == domain::GameStatus::PLAYING)
            for (const auto& id : domain::playersOf(game.teams))
                onCourt.insert(id);

    // The state is const, so a copy is sorted. Ordering by id gives the rows the same order on
    // each refresh, whatever order the attendance is stored in.
    auto attendance = state.attendance;
    std::sort(attendance.begin(), attendance.end(), [](const auto& a, const auto& b) {
        return a.playerId < b.playerId;
    });
    // Taken before the LEFT entries are dropped, so it can be higher than counts.checkedIn.
    model.checkedInEver = static_cast<int>(attendance.size());

    // Kept as attendance entries rather than rows because waitingOrder works on those.
    std::vector<domain::Attendance> waiting;
    for (const auto& entry : attendance) {
        if (entry.status == domain::AttendanceStatus::LEFT)
            continue;
        BoardPlayer row;
        row.id = entry.playerId;
        if (const domain::Player* player = state.findPlayer(entry.playerId)) {
            row.name = fromStd(player->displayName());
            row.gender = player->gender;
            row.skillLevel = player->skillLevel;
            row.known = true;
            row.clubActive = player->active;
        } else {
            // The row keeps its defaults here: not known, not active in the club, skill level 0.
            row.name = fromStd(entry.playerId);
        }
        // The loop does not stop at a match, so the last matching disposition wins. It must run
        // before the state is worked out below, which takes the disposition as input. Pairings and
        // payments follow the same last-match rule.
        for (const auto& disposition : state.eventPlayerDispositions)
            if (disposition.playerId == entry.playerId)
                row.disposition = disposition.futureDisposition;
        row.state =
            domain::boardPlayerState(entry, onCourt.contains(entry.playerId), row.disposition)
                .state;
        row.proposed = proposed.contains(entry.playerId);
        // Without the hasPendingProposal test, an empty proposal set would mark everyone on court
        // as sitting out. With 8 players in the PLAYING state and 6 of them proposed, 2 are
        // marked. A player whose state is LEAVING is not marked.
        row.sitsOutNext = model.hasPendingProposal && !row.proposed
                          && row.state == domain::BoardPlayerStatus::PLAYING;
        for (const auto& pairing : state.eventPlayerPairings) {
            if (!pairing.isActive() || (pairing.player1Id != row.id && pairing.player2Id != row.id))
                continue;
            row.pairingId = pairing.id;
            // The partner is whichever id is not this row's: for a pairing of A and B, row A gets
            // B and row B gets A.
            const std::string& partnerId =
                pairing.player1Id == row.id ? pairing.player2Id : pairing.player1Id;
            const domain::Player* partner = state.findPlayer(partnerId);
            row.partnerName = partner ? fromStd(partner->displayName()) : fromStd(partnerId);
        }
        for (const auto& payment : state.payments)
            if (payment.playerId == row.id)
                row.payment = payment;
        // Proposed players are left out because they are listed under Next Up. This must stay
        // above the push below, which moves the row away.
        if (row.state == domain::BoardPlayerStatus::WAITING && !row.proposed)
            waiting.push_back(entry);
        model.players.push_back(std::move(row));
    }

    // Tabs store positions, so `players` must not be reordered or shortened from here on. One row
    // can be in several tabs: a player on court who is also proposed appears in ALL, NEXT_UP and
    // PLAYING.
    for (std::size_t i = 0; i < model.players.size(); ++i) {
        const BoardPlayer& row = model.players[i];
        model.tabs[index(PlayerTab::ALL)].push_back(i);
        if (row.proposed)
            model.tabs[index(PlayerTab::NEXT_UP)].push_back(i);
        if (row.state == domain::BoardPlayerStatus::AWAY)
            model.tabs[index(PlayerTab::AWAY)].push_back(i);
        // Players marked LEAVING are listed, and therefore counted, with those playing.
        if (row.state == domain::BoardPlayerStatus::PLAYING
            || row.state == domain::BoardPlayerStatus::LEAVING)
            model.tabs[index(PlayerTab::PLAYING)].push_back(i);
        // Covers only players who have a row. unpaidEver below starts from the payments instead,
        // so it can include players who have left.
        if (row.payment && row.payment->status == domain::PaymentStatus::UNPAID)
            ++model.counts.unpaid;
    }
    // Players who sit out next lead the Playing tab.
    std::stable_partition(model.tabs[index(PlayerTab::PLAYING)].begin(),
                          model.tabs[index(PlayerTab::PLAYING)].end(),
                          [&](std::size_t i) { return model.players[i].sitsOutNext; });
    // waitingOrder decides the order of this tab. Each entry it returns is matched back to its row
    // by id, because the tab needs the row's index.
    for (const auto& entry : runtime::waitingOrder(waiting, state.games))
        for (std::size_t i = 0; i < model.players.size(); ++i)
            if (model.players[i].id == entry.playerId)
                model.tabs[index(PlayerTab::WAITING)].push_back(i);

    // These counts are read from the finished tabs, so this block must stay after the last push
    // into them.
    model.counts.checkedIn = static_cast<int>(model.players.size());
    model.counts.playing = static_cast<int>(model.tab(PlayerTab::PLAYING).size());
    model.counts.waiting = static_cast<int>(model.tab(PlayerTab::WAITING).size());
    model.counts.nextUp = static_cast<int>(model.tab(PlayerTab::NEXT_UP).size());
    // Payments are summed whether or not the player still has a row. When checkedAdd yields no
    // sum, the total keeps its previous value instead of wrapping round.
    for (const auto& payment : state.payments)
        if (payment.status == domain::PaymentStatus::PAID)
            if (auto sum = checkedAdd(model.counts.collectedMinor, payment.amountMinor))
                model.counts.collectedMinor = *sum;
    model.paymentsRecorded = static_cast<int>(state.payments.size());
    for (const auto& payment : state.payments) {
        // A payment counts as owed only if its player has an attendance entry for this event.
        if (payment.status != domain::PaymentStatus::UNPAID
            || !state.findAttendance(payment.playerId))
            continue;
        ++model.unpaidEver;
        if (auto sum = checkedAdd(model.outstandingMinor, payment.amountMinor))
            model.outstandingMinor = *sum;
    }
    model.games = static_cast<int>(state.games.size());

    for (const auto& eventCourt : state.eventCourts) {
        BoardCourt court;
        court.courtId = eventCourt.courtId;
        court.enabled = eventCourt.enabled;
        // When the club has no record of this court, the court is still shown, under its id and as
        // not active in the club.
        const domain::Court* club = state.findCourt(eventCourt.courtId);
        court.name = club ? fromStd(club->name) : fromStd(eventCourt.courtId);
        court.clubActive = club && club->active;
        // If several running games name this court, the last one is shown.
        for (const auto& game : state.games)
            if (game.courtId == court.courtId && game.status == domain::GameStatus::PLAYING)
                court.playing = courtTeams(state, game.teams);
        for (const auto& game : proposals)
            if (game.courtId == court.courtId)
                court.proposed = courtTeams(state, game.teams);
        model.courts.push_back(std::move(court));
    }

    // Without a runtime record the phase stays empty, which roundStatusText shows as Ready, and
    // the round number stays 0.
    if (state.runtime) {
        model.phase = state.runtime->phase;
        model.roundNumber = state.runtime->roundNumber;
        model.autoStartPaused = state.runtime->autoStartPaused;
    }
    // The snapshot takes precedence over the event's own timer. With neither, the model's default
    // of true remains.
    if (state.clubEventSnapshot)
        model.autoStartConfigured = state.clubEventSnapshot->autoStartNextRound;
    else if (state.event.configuration.timer)
        model.autoStartConfigured = state.event.configuration.timer->autoStart;
    return model;
}

// Uses one source or the other, never a mix: if there is a club event snapshot, every value comes
// from it. Otherwise the values come from the event's configuration and courts, with fixed
// fallbacks where there is no timer.
runtime::LiveSettings currentLiveSettings(const runtime::EventState& state)
{
    runtime::LiveSettings settings;
    const auto& timer = state.event.configuration.timer;
    if (const auto& snapshot = state.clubEventSnapshot) {
        settings.playingDurationSeconds = snapshot->playingDurationSeconds;
        settings.changeoverDurationSeconds = snapshot->changeoverDurationSeconds;
        settings.nextRoundPreparationLeadSeconds = snapshot->nextRoundPreparationLeadSeconds;
        settings.upcomingRoundLockLeadSeconds = snapshot->upcomingRoundLockLeadSeconds;
        settings.autoStartNextRound = snapshot->autoStartNextRound;
        settings.enabledCourtIds = snapshot->enabledCourtIds;
        settings.defaultFeeMinor = snapshot->defaultFeeMinor;
        return settings;
    }
    // Without a timer a round lasts 600 seconds, which is ten minutes, followed by a 60 second
    // changeover.
    settings.playingDurationSeconds = timer ? timer->roundDurationSeconds : 600;
    settings.changeoverDurationSeconds = timer ? timer->changeoverDurationSeconds : 60;
    settings.nextRoundPreparationLeadSeconds = timer ? timer->nextPickLeadTimeSeconds : 120;
    // Fixed on this path even when a timer exists, since it is not read from the timer.
    settings.upcomingRoundLockLeadSeconds = 30;
    settings.autoStartNextRound = timer ? timer->autoStart : true;
    // The ids keep the order of the event's courts.
    for (const auto& court : state.eventCourts)
        if (court.enabled)
            settings.enabledCourtIds.push_back(court.courtId);
    settings.defaultFeeMinor = state.event.feeMinor.value_or(0);
    return settings;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// state added later. The empty string at the end covers values outside the enum.
QString stateLabel(domain::BoardPlayerStatus state)
{
    switch (state) {
    case domain::BoardPlayerStatus::AWAY:
        return tr("Away");
    case domain::BoardPlayerStatus::LEAVING:
        return tr("Leaving");
    case domain::BoardPlayerStatus::LEFT:
        return tr("Left");
    case domain::BoardPlayerStatus::PLAYING:
        return tr("Playing");
    case domain::BoardPlayerStatus::WAITING:
        return tr("Waiting");
    }
    return {};
}

QString tabListName(PlayerTab tab)
{
    switch (tab) {
    case PlayerTab::WAITING:
        return tr("Waiting list");
    case PlayerTab::PLAYING:
        return tr("Playing list");
    case PlayerTab::NEXT_UP:
        return tr("Next Up list");
    case PlayerTab::AWAY:
        return tr("Away list");
    case PlayerTab::ALL:
        return tr("All list");
    }
    return {};
}

// The number is a placeholder inside the translated text, so a translation can put it where its
// grammar needs it.
QString tabLabel(PlayerTab tab, int count)
{
    switch (tab) {
    case PlayerTab::WAITING:
        return tr("Waiting %1").arg(count);
    case PlayerTab::PLAYING:
        return tr("Playing %1").arg(count);
    case PlayerTab::NEXT_UP:
        return tr("Next Up %1").arg(count);
    case PlayerTab::AWAY:
        return tr("Away %1").arg(count);
    case PlayerTab::ALL:
        return tr("All %1").arg(count);
    }
    return {};
}

QString phaseLabel(domain::RuntimePhase phase)
{
    switch (phase) {
    case domain::RuntimePhase::READY:
        return tr("Ready");
    case domain::RuntimePhase::ROUND_PLAYING:
        return tr("Playing");
    case domain::RuntimePhase::CHANGEOVER:
        return tr("Changeover");
    case domain::RuntimePhase::PAUSED:
        return tr("Paused");
    case domain::RuntimePhase::HOLD:
        return tr("Needs attention");
    }
    return {};
}

// Round 3 in CHANGEOVER, with auto start configured but paused, reads "Round 3 · Changeover · Auto
// start paused".
QString roundStatusText(const BoardModel& model)
{
    QString text = tr("Round %1 · %2")
                       .arg(model.roundNumber)
                       .arg(phaseLabel(model.phase.value_or(domain::RuntimePhase::READY)));
    // At most one note is added. Manual start wins, because pausing means nothing when auto start
    // is not configured, and in the PAUSED phase the text already says Paused.
    if (!model.autoStartConfigured)
        text += tr(" · Manual start");
    else if (model.autoStartPaused && model.phase != domain::RuntimePhase::PAUSED)
        text += tr(" · Auto start paused");
    return text;
}

// When formatMoney gives no text, the bare count of minor units is shown, so an amount is never
// blank.
QString moneyText(std::int64_t amountMinor)
{
    auto text = domain::formatMoney(amountMinor);
    return text ? fromStd(*text) : QString::number(amountMinor);
}

QString summaryText(const BoardCounts& counts)
{
    QString text = tr("%1 checked in · %2 playing · %3 waiting")
                       .arg(counts.checkedIn)
                       .arg(counts.playing)
                       .arg(counts.waiting);
    // The next up part is left out at zero, while the other counts are shown even when they are 0.
    if (counts.nextUp > 0)
        text += tr(" · %1 next up").arg(counts.nextUp);
    text +=
        tr(" · %1 unpaid · %2 collected").arg(counts.unpaid).arg(moneyText(counts.collectedMinor));
    return text;
}

// The level is checked first, so skillBand is called only with levels that isValidSkillLevel
// accepts.
QString bandLetter(int skillLevel)
{
    if (!domain::isValidSkillLevel(skillLevel))
        return QStringLiteral("?");
    return fromStd(std::string(domain::enumName(domain::skillBand(skillLevel))));
}

// The result feeds countdownText, which shows dashes for the phases that have no deadline.
std::optional<std::int64_t> countdownDeadline(const runtime::EventState& state)
{
    if (!state.runtime)
        return std::nullopt;
    switch (state.runtime->phase) {
    case domain::RuntimePhase::ROUND_PLAYING:
        return state.runtime->playingEndsAt;
    case domain::RuntimePhase::CHANGEOVER:
        return state.runtime->nextRoundStartsAt;
    case domain::RuntimePhase::READY:
    case domain::RuntimePhase::PAUSED:
    case domain::RuntimePhase::HOLD:
        return std::nullopt;
    }
    return std::nullopt;
}

QString countdownText(std::optional<std::int64_t> deadline, std::int64_t nowMs)
{
    if (!deadline)
        return QStringLiteral("--:--");
    // Clamping at zero keeps the text at "00:00" after the deadline instead of showing negative
    // parts.
    const std::int64_t remaining = std::max<std::int64_t>(0, *deadline - nowMs);
    // Adding 999 before the integer division rounds up: 6001 ms left gives 7 seconds, and 6000 ms
    // gives 6.
    const std::int64_t seconds = (remaining + 999) / 1000;
    // Minutes are not carried into hours, so 4500 seconds reads "75:00". The width of 2 is a
    // minimum, and longer minute values are not cut.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> nextCountdownTick(std::int64_t deadline, std::int64_t nowMs)
{
    const std::int64_t remaining = deadline - nowMs;
    if (remaining <= 0)
        return std::nullopt;
    // The text shows ceil(remaining / 1000); it changes when remaining reaches the next lower
    // whole second.
    const std::int64_t shownSeconds = (remaining + 999) / 1000;
    // With a deadline of 10000 and a time of 3500, 6500 ms remain and 7 is shown, so the result is
    // 10000 - 6000 = 4000, when 6 first shows. The result is always later than nowMs. During the
    // last second it is the deadline itself, and a call made then returns nothing, which ends the
    // ticking.
    return deadline - (shownSeconds - 1) * 1000;
}

} // namespace qv::ui::board
