/*
 * Drives the desktop program through a restart in the middle of a club night. A first window
 * completes setup, then runs two jobs through its controller's session: one seeds a playing round
 * 1 through the services, the other shifts the stored instants twenty minutes back. A second
 * window on the same directory then finds the round overdue, holds the night and routes to
 * recovery, where the test answers the question and watches round 2 start. The order matters: the
 * shift needs the checkpoint that seeding leaves, and the first window must be closed before the
 * second opens the data.
 */
#include "TestWindow.h"
#include "club-board/ClubBoardScreen.h"
#include "persistence/PersistenceBundle.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/EventContinuationPanel.h"
#include "recovery/LifecycleDrawer.h"
#include "runtime/AttendanceService.h"
#include "runtime/StartClubEvent.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/ActionButton.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

// An upper limit and not a delay: the waits poll and go on as soon as their condition holds. It
// has to stay well above the three-second changeover, which the last wait sits through in real
// time.
constexpr int kSlowMs = 20000;
// How long the program was closed: the round's end of play lies well in the past on restart.
constexpr std::int64_t kClosedForMs = 20 * 60'000;

using Window = test::TestWindow;

// A night on two courts with eight players checked in and round 1 playing (three-minute rounds,
// a three-second changeover that starts the next round by itself). Answers the event id.
Result<std::string> startNightWithRoundOne(ServiceSession& s)
{
    const auto& environment = s.services.environment();
    std::vector<std::string> courtIds;
    // The ids are collected for the profile's default courts below. As in the later steps, the
    // first failure ends the seeding with the service's own error, which the test prints.
    for (const char* name : {"Court 1", "Court 2"}) {
        auto court = services::CourtAdministration(environment).createCourt(s.actorUserId, {name});
        if (!court)
            return court.error();
        courtIds.push_back(court->id);
    }
    auto profileId = environment.newId();
    if (!profileId)
        return profileId.error();
    auto profile = services::newClubEventProfileDraft(*profileId, s.ownerOrganisationId, true);
    profile.name = "Thursday Social";
    profile.defaultCourtIds = courtIds;
    profile.defaultFeeMinor = 800;
    // Play must be much shorter than the shift applied later. With 180 seconds of play and a shift
    // of 1200 seconds, the end of play lands 1020 seconds, or 17 minutes, before the moment the
    // round really started, so the restarted program finds it missed.
    profile.timing.playingDurationSeconds = 180;
    profile.timing.nextRoundPreparationLeadSeconds = 60;
    profile.timing.upcomingRoundLockLeadSeconds = 20;
    profile.timing.changeoverDurationSeconds = 3;
    // The last step of the test rests on this: nobody presses anything after the confirmation, yet
    // round 2 has to start.
    profile.timing.autoStartNextRound = true;
    if (auto stored =
            services::ClubEventProfileAdministration(environment).create(s.actorUserId, profile);
        !stored)
        return stored.error();
    auto started =
        runtime::StartClubEvent(environment).start({s.actorUserId, *profileId, {}, std::nullopt});
    if (!started)
        return started.error();
    const std::string eventId = started->event.id;
    // Holds the latest revision of the event. It passes from the start result through the eight
    // check-ins into the generation request, so each request names the revision that the step
    // before it returned.
    std::int64_t revision = started->revision;
    // This window opens the night and so controls it, as after "Start Event".
    if (s.eventSession)
        s.eventSession->open(eventId);
    const char* names[][2] = {{"Ana", "Lee"},
                              {"Ben", "Ode"},
                              {"Cai", "Moa"},
                              {"Dee", "Rua"},
                              {"Eli", "Tan"},
                              {"Fay", "Ngo"},
                              {"Gus", "Ali"},
                              {"Hana", "Ito"}};
    for (const auto& [first, last] : names) {
        auto player =
            services::PlayerAdministration(environment)
                .createPlayer(s.actorUserId, {first, last, 5, domain::Gender::UNSPECIFIED});
        if (!player)
            return player.error();
        // Built anew for each player because the expected revision changes with every check-in.
        // The lambda below borrows it by reference, which works because the call hands back its
        // result before this iteration ends.
        runtime::CheckInRequest request;
        request.actorUserId = s.actorUserId;
        request.eventId = eventId;
        request.playerId = player->id;
        request.expectedRevision = revision;
        auto checkedIn =
            s.services.eventController().runMutation<runtime::AttendanceResult>(eventId, [&] {
                return runtime::AttendanceService(environment).checkInPlayer(request);
            });
        if (!checkedIn)
            return checkedIn.error();
        revision = checkedIn->revision;
    }
    runtime::GenerationRequest generation;
    generation.actorUserId = s.actorUserId;
    generation.eventId = eventId;
    generation.expectedRevision = revision;
    // Generation has to come before acceptance: the accept call further down is given only the
    // actor and the event, no proposal. The result is used here just for its error.
    auto generated = runtime::ProposalGeneration(
                         environment, s.services.matchingExecutor(), s.services.eventController())
                         .generateRound(generation);
    if (!generated)
        return generated.error();
    auto accepted = runtime::RoundAcceptance(
                        environment, &s.services.matchingExecutor(), s.services.eventController())
                        .accept({s.actorUserId, eventId, nullptr});
    if (!accepted)
        return accepted.error();
    // Acceptance can succeed without the round having started, so the status is checked
    // separately. Turning that case into an error stops the test here instead of at a puzzling
    // failure after the restart.
    if (accepted->status != runtime::RoundStartStatus::STARTED)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "round 1 did not start");
    return eventId;
}

// Moves one instant back by the closed time, so 1,500,000 becomes 300,000. An unset instant stays
// unset, because giving it a value would invent a step the night never reached.
std::optional<std::int64_t> earlier(std::optional<std::int64_t> instant)
{
    return instant ? std::optional<std::int64_t>(*instant - kClosedForMs) : std::nullopt;
}

// Moves the night's clock and games back as if the program had been closed for twenty minutes,
// instead of waiting that long.
Result<int> closeForTwentyMinutes(ServiceSession& s, const std::string& eventId)
{
    auto& store = s.services.environment().persistence;
    // The timer and the games are moved in one transaction, so neither is stored without the
    // other. Both shift by the same amount, which keeps every interval between them as it was.
    return store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<int> {
        auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
        // Two cases end here: the lookup itself failed, or it worked and found no checkpoint for
        // the event. The double star below is valid only after both are ruled out.
        if (!runtime || !*runtime)
            return Error::of(ErrorCode::NOT_FOUND, "no timer");
        domain::RuntimeCheckpoint moved = **runtime;
        // Pointers to the optional instants of the copy, so the loop can change them in place. An
        // instant missing from this list would keep its real time and stand twenty minutes too
        // late beside the others.
        for (auto* instant : {&moved.roundStartedAt,
                              &moved.nextPickAt,
                              &moved.playingEndsAt,
                              &moved.nextRoundStartsAt,
                              &moved.nextPickCompletedAt,
                              &moved.nextRoundLockAt,
                              &moved.nextRoundLockedAt})
            *instant = earlier(*instant);
        moved.updatedAt -= kClosedForMs;
        if (auto saved = store.runtimeCheckpoints.save(moved, tx); !saved)
            return saved.error();
        // Saving a game keeps the creation instant it was first stored with, so moving its start
        // back through the repository would put the start before the creation: the restarted
        // window would then refuse the row ("game cannot start before it was created"). Both
        // instants move in place instead.
        // (The storage client is the connection the transaction runs on.)
        auto games = s.services.storage().client().run(
            "UPDATE games SET created_at_ms = created_at_ms - ?, started_at_ms = started_at_ms - ? "
            "WHERE event_id = ?",
            {kClosedForMs, kClosedForMs, eventId},
            tx.operation());
        if (!games)
            return games.error();
        // The number carries no information; the caller looks only at whether there was an error.
        return 0;
    });
}

// Signs in with the user the list already has selected, waiting in turn for the login screen, the
// PIN field and a filled user list. The PIN must be the one typed during setup. False means a wait
// ran out or a control could not be used. True means only that the button was clicked: whether the
// sign-in worked shows in where the window goes next.
bool signIn(Window& window)
{
    if (!QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("loginScreen"); },
                         kSlowMs))
        return false;
    QWidget* login = window.screen();
    if (!QTest::qWaitFor(
            [&] { return uit::isShown(uit::find(login, QStringLiteral("4-digit PIN"))); }, kSlowMs))
        return false;
    auto* users = uit::find<QComboBox>(login, QStringLiteral("User"));
    if (!users || !QTest::qWaitFor([&] { return users->count() > 0; }, kSlowMs))
        return false;
    return uit::typeText(uit::find(login, QStringLiteral("4-digit PIN")), QStringLiteral("2468"))
           && uit::click(uit::find<QPushButton>(login, QStringLiteral("Log in")));
}

// Null when no event is open or the open event has no timer. The pointer reaches into the
// controller's own state, so the test asks again at each use instead of keeping it across a wait.
const domain::RuntimeCheckpoint* runtimeOf(Window& window)
{
    const auto& open = window.controller.openEvent();
    return open.openEvent && open.openEvent->runtime ? &*open.openEvent->runtime : nullptr;
}

} // namespace

class RecoveryFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the test functions, so the windows are built with the theme
    // already applied.
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    // A night whose round ended while the program was closed is held on restart; the operator
    // says the round finished on court, and the night goes on by itself after a fresh changeover.
    void aNightHeldAfterItsEndOfPlayContinuesAfterTheOperatorConfirms()
    {
        // Declared before both windows and so destroyed after them. The second window finds the
        // club and the night only because it uses this same directory.
        test::TempDirectory directory;
        std::string eventId;
        {
            Window window(directory.path());
            window.controller.start();
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("setupScreen"), kSlowMs);
            QWidget* setup = window.screen();
            QTRY_VERIFY(uit::isShown(uit::find(setup, QStringLiteral("Organisation name"))));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Organisation name")),
                                   QStringLiteral("Riverside Badminton")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Default Event fee")),
                                   QStringLiteral("8")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin first name")),
                                   QStringLiteral("Aroha")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin last name")),
                                   QStringLiteral("Ngata")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("4-digit PIN")),
                                   QStringLiteral("2468")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Confirm PIN")),
                                   QStringLiteral("2468")));
            QV_CHECK(uit::click(uit::find<QPushButton>(setup, QStringLiteral("Complete setup"))));
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), kSlowMs);

            // The answer comes through a callback while the wait below runs the event loop. The
            // optional tells "no answer yet" from the Result inside it, which tells success from
            // failure.
            std::optional<Result<std::string>> started;
            window.controller.withSession<std::string>(
                &window.window,
                QStringLiteral("Seeding is unavailable."),
                startNightWithRoundOne,
                [&](Result<std::string> result) { started = std::move(result); });
            QTRY_VERIFY_WITH_TIMEOUT(started.has_value(), kSlowMs);
            QVERIFY2(*started, *started ? "" : (*started).error().message.c_str());
            // One star opens the optional, the other the Result; both were checked just above. The
            // id is kept outside the block because the second window needs it.
            eventId = **started;
            std::optional<Result<int>> moved;
            // Started only after the seeding has answered, since it needs the event id and the
            // stored checkpoint. Leaving the block afterwards closes the window.
            window.controller.withSession<int>(
                &window.window,
                QStringLiteral("Seeding is unavailable."),
                [eventId](ServiceSession& s) { return closeForTwentyMinutes(s, eventId); },
                [&](Result<int> result) { moved = std::move(result); });
            QTRY_VERIFY_WITH_TIMEOUT(moved.has_value(), kSlowMs);
            QVERIFY2(*moved, *moved ? "" : (*moved).error().message.c_str());
        }

        Window window(directory.path());
        window.controller.start();
        QV_CHECK(signIn(window));
        const QString recovery =
            QStringLiteral("/event/%1/recovery").arg(QString::fromStdString(eventId));
        // The outcome is kept in a variable so that a failure can report where the window did end
        // up. In that message -1 stands for a mode or phase that is not there.
        const bool routed = QTest::qWaitFor([&] { return window.address() == recovery; }, kSlowMs);
        QVERIFY2(routed,
                 qPrintable(QStringLiteral("at %1, mode %2, phase %3")
                                .arg(window.address())
                                .arg(window.controller.openEvent().mode
                                         ? int(*window.controller.openEvent().mode)
                                         : -1)
                                .arg(runtimeOf(window) ? int(runtimeOf(window)->phase) : -1)));
        QTRY_COMPARE_WITH_TIMEOUT(window.controller.state().bootstrapState,
                                  shell::BootstrapState::EVENT_RECOVERY_REQUIRED,
                                  kSlowMs);
        // The board is searched for again on every poll, because it may be created only after the
        // address has changed.
        ui::board::ClubBoardScreen* board = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (board = window.window.findChild<ui::board::ClubBoardScreen*>()) != nullptr, kSlowMs);
        // The saved end of play is about 17 minutes past, so the phase must be a hold and the
        // reason a missed round end, not some other interruption.
        QVERIFY(runtimeOf(window) && runtimeOf(window)->phase == domain::RuntimePhase::HOLD);
        QCOMPARE(runtimeOf(window)->holdReason,
                 std::optional(domain::HoldReason::MISSED_ROUND_END));

        // Looked up once, after the board exists; the wait below is only for the button to be
        // shown.
        auto* primary =
            uit::find<ui::ActionButton>(board, QStringLiteral("primaryAttentionButton"));
        QTRY_VERIFY_WITH_TIMEOUT(primary && uit::isShown(primary), kSlowMs);
        QCOMPARE(primary->label(), QStringLiteral("Continue Event"));
        uit::grab(&window.window, QStringLiteral("recovery-flow-held"));
        QV_CHECK(uit::click(primary));
        // The click brings up the dialog, so the whole chain from the board to the confirmation is
        // followed anew on each poll until it is there and visible.
        ui::recovery::ContinuationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = board->recoveryControls()->drawer()->panel()->confirmation())
                        != nullptr
                    && dialog->isVisible());
        QCOMPARE(uit::textOf(uit::find(dialog, QStringLiteral("continuationQuestion"))),
                 QStringLiteral("Has every game in Round 1 finished on court?"));
        uit::grab(&window.window, QStringLiteral("recovery-flow-question"));
        QV_CHECK(uit::click(uit::find(dialog, QStringLiteral("Round finished \u2014 continue"))));

        // The games finish at the saved end of play; a fresh changeover follows, and the board is
        // shown again once the night is no longer held.
        QTRY_VERIFY_WITH_TIMEOUT(
            runtimeOf(window) && runtimeOf(window)->phase != domain::RuntimePhase::HOLD, kSlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            window.controller.state().bootstrapState, shell::BootstrapState::READY, kSlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            window.address(),
            QStringLiteral("/club-board/%1").arg(QString::fromStdString(eventId)),
            kSlowMs);
        const auto& games = window.controller.openEvent().openEvent->games;
        // Taken as a copy, so the comparisons below keep using this value. The games must carry
        // this saved time and not the moment of the click, which is some 17 minutes later.
        const auto deadline = window.controller.openEvent().openEvent->runtime->playingEndsAt;
        QVERIFY(!games.empty());
        // The round number is checked as well because the changeover lasts just three seconds:
        // once round 2 is current, the timer's end of play no longer belongs to the games of round
        // 1.
        for (const auto& game : games)
            if (game.status == domain::GameStatus::FINISHED && runtimeOf(window)->roundNumber == 1)
                QCOMPARE(game.finishedAt, deadline);

        // The night runs on by itself: round 2 starts when the changeover is over.
        QTRY_VERIFY_WITH_TIMEOUT(runtimeOf(window) && runtimeOf(window)->roundNumber == 2
                                     && runtimeOf(window)->phase
                                            == domain::RuntimePhase::ROUND_PLAYING,
                                 kSlowMs);
        uit::grab(&window.window, QStringLiteral("recovery-flow-round-two"));
    }
};

// Supplies main() with a QApplication, which the theme call and the widgets need. The include
// after it is required because a Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(RecoveryFlowTest)
#include "RecoveryFlowTest.moc"
