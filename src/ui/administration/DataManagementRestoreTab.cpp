/*
 * Replaces the club's data from a backup file in guarded steps. choose() sets m_file, inspect()
 * has the file examined and showInspection() keeps the answer in m_check, and restore() runs only
 * when restorable() accepts the file, the inspection and the typed word. Choosing or inspecting
 * again discards the earlier inspection, which ties m_check to the current file. Inspecting and
 * restoring both claim the shared DataOperations with begin() and release it with end() when the
 * answer arrives.
 */
#include "administration/DataManagementRestoreTab.h"

#include "administration/AdminWidgets.h"
#include "administration/DataManagementWidgets.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Compared exactly, so "restore" or "RESTORE " with a trailing space does not match. The word is
// not translated: a translation of the prompt below must keep it as it is.
const QString kConfirmationWord = QStringLiteral("RESTORE");

} // namespace

DataManagementRestoreTab::DataManagementRestoreTab(DataManagementFacade& facade,
                                                   DataOperations& operations,
                                                   FilePrompts prompts,
                                                   QWidget* parent)
    : DataTab(parent)
    , m_facade(facade)
    , m_operations(operations)
    , m_prompts(std::move(prompts))
    , m_choose(new ActionButton(ActionButton::Variant::Secondary, tr("Choose backup file")))
    , m_fileText(new PlainLabel(tr("No file chosen")))
    , m_inspect(new ActionButton(ActionButton::Variant::Primary, tr("Inspect Backup")))
    , m_result(new Card)
    , m_versions(new PlainLabel)
    , m_summary(new data::SummaryTable)
    , m_notices(new QVBoxLayout)
    , m_confirmation(new QWidget)
    , m_confirm(new QLineEdit)
    , m_restore(new ActionButton(ActionButton::Variant::Danger, tr("Restore all data")))
{
    setObjectName(QStringLiteral("restoreTab"));
    auto* warning = new data::Notice(Tone::Danger,
                                     tr("Restore replaces all current business data, logs out "
                                        "every tab, and cannot be undone without a backup."));
    warning->setObjectName(QStringLiteral("restoreWarningNotice"));
    auto* safety = new PlainLabel(
        tr("Before anything is replaced, the current data is saved as a safety backup. Restore "
           "only backups from a source you trust."));
    safety->setTextRole(TextRole::Muted);
    safety->setWordWrap(true);

    m_choose->setObjectName(QStringLiteral("chooseBackupFileButton"));
    m_fileText->setObjectName(QStringLiteral("chosenBackupFileText"));
    m_fileText->setTextRole(TextRole::Muted);
    // Cuts long names in the middle, so the start and the file extension stay readable.
    m_fileText->setElideMode(Qt::ElideMiddle);
    auto* fileRow = new QWidget;
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(theme::kSpaceM);
    fileLayout->addWidget(m_choose);
    fileLayout->addWidget(m_fileText, 1);
    m_inspect->setObjectName(QStringLiteral("inspectBackupButton"));

    m_result->setObjectName(QStringLiteral("inspectionResultPanel"));
    m_result->setAccessibleName(tr("Inspection result"));
    // Lets the panel take focus by Tab or click; showInspection() also moves focus here when a
    // result appears.
    m_result->setFocusPolicy(Qt::StrongFocus);
    m_versions->setObjectName(QStringLiteral("inspectionVersionsText"));
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_notices->setSpacing(theme::kSpaceS);
    m_confirm->setObjectName(QStringLiteral("restoreConfirmEdit"));
    m_confirm->setMaximumWidth(240);
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    auto* confirmationLayout = new QVBoxLayout(m_confirmation);
    confirmationLayout->setContentsMargins(0, 0, 0, 0);
    confirmationLayout->setSpacing(theme::kSpaceM);
    confirmationLayout->addWidget(new FormRow(tr("Type RESTORE to confirm"), m_confirm));
    confirmationLayout->addWidget(admin::buttonRow({m_restore}));
    auto* resultLayout = m_result->contentLayout();
    resultLayout->setSpacing(theme::kSpaceM);
    resultLayout->addWidget(new Heading(tr("Inspection result"), 2));
    resultLayout->addWidget(m_versions);
    resultLayout->addWidget(m_summary);
    resultLayout->addLayout(m_notices);
    resultLayout->addWidget(m_confirmation);
    m_result->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceL, theme::kSpaceL, theme::kSpaceL, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(warning);
    layout->addWidget(safety);
    layout->addWidget(fileRow);
    layout->addWidget(admin::buttonRow({m_inspect}));
    layout->addWidget(m_result);
    layout->addStretch(1);

    connect(m_choose, &QPushButton::clicked, this, &DataManagementRestoreTab::choose);
    connect(m_inspect, &QPushButton::clicked, this, &DataManagementRestoreTab::inspect);
    connect(m_restore, &QPushButton::clicked, this, &DataManagementRestoreTab::restore);
    // Each edit of the word can enable or disable Restore. The signal says nothing about running
    // operations, so the last known busy state is reused.
    connect(m_confirm, &QLineEdit::textChanged, this, [this] { updateActions(m_busy); });
    // Return reaches restore() even while the button is disabled, which is why restore() tests
    // restorable() itself.
    connect(m_confirm, &QLineEdit::returnPressed, this, &DataManagementRestoreTab::restore);
}

// Remembers busy for callers that have no newer value, such as the text handler and choose(). The
// labels follow m_inspecting and m_restoring, so another operation disables the buttons without
// changing their text.
void DataManagementRestoreTab::updateActions(bool busy)
{
    m_busy = busy;
    m_choose->setEnabled(!busy);
    m_inspect->setEnabled(!busy && m_file.has_value());
    m_inspect->setLabel(m_inspecting ? tr("Inspecting…") : tr("Inspect Backup"));
    m_confirm->setEnabled(!busy);
    m_restore->setEnabled(!busy && restorable());
    m_restore->setLabel(m_restoring ? tr("Restoring…") : tr("Restore all data"));
}

// The single gate for both the button and restore(). A check with valid true and compatible false
// gives false whatever has been typed.
bool DataManagementRestoreTab::restorable() const
{
    return m_file && m_check && m_check->valid && m_check->compatible
           && m_confirm->text() == kConfirmationWord;
}

void DataManagementRestoreTab::choose()
{
    if (m_busy)
        return;
    const QString chosen = m_prompts.openBackup(this, data::pathText(m_facade.backupFolder()));
    // Cancelling the dialog keeps the previous file together with its inspection.
    if (chosen.isEmpty())
        return;
    m_operations.clearMessages();
    m_file = std::filesystem::path(chosen.toStdString());
    // Shows only the file name; the full path goes into the tooltip.
    m_fileText->setTextAndToolTip(QString::fromStdString(m_file->filename().string()), chosen);
    // An inspection of the previous file must not permit restoring the new one.
    clearInspection();
    updateActions(m_busy);
}

// Resets m_check first, because clearing a non-empty field emits textChanged and so runs
// updateActions(), which should already find no inspection. The word has to be typed again after
// each inspection.
void DataManagementRestoreTab::clearInspection()
{
    m_check.reset();
    m_confirm->clear();
    m_result->hide();
}

void DataManagementRestoreTab::inspect()
{
    // The file is tested first, so begin() does not claim an operation that could not go on.
    if (!m_file || !m_operations.begin(tr("Inspecting backup")))
        return;
    m_inspecting = true;
    clearInspection();
    updateActions(true);
    QPointer<DataManagementRestoreTab> self(this);
    m_facade.inspectBackup(
        *m_file,
        [self](std::int64_t done, std::int64_t total) {
            if (self)
                self->m_operations.progress(done, total);
        },
        [self](Result<BackupCheck> check) {
            if (!self)
                return;
            self->m_inspecting = false;
            self->m_operations.end();
            // After a failure m_check is still empty and the panel hidden, so Restore stays
            // disabled until an inspection succeeds.
            if (!check) {
                self->m_operations.showFailure(check.error());
                return;
            }
            self->showInspection(*check);
        });
}

void DataManagementRestoreTab::showInspection(const BackupCheck& check)
{
    // Copied because restorable() reads it long after this call, on each edit of the confirmation
    // word.
    m_check = check;
    // Each arg() fills the lowest marker left: format 2, schema 7 and application "1.4" give
    // "Format 2; schema 7; app 1.4".
    m_versions->setText(tr("Format %1; schema %2; app %3")
                            .arg(check.formatVersion)
                            .arg(check.schemaVersion)
                            .arg(QString::fromStdString(check.applicationVersion)));
    m_summary->setSummary(check.summary, check.createdAt);
    // takeAt() only detaches the item, so both the widget and the item must be deleted here, or
    // old notices would remain on the panel. Index 0 is taken each time because the rest move up;
    // null ends the loop.
    while (auto* item = m_notices->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& warning : check.warnings)
        m_notices->addWidget(new data::Notice(Tone::Warning, QString::fromStdString(warning)));
    for (const auto& error : check.errors)
        m_notices->addWidget(new data::Notice(Tone::Danger, QString::fromStdString(error)));
    // A backup that cannot be restored asks for no confirmation.
    m_confirmation->setVisible(check.valid && check.compatible);
    m_result->show();
    // Runs after m_check is stored. Restore still stays disabled at this point, since inspect()
    // cleared the word.
    updateActions(m_busy);
    m_result->setFocus(Qt::OtherFocusReason);
}

void DataManagementRestoreTab::restore()
{
    // restorable() comes first, so a missing word or an unsuitable backup claims no operation and
    // shows no message.
    if (!restorable()
        || !m_operations.begin(tr("Restoring data"),
                               tr("Checking the file and saving a safety backup first…")))
        return;
    m_restoring = true;
    // Disables the file, inspect and confirmation controls, so m_file and the typed word cannot be
    // changed through them during the restore.
    updateActions(true);
    QPointer<DataManagementRestoreTab> self(this);
    m_facade.restoreBackup(
        *m_file,
        [self](std::int64_t done, std::int64_t total) {
            if (self)
                self->m_operations.progress(done, total);
        },
        [self](Result<RestoreOutcome> restored) {
            if (!self)
                return;
            self->m_restoring = false;
            self->m_operations.end();
            // A failure keeps the file, the inspection and the typed word, so the restore can be
            // tried again without repeating those steps.
            if (!restored) {
                self->m_operations.showFailure(restored.error());
                return;
            }
            // The window normally restarts signed out before this answer arrives.
            self->clearInspection();
            self->m_operations.showSuccess(tr("Data restored. Sign in again to continue."));
        });
}

} // namespace qv::ui
