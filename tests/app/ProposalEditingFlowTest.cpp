/*
 * Takes one club night from first-run setup to a rebuilt draft, mostly by calling the facades
 * directly. completeSetup fills in the setup form, startNight creates courts, players and a
 * template through the services, and the test then checks in players, generates a proposal and
 * edits it. answerOf turns a facade's callback into a value the test can check, while
 * ChangeListener records what is announced on the change channel. Commands carry the revision they
 * are based on, so one has to finish before the reference for the next is built.
 */
#include "TestWindow.h"
#include "application/StartupCoordinator.h"
#include "facades/ClubBoardFacadeImpl.h"
#include "facades/LifecycleFacadeImpl.h"
#include "facades/ProposalEditingFacadeImpl.h"
#include "platform/MessageChannel.h"
#include "runtime/StartClubEvent.h"
#include "runtime/control/ChangeNotifier.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <mutex>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

using Window = test::TestWindow;

// Delivers pending events before the click, so the widget is up to date, and again afterwards, so
// that work queued by the click can run before this returns.
bool press(QWidget* widget)
{
    QApplication::processEvents();
    const bool clicked = uit::click(widget);
    QApplication::processEvents();
    return clicked;
}

// A club of 4 courts and 14 players with a night template, then a night started from it.
std::string startNight(WindowController& controller)
{
    // Filled by the second callable below. The outer optional tells whether an answer came and the
    // inner Result whether the work succeeded.
    std::optional<Result<std::string>> started;
    controller.withCoordinator<Result<std::string>>(
        &controller,
        [](application::StartupCoordinator& coordinator) -> Result<std::string> {
            auto& environment = coordinator.services()->environment();
            const auto state = coordinator.stateStore().state();
            // currentUser is dereferenced here, so someone must be signed in; the test runs
            // completeSetup first for that reason.
            const std::string actor = state.currentUser->id;
            domain::ClubEventProfile profile;
            // Courts are named 1 to 4, and their ids become the template's default courts. Here
            // and below the first error is returned at once, since later steps need the ids of
            // earlier ones.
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
            int skill = 3;
            for (const auto& name : names) {
                auto player =
                    services::PlayerAdministration(environment)
                        .createPlayer(actor,
                                      {name[0], name[1], skill, domain::Gender::UNSPECIFIED});
                if (!player)
                    return player.error();
                // Cycles through 1 to 10: 3 becomes 4, 9 becomes 10 and 10 becomes 1. The first
                // eight players get 3 to 10, Isla gets 1 and Noah, the last, gets 6.
                skill = skill % 10 + 1;
            }
            auto id = environment.newId();
            if (!id)
                return id.error();
            profile.id = *id;
            profile.organisationId = state.ownerOrganisation->id;
            profile.name = "Thursday Club Night";
            profile.isDefault = true;
            profile.defaultFeeMinor = 800;
            auto saved =
                services::ClubEventProfileAdministration(environment).create(actor, profile);
            if (!saved)
                return saved.error();
            auto night =
                runtime::StartClubEvent(environment).start({actor, profile.id, {}, std::nullopt});
            if (!night)
                return night.error();
            return night->event.id;
        },
        [&started](Result<std::string> id) { started = std::move(id); });
    // The wait processes events so the answer can arrive. A timeout and a failed step both give an
    // empty id, which the caller checks for.
    if (!QTest::qWaitFor([&] { return started.has_value(); }, 10000) || !*started)
        return {};
    return **started;
}

// The first-run setup as a new club's administrator fills it in; lands on Home.
bool completeSetup(Window& window)
{
    if (!QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("setupScreen"); },
                         10000))
        return false;
    QWidget* setup = window.screen();
    // The screen's name alone does not show that the form is ready for typing, so the first field
    // must be visible too.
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
    for (const auto& [field, text] : fields)
        if (!uit::typeText(uit::find(setup, QString::fromUtf8(field)), QString::fromUtf8(text)))
            return false;
    return press(uit::find<QPushButton>(setup, QStringLiteral("Complete setup")))
           && QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("homeScreen"); },
                              15000);
}

// Waits for a facade's answer on the GUI thread.
template <typename T>
std::optional<Result<T>> answerOf(const std::function<void(std::function<void(Result<T>)>)>& call)
{
    // T must be named at the call, because it cannot be deduced from a lambda passed as a
    // std::function. An empty optional means no answer within 15 seconds; a Result holding an
    // error means the command was refused. Callers therefore test both levels, as in checkedIn &&
    // *checkedIn.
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
    // Opens the channel under the profile directory that Window::settings gives for this data
    // root, so it must be the same root as the window under test. Jobs are run in place instead of
    // being posted to a thread, which means a message can be recorded on whichever thread delivers
    // it.
    explicit ChangeListener(const std::filesystem::path& dataRoot)
        : m_channel(platform::ChannelHub::instance().open(
            Window::settings(dataRoot, QStringLiteral("/")).location.profileDirectory.string(),
            std::string(runtime::kChangeChannel),
            [](std::function<void()> job) { job(); }))
    {
        m_unsubscribe = m_channel.subscribe([this](const runtime::ChangeMessage& message) {
            const std::lock_guard lock(m_mutex);
            m_heard.push_back(message);
        });
    }
    // The callback captures this, so it is unsubscribed before the members it uses are destroyed.
    ~ChangeListener() { m_unsubscribe(); }

    // Compares whole messages, so both the event id and the revision must match.
    bool heard(const runtime::ChangeMessage& message)
    {
        const std::lock_guard lock(m_mutex);
        return std::find(m_heard.begin(), m_heard.end(), message) != m_heard.end();
    }

private:
    runtime::ChangeNotifier m_channel;
    std::function<void()> m_unsubscribe;
    // Guards m_heard, which the channel callback writes and the test thread reads.
    std::mutex m_mutex;
    std::vector<runtime::ChangeMessage> m_heard;
};

// The players of a round's assignment on a court.
std::vector<std::string> playersOn(const runtime::EventState& state, std::size_t assignment)
{
    // Player ids are joined team by team, so index 0 is the first player of the first team. The
    // state must have a pending proposal with a round, and at() throws for an assignment index out
    // of range.
    std::vector<std::string> ids;
    for (const auto& team : state.pendingProposal->round()->assignments.at(assignment).teams)
        ids.insert(ids.end(), team.playerIds.begin(), team.playerIds.end());
    return ids;
}

} // namespace

// The board's editing commands and the Edit and Rebuild recovery actions on a real database:
// each goes through the mutation gate (other windows hear of it), reads the night again, and a
// command made on a draft that moved on is refused and shows the newer draft.
class ProposalEditingFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    void editingCommandsRunThroughTheGateAndRefuseAMovedDraft()
    {
        test::TempDirectory directory;
        Window window(directory.path());
        window.controller.start();
        QVERIFY(completeSetup(window));
        const std::string eventId = startNight(window.controller);
        QVERIFY(!eventId.empty());
        window.controller.navigator().navigate(QStringLiteral("/club-board/")
                                               + QString::fromStdString(eventId));
        // shown() dereferences this optional, so nothing may call it before the event is open.
        QTRY_VERIFY_WITH_TIMEOUT(window.controller.openEvent().openEvent.has_value(), 5000);
        ChangeListener listener(directory.path());
        const auto shown = [&]() -> const runtime::EventState& {
            return *window.controller.openEvent().openEvent;
        };
        // Built anew for each command, so it carries the revision now on show; a stored one would
        // go stale once a command changed the night.
        const auto ref = [&] { return ui::board::EventRef{eventId, shown().revision}; };
        using ui::board::CommandReport;
        using ui::editing::EditingOutcome;
        using ui::editing::EditingStatus;

        // Eight players check in and the first round is proposed, not started.
        ClubBoardFacadeImpl board(window.controller, ClubBoardFacadeImpl::coreRoundServices());
        // The ids are copied first, because a check-in can replace the state whose players are
        // being walked.
        std::vector<std::string> playerIds;
        for (const auto& player : shown().players)
            if (playerIds.size() < 8)
                playerIds.push_back(player.id);
        for (const auto& playerId : playerIds) {
            auto checkedIn = answerOf<CommandReport>(
                [&](auto done) { board.checkIn(ref(), playerId, 800, done); });
            QVERIFY(checkedIn && *checkedIn);
        }
        auto generated =
            answerOf<CommandReport>([&](auto done) { board.generateProposal(ref(), done); });
        QVERIFY2(generated && *generated,
                 generated && !*generated ? generated->error().message.c_str() : "no answer");
        // Eight players fill two assignments, although the night has four courts.
        QCOMPARE(shown().pendingProposal->round()->assignments.size(), std::size_t{2});

        ProposalEditingFacadeImpl editing(window.controller);
        auto begun = answerOf<EditingOutcome>(
            [&](auto done) { editing.begin(ref(), domain::EditingEntrySource::HEADER, done); });
        QVERIFY2(begun && *begun, begun && !*begun ? begun->error().message.c_str() : "no answer");
        QCOMPARE((*begun)->status, EditingStatus::EDITING);
        // The answer comes after the night was read again, and the other windows heard of it.
        QVERIFY(shown().runtime->proposalEditing.has_value());
        QCOMPARE(shown().revision, (*begun)->revision);
        QTRY_VERIFY(listener.heard({eventId, (*begun)->revision}));
        // Copied as strings, since the commands below can replace the state they come from.
        const std::string sessionId = shown().runtime->proposalEditing->sessionId;
        const std::string proposalId = shown().pendingProposal->id;

        // Two players on different courts change places; a swap made on an older session or an
        // older revision is refused and the board reads the night again.
        const auto first = playersOn(shown(), 0);
        const auto second = playersOn(shown(), 1);
        const auto swap = runtime::ProposalAdjustment::swap(
            shown().pendingProposal->round()->assignments[0].courtId,
            first[0],
            shown().pendingProposal->round()->assignments[1].courtId,
            second[0]);
        // The revision is current here and only the session id is wrong, so the refusal must come
        // from the session check.
        auto stale = answerOf<EditingOutcome>(
            [&](auto done) { editing.adjust(ref(), proposalId, "an-older-session", swap, done); });
        QVERIFY(stale && !*stale);
        QCOMPARE(stale->error().code, ErrorCode::PROPOSAL_STALE);
        QCOMPARE(stale->error().message,
                 std::string("The editing session changed. Select the player again."));
        // Now the session is right and the revision is one behind: if 12 is shown, 11 is sent. The
        // error code differs from the one for a wrong session.
        auto older = answerOf<EditingOutcome>([&](auto done) {
            editing.adjust({eventId, shown().revision - 1}, proposalId, sessionId, swap, done);
        });
        QVERIFY(older && !*older);
        QCOMPARE(older->error().code, ErrorCode::STALE_REVISION);
        // The same swap succeeds with the current revision and session, so neither refusal used it
        // up or moved the two players.
        auto swapped = answerOf<EditingOutcome>(
            [&](auto done) { editing.adjust(ref(), proposalId, sessionId, swap, done); });
        QVERIFY2(swapped && *swapped,
                 swapped && !*swapped ? swapped->error().message.c_str() : "no answer");
        QCOMPARE(playersOn(shown(), 0)[0], second[0]);
        QCOMPARE(playersOn(shown(), 1)[0], first[0]);

        // Before the first round approval only closes the session.
        auto approved = answerOf<EditingOutcome>([&](auto done) { editing.approve(ref(), done); });
        QVERIFY2(approved && *approved,
                 approved && !*approved ? approved->error().message.c_str() : "no answer");
        QCOMPARE((*approved)->status, EditingStatus::APPROVED);
        QVERIFY(!shown().runtime->proposalEditing);
        // Approval closed the session, so a rebuild through this facade has nothing to work in.
        auto noSession = answerOf<EditingOutcome>([&](auto done) { editing.rebuild(ref(), done); });
        QVERIFY(noSession && !*noSession);
        QCOMPARE(noSession->error().message,
                 std::string("Enter proposal editing before rebuilding."));

        // Event Status & Controls: Edit opens a session from the drawer; Rebuild asks matching
        // for a fresh draft inside it.
        LifecycleFacadeImpl lifecycle(window.controller);
        auto edit = answerOf<runtime::RecoveryActionResult>([&](auto done) {
            lifecycle.execute(runtime::RecoveryAction::EDIT_NEXT_ROUND, shown().revision, done);
        });
        QVERIFY2(edit && *edit, edit && !*edit ? edit->error().message.c_str() : "no answer");
        QVERIFY(shown().runtime->proposalEditing.has_value());
        QCOMPARE(shown().runtime->proposalEditing->entrySource,
                 domain::EditingEntrySource::LIFECYCLE_DRAWER);
        QCOMPARE(shown().revision, (*edit)->revision);
        // shown().revision is read when the lambda runs, after Edit has been answered, so it is
        // the revision that Edit produced.
        auto rebuilt = answerOf<runtime::RecoveryActionResult>([&](auto done) {
            lifecycle.execute(runtime::RecoveryAction::REBUILD_NEXT_ROUND, shown().revision, done);
        });
        QVERIFY2(rebuilt && *rebuilt,
                 rebuilt && !*rebuilt ? rebuilt->error().message.c_str() : "no answer");
        // A rebuild must move the revision forward and leave an editing session open.
        QVERIFY((*rebuilt)->revision > (*edit)->revision);
        QVERIFY(shown().runtime->proposalEditing.has_value());
        QCOMPARE(shown().revision, (*rebuilt)->revision);
    }
};

QTEST_MAIN(ProposalEditingFlowTest)
#include "ProposalEditingFlowTest.moc"
