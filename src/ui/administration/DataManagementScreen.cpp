/*
 * Runs the page around the Backup, Restore and Integrity tabs and is itself the DataOperations
 * object they are given. An operation is opened by begin, which refuses a second one, may report
 * row counts through progress, and is closed by end. Its outcome goes to the message area at the
 * top of the page through showFailure, showError or showSuccess. Both changes of m_busy are
 * followed by updateActions, which passes the new state to the tabs so their buttons follow it.
 */
#include "administration/DataManagementScreen.h"

#include "administration/DataManagementBackupTab.h"
#include "administration/DataManagementFacade.h"
#include "administration/DataManagementIntegrityTab.h"
#include "administration/DataManagementRestoreTab.h"
#include "administration/DataManagementWidgets.h"
#include "widgets/Accessibility.h"
#include "widgets/FormErrorArea.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

namespace {

constexpr int kPageMaxWidth = 880;
// The progress bar's steps; row counts can exceed what a QProgressBar holds.
constexpr int kProgressSteps = 1000;

} // namespace

FilePrompts FilePrompts::dialogs()
{
    FilePrompts prompts;
    // Both prompts block until the user answers. Qt returns an empty string on cancel, which is
    // the result FilePrompts promises.
    prompts.openBackup = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(
            parent, QObject::tr("Choose backup file"), folder, QObject::tr("JSON files (*.json)"));
    };
    prompts.saveBackup = [](QWidget* parent, const QString& suggestedPath) {
        return QFileDialog::getSaveFileName(
            parent, QObject::tr("Save backup"), suggestedPath, QObject::tr("JSON files (*.json)"));
    };
    return prompts;
}

DataManagementScreen::DataManagementScreen(DataManagementFacade& facade,
                                           FilePrompts prompts,
                                           QWidget* parent)
    : QWidget(parent)
    , m_status(new QWidget)
    , m_statusText(new PlainLabel)
    , m_progress(new QProgressBar)
    , m_progressText(new PlainLabel)
    , m_error(new FormErrorArea)
    , m_success(new PlainLabel)
    , m_tabs(new QTabWidget)
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("dataManagementScreen"));
    m_status->setObjectName(QStringLiteral("dataOperationStatus"));
    m_statusText->setObjectName(QStringLiteral("dataOperationStatusText"));
    m_statusText->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    setA11yRole(m_statusText, A11yRole::Status);
    m_progress->setObjectName(QStringLiteral("dataOperationProgress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_progress->setAccessibleName(tr("Progress"));
    m_progressText->setObjectName(QStringLiteral("dataOperationProgressText"));
    m_progressText->setTextRole(TextRole::Muted);
    auto* statusLayout = new QVBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(theme::kSpaceXs);
    auto* statusLine = new QHBoxLayout;
    statusLine->addWidget(m_statusText);
    statusLine->addStretch(1);
    statusLine->addWidget(m_progressText);
    statusLayout->addLayout(statusLine);
    statusLayout->addWidget(m_progress);
    m_status->hide();

    m_error->setFocusPolicy(Qt::StrongFocus);
    m_success->setObjectName(QStringLiteral("formSuccessMessage"));
    m_success->setTextRole(TextRole::Success);
    m_success->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    m_success->setWordWrap(true);
    m_success->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setA11yRole(m_success, A11yRole::Status);
    m_success->hide();

    // The DataOperations base is private, so this conversion is only possible inside the class;
    // the tabs get the interface and not the screen.
    DataOperations& operations = *this;
    auto* backup = new DataManagementBackupTab(facade, operations, prompts);
    auto* restore = new DataManagementRestoreTab(facade, operations, prompts);
    auto* integrity = new DataManagementIntegrityTab(facade, operations);
    m_tabPages = {backup, restore, integrity};
    m_tabs->setObjectName(QStringLiteral("dataManagementTabs"));
    m_tabs->addTab(backup, tr("Backup"));
    m_tabs->addTab(restore, tr("Restore"));
    m_tabs->addTab(integrity, tr("Integrity"));
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { clearMessages(); });

    auto* page = new QWidget;
    page->setMaximumWidth(kPageMaxWidth);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(theme::kSpaceL);
    pageLayout->addWidget(new Heading(tr("Data Management"), 1));
    pageLayout->addWidget(m_status);
    pageLayout->addWidget(m_error);
    pageLayout->addWidget(m_success);
    pageLayout->addWidget(m_tabs);
    pageLayout->addStretch(1);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // Gives the tabs their first button state. It has to follow the filling of m_tabPages, which
    // is the list it walks.
    updateActions();
}

QString DataManagementScreen::statusText() const
{
    // isHidden reflects the explicit hide and show calls on the status area, so the text can be
    // read even when the screen itself is not on display.
    return m_status->isHidden() ? QString() : m_statusText->text();
}

// Claims the screen for one operation. On false nothing has changed: the status line and messages
// still belong to the operation that is running, and the refused caller must not call end, which
// would release that one.
bool DataManagementScreen::begin(const QString& status, const QString& detail)
{
    if (m_busy)
        return false;
    m_busy = true;
    clearMessages();
    m_statusText->setText(status);
    // A range of 0 to 0 makes QProgressBar show its moving busy indicator until progress sets a
    // real range.
    m_progress->setRange(0, 0);
    m_progressText->setText(detail.isEmpty() ? tr("Please wait…") : detail);
    m_status->show();
    updateActions();
    scrollToTop();
    return true;
}

void DataManagementScreen::progress(std::int64_t done, std::int64_t total)
{
    // A count that arrives after end is dropped, so it cannot alter the hidden status area.
    if (!m_busy)
        return;
    // With no known total the busy indicator from begin stays, and the division below never sees
    // zero.
    if (total <= 0)
        return;
    done = std::clamp<std::int64_t>(done, 0, total);
    m_progress->setRange(0, kProgressSteps);
    // Scales the rows to the bar's fixed steps in 64-bit arithmetic before narrowing to int. For
    // example, 12,345 of 50,000 rows gives 12,345,000 / 50,000 = 246 steps, rounded down.
    m_progress->setValue(static_cast<int>(done * kProgressSteps / total));
    m_progressText->setText(done == total
                                ? tr("All %1 rows done; finishing…").arg(data::count(total))
                                : tr("%1 of %2 rows").arg(data::count(done), data::count(total)));
}

void DataManagementScreen::end()
{
    m_busy = false;
    m_status->hide();
    updateActions();
}

// Turns an Error into text for showError. An unexpected failure, or an error without a message,
// gets the fixed text; otherwise the message is shown, followed by one line for each string in the
// "errors" array of its details.
void DataManagementScreen::showFailure(const Error& error)
{
    if (error.code == ErrorCode::UNEXPECTED_FAILURE || error.message.empty()) {
        showError(tr("The data operation failed safely. Current data was not changed."));
        return;
    }
    QString text = QString::fromStdString(error.message);
    // A refused restore lists what inspection found.
    if (const auto errors = error.details.find("errors");
        errors != error.details.end() && errors->is_array()) {
        for (const auto& line : *errors) {
            // Entries that are not strings are skipped, since get<std::string> would throw on
            // them.
            if (line.is_string())
                text += QLatin1Char('\n') + QString::fromStdString(line.get<std::string>());
        }
    }
    showError(text);
}

// Hides any success message first, so the two kinds of message are never shown together;
// showSuccess does the reverse.
void DataManagementScreen::showError(const QString& message)
{
    m_success->hide();
    m_error->showMessage(message);
    m_error->setFocus(Qt::OtherFocusReason);
    scrollToTop();
}

void DataManagementScreen::showSuccess(const QString& message)
{
    m_error->clear();
    m_success->setText(message);
    m_success->show();
    // Focus stays where it is on success, unlike on an error, so the message is announced instead.
    announce(m_success);
    scrollToTop();
}

void DataManagementScreen::clearMessages()
{
    m_error->clear();
    m_success->hide();
}

void DataManagementScreen::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

void DataManagementScreen::updateActions()
{
    for (auto* tab : m_tabPages)
        tab->updateActions(m_busy);
}

} // namespace qv::ui
