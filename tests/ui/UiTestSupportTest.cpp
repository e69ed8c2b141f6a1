/*
 * Tests the ui helpers against small windows of plain Qt widgets, covering lookup, clicking,
 * typing, choosing, waiting and picture taking. Each test builds its own widgets, so none depends
 * on what another left behind. The helpers report failure through their result, a null pointer,
 * false or an empty path, and the reason can be read from ui::lastFailure(), which the tests do
 * before calling another helper. Several refusals are followed by a check that the widget kept its
 * state.
 */
#include "support/UiTest.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

namespace ui = qv::test::ui;

// The helpers screen tests rely on: finding widgets as an operator names them, and driving them.
class UiTestSupportTest final : public QObject
{
    Q_OBJECT

private slots:
    void findsByAccessibleNameThenTextThenObjectName()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The caption is only a sign, so this button can match "Close" by accessible name alone.
        // The next one matches by caption, and finding the first shows that the accessible name
        // wins instead of the two counting as ambiguous.
        auto* named = new QPushButton(QStringLiteral("×"));
        named->setAccessibleName(QStringLiteral("Close"));
        auto* captioned = new QPushButton(QStringLiteral("Close"));
        // In a button caption "&&" is displayed as a single "&". The button after this one carries
        // the raw spelling as its object name, so the two queries below differ by one character
        // and must reach different buttons.
        auto* saveByText = new QPushButton(QStringLiteral("Save && close"));
        auto* byObjectName = new QPushButton(QStringLiteral("Go"));
        byObjectName->setObjectName(QStringLiteral("Save && close"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{named, captioned, saveByText, byObjectName})
            layout->addWidget(w);
        window.show();

        QCOMPARE(ui::find<QPushButton>(&window, QStringLiteral("Close")), named);
        QCOMPARE(ui::find<QPushButton>(&window, QStringLiteral("Save & close")), saveByText);
        QCOMPARE(ui::find<QPushButton>(&window, QStringLiteral("Save && close")), byObjectName);
        // A type narrows the search: no label is called "Close".
        QVERIFY(!ui::find<QLabel>(&window, QStringLiteral("Close")));
    }

    void visibleWidgetsWinAndAmbiguityFails()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* hidden = new QPushButton(QStringLiteral("Cancel"));
        auto* shown = new QPushButton(QStringLiteral("Cancel"));
        layout->addWidget(hidden);
        layout->addWidget(shown);
        window.show();
        // Both buttons have the same caption, so visibility is all that can decide between them.
        hidden->hide();
        QCOMPARE(ui::find<QPushButton>(&window, QStringLiteral("Cancel")), shown);

        // With both visible there is no preference left, and the search returns null instead of
        // picking the first.
        hidden->show();
        QVERIFY(!ui::find<QPushButton>(&window, QStringLiteral("Cancel")));
        const QString failure = QString::fromUtf8(ui::lastFailure());
        QVERIFY2(
            failure.startsWith(QStringLiteral("2 widgets of type QPushButton match \"Cancel\"")),
            qPrintable(failure));
    }

    void aMissingWidgetListsTheCandidates()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* start = new QPushButton(QStringLiteral("Start Round"));
        start->setObjectName(QStringLiteral("startRoundButton"));
        layout->addWidget(start);
        layout->addWidget(new QLabel(QStringLiteral("Round 2 · Playing")));
        window.show();

        // The query differs from the caption "Start Round" only in the case of one letter, so the
        // null result also shows that matching is case-sensitive.
        QVERIFY(!ui::find(&window, QStringLiteral("Start round")));
        const QString failure = QString::fromUtf8(ui::lastFailure());
        QVERIFY2(
            failure.contains(QStringLiteral("QPushButton #startRoundButton text=\"Start Round\"")),
            qPrintable(failure));
        // The label has no object name, so its entry goes straight from the type to the text,
        // without a "#" part.
        QVERIFY2(failure.contains(QStringLiteral("QLabel text=\"Round 2 · Playing\"")),
                 qPrintable(failure));

        // Driving what was not found fails with the search's reason instead of crashing.
        QVERIFY(!ui::click(ui::find(&window, QStringLiteral("Start round"))));
        const QString driven = QString::fromUtf8(ui::lastFailure());
        QVERIFY2(driven.startsWith(QStringLiteral("Nothing to click: "))
                     && driven.contains(QStringLiteral("Start round")),
                 qPrintable(driven));
        QVERIFY(!ui::typeText(nullptr, QStringLiteral("x")));
        QVERIFY(!ui::choose(nullptr, QStringLiteral("x")));
        QVERIFY(ui::grab(nullptr, QStringLiteral("nothing")).isEmpty());
    }

    void aDialogOpenedFromAScreenIsFoundOnce()
    {
        QWidget window;
        window.show();
        // The dialog is both a top-level window and a child of the other window. A search without
        // a root could meet it on both paths, yet findAll must report it once.
        auto* dialog = new QDialog(&window);
        dialog->setObjectName(QStringLiteral("someDialog"));
        dialog->show();
        QCOMPARE(ui::find(nullptr, QStringLiteral("someDialog")), dialog);
        QCOMPARE(ui::findAll(nullptr, QStringLiteral("someDialog")).size(), std::size_t(1));
    }

    void choosesTabsByLabel()
    {
        QTabBar tabs;
        tabs.addTab(QStringLiteral("Overview"));
        tabs.addTab(QStringLiteral("Players && Payments"));
        tabs.addTab(QStringLiteral("Courts"));
        tabs.setTabEnabled(2, false);
        tabs.show();
        // The signal carries the tab index as its first argument, so the value 1 below is the
        // second tab. It is emitted for mouse presses and not for setCurrentIndex(), which shows
        // that the helper really clicks.
        QSignalSpy clicked(&tabs, &QTabBar::tabBarClicked);
        QV_CHECK(ui::chooseTab(&tabs, QStringLiteral("Players & Payments")));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        QVERIFY(!ui::chooseTab(&tabs, QStringLiteral("Courts")));
        QVERIFY(!ui::chooseTab(&tabs, QStringLiteral("Reports")));
        // The count is still 1, so neither the disabled tab nor the unknown label led to a click.
        QCOMPARE(clicked.count(), 1);
    }

    void aPictureShowsWidgetsAddedAfterTheWindowWasShown()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        window.resize(200, 100);
        window.show();
        auto* late = new QLabel(QStringLiteral("Late"));
        // A widget added to the layout of a visible window is shown only once queued events have
        // run. grab() has to let that happen before it takes the picture, or the label would be
        // absent from it.
        layout->addWidget(late);
        QVERIFY(!late->isVisible());
        QV_CHECK(!ui::grab(&window, QStringLiteral("support-late")).isEmpty());
        QVERIFY(late->isVisible());
    }

    void typingReplacesTheContentKeyByKey()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pin = new QLineEdit(QStringLiteral("99"));
        pin->setMaxLength(4);
        pin->setValidator(new QIntValidator(0, 9999, pin));
        auto* name = new QLineEdit(QStringLiteral("old"));
        layout->addWidget(pin);
        layout->addWidget(name);
        window.show();
        QSignalSpy edited(pin, &QLineEdit::textEdited);

        // Traced key by key: the old "99" goes, "1" and "2" are taken, "a" is turned down by the
        // validator, "3" and "4" are taken, and "5" no longer fits into four characters. The four
        // accepted keys give at least four textEdited signals, which setText() would not emit.
        QV_CHECK(ui::typeText(pin, QStringLiteral("12a345")));
        QCOMPARE(ui::textOf(pin),
                 QStringLiteral("1234")); // the validator and the length limit held
        QVERIFY(edited.count() >= 4);
        QV_CHECK(ui::typeText(name, QStringLiteral("Zoë <b>Ngata</b>")));
        QCOMPARE(ui::textOf(name), QStringLiteral("Zoë <b>Ngata</b>"));
        // Typing nothing still removes the old content.
        QV_CHECK(ui::typeText(name, QString()));
        QCOMPARE(ui::textOf(name), QString());

        name->setEnabled(false);
        QVERIFY(!ui::typeText(name, QStringLiteral("x")));
    }

    void choosingAnEntryIsTheUsersChoice()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* sport = new QComboBox;
        sport->addItems({QStringLiteral("Badminton"), QStringLiteral("Tennis")});
        auto* player = new QComboBox;
        // QComboBox::setModel() does not take ownership, so the model is parented to the box to be
        // deleted with it.
        auto* model = new QStandardItemModel(player);
        for (const char* text : {"Choose player", "Ana Lopez", "Ben Wu"})
            model->appendRow(new QStandardItem(QString::fromUtf8(text)));
        model->item(1)->setEnabled(false); // already chosen in another slot
        player->setModel(model);
        layout->addWidget(sport);
        layout->addWidget(player);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // activated is emitted when the user picks an entry, not when code changes the index.
        QSignalSpy activated(sport, &QComboBox::activated);

        QV_CHECK(ui::choose(sport, QStringLiteral("Tennis")));
        QCOMPARE(ui::textOf(sport), QStringLiteral("Tennis"));
        QCOMPARE(activated.count(), 1);
        QVERIFY(!sport->view()->isVisible());

        QVERIFY(!ui::choose(sport, QStringLiteral("Squash")));
        QVERIFY(QString::fromUtf8(ui::lastFailure())
                    .contains(QStringLiteral("\"Badminton\", \"Tennis\"")));
        // A disabled entry is refused although its text matches, and the box stays on its first
        // row.
        QVERIFY(!ui::choose(player, QStringLiteral("Ana Lopez")));
        QCOMPARE(ui::textOf(player), QStringLiteral("Choose player"));
        QV_CHECK(ui::choose(player, QStringLiteral("Ben Wu")));
    }

    void readsStateAndClicks()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* sound = new QCheckBox(QStringLiteral("Round sound"));
        layout->addWidget(sound);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(!ui::isChecked(sound));
        QV_CHECK(ui::click(sound));
        QVERIFY(ui::isChecked(sound));
        sound->setEnabled(false);
        // The refused click must not toggle the box, which therefore stays checked.
        QVERIFY(!ui::click(sound));
        QVERIFY(ui::isChecked(sound));
        sound->hide();
        QVERIFY(!ui::click(sound));
        QVERIFY(!ui::isShown(sound));
    }

    void waitsForConditionsAndGrabsPictures()
    {
        QWidget window;
        window.resize(320, 200);
        window.show();
        QV_CHECK(ui::waitUntil([&window] { return window.isVisible(); }));
        // A condition that stays false has to end in a false result after the limit of 10 instead
        // of hanging the test.
        QVERIFY(!ui::waitUntil([] { return false; }, 10));

        const QString path = ui::grab(&window, QStringLiteral("support-grab"));
        QV_CHECK(!path.isEmpty());
        QVERIFY(path.endsWith(QStringLiteral("/screenshots/support-grab.png")));
        // The picture is saved in device pixels: at a ratio of 2 the 320 by 200 window gives an
        // image of 640 by 400.
        QCOMPARE(QImage(path).size(), QSize(320, 200) * window.devicePixelRatio());
    }
};

QTEST_MAIN(UiTestSupportTest)
#include "UiTestSupportTest.moc"
