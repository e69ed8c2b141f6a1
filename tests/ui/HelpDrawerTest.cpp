/*
 * Drives help by key presses and clicks, in the drawer over the main window and in the separate
 * window used beside a modal dialog, and checks the texts, the open articles and the focus. Each
 * test builds its own Window, and the controller asks that object for the current screen path
 * through a callback. Set the path before opening help. After an action that changes the view,
 * call settle() and look widgets up again, since pointers found earlier may belong to widgets that
 * are gone.
 */
#include "help/HelpDrawer.h"

#include "help/HelpBrowser.h"
#include "help/HelpController.h"
#include "help/HelpWindow.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace qv::ui;
namespace ui = qv::test::ui;

namespace {

// A main window stand-in: a button that has the focus before help opens, and the help
// controller over it for a given screen path.
struct Window
{
    // Parent of both the button and the controller, so it deletes them; the raw pointers below are
    // valid just as long as this lives.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QPushButton* button = new QPushButton(QStringLiteral("Somewhere"), host.get());
    // Read through a lambda that captures this, so a test can change it after construction. For
    // the same reason a Window must stay where it was built: moving it would leave the lambda
    // pointing at the old object.
    std::string path = "/admin/users";
    HelpController* help = nullptr;

    Window()
    {
        host->resize(1280, 860);
        auto* layout = new QVBoxLayout(host.get());
        layout->addWidget(button);
        layout->addStretch(1);
        help = new HelpController(
            host.get(), [this] { return path; }, host.get());
        // Keyboard focus takes effect in the active window, so the host is shown and activated and
        // the constructor waits for that. Tests later expect the focus to return to this button.
        host->show();
        host->activateWindow();
        button->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }
};

// New views show, and old ones go, on the next turn of the event loop.
void settle()
{
    // processEvents alone does not reliably delete objects handed to deleteLater, and findChildren
    // would still return them. Their deletion is therefore forced first, and then the remaining
    // events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Collects accessible names, not captions, of the shown buttons whose object name starts with the
// prefix, in the order findChildren returns them. Checks that use front() or compare whole lists
// depend on that order.
QStringList visibleTexts(QWidget* root, const QString& objectNamePrefix)
{
    QStringList texts;
    for (auto* button : root->findChildren<QPushButton*>())
        if (button->objectName().startsWith(objectNamePrefix) && ui::isShown(button))
            texts << button->accessibleName();
    return texts;
}

} // namespace

class HelpDrawerTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void opens_for_the_screen_with_its_suggestions_and_its_topic_expanded()
    {
        Window window;
        QTest::keyClick(window.button, Qt::Key_F1);
        HelpDrawer* drawer = window.help->drawer();
        // Polled rather than checked once, so the test does not depend on the drawer opening
        // within the key press itself.
        QVERIFY(ui::waitUntil([&] { return drawer->isOpen(); }));
        QCOMPARE(drawer->width(), HelpDrawer::kWidth);
        QCOMPARE(drawer->closeButton()->accessibleName(), QStringLiteral("Close help"));
        QCOMPARE(QApplication::focusWidget(), drawer->searchField());
        QCOMPARE(drawer->searchField()->accessibleName(), QStringLiteral("Search help"));

        settle();
        // The lists are compared whole, so an extra suggestion or a different order fails as well.
        QCOMPARE(visibleTexts(drawer, QStringLiteral("helpSuggestion-")),
                 (QStringList{QStringLiteral("Users, PINs and deactivation"),
                              QStringLiteral("Admin and Operator roles")}));
        // The current topic is highlighted, it and its parent are open, others closed.
        QV_FIND(current, QPushButton, drawer, QStringLiteral("helpTopic-club-users"));
        QVERIFY(current->isChecked());
        QCOMPARE(current->accessibleDescription(), QStringLiteral("expanded"));
        QV_FIND(parent, QPushButton, drawer, QStringLiteral("helpTopic-club-setup"));
        QCOMPARE(parent->accessibleDescription(), QStringLiteral("expanded"));
        QV_FIND(matching, QPushButton, drawer, QStringLiteral("helpTopic-matching"));
        QCOMPARE(matching->accessibleDescription(), QStringLiteral("collapsed"));
        // The lookup has to come back null: while "matching" is collapsed its article cannot be
        // found under the drawer.
        QVERIFY(!ui::find<QPushButton>(drawer, QStringLiteral("helpArticle-matching-rules")));

        // A topic row toggles its articles and sub-topics and keeps the focus.
        QV_CHECK(ui::click(matching));
        settle();
        // Looked up afresh, because the click may have replaced the row. The focus check below
        // then compares against the row that exists now.
        QV_FIND(expanded, QPushButton, drawer, QStringLiteral("helpTopic-matching"));
        QCOMPARE(expanded->accessibleDescription(), QStringLiteral("expanded"));
        QCOMPARE(QApplication::focusWidget(), expanded);
        QVERIFY(visibleTexts(drawer, QStringLiteral("helpArticle-"))
                    .contains(QStringLiteral("Gender and matching")));
        ui::grab(window.host.get(), QStringLiteral("help-drawer-users"));
    }

    void search_finds_articles_opens_them_and_stacks_related_ones()
    {
        Window window;
        // Assigned before open(), so the controller finds the board's path when it asks for the
        // screen.
        window.path = "/club-board/e1";
        window.help->open();
        HelpDrawer* drawer = window.help->drawer();
        QV_CHECK(ui::typeText(drawer->searchField(), QStringLiteral("pause")));
        settle();
        QV_FIND(first, QPushButton, drawer, QStringLiteral("helpResult-pause-and-start-now"));
        // The article was found by its id just above; this adds that it ranks first among the
        // results.
        QCOMPARE(visibleTexts(drawer, QStringLiteral("helpResult-")).front(),
                 QStringLiteral("Pausing, auto-start and starting early"));

        QV_CHECK(ui::click(first));
        settle();
        QV_FIND(title, QLabel, drawer, QStringLiteral("helpArticleTitle"));
        QCOMPARE(title->text(), QStringLiteral("Pausing, auto-start and starting early"));
        QV_FIND(path, QLabel, drawer, QStringLiteral("helpTopicPath"));
        QCOMPARE(path->text(), QStringLiteral("Club Board lifecycle"));
        QV_FIND(back, QPushButton, drawer, QStringLiteral("helpBackButton"));
        // Opening an article moves the focus to "Back", which the Escape test relies on when it
        // sends the key to the focused widget.
        QCOMPARE(QApplication::focusWidget(), back);
        ui::grab(window.host.get(), QStringLiteral("help-drawer-article"));

        QV_FIND(related, QPushButton, drawer, QStringLiteral("helpRelated-lifecycle-overview"));
        QV_CHECK(ui::click(related));
        settle();
        // The open articles form a stack with the oldest first: the search result, then the
        // related article opened from it. "Back" takes off the last one and leaves
        // "pause-and-start-now".
        QCOMPARE(drawer->browser().openArticles(),
                 (std::vector<std::string>{"pause-and-start-now", "lifecycle-overview"}));
        QV_CHECK(ui::click(ui::find<QPushButton>(drawer, QStringLiteral("helpBackButton"))));
        settle();
        QCOMPARE(drawer->browser().openArticles(),
                 (std::vector<std::string>{"pause-and-start-now"}));

        // Typing closes the article and shows results again.
        QTest::keyClicks(drawer->searchField(), QStringLiteral("d"));
        // Checked without settle(), so the stack has to be empty as soon as the key press has been
        // handled.
        QVERIFY(drawer->browser().openArticles().empty());

        QV_CHECK(ui::typeText(drawer->searchField(), QStringLiteral("  ?! ")));
        settle();
        QV_FIND(none, QLabel, drawer, QStringLiteral("helpNoMatch"));
        // The query "  ?! " holds no letters or digits, and the message quotes it without the
        // surrounding spaces.
        QCOMPARE(none->text(), QStringLiteral("No help matches “?!”."));
    }

    void escape_closes_clears_and_returns_the_focus()
    {
        Window window;
        window.help->open();
        HelpDrawer* drawer = window.help->drawer();
        QV_CHECK(ui::typeText(drawer->searchField(), QStringLiteral("backup")));
        settle();
        QV_CHECK(ui::click(ui::find<QPushButton>(drawer, QStringLiteral("helpResult-backups"))));
        settle();
        // Escape works from inside an article, where the focus is on "Back".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        // The button had the focus before help opened, so closing must give it back rather than
        // leave it in the hidden drawer.
        QCOMPARE(QApplication::focusWidget(), window.button);
        QVERIFY(drawer->searchField()->text().isEmpty());
        QVERIFY(drawer->browser().openArticles().empty());

        // The close button does the same.
        window.help->open();
        QV_CHECK(ui::click(drawer->closeButton()));
        QVERIFY(!drawer->isOpen());
    }

    void f1_in_a_dialog_opens_help_beside_it_for_the_dialogs_topic()
    {
        Window window;
        window.path = "/club-board/e1";
        auto* dialog = new QDialog(window.host.get());
        // The path stays that of the club board, so the object name is what marks this dialog as
        // the check-in one. The topic expected below is "event-players".
        dialog->setObjectName(QStringLiteral("checkInDialog"));
        auto* field = new QLineEdit(dialog);
        // Set before show(), because changing the modality of a visible window has no effect until
        // it is hidden and shown again.
        dialog->setModal(true);
        dialog->show();
        field->setFocus();
        // F1 has to come from inside the dialog, so the test waits until the field really has the
        // focus.
        QVERIFY(ui::waitUntil([&] { return QApplication::focusWidget() == field; }));

        QTest::keyClick(field, Qt::Key_F1);
        HelpWindow* help = window.help->window();
        QVERIFY(help);
        // A modal dialog blocks input to its parent window, so a drawer in the host could not be
        // used; help opens as a window of its own.
        QVERIFY(!window.help->drawer()->isOpen());
        QCOMPARE(help->browser().topicId(), std::string("event-players"));
        settle();
        QCOMPARE(visibleTexts(help, QStringLiteral("helpSuggestion-")).front(),
                 QStringLiteral("Checking players in and recording payments"));
        // The dialog does not block it.
        QV_CHECK(ui::typeText(help->searchField(), QStringLiteral("visitor")));
        settle();
        QV_FIND(first, QPushButton, help, QStringLiteral("helpResult-check-in-and-payments"));
        ui::grab(help, QStringLiteral("help-window-check-in"));

        QTest::keyClick(help->searchField(), Qt::Key_Escape);
        // The controller's pointer becomes null once the window has gone, possibly some events
        // later, so it is polled. Do not use the local help pointer after this.
        QVERIFY(ui::waitUntil([&] { return !window.help->window(); }));
        // Escape was sent to the help window and must close that alone, leaving the dialog and its
        // input in place.
        QVERIFY(dialog->isVisible());
    }
};

QTEST_MAIN(HelpDrawerTest)
#include "HelpDrawerTest.moc"
