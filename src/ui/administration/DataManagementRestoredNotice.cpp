/*
 * Builds and opens the message box shown once a restore has finished, filled from the outcome's
 * player and event counts and its safety backup path. The box opens without waiting for an answer,
 * so the caller carries on at once and the box deletes itself when closed.
 */
#include "administration/DataManagementRestoredNotice.h"

#include "administration/DataManagementWidgets.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv::ui {

void showRestoreCompleted(QWidget* window,
                          const RestoreOutcome& outcome,
                          std::function<void()> openFolder)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("restoreCompletedDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QObject::tr("Data restored"));
    box->setTextFormat(Qt::PlainText);
    box->setText(
        QObject::tr("Restore complete. The club data was restored from the backup (%1 players, "
                    "%2 events). Everyone has been signed out: sign in again to continue.")
            .arg(data::count(outcome.summary.players), data::count(outcome.summary.events)));
    // An empty path means there is no safety backup to name, so the extra text is left out.
    if (!outcome.safetyBackup.empty())
        box->setInformativeText(
            QObject::tr("The data as it was before the restore was saved as a safety backup:\n%1")
                .arg(data::pathText(outcome.safetyBackup)));
    box->addButton(QMessageBox::Ok);
    if (!outcome.safetyBackup.empty() && openFolder) {
        auto* open = box->addButton(QObject::tr("Open folder"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("openSafetyBackupFolderButton"));
        // The callback is copied into the connection because this function returns while the box
        // is still open.
        QObject::connect(open, &QPushButton::clicked, box, [openFolder] { openFolder(); });
    }
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace qv::ui
