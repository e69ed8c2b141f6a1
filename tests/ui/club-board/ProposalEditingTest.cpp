/*
 * Drives a ClubBoardScreen through next-round proposal editing with mouse clicks, drag events and
 * keys, and checks the calls it makes, the notices it raises and the widgets it shows. A Board
 * joins the screen to a FakeEditing that records each call and holds its callback until the test
 * answers. The screen has two separate inputs: show() replaces the event state, answer() completes
 * the oldest open call. Where a call changes the session, the tests show the new state first and
 * answer afterwards. Widgets may be rebuilt by either step, so settle() follows both, and names
 * are often looked up again.
 */
#include "BoardFixture.h"
#include "club-board/ClubBoardScreen.h"
#include "editing/BoardProposalEditing.h"
#include "editing/EditItemBinder.h"
#include "editing/ProposalEditingFacade.h"
#include "editing/ProposalStartDialog.h"
#include "platform/ManualScheduler.h"
#include "support/UiTest.h"
#include "widgets/ActionButton.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <deque>

using namespace qv;
using namespace qv::test::board;
using qv::ui::board::ClubBoardScreen;
using qv::ui::editing::EditingOutcome;
using qv::ui::editing::EditingStatus;
using qv::ui::editing::EditItem;
using qv::ui::editing::StartChoice;
namespace uit = qv::test::ui;

namespace {

// processEvents() on its own does not carry out deleteLater() when no event loop is running, as in
// a test function, so the deferred deletes are sent explicitly. The second pass handles whatever
// those deletions posted. Without this, widgets that were replaced in a redraw could still be
// found by name.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Records every editing call; answers when the test says so.
class FakeEditing final : public ui::editing::ProposalEditingFacade
{
public:
    // One record shape serves all five methods. A method fills only the fields it was given and
    // leaves the rest empty, so a test must know from the name which optionals it may dereference.
    // The records are built by position, so a new or moved field means changing every push_back
    // below.
    struct Call
    {
        std::string name;
        ui::board::EventRef event;
        std::optional<domain::EditingEntrySource> source;
        std::string proposalId;
        std::string sessionId;
        std::optional<runtime::ProposalAdjustment> adjustment;
        std::optional<StartChoice> choice;
    };
    // Grows for the life of the board and is not cleared by answers, so calls[1] is the second
    // call made since the board was built.
    std::vector<Call> calls;
    // Callbacks not yet answered, oldest first. A callback may itself start another call, which
    // then joins the end of this queue.
    std::deque<Done<EditingOutcome>> pending;

    // Completes the oldest open call; one must be pending, since front() on an empty deque is
    // undefined. The callback is taken off the queue before it runs, so a follow-up call it makes,
    // such as the rebuild after a begin, is the only thing left for the next answer().
    void answer(Result<EditingOutcome> result)
    {
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(result));
        settle();
    }
    // Gives the calls in the order they were made, so one comparison proves both that the expected
    // calls happened and that no others did.
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& call : calls)
            result.push_back(call.name);
        return result;
    }

    void begin(const ui::board::EventRef& event,
               domain::EditingEntrySource source,
               Done<EditingOutcome> done) override
    {
        calls.push_back({"begin", event, source, {}, {}, {}, {}});
        pending.push_back(std::move(done));
    }
    void adjust(const ui::board::EventRef& event,
                const std::string& proposalId,
                const std::string& sessionId,
                const runtime::ProposalAdjustment& adjustment,
                Done<EditingOutcome> done) override
    {
        calls.push_back({"adjust", event, {}, proposalId, sessionId, adjustment, {}});
        pending.push_back(std::move(done));
    }
    void rebuild(const ui::board::EventRef& event, Done<EditingOutcome> done) override
    {
        calls.push_back({"rebuild", event, {}, {}, {}, {}, {}});
        pending.push_back(std::move(done));
    }
    void approve(const ui::board::EventRef& event, Done<EditingOutcome> done) override
    {
        calls.push_back({"approve", event, {}, {}, {}, {}, {}});
        pending.push_back(std::move(done));
    }
    void chooseStart(const ui::board::EventRef& event,
                     StartChoice choice,
                     Done<EditingOutcome> done) override
    {
        calls.push_back({"chooseStart", event, {}, {}, {}, {}, choice});
        pending.push_back(std::move(done));
    }
};

// Tests vary only the status and the warnings. The 9 is the same in every answer and must not be
// taken for the board's revision: after an answer with 9 the next call is still expected to carry
// 6, the revision of the state shown.
EditingOutcome outcome(EditingStatus status, std::vector<std::string> warnings = {})
{
    return EditingOutcome{status, 9, std::move(warnings), {}};
}

// Round 1 plays: p01-p04 on court 1. The next round proposes p05-p08 on court 1 and p01-p04
// on court 2; p09-p12 wait; courts 3 and 4 have nothing proposed.
runtime::EventState editingNight()
{
    // Courts are given here by index from 0, while calls name them from 1: index 0 comes back as
    // "court-1". Eight of the twelve players are proposed, which leaves exactly four waiting,
    // enough to fill one empty court.
    auto state = night(4, 12);
    playGame(state, 0, {playerId(1), playerId(2), playerId(3), playerId(4)}, kStart + 3'300'000);
    propose(state,
            {{0, {playerId(5), playerId(6), playerId(7), playerId(8)}},
             {1, {playerId(1), playerId(2), playerId(3), playerId(4)}}});
    // The board's clock stands at kStart + 3'600'000, so the time given here lies 300'000 ahead of
    // it, and the one given to playGame lies 300'000 behind it.
    roundPlaying(state, 1, kStart + 3'600'000 + 300'000);
    return state;
}

// Works on its own copy and needs a state whose runtime is set. The revision rises by one as a
// saved change would raise it: editingNight() has 5, the result has 6. Two calls on the same base
// both give 6, whatever status they carry.
runtime::EventState
withSession(runtime::EventState state,
            domain::ProposalEditingStatus status = domain::ProposalEditingStatus::EDITING,
            bool startOnApproval = false,
            const std::string& sessionId = "session-1")
{
    domain::ProposalEditingState editing;
    editing.sessionId = sessionId;
    editing.actorUserId = "user-1";
    editing.status = status;
    editing.startOnApproval = startOnApproval;
    state.runtime->proposalEditing = editing;
    state.revision += 1;
    return state;
}

// Member order matters. The screen is built from the facade, clock and scheduler, and also uses
// the editing fake, so all four are declared before it: they exist when it is constructed and are
// destroyed after it.
struct Board
{
    explicit Board(runtime::EventState state,
                   runtime::ControlMode mode = runtime::ControlMode::CONTROLLER)
        : clock(kStart + 3'600'000)
        , scheduler(clock)
        , screen(facade, clock, scheduler)
    {
        screen.resize(1280, 844);
        screen.show();
        // A widget reports hasFocus() only in an active window, so the focus checks in the
        // keyboard tests depend on this activation and the wait after it.
        screen.activateWindow();
        (void)QTest::qWaitForWindowActive(&screen);
        // The editing facade is set before the first session is shown, so a state that already
        // holds a session is met with editing in place. A board built on AWAITING_START_CHOICE
        // therefore has its start dialog open when the constructor returns.
        screen.setEditing(editing, domain::Role::OPERATOR);
        show(std::move(state), mode);
    }
    // Stands for a new state arriving from outside. It does not complete a pending call; that
    // takes answer().
    void show(runtime::EventState state,
              runtime::ControlMode mode = runtime::ControlMode::CONTROLLER)
    {
        screen.setSession(session(std::move(state), mode));
        settle();
    }
    // Collects the messages of the toasts that exist now under this screen, so each board sees
    // only its own. Repeated messages stay in the list, which lets a test count them.
    [[nodiscard]] QStringList notices() const
    {
        QStringList messages;
        for (auto* toast : screen.findChildren<qv::ui::Toast*>())
            messages << toast->message();
        return messages;
    }
    // Searches anew each time. After a redraw the same name may belong to another widget, so a
    // pointer from an earlier call should not be relied on. The const_cast is there because the
    // finder takes a non-const root.
    [[nodiscard]] QWidget* item(const QString& name) const
    {
        return uit::find<QWidget>(const_cast<ClubBoardScreen*>(&screen), name);
    }
    [[nodiscard]] ui::ActionButton* editButton() const
    {
        return screen.findChild<ui::ActionButton*>(QStringLiteral("editProposalsButton"));
    }

    platform::FakeClock clock;
    platform::ManualScheduler scheduler;
    FakeFacade facade;
    FakeEditing editing;
    ClubBoardScreen screen;
};

// A widget that carries no outline gives an empty string, while an absent one gives "<missing>".
// Comparing with QString() therefore also proves that the widget exists.
QString outline(const QWidget* widget)
{
    return widget ? widget->property("editOutline").toString() : QStringLiteral("<missing>");
}

// The key goes straight to the given widget, whether or not it has the focus.
void keyOn(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget, key);
    settle();
}

// Looks among all top-level windows of the application, not below one board. Hidden dialogs are
// skipped, because a closed one can live on until its deferred delete is carried out.
ui::editing::ProposalStartDialog* startDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<ui::editing::ProposalStartDialog*>(widget);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

void closeDialogs()
{
    // The qualified call runs QDialog's own done() rather than an override in the dialog class.
    // settle() waits until the loop has ended: deleting widgets inside it could leave dangling
    // pointers in the list being walked.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->QDialog::done(QDialog::Rejected);
    settle();
}

} // namespace

class ProposalEditingTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qv::ui::theme::apply(*qApp); }
    // Qt Test runs this after every test function and every data row, also after a failed one, so
    // a dialog left open cannot be found by startDialog() in the next test.
    void cleanup() { closeDialogs(); }

    void headerOpensEditingAndThenApproves()
    {
        Board board(editingNight());
        auto* edit = board.editButton();
        QVERIFY(uit::isShown(edit));
        QCOMPARE(edit->label(), QStringLiteral("Edit Proposals"));
        QV_FIND(caption, QLabel, &board.screen, QStringLiteral("editingCaption"));
        QCOMPARE(uit::textOf(caption), QStringLiteral("Proposal editable · drag or Enter"));
        QV_CHECK(uit::click(edit));
        settle();
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
        QCOMPARE(board.editing.calls[0].source, domain::EditingEntrySource::HEADER);
        // The revision comes from the state on show: begin carries the 5 of editingNight(), and
        // the approve further down carries the 6 that withSession() made of it.
        QCOMPARE(board.editing.calls[0].event.expectedRevision, std::int64_t{5});
        // One call at a time: the button says so and refuses a second press.
        QCOMPARE(edit->label(), QStringLiteral("Saving proposals…"));
        QVERIFY(!edit->isEnabled());

        // The session reaches the screen through the state, and the answer then brings the notice.
        // With the answer alone the board would still be showing a night without a session.
        board.show(withSession(editingNight()));
        board.editing.answer(outcome(EditingStatus::EDITING));
        QVERIFY(board.notices().contains(
            QStringLiteral("Editing next-round proposals. Next-round automation is suspended; "
                           "current-round time continues.")));
        QCOMPARE(edit->label(), QStringLiteral("Approve Proposals"));
        QCOMPARE(edit->variant(), ui::ActionButton::Variant::Warning);
        QV_FIND(rebuild, QPushButton, &board.screen, QStringLiteral("Rebuild Proposals"));
        QVERIFY(uit::isShown(rebuild));

        QV_CHECK(uit::click(edit));
        settle();
        QCOMPARE(board.editing.calls.back().name, std::string("approve"));
        QCOMPARE(board.editing.calls.back().event.expectedRevision, std::int64_t{6});
        board.show(editingNight());
        // An approval with warnings still succeeds: the success notice and the warning each get
        // their own toast. Status APPROVED, unlike AWAITING_START_CHOICE, opens no start dialog.
        board.editing.answer(outcome(EditingStatus::APPROVED, {"Court 2 repeats a partnership."}));
        QVERIFY(board.notices().contains(QStringLiteral("Proposals approved.")));
        QVERIFY(board.notices().contains(QStringLiteral("Court 2 repeats a partnership.")));
        QVERIFY(!startDialog());
        QCOMPARE(edit->label(), QStringLiteral("Edit Proposals"));
    }

    void draggingAWaitingPlayerOntoACourtReplacesTheProposedPlayer()
    {
        Board board(editingNight());
        // Two things are called editing here: this local is the screen's own editing object, which
        // takes the gestures, while board.editing is the fake that receives the resulting calls.
        auto& editing = board.screen.editing();
        // Picking a player up without a session opens one first, then makes the drag source.
        editing.startDrag(EditItem::waiting(playerId(9)));
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
        QCOMPARE(board.editing.calls[0].source, domain::EditingEntrySource::DRAG);
        board.show(withSession(editingNight()));
        board.editing.answer(outcome(EditingStatus::EDITING));
        // The drag has not been ended, so the answer to begin turns the remembered pick-up into a
        // drag source.
        QVERIFY(editing.drag().dragSource().has_value());

        // Emma Wilson (p05) on court 1 is a place the waiting player may go; so is every
        // proposed player, but not another waiting player.
        QWidget* target = board.item(QStringLiteral("Proposed player Emma Wilson"));
        QCOMPARE(outline(target), QStringLiteral("eligible"));
        QCOMPARE(outline(board.item(QStringLiteral("Waiting player Jack Li"))), QString());
        QVERIFY(!editing.canDrop(EditItem::waiting(playerId(10))));

        // The events are made by hand and sent to the target, so no real drag loop runs. They keep
        // only a pointer to the mime data, which must therefore outlive them. The payload is the
        // kind of place and the player id, here "waiting:p09".
        QMimeData mime;
        mime.setData(QString::fromLatin1(ui::editing::EditItemBinder::kMimeType), "waiting:p09");
        // The drag enters the name, moves over it and is dropped there.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(QPoint(6, 6), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(6, 6), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        settle();
        QVERIFY(drop.isAccepted());
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin", "adjust"}));
        const auto& call = board.editing.calls[1];
        // The parts of the call come from three places: the proposal id from the pending proposal,
        // the session id from withSession(), and the adjustment from the drop. Dropping p09 on p05
        // gives a REPLACE on court-1 with p05 outgoing and p09 incoming.
        QCOMPARE(call.proposalId, std::string("proposal-1"));
        QCOMPARE(call.sessionId, std::string("session-1"));
        QCOMPARE(call.event.expectedRevision, std::int64_t{6});
        QVERIFY(call.adjustment->kind == runtime::AdjustmentKind::REPLACE);
        QCOMPARE(call.adjustment->courtId, std::string("court-1"));
        QCOMPARE(call.adjustment->outgoingPlayerId, playerId(5));
        QCOMPARE(call.adjustment->incomingPlayerId, playerId(9));
        // Until the adjust is answered the caption reports the work in progress.
        QV_FIND(caption, QLabel, &board.screen, QStringLiteral("editingCaption"));
        QCOMPARE(uit::textOf(caption), QStringLiteral("Adjusting proposal…"));
        board.editing.answer(outcome(EditingStatus::EDITING));
        QVERIFY(board.notices().contains(QStringLiteral("Proposal updated.")));
    }

    void aDragThatEndsBeforeTheSessionOpensSelectsNothing()
    {
        Board board(editingNight());
        auto& editing = board.screen.editing();
        editing.startDrag(EditItem::waiting(playerId(9)));
        // The pick-up ends while begin is still open. The late answer opens the session but must
        // not bring the drag back to life, so the drop that follows returns false and sends no
        // adjust.
        editing.endDrag();
        board.show(withSession(editingNight()));
        board.editing.answer(outcome(EditingStatus::EDITING));
        QVERIFY(!editing.drag().dragSource());
        QVERIFY(!editing.drop(EditItem::proposed("court-1", playerId(5))));
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
    }

    void keyboardSwapsTwoProposedPlayers()
    {
        Board board(withSession(editingNight()));
        QWidget* emma = board.item(QStringLiteral("Proposed player Emma Wilson"));
        QWidget* aroha = board.item(QStringLiteral("Proposed player Aroha Ngata"));
        QVERIFY(emma && aroha);
        // A session is already open, so Enter selects at once and no begin is sent. Selecting uses
        // Key_Return and choosing the target uses Key_Enter, so the main key and the keypad key
        // are both covered.
        keyOn(emma, Qt::Key_Return);
        QVERIFY(
            board.notices().contains(QStringLiteral("Player selected. Choose a waiting player or "
                                                    "another proposed player, then press Enter.")));
        QCOMPARE(outline(emma), QStringLiteral("selected"));
        QCOMPARE(outline(aroha), QStringLiteral("eligible"));
        QCOMPARE(outline(board.item(QStringLiteral("Waiting player Isla Thompson"))),
                 QStringLiteral("eligible"));
        // Arrow keys move between names without changing the selection.
        emma->setFocus();
        QVERIFY(emma->hasFocus());
        keyOn(emma, Qt::Key_Down);
        QVERIFY(!emma->hasFocus());

        // Looked up again because the name may have been redrawn since the selection.
        aroha = board.item(QStringLiteral("Proposed player Aroha Ngata"));
        keyOn(aroha, Qt::Key_Enter);
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"adjust"}));
        // The order of selection decides the order in the call: Emma, p05 on court-1, was selected
        // first and becomes the first player; Aroha, p01 on court-2, becomes the second.
        const auto& swap = *board.editing.calls[0].adjustment;
        QVERIFY(swap.kind == runtime::AdjustmentKind::SWAP);
        QCOMPARE(swap.firstCourtId, std::string("court-1"));
        QCOMPARE(swap.firstPlayerId, playerId(5));
        QCOMPARE(swap.secondCourtId, std::string("court-2"));
        QCOMPARE(swap.secondPlayerId, playerId(1));
        // The selection is dropped when the adjust is sent, not when it is answered, so the
        // refusal that follows does not leave a player selected.
        QVERIFY(!board.screen.editing().drag().keyboardSelection());
        board.editing.answer(
            Error::of(ErrorCode::PROPOSAL_INVALID,
                      "Both players must be in the specified proposed Court slots."));
        QVERIFY(board.notices().contains(
            QStringLiteral("Both players must be in the specified proposed Court slots.")));
    }

    void keyboardSelectionWithoutSessionOpensOneFirst()
    {
        Board board(editingNight());
        QWidget* isla = board.item(QStringLiteral("Waiting player Isla Thompson"));
        isla->setFocus();
        keyOn(isla, Qt::Key_Return);
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
        QCOMPARE(board.editing.calls[0].source, domain::EditingEntrySource::KEYBOARD);
        board.show(withSession(editingNight()));
        board.editing.answer(outcome(EditingStatus::EDITING));
        // The list was rebuilt under the operator's hands: the focus is on the same name again.
        QTRY_VERIFY(board.item(QStringLiteral("Waiting player Isla Thompson"))->hasFocus());
        QCOMPARE(board.screen.editing().drag().keyboardSelection()->item,
                 EditItem::waiting(playerId(9)));
        QCOMPARE(outline(board.item(QStringLiteral("Waiting player Isla Thompson"))),
                 QStringLiteral("selected"));

        // So it is on a court, whose cards are rebuilt as a whole.
        board.item(QStringLiteral("Proposed player Emma Wilson"))->setFocus();
        board.show(withSession(editingNight()));
        QTRY_VERIFY(board.item(QStringLiteral("Proposed player Emma Wilson"))->hasFocus());
    }

    void escapeCancelsAndAStaleSelectionIsRefused()
    {
        Board board(withSession(editingNight()));
        keyOn(board.item(QStringLiteral("Proposed player Emma Wilson")), Qt::Key_Return);
        keyOn(board.item(QStringLiteral("Proposed player Emma Wilson")), Qt::Key_Escape);
        QVERIFY(board.notices().contains(QStringLiteral("Selection cancelled.")));
        QVERIFY(!board.screen.editing().drag().keyboardSelection());
        QCOMPARE(outline(board.item(QStringLiteral("Proposed player Aroha Ngata"))), QString());

        // Another window changed the night after the selection: Enter on a target is refused.
        keyOn(board.item(QStringLiteral("Proposed player Emma Wilson")), Qt::Key_Return);
        // The selection was made at revision 6 and the board now shows 6 + 3 = 9. The players and
        // courts are unchanged, so only the revision makes the selection stale. The refusal
        // happens on the board: no call is sent, and the selection is cleared.
        auto moved = withSession(editingNight());
        moved.revision += 3;
        board.show(moved);
        keyOn(board.item(QStringLiteral("Proposed player Aroha Ngata")), Qt::Key_Return);
        QVERIFY(board.notices().contains(
            QStringLiteral("This player is not an eligible target for that adjustment.")));
        QVERIFY(board.editing.calls.empty());
        QVERIFY(!board.screen.editing().drag().keyboardSelection());
    }

    void approvingLateAsksWhenTheRoundStarts_data()
    {
        QTest::addColumn<bool>("gamesPlaying");
        QTest::addColumn<QString>("button");
        // Kept as an int so that -1 can mean that the button sends no choice at all.
        QTest::addColumn<int>("choice");
        QTest::newRow("after changeover while games play")
            << true << QStringLiteral("Start After Changeover")
            << int(StartChoice::START_AFTER_CHANGEOVER);
        QTest::newRow("now in the changeover")
            << false << QStringLiteral("Start Now") << int(StartChoice::START_NOW);
        QTest::newRow("later") << false << QStringLiteral("Decide later") << -1;
    }
    void approvingLateAsksWhenTheRoundStarts()
    {
        QFETCH(bool, gamesPlaying);
        QFETCH(QString, button);
        QFETCH(int, choice);
        auto state = editingNight();
        // Start Now is offered only when no game is playing, so the rows without games also move
        // the phase to CHANGEOVER. With games playing, the dialog shows the startNowBlocked label
        // in place of that button.
        if (!gamesPlaying) {
            state.games.clear();
            state.runtime->phase = domain::RuntimePhase::CHANGEOVER;
        }
        Board board(withSession(state));
        QV_CHECK(uit::click(board.editButton()));
        settle();
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"approve"}));
        board.show(withSession(state, domain::ProposalEditingStatus::AWAITING_START_CHOICE));
        board.editing.answer(outcome(EditingStatus::AWAITING_START_CHOICE));
        QVERIFY(board.notices().contains(
            QStringLiteral("Proposals approved. Choose when the next round starts.")));
        // The dialog may be deleted once it closes. QPointer then turns null, which is why the
        // later checks accept either a missing dialog or a hidden one.
        QPointer<ui::editing::ProposalStartDialog> dialog = startDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Start approved round"));
        QCOMPARE(uit::isShown(dialog->startNowButton()), !gamesPlaying);
        QCOMPARE(uit::isShown(dialog->findChild<QLabel*>(QStringLiteral("startNowBlocked"))),
                 gamesPlaying);

        QV_FIND(pressed, QPushButton, dialog.data(), button);
        QV_CHECK(uit::click(pressed));
        settle();
        // Deciding later closes the dialog and sends nothing, so the approve stays the only call.
        // The approval stands, and the choice can be reopened from the board.
        if (choice < 0) {
            QVERIFY(!dialog || !dialog->isVisible());
            QCOMPARE(board.editing.calls.size(), std::size_t{1});
            // The board offers the choice again.
            QV_FIND(choose, QPushButton, &board.screen, QStringLiteral("Choose start time"));
            QV_CHECK(uit::click(choose));
            settle();
            QVERIFY(startDialog());
            return;
        }
        QCOMPARE(board.editing.calls.back().choice, static_cast<StartChoice>(choice));
        // Closing is refused while the choice is saved.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        board.show(state);
        // Starting now is answered with STARTED, starting after the changeover with SCHEDULED;
        // both lead to the same notice and close the dialog.
        board.editing.answer(outcome(choice == int(StartChoice::START_NOW)
                                         ? EditingStatus::STARTED
                                         : EditingStatus::SCHEDULED));
        QVERIFY(board.notices().contains(QStringLiteral("Round start choice saved.")));
        QVERIFY(!dialog || !dialog->isVisible());
    }

    void aFailedChoiceStaysInTheDialog()
    {
        auto state = editingNight();
        // The state already awaits the choice, so the dialog is open without any approve being
        // clicked, and the first call to answer is chooseStart.
        Board board(withSession(state, domain::ProposalEditingStatus::AWAITING_START_CHOICE));
        auto* dialog = startDialog();
        QVERIFY(dialog);
        QV_CHECK(uit::click(dialog->afterChangeoverButton()));
        settle();
        board.editing.answer(Error::of(
            ErrorCode::PROPOSAL_INVALID,
            "The current round must finish before starting changeover or another round."));
        // On a failure the dialog stays open and shows the message, so the operator can choose
        // again; the same text also appears as a notice on the board.
        QVERIFY(dialog->isVisible());
        QV_FIND(message,
                QLabel,
                dialog,
                QStringLiteral(
                    "The current round must finish before starting changeover or another round."));
        QVERIFY(uit::isShown(message));
        QVERIFY(board.notices().contains(QStringLiteral(
            "The current round must finish before starting changeover or another round.")));
    }

    void finishRoundNowSessionApprovesAndStarts()
    {
        auto state = editingNight();
        state.games.clear();
        state.runtime->phase = domain::RuntimePhase::CHANGEOVER;
        // With startOnApproval set, the one approve call also starts the round: the button label
        // says so, and the STARTED answer gets its own notice without a start choice in between.
        Board board(withSession(state, domain::ProposalEditingStatus::EDITING, true));
        QCOMPARE(board.editButton()->label(), QStringLiteral("Approve & Start Round"));
        QV_CHECK(uit::click(board.editButton()));
        settle();
        board.editing.answer(outcome(EditingStatus::STARTED));
        QVERIFY(
            board.notices().contains(QStringLiteral("Proposals approved. Next round started.")));
    }

    void restoredSessionIsAnnouncedOnce()
    {
        const QString restored =
            QStringLiteral("Saved proposal editing restored. Next-round automation is suspended; "
                           "current-round time continues.");
        // The first state this board sees already holds session-1, which counts as restored.
        // Showing the same session again must not repeat the notice, hence the count of 1 both
        // times.
        Board board(withSession(editingNight()));
        QCOMPARE(board.notices().count(restored), 1);
        board.show(withSession(editingNight()));
        QCOMPARE(board.notices().count(restored), 1);

        // A session this board opened itself is not a restored one.
        Board fresh(editingNight());
        fresh.show(withSession(
            editingNight(), domain::ProposalEditingStatus::EDITING, false, "session-2"));
        QVERIFY(!fresh.notices().contains(restored));
    }

    void rebuildBeginsFirstWhenNoSessionIsOpen()
    {
        // A session that awaits its start choice is not open for editing, so Rebuild has to send
        // begin first.
        Board board(
            withSession(editingNight(), domain::ProposalEditingStatus::AWAITING_START_CHOICE));
        // The start dialog opened with the state; it is put away before the board's own button is
        // used.
        closeDialogs();
        QV_FIND(rebuild, QPushButton, &board.screen, QStringLiteral("Rebuild Proposals"));
        QV_CHECK(uit::click(rebuild));
        settle();
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
        board.show(withSession(editingNight()));
        // The rebuild is sent from inside the callback of begin, so a single click gives two
        // calls, and the second waits for its own answer.
        board.editing.answer(outcome(EditingStatus::EDITING));
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin", "rebuild"}));
        board.editing.answer(Error::of(ErrorCode::MATCHING_REQUEST_FAILED,
                                       "Not enough eligible players to fill the round."));
        QVERIFY(board.notices().contains(
            QStringLiteral("Not enough eligible players to fill the round.")));
    }

    void anEmptyCourtIsFilledFromTheSelectors()
    {
        Board board(withSession(editingNight()));
        QV_FIND(court3, QWidget, &board.screen, QStringLiteral("Court 3"));
        // The four choosers come in team order: 0 and 1 are team 1, 2 and 3 are team 2. The
        // indexes in the loop and the teams checked at the end rely on this.
        auto boxes = court3->findChildren<QComboBox*>(QStringLiteral("nextAssignmentSlot"));
        QCOMPARE(boxes.size(), 4);
        QCOMPARE(boxes[0]->accessibleName(), QStringLiteral("3 Team 1 Player 1"));
        QCOMPARE(boxes[3]->accessibleName(), QStringLiteral("3 Team 2 Player 2"));
        QCOMPARE(uit::textOf(boxes[0]), QStringLiteral("Choose player"));
        // Proposed players are not offered.
        QCOMPARE(boxes[0]->findText(QStringLiteral("Emma Wilson")), -1);
        QV_FIND(fill, QPushButton, court3, QStringLiteral("Fill next assignment"));
        const QStringList names{"Isla Thompson", "Jack Li", "Kiri Tane", "Liam Harris"};
        // The button is checked before each choice, with 0, 1, 2 and 3 slots filled, and must stay
        // disabled every time. It becomes usable only after the fourth. The choosers are fetched
        // again in each round because a choice may redraw the card.
        for (int slot = 0; slot < 4; ++slot) {
            QVERIFY(!fill->isEnabled());
            court3 = board.item(QStringLiteral("Court 3"));
            boxes = court3->findChildren<QComboBox*>(QStringLiteral("nextAssignmentSlot"));
            QV_CHECK(uit::choose(boxes[slot], names[slot]));
            settle();
        }
        // A player chosen in one slot cannot be chosen in another; the choices survive a redraw.
        board.show(withSession(editingNight()));
        court3 = board.item(QStringLiteral("Court 3"));
        boxes = court3->findChildren<QComboBox*>(QStringLiteral("nextAssignmentSlot"));
        QCOMPARE(uit::textOf(boxes[2]), QStringLiteral("Kiri Tane"));
        // Isla already holds slot 0, so choosing her in slot 1 has to fail; Jack stays there, as
        // the call below shows.
        QV_CHECK(!uit::choose(boxes[1], QStringLiteral("Isla Thompson")));
        fill = uit::find<QPushButton>(court3, QStringLiteral("Fill next assignment"));
        QVERIFY(fill->isEnabled());
        QV_CHECK(uit::click(fill));
        settle();
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"adjust"}));
        const auto& adjustment = *board.editing.calls[0].adjustment;
        QVERIFY(adjustment.kind == runtime::AdjustmentKind::FILL);
        QCOMPARE(adjustment.assignment->courtId, std::string("court-3"));
        QVERIFY(adjustment.assignment->source == domain::ProposalSource::MANUAL);
        // Isla, Jack, Kiri and Liam are p09 to p12, so slots 0 and 1 give team 1 as p09 and p10,
        // and slots 2 and 3 give team 2 as p11 and p12.
        QCOMPARE(adjustment.assignment->teams[0].playerIds,
                 (std::vector<std::string>{playerId(9), playerId(10)}));
        QCOMPARE(adjustment.assignment->teams[1].playerIds,
                 (std::vector<std::string>{playerId(11), playerId(12)}));
    }

    // Beside the open navigation a card is too narrow for two choosers side by side: they stack
    // and "Choose player" reads whole.
    void selectorsStackOnANarrowCard()
    {
        Board board(withSession(editingNight()));
        // Gives a width of 1280 - 240 - 32 = 1008; the height stays as it was.
        board.screen.resize(1280 - 240 - 2 * 16, 844);
        settle();
        QV_FIND(court3, QWidget, &board.screen, QStringLiteral("Court 3"));
        const auto boxes = court3->findChildren<QComboBox*>(QStringLiteral("nextAssignmentSlot"));
        QCOMPARE(boxes.size(), 4);
        for (QComboBox* box : boxes) {
            // An equal left edge for all four means that no two stand side by side. The width
            // check asks for 30 pixels more than the text itself takes.
            QCOMPARE(box->geometry().x(), boxes[0]->geometry().x());
            QVERIFY(box->width()
                    > box->fontMetrics().horizontalAdvance(QStringLiteral("Choose player")) + 30);
        }
        QVERIFY(boxes[2]->geometry().y() > boxes[1]->geometry().y());
    }

    void observerAndMissingProposalSayWhyEditingIsClosed_data()
    {
        QTest::addColumn<bool>("observer");
        QTest::addColumn<QString>("caption");
        QTest::newRow("observer")
            << true
            << QStringLiteral(
                   "Only the controlling operator or administrator can adjust the proposal.");
        QTest::newRow("no proposal")
            << false << QStringLiteral("Generate an upcoming round proposal before adjusting it.");
    }
    void observerAndMissingProposalSayWhyEditingIsClosed()
    {
        QFETCH(bool, observer);
        QFETCH(QString, caption);
        auto state = editingNight();
        // Each row closes editing for one reason only: the observer still has a proposal, and the
        // row without a proposal still has control. The role given to the screen is OPERATOR in
        // both, so the control mode is what makes the observer.
        if (!observer)
            state.pendingProposal.reset();
        Board board(state,
                    observer ? runtime::ControlMode::OBSERVER : runtime::ControlMode::CONTROLLER);
        QVERIFY(!board.editButton()->isEnabled());
        QV_FIND(label, QLabel, &board.screen, QStringLiteral("editingCaption"));
        QCOMPARE(uit::textOf(label), caption);
        // No name takes part in editing, so none is named for it.
        QVERIFY(!uit::find<QWidget>(&board.screen, QStringLiteral("Waiting player Isla Thompson")));
        // These calls go past the disabled button and the missing names, so they prove that the
        // editing object itself refuses to begin.
        board.screen.editing().startDrag(EditItem::waiting(playerId(9)));
        board.screen.editing().headerAction();
        QVERIFY(board.editing.calls.empty());
    }

    void liveMatchingDrawerShowsTheNextRoundAndOpensEditing()
    {
        auto state = editingNight();
        // Adds a pairing of p09 and p10, which the drawer must list by name as Isla Thompson +
        // Jack Li.
        state.eventPlayerPairings.push_back({"pair-1",
                                             state.event.id,
                                             playerId(9),
                                             playerId(10),
                                             domain::PairingKind::KEEP_TOGETHER,
                                             kStart,
                                             std::nullopt});
        Board board(state);
        QV_CHECK(
            uit::click(uit::find<QPushButton>(&board.screen, QStringLiteral("Live Matching"))));
        settle();
        QV_FIND(drawer, QWidget, &board.screen, QStringLiteral("liveMatchingDrawer"));
        QCOMPARE(uit::textOf(drawer->findChild<QLabel*>(QStringLiteral("nextRoundStatus"))),
                 QStringLiteral("Next-round status: Ready"));
        QCOMPARE(uit::textOf(drawer->findChild<QLabel*>(QStringLiteral("pairingRound"))),
                 QStringLiteral("Pairing changes apply to Round 2"));
        QV_FIND(pair, QLabel, drawer, QStringLiteral("Isla Thompson + Jack Li"));
        // View / Adjust takes the same way in as the header button: it sends begin with the HEADER
        // source.
        QV_CHECK(uit::click(uit::find<QPushButton>(drawer, QStringLiteral("View / Adjust"))));
        settle();
        QCOMPARE(board.editing.names(), (std::vector<std::string>{"begin"}));
        QCOMPARE(board.editing.calls[0].source, domain::EditingEntrySource::HEADER);
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in a
// .cpp file, so its generated moc code has to be included after the class.
QTEST_MAIN(ProposalEditingTest)
#include "ProposalEditingTest.moc"
