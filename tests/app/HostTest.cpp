/*
 * Tests the main window and the desktop host on real widgets. The window tests cover the starting
 * size and title and the F11 switch into and out of board presentation. The saving tests follow a
 * file from DesktopHost::save to the confirmation shown in the same window, then drive that
 * confirmation directly for a failed save and for a name containing markup.
 */
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "support/TempDirectory.h"
#include "widgets/SaveConfirmation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace qv::app;
using qv::ui::SaveConfirmation;

class HostTest final : public QObject
{
    Q_OBJECT

private slots:
    void windowStartsAt1280By900WithItsTitle()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel"));
        QCOMPARE(window.size(), QSize(1280, 900));
    }

    void f11TwiceReturnsToTheDecoratedWindow()
    {
        MainWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_F11);
        QTRY_VERIFY(window.inBoardPresentation());
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));

        QTest::keyClick(&window, Qt::Key_F11);
        QTRY_VERIFY(!window.inBoardPresentation());
        QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // Changing the flags of a Qt window hides it until it is shown again, so visibility is
        // checked after the frame returns.
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), QSize(1280, 900));
    }

    void savedFilesAreConfirmedAndCanBeShown()
    {
        qv::test::TempDirectory directory;
        MainWindow window;
        window.show();
        DesktopHost host(window, directory / "exports", directory / "Downloads");
        // value_or turns a missing reason into an empty string, so the comparison fails if the
        // host gives no reason for not opening the folder.
        QCOMPARE(QString::fromStdString(host.openExportsFolder().value_or("")),
                 QStringLiteral("nothing has been saved yet"));

        auto outcome = host.save("report.csv", "a,b\n");
        QVERIFY(outcome.success);
        auto* confirmation = window.saveConfirmation();
        QTRY_VERIFY(confirmation->isVisible());
        QCOMPARE(confirmation->text(), QStringLiteral("Saved report.csv to exports"));
        auto* openFolder =
            confirmation->findChild<QAbstractButton*>(QStringLiteral("openFolderButton"));
        QVERIFY(openFolder && openFolder->isVisible());
        // 12 px from the bottom-right corner.
        const QWidget* area = confirmation->parentWidget();
        // QRect::right() is the last column inside the rectangle, hence the extra 1. With an area
        // 1280 wide and a margin of 12 the expected value is 1267, leaving columns 1268 to 1279
        // free.
        QCOMPARE(confirmation->geometry().right(), area->width() - 1 - SaveConfirmation::kMargin);
        QCOMPARE(confirmation->geometry().bottom(), area->height() - 1 - SaveConfirmation::kMargin);

        auto* close =
            confirmation->findChild<QToolButton*>(QStringLiteral("closeSaveConfirmationButton"));
        QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
        QCOMPARE(close->text(), QStringLiteral("×"));
        close->click();
        QVERIFY(!confirmation->isVisible());
    }

    void failedSavesSayWhatWasNotSaved()
    {
        MainWindow window;
        window.show();
        auto* confirmation = window.saveConfirmation();
        confirmation->showFailed(QString());
        QCOMPARE(confirmation->text(), QStringLiteral("Couldn't save the file"));
        // After a failed save there is no new file to show, so the folder button must be hidden.
        QVERIFY(!confirmation->findChild<QAbstractButton*>(QStringLiteral("openFolderButton"))
                     ->isVisible());
        // Names are shown as text, never as markup.
        confirmation->showSaved(QStringLiteral("<b>x</b>.csv"), QStringLiteral("exports"));
        // A QLabel's default format would detect the tags and show a bold x.
        QCOMPARE(
            confirmation->findChild<QLabel*>(QStringLiteral("saveConfirmationText"))->textFormat(),
            Qt::PlainText);
    }
};

QTEST_MAIN(HostTest)
#include "HostTest.moc"
