/*
 * Drives the recovery widgets of a club night, from the continuation panel alone up to the whole
 * board screen, and checks what they show and what they send. The tests build an event state with
 * two games in round 3, hand it to a widget through setEvent or setSession, click controls found
 * by name or text, and compare the calls that reached FakeLifecycle. The fake keeps the callbacks
 * instead of answering, so the busy state between request and reply can be inspected. Revisions
 * tie it together: a question asked at one revision must be sent with it and is blocked once the
 * event moves on.
 */
#include "BoardFixture.h"
#include "club-board/ClubBoardScreen.h"
#include "recovery/ActionConfirmDialog.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/EventContinuationPanel.h"
#include "recovery/FinishRoundNowControl.h"
#include "recovery/LifecycleDrawer.h"
#include "recovery/LifecycleFacade.h"
#include "recovery/RecoveryAlert.h"
#include "recovery/RecoveryText.h"
#include "support/UiTest.h"
#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <deque>

using namespace qv;
using namespace qv::test::board;
using qv::ui::recovery::ContinuationDialog;
using qv::ui::recovery::EventContinuationPanel;
using qv::ui::recovery::LifecycleDrawer;

namespace {

// Times are in milliseconds. Round 3 starts one hour after kStart, and the next constant ends it
// ten minutes later, so the fixtures and the expected texts share one timeline.
constexpr std::int64_t kRoundStart = kStart + 3'600'000;
constexpr std::int64_t kRoundEnd = kRoundStart + 600'000;

// Time moves only when a test assigns now, so deadlines and countdown texts come out the same on
// each run.
class FixedClock final : public platform::Clock
{
public:
    std::int64_t now = kRoundEnd + 1'800'000; // half an hour after the end of play
    [[nodiscard]] std::int64_t nowMs() const override { return now; }
};

// Records every call; the test answers when it wants.
class FakeLifecycle final : public ui::recovery::LifecycleFacade
{
public:
    // The optional confirmation is recorded as it was passed, so a test can tell which physical
    // answer went out, or that none did.
    struct ContinueCall
    {
        std::int64_t revision;
        std::optional<runtime::Confirmation> confirmation;
    };
    struct ExecuteCall
    {
        runtime::RecoveryAction action;
        std::int64_t revision;
    };
    // Calls stay in these vectors for the whole test, while the callbacks leave the queues below
    // when answered. A second, unwanted request therefore still shows in the size of the vector.
    std::vector<ContinueCall> continues;
    std::vector<ExecuteCall> executes;
    // Callbacks are answered oldest first. Each entry belongs to one call that has been recorded
    // but not yet answered.
    std::deque<Done<runtime::ContinuationOutcome>> pendingContinues;
    std::deque<Done<runtime::RecoveryActionResult>> pendingExecutes;

    void continueEvent(std::int64_t revision,
                       std::optional<runtime::Confirmation> confirmation,
                       Done<runtime::ContinuationOutcome> done) override
    {
        // Nothing is answered here, so the caller stays in its waiting state until the test calls
        // answerContinue.
        continues.push_back({revision, confirmation});
        pendingContinues.push_back(std::move(done));
    }
    void execute(runtime::RecoveryAction action,
                 std::int64_t revision,
                 Done<runtime::RecoveryActionResult> done) override
    {
        executes.push_back({action, revision});
        pendingExecutes.push_back(std::move(done));
    }
    void answerContinue(Result<runtime::ContinuationOutcome> result)
    {
        // A request must be pending, since front() needs a non-empty queue. The callback is moved
        // out and its entry popped before it runs, so a callback that sends a new request appends
        // to a queue that no longer holds the finished one.
        auto done = std::move(pendingContinues.front());
        pendingContinues.pop_front();
        // The callback runs inside this call, so a test can check the widget on the next line
        // without waiting for events.
        done(std::move(result));
    }
    void answerExecute(Result<runtime::RecoveryActionResult> result)
    {
        // Same order as in answerContinue: take the callback out, pop its entry, then run it.
        auto done = std::move(pendingExecutes.front());
        pendingExecutes.pop_front();
        done(std::move(result));
    }
};

// Round 3 of a night on two courts, held because its end of play passed while the program was
// closed.
runtime::EventState heldRoundThree()
{
    // The helper calls lay down the games and a playing round first, and the assignments below
    // then turn that into a hold. The phase and hold reason come after roundPlaying so that it
    // can't overwrite them.
    runtime::EventState state = night(2, 10);
    playGame(state, 0, {playerId(1), playerId(2), playerId(3), playerId(4)}, kRoundStart);
    playGame(state, 1, {playerId(5), playerId(6), playerId(7), playerId(8)}, kRoundStart);
    roundPlaying(state, 3, kRoundEnd);
    // Measured from the start of the round, the next pick falls at 8 minutes, the end of play at
    // 10 and the next start at 11. With the default clock at 40 minutes, all three have passed.
    state.runtime->nextPickAt = kRoundEnd - 120'000;
    state.runtime->nextRoundStartsAt = kRoundEnd + 60'000;
    state.runtime->nextPickGenerationKey = state.event.id + ":3:next-pick";
    state.runtime->phase = domain::RuntimePhase::HOLD;
    state.runtime->holdReason = domain::HoldReason::MISSED_ROUND_END;
    // The tests expect this 7 in the calls that are sent, and use 8 or 9 for an event that has
    // moved on. Changing it means changing those numbers as well.
    state.revision = 7;
    return state;
}

// The same round while it is still playing.
runtime::EventState playingRoundThree()
{
    runtime::EventState state = heldRoundThree();
    // The phase and the hold reason change together, since a playing round with a hold reason left
    // on it would contradict itself. Games, deadlines and revision 7 stay as in the held state.
    state.runtime->phase = domain::RuntimePhase::ROUND_PLAYING;
    state.runtime->holdReason.reset();
    return state;
}

QString textOf(const QWidget* widget)
{
    return qv::test::ui::textOf(widget);
}

// Searches the whole application, not one panel, so a visible dialog left by an earlier test would
// be found too. Hidden dialogs are skipped, and null means that no continuation question is on
// screen.
ContinuationDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ContinuationDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class RecoveryScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot after each test function and each data row, also when a check failed
    // and returned early, so that dialogs don't carry over into the next run.
    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget))
                widget->deleteLater();
        QApplication::processEvents();
    }

    // A night held at the end of round 3: Now names round 3 and its saved deadline, Continue
    // Event asks about round 3, and the answer goes out with the revision the question was
    // asked at.
    void confirmFinishedNamesTheRoundAndSendsTheDialogRevision()
    {
        // The clock and the fake are declared before the panel, so they are destroyed after it and
        // the pointer the panel was given stays valid for its whole life.
        FixedClock clock;
        FakeLifecycle lifecycle;
        EventContinuationPanel panel(&lifecycle, clock, {});
        panel.setEvent(heldRoundThree(), runtime::ControlMode::CONTROLLER);
        panel.show();

        QCOMPARE(panel.assessment().step, runtime::ContinuationStep::CONFIRM_FINISHED);
        QV_FIND(now, QWidget, &panel, QStringLiteral("continuationNow"));
        // The expected text goes through the same formatInstant, so this checks which instant is
        // shown and not how a time is written.
        QCOMPARE(textOf(now),
                 QStringLiteral("Now: Round 3 was due to finish at %1.")
                     .arg(ui::recovery::formatInstant(kRoundEnd)));

        QV_FIND(continueButton, QWidget, &panel, QStringLiteral("Continue Event"));
        QV_CHECK(qv::test::ui::click(continueButton));
        ContinuationDialog* dialog = panel.confirmation();
        QVERIFY(dialog && dialog->isVisible());
        QV_FIND(question, QWidget, dialog, QStringLiteral("continuationQuestion"));
        QCOMPARE(textOf(question), QStringLiteral("Has every game in Round 3 finished on court?"));

        // A re-read at the same revision changes nothing about the question.
        panel.setEvent(heldRoundThree(), runtime::ControlMode::CONTROLLER);
        // The button is looked up after the repeated setEvent, and the click has to succeed, which
        // shows that the same revision 7 leaves the question open and usable.
        QV_FIND(confirm, QWidget, dialog, QStringLiteral("Round finished \u2014 continue"));
        QV_CHECK(qv::test::ui::click(confirm));
        QCOMPARE(lifecycle.continues.size(), std::size_t{1});
        QCOMPARE(lifecycle.continues[0].revision, std::int64_t{7});
        QVERIFY(lifecycle.continues[0].confirmation == runtime::Confirmation::ROUND_FINISHED);
        // The fake hasn't answered yet, so this is the waiting state: the panel is busy and the
        // disabled button stops a second click from sending the request again.
        QVERIFY(panel.busy());
        QVERIFY(!confirm->isEnabled());

        // A successful reply that starts the countdown. The finished round is 3 and the next start
        // is 60,000 ms after the fixed clock, which gives the message "Round 4 starts in 60
        // seconds."
        runtime::ContinuationOutcome outcome;
        outcome.revision = 8;
        outcome.changed = true;
        outcome.status = runtime::ContinuationStatus::COUNTDOWN;
        outcome.assessment.roundNumber = 3;
        outcome.assessment.nextStartAt = clock.now + 60'000;
        lifecycle.answerContinue(outcome);
        QVERIFY(!panel.busy());
        // The dialog may go away only once events are processed, so this polls. Either a null
        // pointer or a hidden dialog counts as closed.
        QTRY_VERIFY(!panel.confirmation() || !panel.confirmation()->isVisible());
        QV_FIND(result, ui::recovery::RecoveryAlert, &panel, QStringLiteral("continuationResult"));
        QCOMPARE(result->message(), QStringLiteral("Round 4 starts in 60 seconds."));
    }

    // Another window moved the night on while the question was open: the confirm button stays
    // disabled with the warning, even after the refused attempt.
    void aStaleRevisionDisablesTheConfirmation_data()
    {
        // Both rows must end in the same warning. In one the panel itself receives a newer
        // revision, in the other it still holds revision 7 and learns of the change from the
        // refusal.
        QTest::addColumn<bool>("refusedByService");
        QTest::newRow("seen moving") << false;
        QTest::newRow("refused as stale") << true;
    }
    void aStaleRevisionDisablesTheConfirmation()
    {
        QFETCH(bool, refusedByService);
        FixedClock clock;
        FakeLifecycle lifecycle;
        EventContinuationPanel panel(&lifecycle, clock, {});
        panel.setEvent(heldRoundThree(), runtime::ControlMode::CONTROLLER);
        panel.show();
        // Opens the question directly, without going through the Continue Event button.
        panel.requestContinuation();
        ContinuationDialog* dialog = panel.confirmation();
        QVERIFY(dialog);
        QV_FIND(confirm, ui::ActionButton, dialog, QStringLiteral("confirmContinuationButton"));
        if (refusedByService) {
            QV_CHECK(qv::test::ui::click(confirm));
            // The click must come first, because it queues the callback that this error answers.
            lifecycle.answerContinue(
                Error::of(ErrorCode::STALE_REVISION,
                          "The Event changed. Review its current status before continuing."));
        } else {
            // Only the revision differs from the event the question was asked about. Going from 7
            // to 8 is enough to block the answer, though round, phase and hold reason are the
            // same.
            runtime::EventState moved = heldRoundThree();
            moved.revision = 8;
            panel.setEvent(moved, runtime::ControlMode::CONTROLLER);
        }
        QV_FIND(
            warning, ui::recovery::RecoveryAlert, dialog, QStringLiteral("continuationChanged"));
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->message(),
                 QStringLiteral(
                     "The Event changed. Cancel and review the latest state before confirming."));
        QVERIFY(!confirm->isEnabled());
        // The click helper has to report failure on the disabled button. The count below then
        // confirms it: one call in the refused row, from the first attempt, and none in the other.
        QV_CHECK(!qv::test::ui::click(confirm));
        QCOMPARE(lifecycle.continues.size(), std::size_t{refusedByService ? 1u : 0u});
    }

    // "I'm not sure" sends nothing: automation stays stopped and the saved rounds are listed.
    void notSureKeepsAutomationStoppedAndShowsTheSavedRounds()
    {
        FixedClock clock;
        FakeLifecycle lifecycle;
        EventContinuationPanel panel(&lifecycle, clock, {});
        panel.setEvent(heldRoundThree(), runtime::ControlMode::CONTROLLER);
        panel.show();
        panel.requestContinuation();
        QVERIFY(panel.confirmation());
        QV_FIND(notSure, QWidget, panel.confirmation(), QStringLiteral("I'm not sure"));
        QV_CHECK(qv::test::ui::click(notSure));
        // Asks the whole application through openDialog, so it waits until no continuation
        // question is visible anywhere.
        QTRY_VERIFY(!openDialog());
        QVERIFY(panel.detailsMode());
        QVERIFY(lifecycle.continues.empty());
        QV_FIND(
            guidance, ui::recovery::RecoveryAlert, &panel, QStringLiteral("continuationGuidance"));
        QVERIFY(guidance->message().startsWith(QStringLiteral("Automation remains stopped.")));
        QV_FIND(saved, QWidget, &panel, QStringLiteral("savedRoundsList"));
        QVERIFY(qv::test::ui::isShown(saved));
        const QStringList lines = textOf(saved).split(QLatin1Char('\n'));
        // Two saved games give one line each, and the third line says that no next round is saved.
        QCOMPARE(lines.size(), 3);
        // Court index 0 of the fixture appears as "1". Only the beginning and the end of the line
        // are compared, which leaves the formatted start time out of the check.
        QVERIFY2(lines[0].startsWith(QStringLiteral(
                     "Round 3 · 1 · Aroha Ngata / Ben Walker vs Chloe Smith / Dev Patel · "
                     "Started ")),
                 qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith(QStringLiteral(" · Recorded as playing")));
        QCOMPARE(lines[2], QStringLiteral("No next-round assignments are saved."));
        QV_FIND(continueButton, QWidget, &panel, QStringLiteral("continueEventButton"));
        // The saved-rounds view hides Continue Event, and going back must bring the same button
        // into view again.
        QVERIFY(!qv::test::ui::isShown(continueButton));
        QV_FIND(back, QWidget, &panel, QStringLiteral("Back to Event status"));
        QV_CHECK(qv::test::ui::click(back));
        QVERIFY(!panel.detailsMode());
        QVERIFY(qv::test::ui::isShown(continueButton));
    }

    // An observing window sees the whole drawer, every action unavailable for the same reason.
    void anObserverSeesEveryActionUnavailable()
    {
        FixedClock clock;
        FakeLifecycle lifecycle;
        // The host is the drawer's parent and is declared first. The drawer is then destroyed
        // before it and leaves the host's child list; in the other order the host would try to
        // delete an object on the stack.
        QWidget host;
        host.resize(1200, 900);
        host.show();
        LifecycleDrawer drawer(&lifecycle, clock, {}, &host);
        drawer.setSession(session(heldRoundThree(), runtime::ControlMode::OBSERVER));
        drawer.open(true);
        // Even with true passed to open, an observer gets no question.
        QVERIFY(!drawer.panel()->confirmation());
        drawer.setDetailsExpanded(true);
        const QString reason =
            QStringLiteral("Unavailable: Only the controlling operator can perform this action.");
        // Rows are found by the prefix of their object name, and the count is compared after the
        // loop. Without it the test would also pass if no row matched.
        int rows = 0;
        for (QWidget* row : drawer.findChildren<QWidget*>()) {
            if (!row->objectName().startsWith(QStringLiteral("recoveryAction_")))
                continue;
            ++rows;
            QV_FIND(button, QWidget, row, QStringLiteral("actionButton"));
            QV_FIND(unavailable, QWidget, row, QStringLiteral("unavailableReason"));
            QVERIFY2(!button->isEnabled(), qPrintable(row->objectName()));
            QCOMPARE(textOf(unavailable), reason);
        }
        QCOMPARE(rows, 10);
        QV_FIND(observer, QWidget, drawer.panel(), QStringLiteral("continuationObserver"));
        QVERIFY(qv::test::ui::isShown(observer));
        QCOMPARE(textOf(observer),
                 QStringLiteral("Only the controlling operator can change this Event."));
        QV_FIND(continueButton, QWidget, drawer.panel(), QStringLiteral("continueEventButton"));
        QVERIFY(!continueButton->isEnabled());
    }

    // The controlling window: availability comes from the records, and an edited but unapproved
    // next round cannot be started now.
    void controllerSeesReasonsFromTheRecords()
    {
        FixedClock clock;
        FakeLifecycle lifecycle;
        QWidget host;
        host.resize(1200, 900);
        LifecycleDrawer drawer(&lifecycle, clock, {}, &host);
        runtime::EventState state = heldRoundThree();
        // Stores a next round for one court without approving it, which is what makes
        // START_NEXT_ROUND_NOW unavailable below.
        propose(state, {{0, {playerId(9), playerId(10), playerId(1), playerId(2)}}});
        drawer.setSession(session(state));
        using runtime::RecoveryAction;
        // An empty optional means the action is available. value_or turns that into an empty
        // string, so an unexpectedly available action fails the comparison and doesn't read a
        // missing value. The drawer is never opened here: the reasons follow from the session
        // alone.
        QCOMPARE(drawer.unavailableReason(RecoveryAction::START_NEXT_ROUND_NOW).value_or(QString()),
                 QStringLiteral(
                     "PROPOSAL_APPROVAL_REQUIRED \u2014 edit and approve the next round first."));
        QVERIFY(!drawer.unavailableReason(RecoveryAction::CONFIRM_ROUND_FINISHED));
        QVERIFY(!drawer.unavailableReason(RecoveryAction::RETRY_RECOVERY));
        QCOMPARE(drawer.unavailableReason(RecoveryAction::RESUME_EVENT).value_or(QString()),
                 QStringLiteral("EVENT_NOT_PAUSED"));
    }

    // Confirm Round Finished asks first, and sends the revision the dialog was opened on.
    void aConfirmedActionRunsWithTheDialogRevision()
    {
        FixedClock clock;
        FakeLifecycle lifecycle;
        QWidget host;
        host.resize(1200, 900);
        host.show();
        // Declared before the drawer because the callback holds a reference to it and must not
        // outlive it.
        std::vector<QString> published;
        ui::recovery::LifecycleDrawerCallbacks callbacks;
        callbacks.publish = [&](ui::Toast::Severity, const QString& message) {
            published.push_back(message);
        };
        LifecycleDrawer drawer(&lifecycle, clock, callbacks, &host);
        drawer.setSession(session(heldRoundThree()));
        drawer.open(false);
        drawer.setDetailsExpanded(true);
        QV_FIND(row, QWidget, &drawer, QStringLiteral("recoveryAction_CONFIRM_ROUND_FINISHED"));
        QV_FIND(button, QWidget, row, QStringLiteral("actionButton"));
        QV_CHECK(qv::test::ui::click(button));
        auto* dialog = drawer.findChild<ui::recovery::ActionConfirmDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        // The first click only opens the question. Nothing may reach the facade before Confirm
        // action is clicked.
        QVERIFY(lifecycle.executes.empty());
        QV_FIND(confirm, QWidget, dialog, QStringLiteral("Confirm action"));
        QV_CHECK(qv::test::ui::click(confirm));
        QCOMPARE(lifecycle.executes.size(), std::size_t{1});
        QVERIFY(lifecycle.executes[0].action == runtime::RecoveryAction::CONFIRM_ROUND_FINISHED);
        QCOMPARE(lifecycle.executes[0].revision, std::int64_t{7});
        // While the reply is outstanding the drawer is busy and can't be closed with its button.
        QVERIFY(drawer.busy());
        QVERIFY(!drawer.closeButton()->isEnabled());
        // The reasonCode in the error's details is added to the message in brackets, and the same
        // text must be both published and kept as the drawer's last message.
        lifecycle.answerExecute(Error::of(ErrorCode::RECOVERY_REQUIRED,
                                          "This physical confirmation is unavailable.",
                                          Json{{"reasonCode", "ROUND_STILL_PLAYING"}}));
        QCOMPARE(
            published.back(),
            QStringLiteral("This physical confirmation is unavailable. (ROUND_STILL_PLAYING)"));
        QCOMPARE(drawer.lastMessage(), published.back());
    }

    // Finish Round Now during play: the question counts the games; a moved revision disables it.
    void finishRoundNowAsksAndSendsTheRecordedRevision()
    {
        FixedClock clock;
        // Eight minutes into the ten-minute round, so play still has two minutes to run. The
        // default clock would be past the end.
        clock.now = kRoundStart + 8 * 60'000;
        FakeLifecycle lifecycle;
        std::vector<std::pair<ui::Toast::Severity, QString>> published;
        ui::recovery::FinishRoundNowControl control(
            &lifecycle, clock, [&](ui::Toast::Severity severity, const QString& message) {
                published.emplace_back(severity, message);
            });
        control.show();
        // The same state is given twice with only the control mode changed, so the mode alone
        // decides whether the control is visible.
        control.setEvent(playingRoundThree(), runtime::ControlMode::OBSERVER);
        QVERIFY(!control.isVisible());
        control.setEvent(playingRoundThree(), runtime::ControlMode::CONTROLLER);
        QVERIFY(control.isVisible());
        QV_CHECK(qv::test::ui::click(control.button()));
        auto* dialog = control.confirmation();
        QVERIFY(dialog);
        QVERIFY(!qv::test::ui::findAll(
                     dialog,
                     QStringLiteral("Finish 2 games now? Players return to the waiting list. You "
                                    "will review the next round, and it "
                                    "starts when you approve it."))
                     .empty());
        QV_FIND(confirm, QWidget, dialog, QStringLiteral("Finish Round"));
        QV_CHECK(qv::test::ui::click(confirm));
        QCOMPARE(lifecycle.executes.size(), std::size_t{1});
        QCOMPARE(lifecycle.executes[0].revision, std::int64_t{7});
        // The action itself succeeds, but the assessment carries a blocker. That has to be
        // published as a warning about the next round, not as a failure to finish this one.
        runtime::RecoveryActionResult answer;
        answer.revision = 8;
        answer.assessment.blockers = {"MISSING_PROPOSAL"};
        lifecycle.answerExecute(answer);
        QCOMPARE(published.back().first, ui::Toast::Severity::Warning);
        QCOMPARE(published.back().second,
                 QStringLiteral("Round finished, but the next round could not be prepared. Open "
                                "Event Status & Controls and Retry Preparation."));

        // Opened again, then another window moves the night on.
        QTRY_VERIFY(!control.confirmation());
        QV_CHECK(qv::test::ui::click(control.button()));
        // The second dialog was opened while the control still had the event at revision 7, as the
        // reply alone didn't replace it. Revision 9 arrives with the dialog open and must disable
        // its button.
        runtime::EventState moved = playingRoundThree();
        moved.revision = 9;
        control.setEvent(moved, runtime::ControlMode::CONTROLLER);
        QV_FIND(again, QWidget, control.confirmation(), QStringLiteral("Finish Round"));
        QVERIFY(!again->isEnabled());
        QV_FIND(warning,
                ui::recovery::RecoveryAlert,
                control.confirmation(),
                QStringLiteral("actionChanged"));
        QVERIFY(warning->isVisible());
    }

    // The board of a held night offers Continue Event, which opens Event Status & Controls with
    // the physical question already asked.
    void theBoardOfAHeldNightOpensTheQuestionFromContinueEvent()
    {
        FixedClock clock;
        FakeFacade board;
        FakeLifecycle lifecycle;
        // Drops the function it is given, so no scheduled work ever runs and the screen changes
        // only through what the test does.
        class NoScheduler final : public platform::Scheduler
        {
        public:
            platform::CancelHandle scheduleAt(std::int64_t, std::function<void()>) override
            {
                return {};
            }
        } scheduler;
        ui::board::ClubBoardScreen screen(board, clock, scheduler);
        screen.resize(1280, 860);
        // The lifecycle is attached before the session is set, so the recovery controls have their
        // facade when the held night arrives.
        screen.setLifecycle(lifecycle, {});
        auto held = session(heldRoundThree());
        // The session status is set by hand because heldRoundThree changes only the event's own
        // phase and hold reason.
        held.status = runtime::SessionStatus::RECOVERY_REQUIRED;
        screen.setSession(held);
        screen.show();
        QV_FIND(primary, ui::ActionButton, &screen, QStringLiteral("primaryAttentionButton"));
        QVERIFY(qv::test::ui::isShown(primary));
        QCOMPARE(primary->label(), QStringLiteral("Continue Event"));
        QV_FIND(notice, QWidget, &screen, QStringLiteral("boardNotice"));
        QVERIFY2(textOf(notice).contains(QStringLiteral("Round 3 was due to finish")),
                 qPrintable(textOf(notice)));
        QV_CHECK(qv::test::ui::click(primary));
        // One click has to do both steps, opening the drawer and asking the question. Both are
        // checked at once, without waiting for events.
        LifecycleDrawer* drawer = screen.recoveryControls()->drawer();
        QVERIFY(drawer && drawer->isVisible());
        QVERIFY(drawer->panel()->confirmation() && drawer->panel()->confirmation()->isVisible());
        qv::test::ui::grab(&screen, QStringLiteral("recovery-held-board-question"));
    }
};

// QTEST_MAIN supplies main with the application object that widgets need. The included .moc file
// holds the meta-object code of the Q_OBJECT class above, which is defined in a source file and so
// needs it here.
QTEST_MAIN(RecoveryScreensTest)
#include "RecoveryScreensTest.moc"
