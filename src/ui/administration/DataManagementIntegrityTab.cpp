/*
 * Runs the database integrity check and shows its verdict, the number of records checked and a
 * table of issues. check() claims the shared DataOperations, hides the previous result and starts
 * the facade call; the answer releases the operation and goes to showOutcome(), which fills the
 * widgets and then reveals them. A check that finds problems is still a completed check:
 * showFailure() is kept for one that returned an error instead of an outcome.
 */
#include "administration/DataManagementIntegrityTab.h"

#include "administration/AdminWidgets.h"
#include "administration/DataManagementWidgets.h"
#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Uses QObject::tr because a free function has no tr() of its own; the texts are thus translated
// in the QObject context, not the tab's.
QString severityText(IntegrityFinding::Severity severity)
{
    switch (severity) {
    case IntegrityFinding::Severity::Info:
        return QObject::tr("Info");
    case IntegrityFinding::Severity::Warning:
        return QObject::tr("Warning");
    case IntegrityFinding::Severity::Error:
        return QObject::tr("Error");
    }
    // Reached only for a value outside the three enumerators; the cell then stays blank.
    return {};
}

} // namespace

// The verdict starts with no text and a placeholder tone. Neither is seen, since m_result stays
// hidden until showOutcome() has set both.
DataManagementIntegrityTab::DataManagementIntegrityTab(DataManagementFacade& facade,
                                                       DataOperations& operations,
                                                       QWidget* parent)
    : DataTab(parent)
    , m_facade(facade)
    , m_operations(operations)
    , m_check(new ActionButton(ActionButton::Variant::Primary, tr("Check Database Integrity")))
    , m_result(new QWidget)
    , m_verdict(new data::Notice(Tone::Success, QString()))
    , m_records(new PlainLabel)
    , m_issues(new admin::DataTable(tr("Database integrity issues"),
                                    {tr("Severity"), tr("Code"), tr("Issue"), tr("Record")}))
{
    setObjectName(QStringLiteral("integrityTab"));
    auto* about = new PlainLabel(tr("Checks the club database for damage and for records that "
                                    "do not fit together. Nothing is changed or repaired."));
    about->setTextRole(TextRole::Muted);
    about->setWordWrap(true);
    m_check->setObjectName(QStringLiteral("checkIntegrityButton"));
    m_verdict->setObjectName(QStringLiteral("integrityVerdictNotice"));
    m_records->setObjectName(QStringLiteral("integrityRecordsText"));
    m_issues->setObjectName(QStringLiteral("integrityIssuesTable"));
    // Column 2 is the issue message. The indexes here and in showOutcome() follow the header list
    // above, so reordering the headers means changing both places.
    m_issues->stretchColumn(2);
    m_issues->setMinimumHeight(200);
    auto* resultLayout = new QVBoxLayout(m_result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(theme::kSpaceM);
    resultLayout->addWidget(m_verdict);
    resultLayout->addWidget(m_records);
    resultLayout->addWidget(m_issues);
    m_result->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceL, theme::kSpaceL, theme::kSpaceL, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(about);
    layout->addWidget(admin::buttonRow({m_check}));
    layout->addWidget(m_result);
    layout->addStretch(1);
    connect(m_check, &QPushButton::clicked, this, &DataManagementIntegrityTab::check);
}

// busy decides whether the button can be pressed, m_checking what it says: while another operation
// runs it is disabled but keeps its normal label.
void DataManagementIntegrityTab::updateActions(bool busy)
{
    m_check->setEnabled(!busy);
    m_check->setLabel(m_checking ? tr("Checking…") : tr("Check Database Integrity"));
}

void DataManagementIntegrityTab::check()
{
    if (!m_operations.begin(tr("Checking database integrity")))
        return;
    m_checking = true;
    // The old verdict must not stand beside a running check. If the check fails, the result stays
    // hidden.
    m_result->hide();
    // Follows the change to m_checking, so the label becomes "Checking…".
    updateActions(true);
    QPointer<DataManagementIntegrityTab> self(this);
    // This call takes no progress callback, so the final answer is the only one. It may come after
    // the tab is gone, which the QPointer detects.
    m_facade.checkIntegrity([self](Result<IntegrityOutcome> outcome) {
        if (!self)
            return;
        // Reset before the error test, so a failed check also brings the normal label back.
        self->m_checking = false;
        self->m_operations.end();
        if (!outcome) {
            self->m_operations.showFailure(outcome.error());
            return;
        }
        self->showOutcome(*outcome);
    });
}

// The verdict follows healthy and the table follows findings, independently. A healthy outcome
// with one Info finding shows the success notice above a table with one row.
void DataManagementIntegrityTab::showOutcome(const IntegrityOutcome& outcome)
{
    m_verdict->setTone(outcome.healthy ? Tone::Success : Tone::Danger);
    m_verdict->setText(outcome.healthy ? tr("Database is healthy.")
                                       : tr("Database integrity issues were found."));
    m_records->setText(tr("%1 durable records checked").arg(data::count(outcome.recordsChecked)));
    // Gives the table one row per finding before the loop fills rows 0 to size - 1.
    m_issues->reset(static_cast<int>(outcome.findings.size()));
    for (int row = 0; row < static_cast<int>(outcome.findings.size()); ++row) {
        const auto& finding = outcome.findings[static_cast<std::size_t>(row)];
        m_issues->setText(row, 0, severityText(finding.severity));
        m_issues->setText(row, 1, QString::fromStdString(finding.code));
        m_issues->setText(row, 2, QString::fromStdString(finding.message));
        // A finding may concern no particular record; a dash then fills the cell.
        m_issues->setText(
            row, 3, finding.record ? QString::fromStdString(*finding.record) : QStringLiteral("—"));
    }
    // Without findings the table is hidden, so no bare header row appears under the verdict.
    m_issues->setVisible(!outcome.findings.empty());
    m_result->show();
}

} // namespace qv::ui
