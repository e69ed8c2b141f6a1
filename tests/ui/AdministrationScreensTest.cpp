/*
 * Drives the administration screens as a user would, with a FakeFacade in place of the real
 * services. A test fills the facade, opens a screen over it, types and clicks, then checks both
 * the calls the facade recorded and the texts on show. Most answers arrive before the call
 * returns; saving a player is held back so that the time in between can be tested. The facade is
 * declared before the screen in each test because the screen works with it by reference. The last
 * test measures whether the texts fit at a fixed window size.
 */
#include "administration/AdministrationFacade.h"
#include "administration/CourtFormScreen.h"
#include "administration/CourtListScreen.h"
#include "administration/EventTemplatesScreen.h"
#include "administration/OrganisationAdminScreen.h"
#include "administration/PlayerFormScreen.h"
#include "administration/PlayerListScreen.h"
#include "administration/UserAdminScreen.h"
#include "support/TextFit.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace qv;
using namespace qv::ui;
namespace uit = qv::test::ui;

// The room a screen gets in a 1280x900 window: the header above, the navigation drawer open
// beside it and the content padding around it.
const QSize kContentArea(1280 - theme::kNavigationDrawerWidth - 2 * theme::kContentPadding,
                         900 - theme::kHeaderHeight - 2 * theme::kContentPadding);

namespace {

// Done callbacks accept an Error in place of a value, so a test or the fake can pass this directly
// as a failed answer.
Error refusal(ErrorCode code, const std::string& message)
{
    return Error::of(code, message);
}

// Answers at once from its lists, or holds a call for the test to answer later.
class FakeFacade final : public AdministrationFacade
{
public:
    std::optional<domain::Organisation> organisation;
    std::vector<domain::Player> players;
    std::vector<UserRow> users;
    // Its courts also answer listCourts, so the court list and the template form see the same
    // courts.
    TemplateCatalogue catalogue;
    // Empty until a template is created or updated, so a test can tell "never sent" from an actual
    // choice.
    std::optional<matching::MatchingPolicy> savedEmphasis;
    // What the next setPin answers.
    std::optional<Error> pinRefusal;
    // Calls by name, in order.
    std::vector<std::string> calls;
    // A single slot shared by creating, updating and switching a player; a later call replaces the
    // callback held so far. The test answers by calling it with a player or an Error.
    Done<domain::Player> heldPlayer;
    // No valid fee is negative, so -1 means that none has been saved.
    std::int64_t savedFee = -1;

    void getOwnerOrganisation(Done<std::optional<domain::Organisation>> done) override
    {
        done(organisation);
    }
    void updateOwnerName(const std::string& name, Done<domain::Organisation> done) override
    {
        calls.push_back("updateOwnerName");
        // The test must have set organisation beforehand, as the optional is dereferenced here and
        // in updateDefaultEventFee.
        organisation->name = name;
        done(*organisation);
    }
    void updateDefaultEventFee(std::int64_t amountMinor, Done<domain::Organisation> done) override
    {
        calls.push_back("updateDefaultEventFee");
        savedFee = amountMinor;
        organisation->defaultEventFeeMinor = amountMinor;
        done(*organisation);
    }
    void listPlayers(Done<std::vector<domain::Player>> done) override { done(players); }
    void createPlayer(const PlayerDetails&, Done<domain::Player> done) override
    {
        calls.push_back("createPlayer");
        heldPlayer = std::move(done);
    }
    void updatePlayer(const std::string&, const PlayerDetails&, Done<domain::Player> done) override
    {
        calls.push_back("updatePlayer");
        heldPlayer = std::move(done);
    }
    void setPlayerActive(const std::string&, bool, Done<domain::Player> done) override
    {
        // Held like the other player calls, but not noted in calls.
        heldPlayer = std::move(done);
    }
    void listCourts(Done<std::vector<domain::Court>> done) override { done(catalogue.courts); }
    // The calls with empty bodies never answer, so a screen that uses one stays waiting. A test
    // that needs an answer has to give the method a body first.
    void createCourt(const std::string&, Done<domain::Court>) override {}
    void updateCourtName(const std::string&, const std::string&, Done<domain::Court>) override {}
    void setCourtActive(const std::string&, bool, Done<domain::Court>) override {}
    void listUsers(Done<std::vector<UserRow>> done) override { done(users); }
    void createUser(const UserDetails& details, Done<domain::User> done) override
    {
        calls.push_back("createUser");
        domain::User user;
        // The id follows from the number of users present: with one in the list, the new one is
        // "user-2", which the PIN retry test relies on.
        user.id = "user-" + std::to_string(users.size() + 1);
        user.firstName = details.firstName;
        user.lastName = details.lastName;
        user.role = details.role;
        // Stored before the answer is given, so a screen that reloads its list from within the
        // callback already finds the new user.
        users.push_back({user, false, false});
        done(user);
    }
    void updateUser(const std::string& userId, const UserDetails&, Done<domain::User> done) override
    {
        calls.push_back("updateUser " + userId);
        // Answers with the stored user as it is; the details passed in are not applied, so edited
        // names do not appear in a reloaded list.
        for (const auto& row : users) {
            if (row.user.id == userId)
                return done(row.user);
        }
        done(refusal(ErrorCode::NOT_FOUND, "The User was not found."));
    }
    void setUserActive(const std::string& userId, bool active, Done<domain::User> done) override
    {
        calls.push_back("setUserActive " + userId + (active ? " on" : " off"));
        // Refuses whatever the user or direction, so that the screen's handling of a refusal can
        // be tested. The stored user stays unchanged.
        done(refusal(ErrorCode::UNAUTHORIZED, "At least one active Admin is required."));
    }
    void setPin(const std::string& userId, const std::string& pin, Done<void> done) override
    {
        calls.push_back("setPin " + userId + " " + pin);
        // The refusal is taken out before it is delivered, so it affects one call and the
        // following setPin succeeds.
        if (pinRefusal)
            return done(*std::exchange(pinRefusal, std::nullopt));
        done(Result<void>{});
    }
    void loadTemplates(Done<TemplateCatalogue> done) override { done(catalogue); }
    void createTemplate(const domain::ClubEventProfile& profile,
                        matching::MatchingPolicy emphasis,
                        Done<domain::ClubEventProfile> done) override
    {
        calls.push_back("createTemplate");
        // The emphasis travels beside the profile, not inside it, so it has to be kept separately
        // to be checked.
        savedEmphasis = emphasis;
        done(profile);
    }
    void updateTemplate(const domain::ClubEventProfile& profile,
                        matching::MatchingPolicy emphasis,
                        Done<domain::ClubEventProfile> done) override
    {
        calls.push_back("updateTemplate");
        // The answer echoes the profile that was sent; the catalogue keeps its old copy, so
        // loading the templates again shows the state before the save.
        savedEmphasis = emphasis;
        done(profile);
    }
    void listEvents(Done<std::vector<domain::Event>>) override {}
    void openEvent(const std::string&, Done<EventRecord>) override {}
    void createEvent(const EventDetails&, Done<domain::Event>) override {}
    void
    updateEvent(const std::string&, std::int64_t, const EventDetails&, Done<EventRecord>) override
    {}
    void startEvent(const std::string&, std::int64_t, Done<EventRecord>) override {}
    void finishEvent(const std::string&, std::int64_t, Done<EventRecord>) override {}
    void cancelEvent(const std::string&, std::int64_t, Done<EventRecord>) override {}
};

domain::Player
player(std::string id, std::string first, std::string last, int skill, bool active = true)
{
    domain::Player p;
    p.id = std::move(id);
    p.firstName = std::move(first);
    p.lastName = std::move(last);
    p.skillLevel = skill;
    p.active = active;
    return p;
}

domain::Court court(std::string id, std::string name, bool active = true)
{
    return domain::Court{std::move(id), std::move(name), active, std::nullopt, std::nullopt};
}

QString formError(QWidget* screen)
{
    // Gives an empty text both when there is no label and when the box around it is hidden, so old
    // text in a hidden box does not count. Visibility is judged relative to the widget passed in.
    // Pass the form or dialog in question where a screen has several such labels, because
    // findChild returns just one.
    auto* label = screen->findChild<QLabel*>(QStringLiteral("formErrorMessage"));
    return label && label->parentWidget()->isVisibleTo(screen) ? label->text() : QString();
}

QStringList column(QTableWidget* table, int index)
{
    // Needs an item in every row of the column: item() returns null for a cell that was never
    // given one, for example a cell holding only a widget.
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, index)->text();
    return texts;
}

// A club like the demo club: names with accents and macrons, eight courts, two operators.
void fillClub(FakeFacade& facade)
{
    // The fourth value is the default fee in minor units, so 800 stands for 8.00.
    facade.organisation = domain::Organisation{
        "org", "Riverside Badminton Club", domain::Sport::BADMINTON, 800, true, 0, std::nullopt};
    const std::vector<std::pair<std::string, std::string>> names{{"José", "Ramírez"},
                                                                 {"Zoë", "Fletcher"},
                                                                 {"Mere", "Tāwhiri"},
                                                                 {"Liam", "O'Connor"},
                                                                 {"Tāne", "Walker"},
                                                                 {"Emma", "Wilson"},
                                                                 {"Isla", "MacDonald"},
                                                                 {"Max", "Anderson"},
                                                                 {"Hannah", "Müller"},
                                                                 {"Ella", "Thompson"}};
    // Ten names with i % 10 + 1 give each skill level from 1 to 10 once. Index 3, Liam O'Connor,
    // is the one inactive player.
    for (std::size_t i = 0; i < names.size(); ++i)
        facade.players.push_back(player("p" + std::to_string(i),
                                        names[i].first,
                                        names[i].second,
                                        static_cast<int>(i % 10) + 1,
                                        i != 3));
    // Courts c1 to c7 are active and c8 is not, so both states are on show.
    for (int i = 1; i <= 8; ++i)
        facade.catalogue.courts.push_back(
            court("c" + std::to_string(i), "Court " + std::to_string(i), i != 8));
    domain::ClubEventProfile social;
    social.id = "t1";
    social.organisationId = "org";
    social.name = "Thursday Social";
    social.isDefault = true;
    social.timing = {720, 120, 120, 30, true};
    // All six are active courts, so the template has no inactive one to complain about.
    social.defaultCourtIds = {"c1", "c2", "c3", "c4", "c5", "c6"};
    social.defaultFeeMinor = 800;
    facade.catalogue.templates = {social};
    // The tuples form one initializer list and must therefore have identical types: three C
    // strings, a role and a bool. A std::string in one of them would not compile.
    for (auto [id, first, last, role, active] :
         {std::tuple{"u1", "Alex", "Admin", domain::Role::ADMIN, true},
          std::tuple{"u2", "Morgan", "Operator", domain::Role::OPERATOR, true},
          std::tuple{"u3", "Hēmi", "Pōtae-Richardson", domain::Role::OPERATOR, false}}) {
        domain::User user;
        user.id = id;
        user.organisationId = "org";
        user.firstName = first;
        user.lastName = last;
        user.role = role;
        user.active = active;
        // The operators have no address, so the users cover both a long one and none at all.
        if (role == domain::Role::ADMIN)
            user.email = "alex.admin@riverside-badminton.example.org";
        facade.users.push_back({user, true, role == domain::Role::ADMIN});
    }
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, so a new test is simply
// another private slot. The name initTestCase is special and runs once before them.
class AdministrationScreensTest final : public QObject
{
    Q_OBJECT

private slots:
    // Applied to the whole application before the first screen is built, so that every test sees
    // the same theme, including the one that measures texts.
    void initTestCase() { theme::apply(*qApp); }

    // The list keeps each player's creation position whatever the sort, and the search ignores
    // case and accents after the skill and status filters.
    void playerListFiltersSearchesAndKeepsCreationPositions()
    {
        FakeFacade facade;
        // The order of this list is the creation order: Zoë is 1, José 2 and Ana 3.
        facade.players = {player("p1", "Zoë", "Adams", 4),
                          player("p2", "José", "Ramírez", 7),
                          player("p3", "Ana", "Mar", 7, false)};
        PlayerListScreen screen(facade);
        screen.resize(1100, 700);
        screen.show();
        auto* table = screen.findChild<QTableWidget*>(QStringLiteral("playersTable"));
        QCOMPARE(column(table, 1), (QStringList{"Zoë Adams", "José Ramírez", "Ana Mar"}));
        QV_CHECK(uit::choose(uit::find<QComboBox>(&screen, QStringLiteral("Sort players")),
                             QStringLiteral("Name: A–Z")));
        // The order goes by the displayed name, first name first. By last name, Zoë Adams would
        // lead.
        QCOMPARE(column(table, 1), (QStringList{"Ana Mar", "José Ramírez", "Zoë Adams"}));
        // The numbers move with their players instead of being dealt out again from the top.
        QCOMPARE(column(table, 0), (QStringList{"3", "2", "1"}));
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Search players")),
                               QStringLiteral("JOSE")));
        QCOMPARE(column(table, 1), QStringList{"José Ramírez"});
        // Search and filters add up, so the search has to be cleared before the filters can be
        // checked alone.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Search players")), QString()));
        QV_CHECK(uit::choose(uit::find<QComboBox>(&screen, QStringLiteral("Skill level")),
                             QStringLiteral("7")));
        QV_CHECK(uit::choose(uit::find<QComboBox>(&screen, QStringLiteral("Player status")),
                             QStringLiteral("Inactive")));
        // Level 7 leaves José and Ana, and the status filter then leaves Ana, the inactive one.
        QCOMPARE(column(table, 1), QStringList{"Ana Mar"});
        // Zoë's name matches even without the accent, but she is level 4 and the skill filter is
        // still set to 7, so the list must come out empty.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Search players")),
                               QStringLiteral("zoe")));
        QCOMPARE(uit::textOf(screen.findChild<QLabel*>(QStringLiteral("listEmptyMessage"))),
                 QStringLiteral("No players found."));
    }

    // Checks come in the form's order, a second Save while the call runs is ignored, and a
    // refusal keeps what was typed.
    void playerFormChecksIgnoresADoubleSubmitAndKeepsInputsAfterARefusal()
    {
        FakeFacade facade;
        // Without a player id the form creates a new player.
        PlayerFormScreen screen(facade, std::nullopt);
        screen.show();
        auto* skill = uit::find(&screen, QStringLiteral("Skill level"));
        // The untouched field already holds a valid level, so its description names the band. Text
        // that is not a level brings back the general hint.
        QCOMPARE(skill->accessibleDescription(), QStringLiteral("Band D · New to the sport"));
        QV_CHECK(uit::typeText(skill, QStringLiteral("abc")));
        QCOMPARE(skill->accessibleDescription(),
                 QStringLiteral("Whole number from 1 (new) to 10 (strongest)"));
        auto* save = uit::find<QPushButton>(&screen, QStringLiteral("Save Player"));
        // Both names are still empty too; getting the skill message shows that the skill is
        // checked first.
        QV_CHECK(uit::click(save));
        QCOMPARE(formError(&screen), QStringLiteral("Skill level must be from 1 to 10."));
        QV_CHECK(uit::typeText(skill, QStringLiteral("7")));
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("First name")),
                               QStringLiteral("  José ")));
        QV_CHECK(uit::click(save));
        // One message covers both names, so it still appears with the first name filled in and
        // only the last name missing.
        QCOMPARE(formError(&screen), QStringLiteral("First and last name are required."));
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Last name")),
                               QStringLiteral("Ramírez")));
        QV_CHECK(uit::click(save));
        (void)uit::click(save);
        // The fake has not answered yet, so the second click fell into the running call and must
        // have sent nothing. Its result is discarded above because a disabled button may not take
        // the click.
        QCOMPARE(facade.calls, std::vector<std::string>{"createPlayer"});
        QVERIFY(!save->isEnabled());

        // Delivers the held answer as a failure. The screen must show its own wording and not the
        // technical message "disk I/O error".
        facade.heldPlayer(refusal(ErrorCode::PERSISTENCE_ERROR, "disk I/O error"));
        QCOMPARE(formError(&screen), QStringLiteral("The Player could not be saved."));
        // Without the button coming back, the kept input could not be sent again.
        QVERIFY(save->isEnabled());
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("Last name"))),
                 QStringLiteral("Ramírez"));
    }

    // Saving again after a refused PIN edits the user just created instead of adding another.
    void userFormRetriesAfterARefusedPinWithoutASecondUser()
    {
        FakeFacade facade;
        // One user is already present, so the fake names the next one "user-2".
        facade.users = {{[] {
                             domain::User admin;
                             admin.id = "admin";
                             admin.firstName = "Aroha";
                             admin.lastName = "Ngata";
                             admin.role = domain::Role::ADMIN;
                             return admin;
                         }(),
                         true,
                         true}};
        UserAdminScreen screen(facade);
        screen.resize(1100, 800);
        screen.show();
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Add User"))));
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("First name")),
                               QStringLiteral("Olive")));
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Last name")),
                               QStringLiteral("Operator")));
        // Two digits fail the form's own check, so no user may be created before the PIN is right.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("PIN")), QStringLiteral("12")));
        auto* save = uit::find<QPushButton>(&screen, QStringLiteral("Save User"));
        // Errors are looked up within this form, not across the whole screen.
        QWidget* form = screen.findChild<QWidget*>(QStringLiteral("userDetailsForm"));
        QV_CHECK(uit::click(save));
        QCOMPARE(formError(form),
                 QStringLiteral("A PIN must contain exactly four decimal digits."));
        QVERIFY(facade.calls.empty());

        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("PIN")), QStringLiteral("1357")));
        // The PIN typed now is well formed; the refusal has to come from the facade, after the
        // user was already created. That leaves a user without the PIN, which is the case under
        // test.
        facade.pinRefusal =
            refusal(ErrorCode::INVALID_PIN, "A PIN must contain exactly four decimal digits.");
        QV_CHECK(uit::click(save));
        // The form stays open with its contents, so the next click saves the same input again.
        QVERIFY(uit::isShown(form));
        QCOMPARE(formError(form),
                 QStringLiteral("A PIN must contain exactly four decimal digits."));
        QV_CHECK(uit::click(save));
        // The first Save gives the first two calls and the second Save the other two. The form
        // must remember the id from the first answer: a second createUser would leave two Olives.
        // The refusal is used up by then, so the last setPin succeeds and the form closes.
        QCOMPARE(
            facade.calls,
            (std::vector<std::string>{
                "createUser", "setPin user-2 1357", "updateUser user-2", "setPin user-2 1357"}));
        QVERIFY(!uit::isShown(form));
        auto* table = screen.findChild<QTableWidget*>(QStringLiteral("usersTable"));
        // The table holds the new user once, next to the one from the start.
        QCOMPARE(column(table, 0), (QStringList{"Aroha Ngata", "Olive Operator"}));
        QCOMPARE(column(table, 1), (QStringList{"—", "—"}));
    }

    // Deactivating one's own account is confirmed first; a refusal shows in the dialog.
    void deactivatingOneselfAsksFirst()
    {
        FakeFacade facade;
        domain::User admin;
        admin.id = "admin";
        admin.firstName = "Aroha";
        admin.lastName = "Ngata";
        admin.role = domain::Role::ADMIN;
        facade.users = {{admin, true, true}};
        UserAdminScreen screen(facade);
        screen.resize(1100, 800);
        screen.show();
        QV_CHECK(
            uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Deactivate Aroha Ngata"))));
        // The click on the row's button only opens the question; nothing may be sent before the
        // answer.
        QVERIFY(facade.calls.empty());
        auto* dialog = screen.findChild<QDialog*>(QStringLiteral("deactivateSelfDialog"));
        QVERIFY(dialog);
        // Keeps processing events until the dialog is up, as it need not be visible as soon as the
        // click returns.
        QTRY_VERIFY(dialog->isVisible());
        // Searched within the dialog, away from the similarly named button in the user's row.
        QV_CHECK(uit::click(uit::find<QPushButton>(dialog, QStringLiteral("Deactivate"))));
        QCOMPARE(facade.calls, std::vector<std::string>{"setUserActive admin off"});
        // The fake refuses every setUserActive call. The message has to appear in the dialog,
        // where the decision was made, and not on the screen behind it.
        QCOMPARE(formError(dialog), QStringLiteral("At least one active Admin is required."));
        dialog->reject();
    }

    // Every check of the template form runs at once, each message at its field.
    void templateFormShowsEveryMessageAtItsField()
    {
        FakeFacade facade;
        // Court 2 is inactive yet still among the template's default courts below, as happens when
        // a court is switched off after the template was saved.
        facade.catalogue.courts = {court("c1", "Court 1"), court("c2", "Court 2", false)};
        domain::ClubEventProfile existing;
        existing.id = "t1";
        existing.name = "Tuesday";
        existing.isDefault = true;
        existing.defaultCourtIds = {"c1", "c2"};
        facade.catalogue.templates = {existing};
        EventTemplatesScreen screen(facade);
        screen.resize(1100, 900);
        screen.show();
        // The stored template is in the form on opening, without being selected first.
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("Template name"))),
                 QStringLiteral("Tuesday"));
        // The court deactivated since is shown ticked and must come off before saving.
        QVERIFY(uit::isChecked(uit::find(&screen, QStringLiteral("Court 2 (inactive)"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Save Template"))));
        // The tests read a field's error from its accessible description, so the text is available
        // to assistive technology too.
        QCOMPARE(uit::find(&screen, QStringLiteral("Default courts"))->accessibleDescription(),
                 QStringLiteral("Select only active Courts."));
        QVERIFY(facade.calls.empty());

        // Spaces alone count as no name.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Template name")),
                               QStringLiteral("  ")));
        // The template has the default timing, and a lead equal to the playing time is refused as
        // well as a longer one, so 12 is enough to bring up the message.
        QV_CHECK(uit::typeText(
            uit::find(&screen, QStringLiteral("Prepare next round (minutes before end)")),
            QStringLiteral("12")));
        QV_CHECK(
            uit::typeText(uit::find(&screen, QStringLiteral("Changeover (minutes)")), QString()));
        // Three decimals are one more than the fee allows.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Default fee")),
                               QStringLiteral("1.234")));
        // With both courts unticked, the complaint changes from an inactive selection to an empty
        // one.
        uit::find<QCheckBox>(&screen, QStringLiteral("Court 1"))->setChecked(false);
        uit::find<QCheckBox>(&screen, QStringLiteral("Court 2 (inactive)"))->setChecked(false);
        // The template is still the default, so making it inactive sets two ticks against each
        // other.
        uit::find<QCheckBox>(&screen, QStringLiteral("Active template"))->setChecked(false);
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Save Template"))));
        // One click must bring up all five messages, plus the one checked after the loop. Stopping
        // at the first problem would leave the other fields with their ordinary descriptions.
        const std::vector<std::pair<QString, QString>> expected{
            {"Template name", "Template name is required."},
            {"Changeover (minutes)", "Enter a number of 0 or more."},
            {"Prepare next round (minutes before end)",
             "Preparation lead must be less than playing time."},
            {"Default courts", "Select at least one Court."},
            {"Default fee", "Default fee must be a non-negative amount with at most two decimals."},
        };
        for (const auto& [field, message] : expected)
            QCOMPARE(uit::find(&screen, field)->accessibleDescription(), message);
        // This message concerns two checkboxes together, so it has a label of its own instead of a
        // field's description.
        QCOMPARE(uit::textOf(screen.findChild<QLabel*>(QStringLiteral("defaultTemplateError"))),
                 QStringLiteral("An inactive template cannot be the default."));
        QVERIFY(facade.calls.empty());
    }

    // The matching emphasis is shown as kept on this computer and sent with the template.
    void templateKeepsItsMatchingEmphasis()
    {
        FakeFacade facade;
        facade.catalogue.courts = {court("c1", "Court 1")};
        domain::ClubEventProfile existing;
        existing.id = "t1";
        existing.name = "Tuesday";
        existing.isDefault = true;
        existing.defaultCourtIds = {"c1"};
        facade.catalogue.templates = {existing};
        // The emphasis is kept outside the profile and looked up by template id, so the key must
        // match existing.id.
        facade.catalogue.emphasis["t1"] = matching::MatchingPolicy::VARIED_CLUB_PLAY;
        EventTemplatesScreen screen(facade);
        screen.resize(1100, 900);
        screen.show();
        auto* emphasis = screen.findChild<QComboBox*>(QStringLiteral("matchingEmphasisChoice"));
        QCOMPARE(emphasis->currentText(), QStringLiteral("Partner variety"));
        // findText gives -1 for an unknown label, which would clear the choice, so a renamed label
        // makes the checks below fail.
        emphasis->setCurrentIndex(emphasis->findText(QStringLiteral("Skill balance")));
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Save Template"))));
        // A template that already exists is updated; createTemplate here would mean that the form
        // had lost its id.
        QCOMPARE(facade.calls, std::vector<std::string>{"updateTemplate"});
        QVERIFY(facade.savedEmphasis == matching::MatchingPolicy::BALANCED_CLUB_PLAY);
    }

    void templateScreenWithoutActiveCourtsPointsToTheCourts()
    {
        FakeFacade facade;
        // One court exists but is inactive, so the message has to depend on active courts and not
        // on an empty list.
        facade.catalogue.courts = {court("c1", "Court 1", false)};
        EventTemplatesScreen screen(facade);
        screen.resize(1100, 900);
        screen.show();
        QVERIFY(uit::isShown(screen.findChild<QWidget*>(QStringLiteral("noActiveCourtsMessage"))));
        // There are no templates yet, so the form starts a new one with "Default template" already
        // ticked.
        QVERIFY(uit::isChecked(uit::find(&screen, QStringLiteral("Default template"))));
        QString address;
        // The screen does not switch pages itself; it emits the address it wants and leaves the
        // navigation to whoever listens.
        connect(&screen,
                &EventTemplatesScreen::navigateRequested,
                this,
                [&address](const QString& to) { address = to; });
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Manage Courts"))));
        QCOMPARE(address, QStringLiteral("/admin/courts"));
    }

    // Leading zeros are accepted; a third decimal is refused before anything is sent.
    void organisationFeeAcceptsLeadingZerosAndRefusesThirdDecimals()
    {
        FakeFacade facade;
        facade.organisation =
            domain::Organisation{"org", "Riverside", domain::Sport::TENNIS, 500, true, 1, {}};
        OrganisationAdminScreen screen(facade);
        screen.show();
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("Sport"))),
                 QStringLiteral("Tennis"));
        // The stored 500 minor units are shown with two decimals.
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("Default Event fee"))),
                 QStringLiteral("5.00"));
        auto* save = uit::find<QPushButton>(&screen, QStringLiteral("Save default fee"));
        // 7.505 lies between two minor units and must be refused instead of rounded.
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Default Event fee")),
                               QStringLiteral("7.505")));
        QV_CHECK(uit::click(save));
        QCOMPARE(formError(&screen),
                 QStringLiteral("Default Event fee must be a non-negative amount with at most two "
                                "decimal places."));
        QVERIFY(facade.calls.empty());
        QV_CHECK(uit::typeText(uit::find(&screen, QStringLiteral("Default Event fee")),
                               QStringLiteral("007.50")));
        QV_CHECK(uit::click(save));
        // The text 007.50 becomes 7 * 100 + 50 = 750 minor units. The field is then rewritten from
        // the saved amount, which drops the zeros.
        QCOMPARE(facade.savedFee, 750);
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("Default Event fee"))),
                 QStringLiteral("7.50"));
    }

    // Each screen at the room it gets in a 1280x900 window with the navigation open: every
    // heading, label, button and cell reads whole, and no table scrolls sideways.
    void everyScreenReadsWholeAt1280x900()
    {
        FakeFacade facade;
        // The edit screens below open player p1 and court c2, so the club must contain those ids.
        fillClub(facade);
        const struct
        {
            const char* name;
            // Builds the screen only when its turn comes; the caller takes ownership of the raw
            // pointer.
            std::function<QWidget*()> open;
            // Brings the screen into the state to be measured; null means that it is measured as
            // it opens.
            std::function<void(QWidget*)> prepare;
        } screens[] = {
            {"admin-players", [&] { return new PlayerListScreen(facade); }, nullptr},
            {"admin-player-new",
             [&] { return new PlayerFormScreen(facade, std::nullopt); },
             nullptr},
            {"admin-player-edit",
             [&] { return new PlayerFormScreen(facade, std::string("p1")); },
             nullptr},
            {"admin-courts", [&] { return new CourtListScreen(facade); }, nullptr},
            {"admin-court-edit",
             [&] { return new CourtFormScreen(facade, std::string("c2")); },
             nullptr},
            {"admin-users",
             [&] { return new UserAdminScreen(facade); },
             [](QWidget* screen) {
                 // The user form is hidden until asked for, so it is opened here to be measured
                 // with the rest.
                 uit::click(uit::find<QPushButton>(screen, QStringLiteral("Add User")));
             }},
            {"admin-organisation", [&] { return new OrganisationAdminScreen(facade); }, nullptr},
            {"admin-templates", [&] { return new EventTemplatesScreen(facade); }, nullptr},
        };
        // Collected over all screens and checked once at the end, so a single run lists every text
        // that does not fit.
        QStringList problems;
        for (const auto& entry : screens) {
            // Destroys the screen at the end of each pass, before the next one opens and before
            // the facade goes away.
            std::unique_ptr<QWidget> screen(entry.open());
            // Sized before it is shown, so the first layout already uses the room available in the
            // real window.
            screen->resize(kContentArea);
            screen->show();
            // Texts are measured only after the window is really on screen.
            QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
            if (entry.prepare)
                entry.prepare(screen.get());
            // Lets pending layout work finish, above all after prepare has opened a form;
            // otherwise old sizes could be measured.
            QApplication::processEvents();
            uit::grab(screen.get(), QString::fromLatin1(entry.name));
            for (const QString& problem : uit::unreadableTexts(screen.get()))
                problems << QString::fromLatin1(entry.name) + QStringLiteral(": ") + problem;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Supplies main with a QApplication, which the widgets and initTestCase need. The .moc is included
// after it because a Q_OBJECT class declared in a source file needs its generated code in the same
// file.
QTEST_MAIN(AdministrationScreensTest)
#include "AdministrationScreensTest.moc"
