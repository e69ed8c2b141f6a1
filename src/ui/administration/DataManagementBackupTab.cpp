/*
 * Creates a backup and then, as a separate step, saves it where the user chooses. create() leaves
 * its result in m_backup, which download() needs; a finished save fills m_savedFile, which the
 * folder button needs. Both steps claim the shared DataOperations with begin(), give up if it
 * refuses, and call end() before they report success or failure. The facade answers later, so the
 * callbacks hold a QPointer and do nothing once the tab is gone.
 */
#include "administration/DataManagementBackupTab.h"

#include "administration/AdminWidgets.h"
#include "administration/DataManagementWidgets.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

DataManagementBackupTab::DataManagementBackupTab(DataManagementFacade& facade,
                                                 DataOperations& operations,
                                                 FilePrompts prompts,
                                                 QWidget* parent)
    : DataTab(parent)
    , m_facade(facade)
    , m_operations(operations)
    , m_prompts(std::move(prompts))
    , m_create(new ActionButton(ActionButton::Variant::Primary, tr("Create Backup")))
    , m_ready(new Card)
    , m_summary(new data::SummaryTable)
    , m_fileText(new PlainLabel)
    , m_download(new ActionButton(ActionButton::Variant::Primary, tr("Download Backup")))
    , m_saved(new QWidget)
    , m_savedText(new PlainLabel)
    , m_openFolder(new ActionButton(ActionButton::Variant::Secondary, tr("Open folder")))
{
    setObjectName(QStringLiteral("backupTab"));
    auto* warning = new data::Notice(
        Tone::Warning,
        tr("A full backup contains sensitive club data, including login verifier records. "
           "Store it securely."));
    warning->setObjectName(QStringLiteral("backupSensitiveNotice"));
    m_create->setObjectName(QStringLiteral("createBackupButton"));

    m_ready->setObjectName(QStringLiteral("backupReadyPanel"));
    m_ready->setAccessibleName(tr("Backup ready"));
    m_fileText->setObjectName(QStringLiteral("backupFileText"));
    m_fileText->setTextRole(TextRole::Muted);
    m_fileText->setWordWrap(true);
    m_download->setObjectName(QStringLiteral("downloadBackupButton"));
    m_savedText->setObjectName(QStringLiteral("backupSavedText"));
    m_savedText->setWordWrap(true);
    // Lets the user select and copy the saved path.
    m_savedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_openFolder->setObjectName(QStringLiteral("openBackupFolderButton"));
    auto* savedLayout = new QHBoxLayout(m_saved);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->addWidget(m_savedText, 1);
    savedLayout->addWidget(m_openFolder, 0, Qt::AlignTop);
    // Sits inside m_ready but is hidden separately: a new backup shows the panel without this row
    // until a save has succeeded.
    m_saved->hide();
    auto* readyLayout = m_ready->contentLayout();
    readyLayout->setSpacing(theme::kSpaceM);
    readyLayout->addWidget(new Heading(tr("Backup ready"), 2));
    readyLayout->addWidget(m_summary);
    readyLayout->addWidget(m_fileText);
    readyLayout->addWidget(admin::buttonRow({m_download}));
    readyLayout->addWidget(m_saved);
    m_ready->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceL, theme::kSpaceL, theme::kSpaceL, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(warning);
    layout->addWidget(admin::buttonRow({m_create}));
    layout->addWidget(m_ready);
    layout->addStretch(1);

    connect(m_create, &QPushButton::clicked, this, &DataManagementBackupTab::create);
    connect(m_download, &QPushButton::clicked, this, &DataManagementBackupTab::download);
    // m_savedFile is empty until a save succeeds, and create() empties it again.
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        if (m_savedFile)
            m_facade.showInFolder(*m_savedFile);
    });
}

// Computes the buttons from busy and the tab's own state, so it can be called again at any time.
// The label follows m_creating rather than busy: during another operation the button is disabled
// but still reads "Create Backup".
void DataManagementBackupTab::updateActions(bool busy)
{
    m_create->setEnabled(!busy);
    m_create->setLabel(m_creating ? tr("Creating Backup…") : tr("Create Backup"));
    m_download->setEnabled(!busy && m_backup.has_value());
    m_openFolder->setEnabled(!busy);
}

void DataManagementBackupTab::create()
{
    // A refusal returns before anything is reset, so an earlier backup stays on offer.
    if (!m_operations.begin(tr("Creating backup")))
        return;
    m_creating = true;
    // The earlier backup is forgotten before the new one starts. If creation fails, the panel
    // therefore stays hidden and Download stays disabled.
    m_backup.reset();
    m_savedFile.reset();
    m_ready->hide();
    m_saved->hide();
    // Runs after m_creating is set and m_backup is emptied, since both decide what the buttons
    // show.
    updateActions(true);
    QPointer<DataManagementBackupTab> self(this);
    m_facade.createBackup(
        [self](std::int64_t done, std::int64_t total) {
            if (self)
                self->m_operations.progress(done, total);
        },
        [self](Result<CreatedBackup> created) {
            if (!self)
                return;
            // Cleared on both outcomes and before end(), so a label computed from here on reads
            // "Create Backup" again.
            self->m_creating = false;
            self->m_operations.end();
            if (!created) {
                self->m_operations.showFailure(created.error());
                return;
            }
            // Has to be stored before updateActions() below, which enables Download only when
            // m_backup holds a value.
            self->m_backup = *created;
            self->m_summary->setSummary(created->summary, created->createdAt);
            self->m_fileText->setText(
                tr("%1 (%2)").arg(QString::fromStdString(created->fileName),
                                  QLocale::system().formattedDataSize(created->bytes)));
            self->m_ready->show();
            // Passes on the current state of m_operations instead of assuming that nothing is
            // running.
            self->updateActions(self->m_operations.busy());
            self->m_operations.showSuccess(tr("Backup ready to download."));
            // Comes after updateActions(), because a disabled button does not accept focus.
            self->m_download->setFocus(Qt::OtherFocusReason);
        });
}

void DataManagementBackupTab::download()
{
    // Checked before the dialog opens, so the user is not asked for a file that could not be saved
    // now.
    if (!m_backup || m_operations.busy())
        return;
    const QString folder = data::pathText(m_facade.backupFolder());
    // Offers the backup's own name inside the exports folder: folder "/exports" and name
    // "club.bak" give "/exports/club.bak".
    const QString chosen = m_prompts.saveBackup(
        this, QDir(folder).filePath(QString::fromStdString(m_backup->fileName)));
    // An empty string means the dialog was cancelled. It is tested first so that cancelling does
    // not claim an operation; begin() waits until the dialog has closed and may still refuse then.
    if (chosen.isEmpty() || !m_operations.begin(tr("Saving backup")))
        return;
    QPointer<DataManagementBackupTab> self(this);
    m_facade.saveBackup(*m_backup,
                        std::filesystem::path(chosen.toStdString()),
                        [self](Result<std::filesystem::path> saved) {
                            if (!self)
                                return;
                            self->m_operations.end();
                            // m_backup is kept after a failure, so the user can try another place
                            // without creating the backup again.
                            if (!saved) {
                                self->m_operations.showFailure(saved.error());
                                return;
                            }
                            // Keeps the path the facade answered with, not the one from the
                            // dialog; the text and the folder button both use it.
                            self->m_savedFile = *saved;
                            self->m_savedText->setText(
                                tr("Saved to %1").arg(data::pathText(*saved)));
                            self->m_saved->show();
                            self->m_operations.showSuccess(tr("Backup saved."));
                        });
}

} // namespace qv::ui
