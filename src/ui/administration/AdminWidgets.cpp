/*
 * Turns errors, amounts and record ids into display text, and builds the rows, pages, lists and
 * fields that administration screens are assembled from. The row and page helpers return widgets
 * without a parent, so the caller has to give them an owner, normally by adding them to a layout.
 * ListState is a stack of four pages that its show methods switch between. DataTable needs reset()
 * to set the row count before setText() and setWidgets() fill cells. GenderField folds four stored
 * values into three entries.
 */
#include "administration/AdminWidgets.h"

#include "domain/Money.h"
#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui::admin {

// The order of the checks decides whose wording wins. A storage fault gives the form's text
// whatever `rules` says, a broken record rule does so under IsFault, and other errors show their
// own message. An empty message falls back to faultText, so the form isn't left with a blank
// error.
QString refusalText(const Error& error, const QString& faultText, RuleRefusal rules)
{
    if (error.code == ErrorCode::PERSISTENCE_ERROR)
        return faultText;
    if (rules == RuleRefusal::IsFault && error.code == ErrorCode::INVALID_RUNTIME_STATE)
        return faultText;
    return error.message.empty() ? faultText : toQString(error.message);
}

QString moneyText(std::int64_t amountMinor)
{
    const auto text = domain::formatMoney(amountMinor);
    // An amount the formatter returns no text for becomes an empty string.
    return text ? toQString(*text) : QString();
}

QString moneyInputText(std::int64_t amountMinor)
{
    const auto text = domain::formatMoneyInput(amountMinor);
    return text ? toQString(*text) : QString();
}

// The id alone is percent-encoded; area and tail go in as they are and must already be fit for a
// path. Encoding keeps a slash inside an id from adding a path segment: area "courts", id "a/b"
// and tail "edit" give "/admin/courts/a%2Fb/edit".
QString recordPath(const QString& area, const std::string& id, const QString& tail)
{
    QString path = QStringLiteral("/admin/") + area + QLatin1Char('/')
                   + QString::fromLatin1(QUrl::toPercentEncoding(toQString(id)));
    if (!tail.isEmpty())
        path += QLatin1Char('/') + tail;
    return path;
}

QWidget* titleRow(QWidget* heading, std::initializer_list<QWidget*> actions)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(heading, 1);
    for (QWidget* action : actions)
        layout->addWidget(action, 0, Qt::AlignVCenter);
    return row;
}

QScrollArea* scrollPage(std::initializer_list<QWidget*> widgets, int maxWidth)
{
    auto* page = new QWidget;
    auto* column = new QWidget;
    if (maxWidth > 0)
        column->setMaximumWidth(maxWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(theme::kSpaceL);
    for (QWidget* widget : widgets)
        columnLayout->addWidget(widget);
    columnLayout->addStretch(1);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(column, 1);
    // Takes up the width the column can't use, which holds the column at the left. With maxWidth
    // 720 in a viewport 1000 wide, the column gets 720 and the spacer 280; the spacer's factor of
    // 0 lets the column grow to its limit first.
    if (maxWidth > 0)
        pageLayout->addStretch(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

QWidget* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, theme::kSpaceS, 0, 0);
    layout->setSpacing(theme::kSpaceS);
    for (QWidget* button : buttons)
        layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

namespace {

QWidget* centredPage(std::initializer_list<QWidget*> widgets)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXxl, theme::kSpaceXl, theme::kSpaceXl);
    layout->setSpacing(theme::kSpaceM);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

PlainLabel* stateText(TextRole role)
{
    auto* label = new PlainLabel;
    label->setTextRole(role);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ListState::ListState(QWidget* content, QWidget* parent)
    : QStackedWidget(parent)
    , m_progress(new QProgressBar)
    , m_content(content)
{
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(240);
    m_progress->setMaximumHeight(6);
    auto* loadingText = stateText(TextRole::Muted);
    m_loadingText = loadingText;
    m_loading = centredPage({m_progress, loadingText});

    auto* failureText = stateText(TextRole::Error);
    failureText->setObjectName(QStringLiteral("listFailureMessage"));
    m_failureText = failureText;
    auto* retry = new ActionButton(ActionButton::Variant::Secondary, tr("Retry"));
    m_retry = retry;
    m_failure = centredPage({failureText, retry});
    // Pressing Retry loads nothing here; the owner of the list must handle the signal and start
    // the load again.
    connect(retry, &QPushButton::clicked, this, &ListState::retryRequested);

    auto* emptyText = stateText(TextRole::Muted);
    emptyText->setObjectName(QStringLiteral("listEmptyMessage"));
    emptyText->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    m_emptyText = emptyText;
    m_empty = centredPage({emptyText});

    // Adding a page hands it to the stack, the caller's content included. The first page added
    // becomes the current one, so a new ListState reports isLoading() as true, with no text yet,
    // until another page is shown.
    addWidget(m_loading);
    addWidget(m_failure);
    addWidget(m_empty);
    addWidget(m_content);
}

void ListState::showLoading(const QString& text)
{
    m_loadingText->setText(text);
    m_progress->setAccessibleName(text);
    setCurrentWidget(m_loading);
}

void ListState::showFailure(const QString& message, bool offerRetry)
{
    m_failureText->setText(message);
    m_retry->setVisible(offerRetry);
    setCurrentWidget(m_failure);
}

void ListState::showEmpty(const QString& message)
{
    m_emptyText->setText(message);
    setCurrentWidget(m_empty);
}

void ListState::showContent()
{
    setCurrentWidget(m_content);
}

QString ListState::statusText() const
{
    if (currentWidget() == m_loading)
        return m_loadingText->text();
    if (currentWidget() == m_failure)
        return m_failureText->text();
    if (currentWidget() == m_empty)
        return m_emptyText->text();
    return QString();
}

DataTable::DataTable(const QString& name, const QStringList& headers, QWidget* parent)
    : QTableWidget(0, static_cast<int>(headers.size()), parent)
{
    setAccessibleName(name);
    setHorizontalHeaderLabels(headers);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(48);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setMinimumSectionSize(56);
    // Headings start where the cells' text starts.
    const auto& colours = theme::colours();
    // The three-string arg() fills %1 to %3 in one pass, then each later call fills the lowest
    // marker left. The vertical padding (%4) must therefore be passed before the horizontal one
    // (%5).
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none;"
                       " border-bottom: 1px solid %3; padding: %4px %5px;"
                       " font-weight: 600; }")
            .arg(colours.surfaceAlt.name(), colours.mutedText.name(), colours.border.name())
            .arg(theme::kSpaceS)
            .arg(theme::kSpaceXs));
}

void DataTable::reset(int rows)
{
    // Changing the row count alone would keep the old cells in rows that survive: going from 5
    // rows to 3 would leave 3 rows of stale text. The headers are untouched.
    clearContents();
    setRowCount(rows);
}

void DataTable::setText(int row, int column, const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    setItem(row, column, item);
}

void DataTable::setWidgets(int row, int column, std::initializer_list<QWidget*> widgets)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(theme::kSpaceS, theme::kSpaceXs, theme::kSpaceS, theme::kSpaceXs);
    layout->setSpacing(theme::kSpaceS);
    for (QWidget* widget : widgets) {
        // Styled now, so the column is sized for the styled chips and buttons ("Deactivate" in
        // its padding and bold face), not for their unstyled defaults.
        widget->ensurePolished();
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    // Measured once every widget is polished and in the layout. Columns size to their contents,
    // and this minimum keeps the cell from being narrower than its widgets need.
    cell->setMinimumWidth(layout->sizeHint().width());
    setCellWidget(row, column, cell);
}

void DataTable::stretchColumn(int column)
{
    horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

GenderField::GenderField(QWidget* parent)
    : QComboBox(parent)
{
    // The order here fixes indexes 0, 1 and 2, which setGender() and gender() rely on; change all
    // three together.
    for (auto gender : {domain::Gender::FEMALE, domain::Gender::MALE, domain::Gender::UNSPECIFIED})
        addItem(toQString(std::string(domain::genderLabel(gender))), static_cast<int>(gender));
    setCurrentIndex(2);
}

void GenderField::setGender(domain::Gender gender)
{
    switch (gender) {
    case domain::Gender::FEMALE:
        setCurrentIndex(0);
        break;
    case domain::Gender::MALE:
        setCurrentIndex(1);
        break;
    case domain::Gender::OTHER:
    case domain::Gender::UNSPECIFIED:
        setCurrentIndex(2);
        break;
    }
    // Two values share index 2, so the one to hand back is kept here. After setGender(OTHER) an
    // untouched field returns OTHER; a later setGender(MALE) resets this, and choosing the last
    // entry then returns UNSPECIFIED.
    m_storedUnspecified =
        gender == domain::Gender::OTHER ? domain::Gender::OTHER : domain::Gender::UNSPECIFIED;
}

domain::Gender GenderField::gender() const
{
    switch (currentIndex()) {
    case 0:
        return domain::Gender::FEMALE;
    case 1:
        return domain::Gender::MALE;
    default:
        return m_storedUnspecified;
    }
}

} // namespace qv::ui::admin
