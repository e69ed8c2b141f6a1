/*
 * Drives the application window through one backup and restore, using the controls a user would
 * press. The single test completes first-run setup, adds a court, saves a backup file, adds a
 * second court, restores the file and signs in again. Between steps it waits for the screen name
 * or message that shows the previous one has finished, since screens do not change at once. The
 * TAP and TYPE macros do the pressing and typing, and answerFileDialog is armed before a press
 * that opens a file dialog.
 */
#include "TestWindow.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace qv;
namespace uit = qv::test::ui;

namespace {

using Window = test::TestWindow;

// Answers the next file dialog with `file` once it is open.
void answerFileDialog(const QString& file)
{
    // The function keeps a shared pointer to itself, because the timer runs it after
    // answerFileDialog has returned. Call this before pressing the button: if the press runs the
    // dialog in its own event loop, code after the press would not run until the dialog closed.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [file, attempt] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(file);
            // accept is a protected slot of QFileDialog, so it is invoked by name, and it is
            // queued so that the dialog closes after this timer callback has returned.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        // No file dialog is the active modal widget yet, so look again in 50 ms.
        QTimer::singleShot(50, *attempt);
    };
    QTimer::singleShot(50, *attempt);
}

// Reads column 0 of the courts table in row order. A missing table gives an empty list and a
// missing cell an empty string, so a QTRY_COMPARE can call this while the screen is still filling
// and simply try again.
QStringList courtNames(Window& window)
{
    QStringList names;
    auto* table = window.screen()->findChild<QTableWidget*>(QStringLiteral("courtsTable"));
    for (int row = 0; table && row < table->rowCount(); ++row)
        names << (table->item(row, 0) ? table->item(row, 0)->text() : QString());
    return names;
}

} // namespace

// A macro rather than a function, because the QVERIFY family returns from the enclosing function
// on failure; use it where the return type is void. The do-while scope lets several TAPs share one
// function without button_ clashing.
#define TAP(root, key)                                                                             \
    do {                                                                                           \
        auto* button_ = uit::find<QPushButton>((root), (key));                                     \
        QVERIFY2(button_, uit::lastFailure());                                                     \
        QTRY_VERIFY(uit::isShown(button_) && button_->isEnabled());                                \
        QV_CHECK(uit::click(button_));                                                             \
    } while (false)

// Waits only for the field to be shown; unlike TAP it does not test that it is enabled.
#define TYPE(root, key, text)                                                                      \
    do {                                                                                           \
        auto* field_ = uit::find((root), (key));                                                   \
        QVERIFY2(field_, uit::lastFailure());                                                      \
        QTRY_VERIFY(uit::isShown(field_));                                                         \
        QV_CHECK(uit::typeText(field_, (text)));                                                   \
    } while (false)

// An Admin backs the club up, changes something, restores the backup: the window comes back
// signed out, says where the safety backup went, and the club is as it was.
class DataManagementFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    void backUpAndRestoreInTheProgram()
    {
        test::TempDirectory directory;
        Window window(directory.path());
        window.controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("setupScreen"), 10000);
        QWidget* setup = window.screen();
        TYPE(setup, QStringLiteral("Organisation name"), QStringLiteral("Riverside Badminton"));
        TYPE(setup, QStringLiteral("Admin first name"), QStringLiteral("Aroha"));
        TYPE(setup, QStringLiteral("Admin last name"), QStringLiteral("Ngata"));
        TYPE(setup, QStringLiteral("4-digit PIN"), QStringLiteral("2468"));
        TYPE(setup, QStringLiteral("Confirm PIN"), QStringLiteral("2468"));
        TAP(setup, QStringLiteral("Complete setup"));
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 15000);

        auto addCourt = [&](const QString& name) {
            window.go(QStringLiteral("/admin/courts/new"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("courtFormScreen"));
            TYPE(window.screen(), QStringLiteral("Court name"), name);
            TAP(window.screen(), QStringLiteral("Save Court"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("courtListScreen"));
        };
        addCourt(QStringLiteral("Court 1"));

        // Back up and save the file where the user chooses.
        window.go(QStringLiteral("/admin/data"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("dataManagementScreen"));
        QWidget* data = window.screen();
        TAP(data, QStringLiteral("Create Backup"));
        auto* success = data->findChild<QLabel*>(QStringLiteral("formSuccessMessage"));
        QTRY_COMPARE_WITH_TIMEOUT(
            uit::textOf(success), QStringLiteral("Backup ready to download."), 15000);
        const auto saved = directory.path() / "usb" / "club-backup.json";
        std::filesystem::create_directories(saved.parent_path());
        answerFileDialog(QString::fromStdString(saved.string()));
        TAP(data, QStringLiteral("Download Backup"));
        QTRY_COMPARE_WITH_TIMEOUT(uit::textOf(success), QStringLiteral("Backup saved."), 10000);
        QVERIFY(std::filesystem::file_size(saved) > 0);

        // Court 2 is added after the backup was written, so its absence at the end shows that the
        // restore replaced the data rather than merging it.
        addCourt(QStringLiteral("Court 2"));
        QTRY_COMPARE(courtNames(window), (QStringList{"Court 1", "Court 2"}));

        // Restore it.
        window.go(QStringLiteral("/admin/data"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("dataManagementScreen"));
        // The screen is fetched again after navigating; the pointer from the backup step belongs
        // to the earlier visit.
        data = window.screen();
        auto* tabs = data->findChild<QTabBar*>();
        QTRY_VERIFY(uit::isShown(tabs));
        QV_CHECK(uit::chooseTab(tabs, QStringLiteral("Restore")));
        answerFileDialog(QString::fromStdString(saved.string()));
        TAP(data, QStringLiteral("Choose backup file"));
        TAP(data, QStringLiteral("Inspect Backup"));
        QTRY_VERIFY_WITH_TIMEOUT(
            uit::isShown(data->findChild<QWidget*>(QStringLiteral("inspectionResultPanel"))),
            10000);
        TYPE(data, QStringLiteral("restoreConfirmEdit"), QStringLiteral("RESTORE"));
        TAP(data, QStringLiteral("Restore all data"));

        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("loginScreen"), 20000);
        QMessageBox* notice = nullptr;
        // The assignment is intended: QTRY_VERIFY evaluates the expression repeatedly, so the
        // lookup repeats until the dialog exists and notice is left pointing to it.
        QTRY_VERIFY(notice = window.window.findChild<QMessageBox*>(
                        QStringLiteral("restoreCompletedDialog")));
        QVERIFY2(notice->informativeText().contains(QStringLiteral("quorvel-safety-backup-")),
                 qPrintable(notice->informativeText()));
        uit::grab(&window.window, QStringLiteral("data-restored"));
        notice->accept();

        // Signed in again, the club is as it was when backed up.
        QWidget* login = window.screen();
        TYPE(login, QStringLiteral("4-digit PIN"), QStringLiteral("2468"));
        TAP(login, QStringLiteral("Log in"));
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 15000);
        window.go(QStringLiteral("/admin/courts"));
        QTRY_COMPARE(window.screenName(), QStringLiteral("courtListScreen"));
        QTRY_COMPARE(courtNames(window), (QStringList{"Court 1"}));
    }
};

QTEST_MAIN(DataManagementFlowTest)
#include "DataManagementFlowTest.moc"
