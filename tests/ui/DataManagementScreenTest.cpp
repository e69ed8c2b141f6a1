/*
 * Drives the data management screen through its own widgets, with a fake in place of the facade,
 * and compares what the user would read and be able to press. A click makes the screen call the
 * facade; the fake notes the call and keeps the callback, so the operation stays open until the
 * test invokes that callback with a value or an error. Checks placed between the click and the
 * answer see the busy screen, and checks after it see the outcome. A stored callback can be used
 * only once the matching call has been made. Each test builds its own fake and screen, so no state
 * passes from one test to the next.
 */
#include "administration/DataManagementScreen.h"

#include "administration/DataManagementFacade.h"
#include "support/UiTest.h"
#include "widgets/ActionButton.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace qv;
using namespace qv::ui;
namespace uit = qv::test::ui;

namespace {

// Holds every call for the test to answer, as a slow service would.
class FakeFacade final : public DataManagementFacade
{
public:
    // Call names in order of arrival. Comparing the whole list catches an extra call as well as a
    // missing one.
    std::vector<std::string> calls;
    // Shared by creating, inspecting and restoring, so it reports to whichever of these was called
    // last. Saving and the integrity check leave it alone.
    Progress progress;
    // Accepts either a CreatedBackup or an Error, which is how one callback plays both success and
    // refusal. The other stored callbacks work the same way with their own result types.
    Done<CreatedBackup> created;
    Done<std::filesystem::path> saved;
    Done<BackupCheck> inspected;
    Done<RestoreOutcome> restored;
    Done<IntegrityOutcome> checked;
    // The destination after a save, but the source file after an inspection or a restore.
    std::filesystem::path lastFile;

    // Returns without answering, which leaves the screen in its running state until the test
    // invokes created.
    void createBackup(Progress report, Done<CreatedBackup> done) override
    {
        calls.push_back("createBackup");
        progress = std::move(report);
        created = std::move(done);
    }
    // Keeps only the destination, and takes no progress callback, so progress still belongs to an
    // earlier operation here.
    void saveBackup(const CreatedBackup&,
                    const std::filesystem::path& destination,
                    Done<std::filesystem::path> done) override
    {
        calls.push_back("saveBackup");
        lastFile = destination;
        saved = std::move(done);
    }
    void inspectBackup(const std::filesystem::path& file,
                       Progress report,
                       Done<BackupCheck> done) override
    {
        calls.push_back("inspectBackup");
        lastFile = file;
        progress = std::move(report);
        inspected = std::move(done);
    }
    // Replaces the progress callback left by the inspection, so numbers sent after this call reach
    // the restore.
    void restoreBackup(const std::filesystem::path& file,
                       Progress report,
                       Done<RestoreOutcome> done) override
    {
        calls.push_back("restoreBackup");
        lastFile = file;
        progress = std::move(report);
        restored = std::move(done);
    }
    void checkIntegrity(Done<IntegrityOutcome> done) override
    {
        calls.push_back("checkIntegrity");
        checked = std::move(done);
    }
    // Forms the first part of the path that the save prompt is expected to suggest.
    [[nodiscard]] std::filesystem::path backupFolder() const override { return "/club/exports"; }
    void showInFolder(const std::filesystem::path&) override { calls.push_back("showInFolder"); }
};

// The values are positional, so their order must follow the fields of DataSummary. The name and
// 27'814 come back in the summary table as "Harbour Badminton Club" and "27,814".
DataSummary clubSummary()
{
    return {"Harbour Badminton Club", 4, 212, 8, 501, 27'814, 29'530};
}

// Valid and compatible, with format 1, schema 12 and app 1.5.0, which the inspection panel prints
// as one line. A test that needs a bad backup copies this and changes the fields it cares about.
BackupCheck goodBackup()
{
    return {true, true, 1, 12, "1.5.0", 1'765'000'000'000, clubSummary(), {}, {}};
}

// The value beside a label in the summary table under `root`.
QString summaryValue(QWidget* root, const QString& label)
{
    auto* table = root->findChild<QTableWidget*>(QStringLiteral("backupSummaryTable"));
    // A missing table ends the loop at once, and an unknown label runs it to the end. Both give an
    // empty string, so the caller's comparison fails with a readable message.
    for (int row = 0; table && row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == label)
            return table->item(row, 1)->text();
    }
    return {};
}

// Keyboard focus exists only in an active window, so tests that check hasFocus must start here
// rather than with a plain show.
void showActive(QWidget& screen)
{
    screen.resize(1000, 900);
    screen.show();
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
}

// Answers the file dialogs without showing them.
struct Prompts
{
    QString openAnswer = QStringLiteral("/club/exports/quorvel-backup-20261218-101500.json");
    QString saveAnswer = QStringLiteral("/media/usb/club.json");
    QString suggested;

    // The lambdas hold a pointer to this object, so it must outlive the screen that receives them.
    // Tests declare it before the screen, and locals are destroyed in reverse order. The answers
    // are read when a prompt is called, not when it is built.
    FilePrompts prompts()
    {
        FilePrompts prompts;
        prompts.openBackup = [this](QWidget*, const QString&) { return openAnswer; };
        prompts.saveBackup = [this](QWidget*, const QString& suggestion) {
            suggested = suggestion;
            return saveAnswer;
        };
        return prompts;
    }
};

} // namespace

// Qt Test runs each private slot as a separate test, apart from reserved names such as
// initTestCase, which runs once before them.
class DataManagementScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void offers_backup_restore_and_integrity_only()
    {
        FakeFacade facade;
        DataManagementScreen screen(facade);
        // Qt gives this object name to the tab bar inside a QTabWidget, so the lookup depends on
        // the screen using that widget.
        QV_FIND(tabs, QTabBar, &screen, QStringLiteral("qt_tabwidget_tabbar"));
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i)
            labels << tabs->tabText(i);
        // Comparing the full list fails on an added, missing, renamed or reordered tab.
        QCOMPARE(labels, (QStringList{"Backup", "Restore", "Integrity"}));
    }

    // While a backup runs nothing else starts: every action is disabled and the status line
    // names the operation, with the rows done.
    void runs_one_operation_at_a_time_with_progress()
    {
        FakeFacade facade;
        Prompts prompts;
        DataManagementScreen screen(facade, prompts.prompts());
        screen.resize(1000, 800);
        screen.show();
        QV_FIND(create, ActionButton, &screen, QStringLiteral("createBackupButton"));
        QV_FIND(check, ActionButton, &screen, QStringLiteral("checkIntegrityButton"));
        QV_FIND(choose, ActionButton, &screen, QStringLiteral("chooseBackupFileButton"));
        QV_FIND(bar, QProgressBar, &screen, QStringLiteral("dataOperationProgress"));
        QV_FIND(rows, QLabel, &screen, QStringLiteral("dataOperationProgressText"));

        // The fake holds the answer from here until created is invoked, so the checks in between
        // all see a running backup.
        QVERIFY(uit::click(create));
        QCOMPARE(screen.statusText(), QStringLiteral("Creating backup"));
        QCOMPARE(create->label(), QStringLiteral("Creating Backup…"));
        QVERIFY(!create->isEnabled());
        QVERIFY(!check->isEnabled());
        QVERIFY(!choose->isEnabled());
        QCOMPARE(bar->maximum(), 0); // busy until the total is known

        facade.progress(250, 1000);
        QCOMPARE(rows->text(), QStringLiteral("250 of 1,000 rows"));
        // 250 of 1,000 is a quarter, so four times the value must equal the maximum. The check
        // holds whether the bar counts rows or percent.
        QCOMPARE(bar->value() * 4, bar->maximum());

        // A second start is ignored while the first runs.
        create->click();
        check->click();
        // One entry shows that neither the repeated create nor the integrity check reached the
        // facade.
        QCOMPARE(facade.calls, (std::vector<std::string>{"createBackup"}));

        facade.created(CreatedBackup{"quorvel-backup-20261218-101500.json",
                                     "/staging/quorvel-backup-20261218-101500.json",
                                     73'000'000,
                                     1'765'000'000'000,
                                     clubSummary()});
        // No events are processed between the answer and these checks, so the screen has to leave
        // its busy state within the callback itself.
        QVERIFY(screen.statusText().isEmpty());
        QVERIFY(create->isEnabled() && check->isEnabled() && choose->isEnabled());
        QCOMPARE(create->label(), QStringLiteral("Create Backup"));
        QV_FIND(ready, QWidget, &screen, QStringLiteral("backupReadyPanel"));
        QVERIFY(uit::isShown(ready));
        QV_FIND(success, QLabel, &screen, QStringLiteral("formSuccessMessage"));
        QCOMPARE(success->text(), QStringLiteral("Backup ready to download."));
        QCOMPARE(summaryValue(ready, QStringLiteral("Organisation")),
                 QStringLiteral("Harbour Badminton Club"));
        QCOMPARE(summaryValue(ready, QStringLiteral("Games")), QStringLiteral("27,814"));

        // "Download Backup" offers the exports folder and the backup's own name.
        QV_FIND(download, ActionButton, &screen, QStringLiteral("downloadBackupButton"));
        QVERIFY(uit::click(download));
        // Joins the facade's backup folder with the backup's file name; the staging path it was
        // created under must not appear.
        QCOMPARE(prompts.suggested,
                 QStringLiteral("/club/exports/quorvel-backup-20261218-101500.json"));
        QCOMPARE(screen.statusText(), QStringLiteral("Saving backup"));
        // The text shown afterwards is built from the path in this answer.
        facade.saved(std::filesystem::path("/media/usb/club.json"));
        QV_FIND(savedText, QLabel, &screen, QStringLiteral("backupSavedText"));
        QCOMPARE(savedText->text(), QStringLiteral("Saved to /media/usb/club.json"));
    }

    // A failed command shows its message, an unexpected fault the fixed safe text, and a
    // refused restore what inspection found; switching tabs clears them.
    void shows_refusals()
    {
        FakeFacade facade;
        DataManagementScreen screen(facade);
        showActive(screen);
        QV_FIND(create, ActionButton, &screen, QStringLiteral("createBackupButton"));
        QV_FIND(message, QLabel, &screen, QStringLiteral("formErrorMessage"));
        QV_FIND(area, QWidget, &screen, QStringLiteral("formErrorArea"));

        const struct
        {
            // Printed when a QVERIFY2 fails, to tell which row was running.
            const char* name;
            Error error;
            // The exact text expected. A refusal keeps its own message, an unexpected failure
            // loses "std::bad_alloc" to a fixed sentence, and entries under "errors" follow the
            // message on a new line.
            QString shown;
        } rows[] = {
            {"command refused",
             Error::of(ErrorCode::UNAUTHORIZED,
                       "The User is not authorized to perform this operation."),
             QStringLiteral("The User is not authorized to perform this operation.")},
            {"unexpected fault",
             Error::of(ErrorCode::UNEXPECTED_FAILURE, "std::bad_alloc"),
             QStringLiteral("The data operation failed safely. Current data was not changed.")},
            {"restore refused with the inspection's errors",
             Error::of(ErrorCode::INVALID_BACKUP,
                       "Backup is invalid or incompatible.",
                       {{"errors", Json::array({"Backup integrity digest does not match."})}}),
             QStringLiteral("Backup is invalid or incompatible.\n"
                            "Backup integrity digest does not match.")},
        };
        // The rows share one screen, so each round also shows that a new message replaces the last
        // and that the button works again after a failure.
        for (const auto& row : rows) {
            // Lets events still pending from the previous round run before the next click.
            QTest::qWait(0);
            facade.calls.clear();
            QVERIFY2(uit::click(create), row.name);
            facade.created(row.error);
            QVERIFY2(uit::isShown(area), row.name);
            QCOMPARE(message->text(), row.shown);
            QVERIFY2(create->isEnabled(), row.name);
        }
        // Focus may arrive with a later event, so this polls instead of checking once.
        QTRY_VERIFY(area->hasFocus());

        QV_FIND(tabs, QTabBar, &screen, QStringLiteral("qt_tabwidget_tabbar"));
        QVERIFY(uit::chooseTab(tabs, QStringLiteral("Integrity")));
        QVERIFY(!uit::isShown(area));
    }

    // Restore asks for a valid, compatible inspection and the exact word RESTORE; choosing
    // another file starts over.
    void restores_only_after_inspection_and_confirmation()
    {
        FakeFacade facade;
        Prompts prompts;
        DataManagementScreen screen(facade, prompts.prompts());
        showActive(screen);
        QV_FIND(tabs, QTabBar, &screen, QStringLiteral("qt_tabwidget_tabbar"));
        QVERIFY(uit::chooseTab(tabs, QStringLiteral("Restore")));
        QV_FIND(inspect, ActionButton, &screen, QStringLiteral("inspectBackupButton"));
        QV_FIND(choose, ActionButton, &screen, QStringLiteral("chooseBackupFileButton"));
        QV_FIND(result, QWidget, &screen, QStringLiteral("inspectionResultPanel"));
        QV_FIND(confirm, QLineEdit, &screen, QStringLiteral("restoreConfirmEdit"));
        QV_FIND(restore, ActionButton, &screen, QStringLiteral("restoreButton"));
        QVERIFY(!inspect->isEnabled()); // nothing chosen yet

        // The prompt answers at once with openAnswer, and having a file is what enables the
        // inspect button clicked next.
        QVERIFY(uit::click(choose));
        QVERIFY(uit::click(inspect));
        QCOMPARE(facade.lastFile.string(), prompts.openAnswer.toStdString());
        QCOMPARE(screen.statusText(), QStringLiteral("Inspecting backup"));
        QCOMPARE(inspect->label(), QStringLiteral("Inspecting…"));
        facade.inspected(goodBackup());
        QVERIFY(uit::isShown(result));
        QVERIFY(uit::find(result, QStringLiteral("Format 1; schema 12; app 1.5.0")));
        QTRY_VERIFY(result->hasFocus());

        // Wrong case and a trailing space must both fail, so the typed word is neither case-folded
        // nor trimmed before it is compared.
        for (const QString& typed : {QStringLiteral("restore"), QStringLiteral("RESTORE ")}) {
            QVERIFY(uit::typeText(confirm, typed));
            QVERIFY2(!restore->isEnabled(), qPrintable(typed));
        }
        QVERIFY(uit::typeText(confirm, QStringLiteral("RESTORE")));
        QVERIFY(restore->isEnabled());

        // Another file clears the inspection and the confirmation.
        QVERIFY(uit::click(choose));
        // The prompt returns the same path as before, so it is the act of choosing that resets the
        // inspection, not a change of path.
        QVERIFY(!uit::isShown(result));
        QVERIFY(confirm->text().isEmpty());
        QVERIFY(!restore->isEnabled());

        // The earlier result was dropped, so the file must be inspected again; the fake now holds
        // a fresh callback for it.
        QVERIFY(uit::click(inspect));
        facade.inspected(goodBackup());
        QVERIFY(uit::typeText(confirm, QStringLiteral("RESTORE")));
        QVERIFY(uit::click(restore));
        QCOMPARE(screen.statusText(), QStringLiteral("Restoring data"));
        QCOMPARE(restore->label(), QStringLiteral("Restoring…"));
        QVERIFY(!choose->isEnabled() && !inspect->isEnabled() && !restore->isEnabled());
        QV_FIND(rows, QLabel, &screen, QStringLiteral("dataOperationProgressText"));
        // Shown before any progress has been reported, while there are no row numbers to give.
        QCOMPARE(rows->text(),
                 QStringLiteral("Checking the file and saving a safety backup first…"));
        // Done equal to total switches the wording: 400 of 400 reads as finishing, where 250 of
        // 1,000 reads as a plain count.
        facade.progress(400, 400);
        QCOMPARE(rows->text(), QStringLiteral("All 400 rows done; finishing…"));

        // A refused restore leaves the inspection to try again.
        facade.restored(Error::of(ErrorCode::RESTORE_FAILED,
                                  "Another tab is performing database maintenance. Try again "
                                  "when it finishes."));
        QV_FIND(message, QLabel, &screen, QStringLiteral("formErrorMessage"));
        QCOMPARE(
            message->text(),
            QStringLiteral(
                "Another tab is performing database maintenance. Try again when it finishes."));
        // The button needs both a good inspection and the typed word, so finding it enabled shows
        // that the failure cleared neither.
        QVERIFY(restore->isEnabled());
    }

    // An invalid backup shows every error and asks for no confirmation.
    void shows_an_invalid_inspection()
    {
        FakeFacade facade;
        Prompts prompts;
        DataManagementScreen screen(facade, prompts.prompts());
        screen.show();
        QV_FIND(tabs, QTabBar, &screen, QStringLiteral("qt_tabwidget_tabbar"));
        QVERIFY(uit::chooseTab(tabs, QStringLiteral("Restore")));
        QV_FIND(choose, ActionButton, &screen, QStringLiteral("chooseBackupFileButton"));
        QV_FIND(inspect, ActionButton, &screen, QStringLiteral("inspectBackupButton"));
        QVERIFY(uit::click(choose));
        QVERIFY(uit::click(inspect));
        // Starts from the good backup so that only the verdict, the schema and the errors differ.
        BackupCheck bad = goodBackup();
        bad.valid = bad.compatible = false;
        bad.schemaVersion = 13;
        // Two errors, so that a panel showing only the first would fail.
        bad.errors = {"Backup schema version 13 is newer than supported schema 12.",
                      "Backup integrity digest does not match."};
        // An invalid file is a normal inspection result, not an Error, so it goes to the result
        // panel.
        facade.inspected(bad);
        QV_FIND(result, QWidget, &screen, QStringLiteral("inspectionResultPanel"));
        for (const auto& error : bad.errors)
            QVERIFY(uit::find(result, QString::fromStdString(error)));
        QV_FIND(confirm, QLineEdit, &screen, QStringLiteral("restoreConfirmEdit"));
        QVERIFY(!uit::isShown(confirm));
    }

    void shows_the_integrity_report()
    {
        FakeFacade facade;
        DataManagementScreen screen(facade);
        screen.resize(1000, 800);
        screen.show();
        QV_FIND(tabs, QTabBar, &screen, QStringLiteral("qt_tabwidget_tabbar"));
        QVERIFY(uit::chooseTab(tabs, QStringLiteral("Integrity")));
        QV_FIND(check, ActionButton, &screen, QStringLiteral("checkIntegrityButton"));
        QVERIFY(uit::click(check));
        QCOMPARE(screen.statusText(), QStringLiteral("Checking database integrity"));
        QCOMPARE(check->label(), QStringLiteral("Checking…"));
        // Found issues also arrive as a normal outcome. The leading false selects the verdict
        // text, and 412'345 becomes the grouped record count. One finding names a record and the
        // other has none, to cover both forms of the last column.
        facade.checked(IntegrityOutcome{
            false,
            412'345,
            {{IntegrityFinding::Severity::Error,
              "MISSING_REFERENCE",
              "Game references a missing court.",
              "games:g-1"},
             {IntegrityFinding::Severity::Warning, "SCHEMA_OLD", "Schema is old.", std::nullopt}}});
        QV_FIND(verdict, QWidget, &screen, QStringLiteral("integrityVerdictNotice"));
        QVERIFY(uit::find(verdict, QStringLiteral("Database integrity issues were found.")));
        QV_FIND(records, QLabel, &screen, QStringLiteral("integrityRecordsText"));
        QCOMPARE(records->text(), QStringLiteral("412,345 durable records checked"));
        QV_FIND(table, QTableWidget, &screen, QStringLiteral("integrityIssuesTable"));
        // Warnings are listed along with errors, in the order the outcome gives them.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("games:g-1"));
        // A finding without a record shows a dash rather than an empty cell.
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("—"));
    }
};

// Creates the QApplication that widgets and qApp need, then runs the tests. The .moc include below
// is needed because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(DataManagementScreenTest)
#include "DataManagementScreenTest.moc"
