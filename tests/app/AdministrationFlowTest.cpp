/*
 * Drives the real window through a club's first set-up, then checks that an Operator is turned
 * away from administration. One long test does it all, and its steps depend on each other: set-up
 * creates the Admin, the courts are needed by the templates, and the user added midway signs in at
 * the end. Input goes through the TAP, TICK and TYPE macros, which wait for a control to be shown
 * before using it. Results are read back from tables, labels, the window address and the
 * controller's state. QTRY checks poll for results that arrive later, while plain QCOMPARE expects
 * them at once.
 */
#include "TestWindow.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

using Window = test::TestWindow;

// The texts of one column of a table, top to bottom.
QStringList column(QTableWidget* table, int index)
{
    // A cell without an item gives an empty string, so an entry's position in the list is still
    // its row number. Cells filled by a widget alone have no text here.
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, index) ? table->item(row, index)->text() : QString());
    return texts;
}

QString errorText(QWidget* screen)
{
    // A label that is missing or hidden counts as no error, so old text in a hidden label cannot
    // satisfy a check.
    auto* label = screen->findChild<QLabel*>(QStringLiteral("formErrorMessage"));
    return label && uit::isShown(label) ? label->text() : QString();
}

} // namespace

// Clicks a button once it is on screen (a new screen is shown on the next turn of the loop).
#define TAP(root, key)                                                                             \
    do {                                                                                           \
        auto* button_ = uit::find<QPushButton>((root), (key));                                     \
        QVERIFY2(button_, uit::lastFailure());                                                     \
        QTRY_VERIFY(uit::isShown(button_));                                                        \
        QV_CHECK(uit::click(button_));                                                             \
    } while (false)

// Ticks a check box once it is on screen.
#define TICK(root, key)                                                                            \
    do {                                                                                           \
        auto* box_ = uit::find<QCheckBox>((root), (key));                                          \
        QVERIFY2(box_, uit::lastFailure());                                                        \
        QTRY_VERIFY(uit::isShown(box_));                                                           \
        QV_CHECK(uit::click(box_));                                                                \
    } while (false)

// Types into a field once it is on screen.
#define TYPE(root, key, text)                                                                      \
    do {                                                                                           \
        auto* field_ = uit::find((root), (key));                                                   \
        QVERIFY2(field_, uit::lastFailure());                                                      \
        QTRY_VERIFY(uit::isShown(field_));                                                         \
        QV_CHECK(uit::typeText(field_, (text)));                                                   \
    } while (false)

// An Admin sets the club up in the program; the Operator they add cannot reach administration.
class AdministrationFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the test function, so the window is built with the application's style
    // sheet and fonts already in place.
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    void anAdminSetsUpTheClubAndTheOperatorCannotReachAdministration()
    {
        // Declared before the window, so it is destroyed after it and the data directory outlives
        // everything that uses it.
        test::TempDirectory directory;
        Window window(directory.path());
        window.controller.start();
        QTRY_COMPARE(window.screenName(), QStringLiteral("setupScreen"));
        QWidget* setup = window.screen();
        // The screen's name can be right before its fields are shown, so this waits for the first
        // field as well.
        QTRY_VERIFY(uit::isShown(uit::find(setup, QStringLiteral("Organisation name"))));
        TYPE(setup, QStringLiteral("Organisation name"), QStringLiteral("Riverside Badminton"));
        TYPE(setup, QStringLiteral("Admin first name"), QStringLiteral("Aroha"));
        TYPE(setup, QStringLiteral("Admin last name"), QStringLiteral("Ngata"));
        TYPE(setup, QStringLiteral("4-digit PIN"), QStringLiteral("2468"));
        TYPE(setup, QStringLiteral("Confirm PIN"), QStringLiteral("2468"));
        TAP(setup, QStringLiteral("Complete setup"));
        // Waits up to 15 seconds, longer than the default 5 seconds of the QTRY macros, for set-up
        // to finish and Home to open.
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 15000);

        // Courts, added through the form; a blank name is refused in the form.
        for (const QString& name :
             {QStringLiteral("Court 1"), QStringLiteral("Court 2"), QStringLiteral("Court 3")}) {
            // Each pass starts again from the list and fetches the form anew, because saving
            // leaves the form and a pointer from the last pass may no longer be valid.
            window.go(QStringLiteral("/admin/courts"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("courtListScreen"));
            TAP(window.screen(), QStringLiteral("Add Court"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("courtFormScreen"));
            QWidget* form = window.screen();
            // The refusal is tried on the first pass only. Three spaces must count as blank, and
            // the plain QCOMPARE needs the message to be there as soon as the click returns.
            if (name == QStringLiteral("Court 1")) {
                uit::grab(&window.window, QStringLiteral("admin-court-form"));
                TYPE(form, QStringLiteral("Court name"), QStringLiteral("   "));
                TAP(form, QStringLiteral("Save Court"));
                QCOMPARE(errorText(form), QStringLiteral("Court name is required."));
            }
            // The list below must read exactly "Court 1", so the three spaces typed before must
            // not end up in the saved name.
            TYPE(form, QStringLiteral("Court name"), name);
            TAP(form, QStringLiteral("Save Court"));
            QTRY_COMPARE(window.address(), QStringLiteral("/admin/courts"));
        }
        QTRY_COMPARE(window.screenName(), QStringLiteral("courtListScreen"));
        auto* courts = window.screen()->findChild<QTableWidget*>(QStringLiteral("courtsTable"));
        // Polls because the rows may be filled after the screen opens; it also fixes their order.
        QTRY_COMPARE(column(courts, 0), (QStringList{"Court 1", "Court 2", "Court 3"}));
        uit::grab(&window.window, QStringLiteral("admin-courts"));

        // Players: an accented name, a refused skill level, the band beside the level.
        struct NewPlayer
        {
            QString first, last, skill, gender;
        };
        // The last name with tags in it must come back letter for letter in the list, which shows
        // that the table does not render it as rich text.
        for (const auto& player : {NewPlayer{"José", "Ramírez", "7", "Male"},
                                   NewPlayer{"Mere", "Tāwhiri", "3", "Female"},
                                   NewPlayer{"Sam", "<b>Lee</b>", "9", "Other / not specified"}}) {
            window.go(QStringLiteral("/admin/players/new"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("playerFormScreen"));
            QWidget* form = window.screen();
            TYPE(form, QStringLiteral("First name"), player.first);
            TYPE(form, QStringLiteral("Last name"), player.last);
            if (player.first == QStringLiteral("José")) {
                // 11 is one above the upper limit of 10, so it tests the edge of the range.
                TYPE(form, QStringLiteral("Skill level"), QStringLiteral("11"));
                TAP(form, QStringLiteral("Save Player"));
                QCOMPARE(errorText(form), QStringLiteral("Skill level must be from 1 to 10."));
                // A refused save must leave the form open; the valid level is then typed into the
                // same form.
                QCOMPARE(window.screenName(), QStringLiteral("playerFormScreen"));
            }
            TYPE(form, QStringLiteral("Skill level"), player.skill);
            QV_CHECK(
                uit::choose(uit::find<QComboBox>(form, QStringLiteral("Gender")), player.gender));
            if (player.first == QStringLiteral("José"))
                uit::grab(&window.window, QStringLiteral("admin-player-form"));
            TAP(form, QStringLiteral("Save Player"));
            QTRY_COMPARE(window.address(), QStringLiteral("/admin/players"));
        }
        QTRY_COMPARE(window.screenName(), QStringLiteral("playerListScreen"));
        QWidget* players = window.screen();
        auto* table = players->findChild<QTableWidget*>(QStringLiteral("playersTable"));
        // The three rows must be loaded before the names are compared, since the next check does
        // not wait.
        QTRY_COMPARE(table->rowCount(), 3);
        QCOMPARE(column(table, 1), (QStringList{"José Ramírez", "Mere Tāwhiri", "Sam <b>Lee</b>"}));
        uit::grab(&window.window, QStringLiteral("admin-players"));
        // Typed without capital or accent, "jose" must still find José, so the search has to
        // ignore both.
        TYPE(players, QStringLiteral("Search players"), QStringLiteral("jose"));
        QTRY_COMPARE(column(table, 1), QStringList{"José Ramírez"});
        QCOMPARE(column(table, 2), QStringList{"7"});
        // The band sits in a cell widget rather than a table item, so column() cannot read it. A
        // level of 7 belongs to band B.
        QCOMPARE(uit::textOf(
                     table->cellWidget(0, 3)->findChild<QLabel*>(QStringLiteral("skillBandChip"))),
                 QStringLiteral("B"));

        // An Operator with a PIN.
        window.go(QStringLiteral("/admin/users"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("userAdminScreen"));
        QWidget* users = window.screen();
        auto* userTable = users->findChild<QTableWidget*>(QStringLiteral("usersTable"));
        // One row stands before anyone is added: the Admin made during set-up.
        QTRY_COMPARE(userTable->rowCount(), 1);
        TAP(users, QStringLiteral("Add User"));
        TYPE(users, QStringLiteral("First name"), QStringLiteral("Olive"));
        TYPE(users, QStringLiteral("Last name"), QStringLiteral("Operator"));
        TYPE(users, QStringLiteral("PIN"), QStringLiteral("1357"));
        // Nothing has touched the role, so this checks that a new user starts as an Operator. The
        // sign-in at the end relies on it.
        QCOMPARE(uit::textOf(uit::find(users, QStringLiteral("Role"))), QStringLiteral("Operator"));
        uit::grab(&window.window, QStringLiteral("admin-user-form"));
        TAP(users, QStringLiteral("Save User"));
        // Saving a user stays on this screen, so userTable can be used again without looking it
        // up.
        QTRY_COMPARE_WITH_TIMEOUT(userTable->rowCount(), 2, 10000);
        QTRY_VERIFY(!uit::isShown(users->findChild<QWidget*>(QStringLiteral("userDetailsForm"))));
        QVERIFY(column(userTable, 0).contains(QStringLiteral("Olive Operator")));
        uit::grab(&window.window, QStringLiteral("admin-users"));

        // The organisation's fee and name; the header follows the name.
        window.go(QStringLiteral("/admin/organisation"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("organisationAdminScreen"));
        QWidget* organisation = window.screen();
        QTRY_COMPARE(uit::textOf(uit::find(organisation, QStringLiteral("Organisation name"))),
                     QStringLiteral("Riverside Badminton"));
        // Three decimal places, one more than the form accepts. The message is compared without
        // waiting, so the form has to refuse the amount by itself.
        TYPE(organisation, QStringLiteral("Default Event fee"), QStringLiteral("7.555"));
        TAP(organisation, QStringLiteral("Save default fee"));
        QCOMPARE(errorText(organisation),
                 QStringLiteral("Default Event fee must be a non-negative amount with at most two "
                                "decimal places."));
        // Leading zeros and a single decimal are accepted, and the field is rewritten in the
        // standard form: 007.5 becomes 7.50.
        TYPE(organisation, QStringLiteral("Default Event fee"), QStringLiteral("007.5"));
        TAP(organisation, QStringLiteral("Save default fee"));
        auto* success = organisation->findChild<QLabel*>(QStringLiteral("formSuccessMessage"));
        QTRY_COMPARE(uit::textOf(success), QStringLiteral("Default Event fee updated."));
        QCOMPARE(uit::textOf(uit::find(organisation, QStringLiteral("Default Event fee"))),
                 QStringLiteral("7.50"));
        TYPE(organisation, QStringLiteral("Organisation name"), QStringLiteral("Riverside Club"));
        TAP(organisation, QStringLiteral("Save Organisation"));
        // The same label still held the fee message, so waiting for the new text is what shows
        // that the second save has finished.
        QTRY_COMPARE(uit::textOf(success), QStringLiteral("Organisation updated."));
        QTRY_COMPARE(window.controller.state().ownerOrganisation->name,
                     std::string("Riverside Club"));
        // The amount is kept in minor units: 7.50 is 750. It is read after the name was saved, so
        // saving the name must not have lost the fee.
        QCOMPARE(*window.controller.state().ownerOrganisation->defaultEventFeeMinor, 750);
        uit::grab(&window.window, QStringLiteral("admin-organisation"));

        // The first template becomes the default and leads Home; a second one takes the mark.
        window.go(QStringLiteral("/admin/club-event"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("eventTemplatesScreen"));
        QWidget* templates = window.screen();
        QTRY_VERIFY(uit::isShown(uit::find(templates, QStringLiteral("noTemplatesMessage"))));
        // With no template yet, the box is already ticked, so the first one becomes the default
        // without any action.
        QVERIFY(uit::isChecked(uit::find(templates, QStringLiteral("Default template"))));
        uit::grab(&window.window, QStringLiteral("admin-templates-empty"));
        // The name is still empty, so this save has to be refused.
        TAP(templates, QStringLiteral("Save Template"));
        // Each message stands at its field (and is read with it).
        QCOMPARE(uit::find(templates, QStringLiteral("Template name"))->accessibleDescription(),
                 QStringLiteral("Template name is required."));
        TYPE(templates, QStringLiteral("Template name"), QStringLiteral("Tuesday night"));
        TICK(templates, QStringLiteral("Court 1"));
        TICK(templates, QStringLiteral("Court 2"));
        TAP(templates, QStringLiteral("Save Template"));
        // Saving the first template leads to Home, unlike the later save, which stays on the
        // screen.
        QTRY_COMPARE(window.address(), QStringLiteral("/home"));

        window.go(QStringLiteral("/admin/club-event"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("eventTemplatesScreen"));
        // The earlier pointer belongs to the screen that was left, so the screen is fetched again
        // before it is used.
        templates = window.screen();
        auto* list = templates->findChild<QListWidget*>(QStringLiteral("templateList"));
        QTRY_COMPARE(list->count(), 1);
        // The only template is opened for editing on arrival. That is why New Template has to be
        // pressed before the second one is typed; otherwise this one would be changed.
        QCOMPARE(uit::textOf(uit::find(templates, QStringLiteral("Template name"))),
                 QStringLiteral("Tuesday night"));
        TAP(templates, QStringLiteral("New Template"));
        // A default exists now, so a new template starts without the mark, and ticking the box
        // below is a real choice.
        QVERIFY(!uit::isChecked(uit::find(templates, QStringLiteral("Default template"))));
        TYPE(templates, QStringLiteral("Template name"), QStringLiteral("Friday social"));
        TICK(templates, QStringLiteral("Court 3"));
        TICK(templates, QStringLiteral("Default template"));
        TAP(templates, QStringLiteral("Save Template"));
        auto* saved = templates->findChild<QLabel*>(QStringLiteral("formSuccessMessage"));
        QTRY_COMPARE(uit::textOf(saved), QStringLiteral("Template saved."));
        QTRY_COMPARE(list->count(), 2);
        // The default is listed first and the other template lost its mark.
        QCOMPARE(list->item(0)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Friday social"));
        // Row 1 is now Tuesday night. Exactly two labels are left in its row, which is how the
        // lost mark is seen.
        QCOMPARE(list->itemWidget(list->item(1))->findChildren<QLabel*>().size(), 2);
        uit::grab(&window.window, QStringLiteral("admin-templates"));

        // The Operator signs in and is kept out of administration.
        TAP(&window.window, QStringLiteral("Log out"));
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("loginScreen"), 10000);
        QWidget* login = window.screen();
        auto* user = uit::find<QComboBox>(login, QStringLiteral("User"));
        // Both accounts must be listed, the Admin and Olive, before one is chosen.
        QTRY_COMPARE(user->count(), 2);
        QV_CHECK(uit::choose(user, QStringLiteral("Olive Operator")));
        TYPE(login, QStringLiteral("4-digit PIN"), QStringLiteral("1357"));
        TAP(login, QStringLiteral("Log in"));
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 10000);
        QCOMPARE(window.controller.state().currentUser->role, domain::Role::OPERATOR);
        // Besides the main pages, the list has a form's own address, /admin/courts/new, so typing
        // a deeper address must not get past the guard either. Each attempt has to end on Home in
        // both address and screen.
        for (const QString& address : {QStringLiteral("/admin/players"),
                                       QStringLiteral("/admin/courts/new"),
                                       QStringLiteral("/admin/users"),
                                       QStringLiteral("/admin/organisation"),
                                       QStringLiteral("/admin/club-event")}) {
            window.go(address);
            QTRY_COMPARE(window.address(), QStringLiteral("/home"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("homeScreen"));
        }
        // Searches the whole window, so the entry must not be offered in the navigation either.
        QVERIFY(uit::findAll(&window.window, QStringLiteral("Club Players")).empty());
    }
};

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AdministrationFlowTest)
#include "AdministrationFlowTest.moc"
