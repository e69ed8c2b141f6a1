/*
 * Runs club nights against a real database, twice through the window and once through the board
 * facade directly. Each test makes its own data directory, completes the first-run set-up and lets
 * startNight() create courts, players, a template and a running night. The helpers return a bool,
 * an empty id or an empty optional on failure, so the test function itself makes the check. Work
 * handed to the controller or the facade is answered through a callback, and the helpers keep the
 * event loop turning until it arrives. Dialogs and rows can be replaced after a command, so they
 * are looked up again or watched through a QPointer.
 */
#include "TestWindow.h"
#include "application/StartupCoordinator.h"
#include "club-board/ClubBoardScreen.h"
#include "facades/ClubBoardFacadeImpl.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "platform/MessageChannel.h"
#include "runtime/StartClubEvent.h"
#include "runtime/TimerRuntime.h"
#include "runtime/control/ChangeNotifier.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <mutex>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

using Window = test::TestWindow;

// Brings the widgets to a stable state between steps. Objects released with deleteLater() may
// survive processEvents(), so their deletion is delivered by hand; the second pass handles
// whatever those deletions set off.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Settles before the click so that it lands on the current layout, and again afterwards so that
// its effects are visible. The result is stored first because the widget may be gone after the
// second settle(); callers should not reuse the pointer unless they guard it.
bool press(QWidget* widget)
{
    settle();
    const bool clicked = uit::click(widget);
    settle();
    return clicked;
}

// A dialog that closes after its command may be deleted at once, so it is watched through a guard.
bool closed(const QPointer<QDialog>& dialog)
{
    return dialog.isNull() || !dialog->isVisible();
}

// Returns null while no visible dialog has this name, so callers poll it. A hidden dialog left
// over from an earlier step is skipped.
QDialog* openDialog(const char* objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && widget->objectName() == QLatin1String(objectName))
            return dialog;
    return nullptr;
}

// A club of 4 courts and 14 players with a night template, then a night started from it.
std::string startNight(WindowController& controller)
{
    // Stays empty until the callback below delivers the outcome, which is what the wait at the end
    // looks for.
    std::optional<Result<std::string>> started;
    controller.withCoordinator<Result<std::string>>(
        &controller,
        [](application::StartupCoordinator& coordinator) -> Result<std::string> {
            auto& environment = coordinator.services()->environment();
            const auto state = coordinator.stateStore().state();
            const std::string actor = state.currentUser->id;
            domain::ClubEventProfile profile;
            // Courts are named "1" to "4". Each new id goes into the template's default courts, so
            // the courts have to be created before the profile is saved.
            for (int c = 1; c <= 4; ++c) {
                auto court = services::CourtAdministration(environment)
                                 .createCourt(actor, {std::to_string(c)});
                if (!court)
                    return court.error();
                profile.defaultCourtIds.push_back(court->id);
            }
            const char* names[][2] = {{"Aroha", "Ngata"},
                                      {"Ben", "Walker"},
                                      {"Chloe", "Smith"},
                                      {"Dev", "Patel"},
                                      {"Emma", "Wilson"},
                                      {"Finn", "Brown"},
                                      {"Grace", "Taylor"},
                                      {"Hemi", "Parata"},
                                      {"Isla", "Thompson"},
                                      {"Jack", "Li"},
                                      {"Kiri", "Tane"},
                                      {"Liam", "Harris"},
                                      {"Mia", "Chen"},
                                      {"Noah", "Martin"}};
            // Levels start at 3 and wrap after 10: Aroha gets 3, Hemi 10, Isla 1 and Noah, the
            // fourteenth, 6. The step 10 % 10 + 1 gives 1, so the level stays between 1 and 10.
            int skill = 3;
            for (const auto& name : names) {
                auto player =
                    services::PlayerAdministration(environment)
                        .createPlayer(actor,
                                      {name[0], name[1], skill, domain::Gender::UNSPECIFIED});
                if (!player)
                    return player.error();
                skill = skill % 10 + 1;
            }
            auto id = environment.newId();
            if (!id)
                return id.error();
            profile.id = *id;
            profile.organisationId = state.ownerOrganisation->id;
            profile.name = "Thursday Club Night";
            profile.isDefault = true;
            // Minor units, so 800 is the $8.00 that members owe unless another fee is typed at
            // check-in.
            profile.defaultFeeMinor = 800;
            auto saved =
                services::ClubEventProfileAdministration(environment).create(actor, profile);
            if (!saved)
                return saved.error();
            // Refers to the profile by id, so it can only run after the profile has been stored.
            auto night =
                runtime::StartClubEvent(environment).start({actor, profile.id, {}, std::nullopt});
            if (!night)
                return night.error();
            return night->event.id;
        },
        [&started](Result<std::string> id) { started = std::move(id); });
    // A timeout and an error in any step both end as an empty id, which the tests check at once.
    // On success the first star opens the optional and the second the Result.
    if (!QTest::qWaitFor([&] { return started.has_value(); }, 10000) || !*started)
        return {};
    return **started;
}

// The first-run setup as a new club's administrator fills it in; lands on Home.
bool completeSetup(Window& window)
{
    // Uses qWaitFor rather than the QTRY macros, because those leave the function with a bare
    // return, which a function returning bool cannot do.
    if (!QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("setupScreen"); },
                         10000))
        return false;
    QWidget* setup = window.screen();
    if (!QTest::qWaitFor(
            [&] { return uit::isShown(uit::find(setup, QStringLiteral("Organisation name"))); },
            5000))
        return false;
    const std::pair<const char*, const char*> fields[] = {
        {"Organisation name", "Riverside Badminton"},
        {"Default Event fee", "8"},
        {"Admin first name", "Aroha"},
        {"Admin last name", "Ngata"},
        {"4-digit PIN", "2468"},
        {"Confirm PIN", "2468"}};
    // Stops at the first field that cannot be filled, so the form is never submitted half
    // complete.
    for (const auto& [field, text] : fields)
        if (!uit::typeText(uit::find(setup, QString::fromUtf8(field)), QString::fromUtf8(text)))
            return false;
    return press(uit::find<QPushButton>(setup, QStringLiteral("Complete setup")))
           && QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("homeScreen"); },
                              15000);
}

// Stores the night's clock as held before its first round, as a start-up check would leave it.
bool holdNight(WindowController& controller, const std::string& eventId)
{
    // Separates "no answer yet" from an answer that is an error; the last line needs both to be
    // ruled out.
    std::optional<Result<void>> held;
    controller.withCoordinator<Result<void>>(
        &controller,
        [eventId](application::StartupCoordinator& coordinator) -> Result<void> {
            auto& environment = coordinator.services()->environment();
            auto& store = environment.persistence;
            // The revision and the checkpoint are changed in one transaction, so a failure cannot
            // leave one without the other.
            return store.transactionManager.run(
                [&](const persistence::Transaction& tx) -> Result<void> {
                    auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
                    auto read = store.events.getRevision(eventId, tx);
                    // Three cases are told apart here: the checkpoint could not be read, the
                    // revision could not be read, or the read worked but the night has no
                    // checkpoint. The double star below is valid only after all three are
                    // excluded.
                    if (!runtime || !read || !runtime->has_value())
                        return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
                    auto next = store.events.incrementRevision(eventId, *read, tx);
                    auto hold = runtime::holdRuntime(
                        **runtime, domain::HoldReason::MISSING_PROPOSAL, environment.now());
                    if (!next || !hold)
                        return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not held");
                    // The checkpoint takes the revision just given to the event, so the two stored
                    // records agree.
                    hold->runtime.revision = *next;
                    return store.runtimeCheckpoints.save(hold->runtime, tx);
                });
        },
        [&held](Result<void> result) { held = std::move(result); });
    return QTest::qWaitFor([&] { return held.has_value(); }, 10000) && *held;
}

// Settles and searches again on each call, because the drawer's buttons can change with the state
// of the night. Callers therefore ask for a link each time instead of keeping the pointer.
QPushButton* drawerLink(Window& window, const QString& label)
{
    settle();
    return uit::find<QPushButton>(
        window.shell()->findChild<QWidget*>(QStringLiteral("navigationDrawer")), label);
}

// Waits for a facade's answer on the GUI thread.
template <typename T>
std::optional<Result<T>>
answerOf(const std::function<void(ui::board::ClubBoardFacade::Done<T>)>& call)
{
    // There are three outcomes: an empty optional when nothing came within 15 seconds, a Result
    // holding an error when the command was refused, and a Result holding the value. That is why
    // callers test both the optional and the Result inside it.
    std::optional<Result<T>> answer;
    call([&answer](Result<T> result) { answer = std::move(result); });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 15000))
        return std::nullopt;
    return answer;
}

// What another window hears on the change channel of this data root.
class ChangeListener
{
public:
    // Opens the channel under the profile directory that a window on the same data root is given,
    // so both meet on the same name. The last argument runs a delivered job at once, on whichever
    // thread brings it, instead of passing it to the GUI thread.
    explicit ChangeListener(const std::filesystem::path& dataRoot)
        : m_channel(platform::ChannelHub::instance().open(
            Window::settings(dataRoot, QStringLiteral("/")).location.profileDirectory.string(),
            std::string(runtime::kChangeChannel),
            [](std::function<void()> job) { job(); }))
    {
        m_unsubscribe = m_channel.subscribe([this](const runtime::ChangeMessage& message) {
            // Messages may arrive on another thread while the test reads the list, so both sides
            // take the lock.
            const std::lock_guard lock(m_mutex);
            m_heard.push_back(message);
        });
    }
    // Unsubscribes before the members are destroyed, since the callback uses the mutex and the
    // list.
    ~ChangeListener() { m_unsubscribe(); }

    // Looks through everything heard so far for an equal message, so it does not matter if others
    // came before or after it.
    bool heard(const runtime::ChangeMessage& message)
    {
        const std::lock_guard lock(m_mutex);
        return std::find(m_heard.begin(), m_heard.end(), message) != m_heard.end();
    }

private:
    runtime::ChangeNotifier m_channel;
    std::function<void()> m_unsubscribe;
    std::mutex m_mutex;
    std::vector<runtime::ChangeMessage> m_heard;
};

} // namespace

// An operator runs a night from the Club Board on a real database: checks players in (one a
// new visitor paying tonight's fee), marks one away and back, pairs two, takes a payment,
// changes the playing time and ends the night.
class ClubBoardFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    void operatorRunsANightFromTheBoard()
    {
        test::TempDirectory directory;
        Window window(directory.path());
        // Wider than the 900 pixel breakpoint of the theme, so the board is tested in its wide
        // layout.
        window.window.resize(1280, 900);
        window.controller.start();
        QVERIFY(completeSetup(window));

        const std::string eventId = startNight(window.controller);
        // An empty id means that a step of startNight() failed or took too long.
        QVERIFY(!eventId.empty());
        window.controller.navigator().navigate(QStringLiteral("/club-board/")
                                               + QString::fromStdString(eventId));
        QTRY_COMPARE_WITH_TIMEOUT(
            window.screen()->objectName(), QStringLiteral("clubBoardScreen"), 5000);
        auto* board = qobject_cast<ui::board::ClubBoardScreen*>(window.screen());
        QVERIFY(board);
        // The raw pointer is used through the whole test, so this guard is checked near the end to
        // prove that the screen was not rebuilt on the way.
        QPointer<QWidget> boardGuard(board);
        // Finds the label again on each call, so a polling check sees the current text.
        auto summary = [&] {
            return uit::textOf(board->findChild<QLabel*>(QStringLiteral("boardSummary")));
        };
        QTRY_COMPARE_WITH_TIMEOUT(
            summary(),
            QStringLiteral("0 checked in · 0 playing · 0 waiting · 0 unpaid · $0.00 collected"),
            5000);
        QVERIFY(board->isController());
        QCOMPARE(uit::textOf(board->findChild<QLabel*>(QStringLiteral("roundStatus"))),
                 QStringLiteral("Round 0 · Ready"));

        // Three members check in at tonight's fee.
        const QStringList members{QStringLiteral("Ben Walker"),
                                  QStringLiteral("Chloe Smith"),
                                  QStringLiteral("Dev Patel")};
        for (int i = 0; i < members.size(); ++i) {
            QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("+ Check In"))));
            QDialog* dialog = nullptr;
            // The assignment is part of the polled condition, so dialog is set as soon as the
            // dialog is visible.
            QTRY_VERIFY((dialog = openDialog("checkInDialog")) != nullptr);
            const QPointer<QDialog> dialogGuard(dialog);
            // The list may be filled after the dialog opens, so the button is searched for on
            // every poll and must also be shown before it is pressed.
            QTRY_VERIFY(
                uit::find<QPushButton>(dialog, QStringLiteral("Check In ") + members[i]) != nullptr
                && uit::isShown(
                    uit::find<QPushButton>(dialog, QStringLiteral("Check In ") + members[i])));
            QV_CHECK(
                press(uit::find<QPushButton>(dialog, QStringLiteral("Check In ") + members[i])));
            QTRY_VERIFY_WITH_TIMEOUT(closed(dialogGuard), 5000);
            // The first pass expects "1 checked in". Waiting for the count keeps the next check-in
            // from starting before this one has reached the board.
            QTRY_VERIFY(summary().startsWith(QStringLiteral("%1 checked in").arg(i + 1)));
        }
        // A visitor joins on the spot and pays a different fee tonight.
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("+ Check In"))));
        QDialog* checkIn = nullptr;
        QTRY_VERIFY((checkIn = openDialog("checkInDialog")) != nullptr);
        const QPointer<QDialog> checkInGuard(checkIn);
        QV_CHECK(press(uit::find<QPushButton>(checkIn, QStringLiteral("+ New Player"))));
        QV_CHECK(
            uit::typeText(uit::find(checkIn, QStringLiteral("First name")), QStringLiteral("Tui")));
        QV_CHECK(uit::typeText(uit::find(checkIn, QStringLiteral("Last name")),
                               QStringLiteral("Kereama")));
        // Replaces the night's usual $8.00 for this visitor alone; the payment is compared further
        // down.
        QV_CHECK(uit::typeText(uit::find(checkIn, QStringLiteral("Tonight's fee (NZD)")),
                               QStringLiteral("5.50")));
        QV_CHECK(press(uit::find<QPushButton>(checkIn, QStringLiteral("Add & Check In"))));
        QTRY_VERIFY_WITH_TIMEOUT(closed(checkInGuard), 5000);
        // Three members and the visitor make four, all waiting and all unpaid. The unpaid figure
        // counts people, not money.
        QTRY_COMPARE(
            summary(),
            QStringLiteral("4 checked in · 0 playing · 4 waiting · 4 unpaid · $0.00 collected"));
        const auto& state = *window.controller.openEvent().openEvent;
        // Reads the open event afresh on each call, because every command can change it. An
        // unknown first name gives an empty id, which is checked for Tui before it is used.
        auto idOf = [&](const char* first) {
            for (const auto& player : window.controller.openEvent().openEvent->players)
                if (player.firstName == first)
                    return player.id;
            return std::string();
        };
        // Rows are named after the player's id, not the name shown. A row is looked up for each
        // press, since the lists can be rebuilt after a command.
        auto row = [&](const char* first) {
            settle();
            return board->findChild<QWidget*>(QStringLiteral("playerRow:")
                                              + QString::fromStdString(idOf(first)));
        };
        const std::string tui = idOf("Tui");
        QVERIFY(!tui.empty());
        auto paymentOf = [&](const std::string& playerId) {
            for (const auto& payment : window.controller.openEvent().openEvent->payments)
                if (payment.playerId == playerId)
                    return payment;
            // A player without a payment gives a default one, so the amount check below would fail
            // instead of reading something that is not there.
            return domain::EventPayment{};
        };
        // $5.50 in minor units is 550, which shows that the fee typed in the dialog was stored and
        // not the template's 800.
        QCOMPARE(paymentOf(tui).amountMinor, std::int64_t{550});
        QVERIFY(state.revision > 1);

        // Ben goes away for a while and comes back.
        QV_CHECK(press(uit::find<QToolButton>(row("Ben"), QStringLiteral("Mark Away"))));
        auto* tabs = board->findChild<QTabBar*>();
        QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(3), QStringLiteral("Away 1"), 5000);
        // Ben is listed under Away now, at index 3, so that tab has to be open before his button
        // can be pressed. Index 0 is chosen again afterwards for the steps on the other players.
        tabs->setCurrentIndex(3);
        QV_CHECK(press(uit::find<QToolButton>(row("Ben"), QStringLiteral("Return to Waiting"))));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->tabText(3), QStringLiteral("Away 0"), 5000);
        tabs->setCurrentIndex(0);

        // Chloe and Dev want to play together.
        QV_CHECK(press(uit::find<QToolButton>(row("Chloe"), QStringLiteral("Pair Player"))));
        QDialog* pair = nullptr;
        QTRY_VERIFY((pair = openDialog("pairPlayerDialog")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(pair, QStringLiteral("Pair with Dev Patel"))));
        // The pairing was made from Chloe's row, and checking it on Dev's row shows that it holds
        // for both players.
        QTRY_VERIFY_WITH_TIMEOUT(
            uit::find<QToolButton>(row("Dev"), QStringLiteral("Remove Pairing")) != nullptr, 5000);

        // Tui pays.
        QV_CHECK(press(
            uit::find<QToolButton>(row("Tui"), QStringLiteral("Payment for Tui Kereama: unpaid"))));
        QDialog* payment = nullptr;
        QTRY_VERIFY((payment = openDialog("confirmPaymentDialog")) != nullptr);
        const QPointer<QDialog> paymentGuard(payment);
        // The amount is already filled in with the fee agreed at check-in, so Yes can be pressed
        // without typing.
        QCOMPARE(uit::textOf(uit::find(payment, QStringLiteral("Amount paid (NZD)"))),
                 QStringLiteral("5.50"));
        QV_CHECK(press(uit::find<QPushButton>(payment, QStringLiteral("Yes"))));
        QTRY_VERIFY_WITH_TIMEOUT(closed(paymentGuard), 5000);
        // One payment moves the unpaid count from 4 to 3 and the collected sum from $0.00 to
        // $5.50.
        QTRY_COMPARE(
            summary(),
            QStringLiteral("4 checked in · 0 playing · 4 waiting · 3 unpaid · $5.50 collected"));
        uit::grab(&window.window, QStringLiteral("club-board-flow"));

        // The playing time becomes 15 minutes from the next round.
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("Event settings"))));
        settle();
        QV_CHECK(uit::typeText(uit::find(board, QStringLiteral("Playing duration (minutes)")),
                               QStringLiteral("15")));
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("Save settings"))));
        // The form takes minutes and the event keeps seconds: 15 × 60 = 900.
        QTRY_COMPARE_WITH_TIMEOUT(
            window.controller.openEvent().openEvent->clubEventSnapshot->playingDurationSeconds,
            std::int64_t{900},
            5000);
        // Collects the text of every toast under the board, shown or hidden, so a notice that has
        // already timed out still counts while its widget exists.
        auto notices = [&] {
            QStringList messages;
            for (auto* toast : board->findChildren<qv::ui::Toast*>())
                messages << toast->message();
            return messages;
        };
        QTRY_VERIFY(notices().contains(QStringLiteral("Event settings saved.")));

        // The first round is generated by matching and starts at once: all four go on court.
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("Start Round"))));
        QDialog* start = nullptr;
        QTRY_VERIFY((start = openDialog("generateAndStartDialog")) != nullptr);
        QPointer<QDialog> startDialog(start);
        QV_CHECK(press(uit::find<QPushButton>(start, QStringLiteral("Generate & Start"))));
        // Only the playing and waiting figures change, from 0 and 4 to 4 and 0; starting a round
        // leaves the payments alone.
        QTRY_COMPARE_WITH_TIMEOUT(
            summary(),
            QStringLiteral("4 checked in · 4 playing · 0 waiting · 3 unpaid · $5.50 collected"),
            10000);
        // The dialog closes (and may be deleted) once the round has started.
        QTRY_VERIFY(closed(startDialog));
        // The lambda is called anew on each poll. It tests the event and its runtime before
        // reading the phase, since either may be empty.
        QTRY_VERIFY([&] {
            const auto& open = window.controller.openEvent().openEvent;
            return open && open->runtime
                   && open->runtime->phase == domain::RuntimePhase::ROUND_PLAYING;
        }());
        uit::grab(&window.window, QStringLiteral("club-board-flow-round"));
        // If the board had been replaced, board would point to a deleted widget, so this comes
        // before the steps that use it again.
        QVERIFY2(!boardGuard.isNull(), "the board screen was replaced");

        // The night ends and the board says so.
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("End Event"))));
        QDialog* end = nullptr;
        QTRY_VERIFY((end = openDialog("endEventDialog")) != nullptr);
        QV_CHECK(uit::find(end, QStringLiteral("Players checked in: 4")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(end, QStringLiteral("Confirm end Event"))));
        // The board itself shows the end of the night, so the operator stays on this screen; the
        // stored status is compared next.
        QTRY_VERIFY_WITH_TIMEOUT(
            uit::find(board, QStringLiteral("This Club Event has ended.")) != nullptr, 5000);
        QCOMPARE(window.controller.openEvent().openEvent->event.status,
                 domain::EventStatus::FINISHED);
    }

    // A held night keeps the operator on its recovery board, and the navigation says so instead
    // of swallowing clicks; ending the night leaves recovery and every way out works again.
    void aHeldNightIsLeftByEndingIt()
    {
        test::TempDirectory directory;
        Window window(directory.path());
        window.window.resize(1280, 900);
        window.controller.start();
        QVERIFY(completeSetup(window));
        const std::string eventId = startNight(window.controller);
        QVERIFY(!eventId.empty());
        // The hold is written straight to the database, so it has to be in place before the
        // board's address opens the night.
        QVERIFY(holdNight(window.controller, eventId));
        const QString id = QString::fromStdString(eventId);
        window.go(QStringLiteral("/club-board/") + id);
        // The address asked for was the club board; a held night sends the window on to the
        // recovery address instead.
        QTRY_COMPARE_WITH_TIMEOUT(
            window.address(), QStringLiteral("/event/%1/recovery").arg(id), 10000);
        QCOMPARE(window.controller.state().bootstrapState,
                 shell::BootstrapState::EVENT_RECOVERY_REQUIRED);

        // Entries the guards would turn back are disabled and say why; the way out stays open.
        for (const QString& label :
             {QStringLiteral("Home"), QStringLiteral("Reports"), QStringLiteral("Club Players")}) {
            QPushButton* link = drawerLink(window, label);
            QVERIFY2(link, qPrintable(label));
            QVERIFY2(!link->isEnabled(), qPrintable(label));
            QVERIFY(link->toolTip().startsWith(QStringLiteral("The Event is held.")));
        }
        // These two must stay usable during a hold: Data, and Club Board as the way to the held
        // night.
        QVERIFY(drawerLink(window, QStringLiteral("Data"))->isEnabled());
        QVERIFY(drawerLink(window, QStringLiteral("Club Board"))->isEnabled());
        QVERIFY(
            uit::isShown(window.shell()->findChild<QWidget*>(QStringLiteral("unreachableHint"))));
        uit::grab(&window.window, QStringLiteral("held-night-navigation"));

        // A held club night's recovery route shows its board.
        QWidget* board = nullptr;
        // The board lies inside the recovery screen here, so it is searched for below the screen.
        // The screen is tested first on each poll because it may be null between two screens.
        QTRY_VERIFY(
            window.screen()
            && (board = window.screen()->findChild<QWidget*>(QStringLiteral("clubBoardScreen"))));
        QV_CHECK(press(uit::find<QPushButton>(board, QStringLiteral("End Event"))));
        QDialog* end = nullptr;
        QTRY_VERIFY((end = openDialog("endEventDialog")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(end, QStringLiteral("Confirm end Event"))));
        // Ending the night must clear the recovery state by itself, with no restart; the address
        // then returns to the ordinary board.
        QTRY_COMPARE_WITH_TIMEOUT(
            window.controller.state().bootstrapState, shell::BootstrapState::READY, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window.address(), QStringLiteral("/club-board/") + id, 5000);
        QTRY_VERIFY(window.screen()
                    && uit::find(window.screen(), QStringLiteral("This Club Event has ended.")));
        for (const QString& label :
             {QStringLiteral("Home"), QStringLiteral("Reports"), QStringLiteral("Club Players")})
            QVERIFY2(drawerLink(window, label)->isEnabled(), qPrintable(label));
        // The hint has to be gone from the shell altogether, as a hidden one would still be found.
        QVERIFY(!window.shell()->findChild<QWidget*>(QStringLiteral("unreachableHint")));

        QV_CHECK(press(uit::find<QPushButton>(window.screen(), QStringLiteral("View Summary"))));
        QTRY_COMPARE(window.address(), QStringLiteral("/event/%1/reports").arg(id));
        // Going back from the reports must reach the ended night's board, where Return Home is
        // offered.
        window.controller.navigator().back();
        QTRY_VERIFY(window.screen() && uit::find(window.screen(), QStringLiteral("Return Home")));
        QV_CHECK(press(uit::find<QPushButton>(window.screen(), QStringLiteral("Return Home"))));
        QTRY_COMPARE(window.address(), QStringLiteral("/home"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("homeScreen"));
        // This link was disabled during the hold, so following it shows that it really works again
        // and is not merely enabled.
        QV_CHECK(press(drawerLink(window, QStringLiteral("Club Players"))));
        QTRY_COMPARE(window.address(), QStringLiteral("/admin/players"));
    }

    // Every board command that changes the night tells the other windows, a round start
    // included; a refusal because the night moved on shows the night as it is now.
    void boardCommandsAnnounceChangesAndReloadAfterStaleRefusals()
    {
        test::TempDirectory directory;
        Window window(directory.path());
        window.controller.start();
        QVERIFY(completeSetup(window));
        const std::string eventId = startNight(window.controller);
        QVERIFY(!eventId.empty());
        window.controller.navigator().navigate(QStringLiteral("/club-board/")
                                               + QString::fromStdString(eventId));
        // The helpers below read the open event without testing it, so it must be loaded first.
        QTRY_VERIFY_WITH_TIMEOUT(window.controller.openEvent().openEvent.has_value(), 5000);
        // Subscribed before the first command, so no announcement from the board can be missed.
        ChangeListener listener(directory.path());
        const auto shownRevision = [&] {
            return window.controller.openEvent().openEvent->revision;
        };
        // Built anew for each command. Every accepted command moves the revision on, so a
        // reference kept from an earlier call would be refused as stale.
        const auto ref = [&] { return ui::board::EventRef{eventId, shownRevision()}; };
        using ui::board::CommandReport;

        // Four players check in and the round is generated and started from the board.
        ClubBoardFacadeImpl board(window.controller, ClubBoardFacadeImpl::coreRoundServices());
        // The ids are copied because the event they come from is reloaded while the players are
        // checked in.
        std::vector<std::string> playerIds;
        for (const auto& player : window.controller.openEvent().openEvent->players)
            if (playerIds.size() < 4)
                playerIds.push_back(player.id);
        for (const auto& playerId : playerIds) {
            auto checkedIn = answerOf<CommandReport>(
                [&](auto done) { board.checkIn(ref(), playerId, 800, done); });
            QVERIFY(checkedIn && *checkedIn);
        }
        // The proposal has to exist before the round can start, and its new revision is picked up
        // by the next ref().
        auto generated =
            answerOf<CommandReport>([&](auto done) { board.generateProposal(ref(), done); });
        QVERIFY(generated && *generated);
        auto started =
            answerOf<ui::board::RoundStart>([&](auto done) { board.startRound(ref(), done); });
        QVERIFY(started && *started);
        // An accepted command does not by itself mean that the round began, so the flag is checked
        // as well.
        QVERIFY((*started)->started);
        // Polls because the message may come after the answer. It must match both the night and
        // the revision reported by the start.
        QTRY_VERIFY(listener.heard({eventId, (*started)->report.revision}));

        // A generation refused because the night moved on while matching ran (by revision, or
        // under it) shows the newer night.
        for (const ErrorCode code : {ErrorCode::STALE_REVISION, ErrorCode::PROPOSAL_STALE}) {
            ClubBoardFacadeImpl::RoundServices racing;
            // Stands in for matching that loses a race: it raises the stored revision as another
            // window would, then refuses with the code under test.
            racing.generate = [code](ServiceSession& s,
                                     const ui::board::EventRef& event) -> Result<CommandReport> {
                auto& store = s.services.environment().persistence;
                auto moved = store.transactionManager.run([&](const persistence::Transaction& tx) {
                    return store.events.incrementRevision(
                        event.eventId, event.expectedRevision, tx);
                });
                if (!moved)
                    return moved.error();
                return Error::of(code, "The Event changed while the proposal was generated.");
            };
            ClubBoardFacadeImpl refused(window.controller, racing);
            // The revision was raised directly in the database, so the shown one can only grow by
            // one if the refusal made the controller load the night again. The second pass then
            // starts from that newer revision.
            const std::int64_t before = shownRevision();
            auto answer =
                answerOf<CommandReport>([&](auto done) { refused.generateProposal(ref(), done); });
            // An answer must have come and be an error; a timeout would leave the optional empty
            // and fail here too.
            QVERIFY(answer && !*answer);
            QCOMPARE((*answer).error().code, code);
            QCOMPARE(shownRevision(), before + 1);
        }
    }
};

// Each private slot runs as a separate test, with initTestCase() once before them all.
QTEST_MAIN(ClubBoardFlowTest)
#include "ClubBoardFlowTest.moc"
