/*
 * Draws the help into a layout it is given, rebuilding the content on each change instead of
 * patching it. State is changed first (the stack of open articles, the expanded topics, the search
 * text, a focus request), then render picks one view from it: the top article, else search
 * results, else the home view. Buttons in the views change that state and render again. A focus
 * request is set before or during a render and used up at its end. Since an open article wins over
 * the search text, going back from a result shows the results again.
 */
#include "help/HelpBrowser.h"

#include "help/HelpLibrary.h"
#include "help/HelpSearch.h"
#include "help/HelpTopics.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

constexpr int kIndent = 20;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Article text as rich text: escaped, with the program's own names ([[Start Round]]) in bold.
QString richText(const std::string& text)
{
    // Escaping runs first, because run afterwards it would also escape the bold tags. Square
    // brackets survive escaping, and the lazy match stops at the nearest closing pair, so
    // "[[Start]] & [[End]]" gives two bold names with an escaped ampersand between them.
    static const QRegularExpression mark(QStringLiteral("\\[\\[(.+?)\\]\\]"));
    return qs(text).toHtmlEscaped().replace(mark, QStringLiteral("<b>\\1</b>"));
}

// The text is parsed as HTML, so article text must have gone through richText before it gets here.
QLabel* richLabel(const QString& html, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(html);
    label->setFont(theme::font(theme::kFontBody));
    return label;
}

// The tag, "ol" for numbered steps or "ul" for bullets, is inserted as it stands; only the items
// are escaped.
QString listHtml(const std::vector<std::string>& items, const char* tag)
{
    QString html = QStringLiteral("<%1 style=\"margin-left: 8px;\">").arg(QLatin1String(tag));
    for (const auto& item : items)
        html += QStringLiteral("<li style=\"margin-bottom: 4px;\">") + richText(item)
                + QStringLiteral("</li>");
    return html + QStringLiteral("</%1>").arg(QLatin1String(tag));
}

QString tableHtml(const help::HelpTable& table)
{
    const auto& palette = theme::colours();
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" "
                                  "width=\"100%\" style=\"border-color: %1;\"><tr>")
                       .arg(palette.border.name());
    // Both values go into one arg call, so a header text that itself contains something like "%1"
    // is not taken for a placeholder.
    for (const auto& header : table.headers)
        html += QStringLiteral("<th align=\"left\" bgcolor=\"%1\">%2</th>")
                    .arg(palette.surfaceAlt.name(), richText(header));
    html += QStringLiteral("</tr>");
    for (const auto& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const auto& cell : row)
            html += QStringLiteral("<td>") + richText(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// A row that reads as a link: flat, left-aligned, highlighted on hover and focus.
QPushButton* linkButton(const QString& text, QWidget* parent)
{
    // An ampersand in a title would otherwise be read as a shortcut marker; the accessible name
    // below takes the unescaped text.
    auto* button = new QPushButton(escapeMnemonic(text), parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(theme::kControlHeight);
    theme::setStyleProperty(button, "navigationLink", true);
    return button;
}

// Depth 0 gives back the child itself, without a wrapper. Otherwise the child moves into a new row
// with a left margin of depth times kIndent, so depth 2 gives 40 pixels.
QWidget* indented(QWidget* child, int depth, QWidget* parent)
{
    if (depth == 0)
        return child;
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(depth * kIndent, 0, 0, 0);
    layout->addWidget(child);
    return row;
}

} // namespace

HelpBrowser::HelpBrowser(QLineEdit* search, QVBoxLayout* content, QWidget* owner)
    : QObject(owner)
    , m_search(search)
    , m_content(content)
    , m_owner(owner)
    , m_library(help::HelpLibrary::builtIn())
    , m_searchIndex(std::make_unique<help::HelpSearch>(m_library.articles()))
    , m_topicId(help::kRootTopicId)
{
    m_search->setPlaceholderText(tr("Search help"));
    m_search->setAccessibleName(tr("Search help"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(theme::kControlHeight);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // Typing a search closes any open article.
        m_stack.clear();
        render();
    });
}

// Defined here because the header only forward-declares HelpSearch, and the unique_ptr needs the
// complete type to delete it.
HelpBrowser::~HelpBrowser() = default;

void HelpBrowser::showFor(const std::string& topicId)
{
    // An id that findTopic does not know is replaced by the root topic.
    m_topicId = help::findTopic(topicId) ? topicId : std::string(help::kRootTopicId);
    m_expanded.clear();
    for (const auto* topic : help::topicAncestry(m_topicId))
        m_expanded.emplace(topic->id);
    m_stack.clear();
    // Without the blocker, clearing a filled field would emit textChanged, and its handler would
    // render once more before the render below.
    const QSignalBlocker blocker(m_search);
    m_search->clear();
    m_focusAfterRender = m_search;
    render();
}

// Unlike showFor, this keeps the topic and the expanded rows and asks for no focus.
void HelpBrowser::reset()
{
    m_stack.clear();
    const QSignalBlocker blocker(m_search);
    m_search->clear();
    render();
}

// Unknown ids are dropped here, the only place that pushes onto the stack, so render can
// dereference the lookup of its top entry. An article that is opened twice is stacked twice, and
// Back then steps through both.
void HelpBrowser::openArticle(const std::string& articleId)
{
    if (!m_library.find(articleId))
        return;
    m_stack.push_back(articleId);
    render();
}

void HelpBrowser::clearContent()
{
    // Focus must not die with the widget that holds it, or Escape would reach nobody.
    if (QWidget* focus = QApplication::focusWidget();
        focus && focus != m_search && m_owner->isAncestorOf(focus))
        m_search->setFocus(Qt::OtherFocusReason);
    // takeAt hands over the layout item, so it must be deleted here; that does not delete its
    // widget. The stretch added by render has no widget and needs only this.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // A render often starts in the click handler of a button in this layout, so that
            // button must outlive its own signal. deleteLater waits for the event loop, and hiding
            // keeps the old widgets from showing until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void HelpBrowser::render()
{
    clearContent();
    if (!m_stack.empty())
        renderArticle(*m_library.find(m_stack.back()));
    else if (const QString query = m_search->text().trimmed(); !query.isEmpty())
        renderSearch(query);
    else
        renderHome();
    // The stretch takes the spare height, so a short view stays at the top.
    m_content->addStretch(1);
    if (m_focusAfterRender)
        m_focusAfterRender->setFocus(Qt::OtherFocusReason);
    // Both requests serve one render only; left set, they would pull the focus away from the
    // search field at the next typed character.
    m_focusAfterRender = nullptr;
    m_focusTopicId.clear();
    emit viewChanged();
}

void HelpBrowser::renderArticle(const help::HelpArticle& article)
{
    QWidget* parent = m_content->parentWidget();
    auto* back = new ActionButton(ActionButton::Variant::Secondary, tr("Back"), parent);
    back->setObjectName(QStringLiteral("helpBackButton"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (!m_stack.empty())
            m_stack.pop_back();
        // This request holds only if no article is left. With two stacked, Back leaves one, and
        // renderArticle replaces the request with its new Back button; with one stacked, the
        // search field gets the focus.
        m_focusAfterRender = m_search;
        render();
    });
    m_content->addWidget(back, 0, Qt::AlignLeft);
    m_focusAfterRender = back;

    auto* path = new PlainLabel(qs(m_library.topicPath(article)), parent);
    path->setObjectName(QStringLiteral("helpTopicPath"));
    path->setTextRole(TextRole::Muted);
    path->setFont(theme::font(theme::kFontSmall));
    path->setWordWrap(true);
    m_content->addWidget(path);
    auto* title = new Heading(qs(article.title), 2, parent);
    title->setObjectName(QStringLiteral("helpArticleTitle"));
    title->setWordWrap(true);
    m_content->addWidget(title);
    auto* summary = richLabel(
        QStringLiteral("<i>") + richText(article.summary) + QStringLiteral("</i>"), parent);
    summary->setObjectName(QStringLiteral("helpArticleSummary"));
    m_content->addWidget(summary);

    for (const auto& section : article.sections) {
        auto* heading = new Heading(qs(section.heading), 3, parent);
        heading->setWordWrap(true);
        m_content->addWidget(heading);
        for (const auto& paragraph : section.paragraphs)
            m_content->addWidget(richLabel(richText(paragraph), parent));
        if (!section.steps.empty())
            m_content->addWidget(richLabel(listHtml(section.steps, "ol"), parent));
        if (!section.bullets.empty())
            m_content->addWidget(richLabel(listHtml(section.bullets, "ul"), parent));
        // The headers decide whether a table is drawn; rows without headers are not shown.
        if (!section.table.headers.empty())
            m_content->addWidget(richLabel(tableHtml(section.table), parent));
    }

    if (article.relatedIds.empty())
        return;
    m_content->addWidget(new Heading(tr("Related"), 3, parent));
    for (const auto& id : article.relatedIds) {
        const auto* related = m_library.find(id);
        auto* button =
            new ActionButton(ActionButton::Variant::Secondary, qs(related->title), parent);
        button->setObjectName(QStringLiteral("helpRelated-") + qs(id));
        connect(button, &QPushButton::clicked, this, [this, id] { openArticle(id); });
        m_content->addWidget(button, 0, Qt::AlignLeft);
    }
}

void HelpBrowser::renderSearch(const QString& query)
{
    QWidget* parent = m_content->parentWidget();
    const auto results = m_searchIndex->search(query.toStdString(), m_topicId);
    if (results.empty()) {
        auto* none = new PlainLabel(tr("No help matches “%1”.").arg(query), parent);
        none->setObjectName(QStringLiteral("helpNoMatch"));
        none->setWordWrap(true);
        m_content->addWidget(none);
        return;
    }
    auto* heading = new Heading(tr("Search results"), 3, parent);
    heading->setObjectName(QStringLiteral("helpSearchResults"));
    m_content->addWidget(heading);
    for (const auto& result : results) {
        auto* link = linkButton(qs(result.article->title), parent);
        link->setObjectName(QStringLiteral("helpResult-") + qs(result.article->id));
        // The style sheet sets link fonts, so the weight goes through it too.
        link->setStyleSheet(QStringLiteral("font-weight: 600;"));
        // The handler keeps its own copy of the id, because the results are local and gone by the
        // time of a click.
        connect(link, &QPushButton::clicked, this, [this, id = result.article->id] {
            openArticle(id);
        });
        m_content->addWidget(link);
        auto* summary = new PlainLabel(qs(help::plainHelpText(result.article->summary)), parent);
        summary->setTextRole(TextRole::Muted);
        summary->setWordWrap(true);
        summary->setContentsMargins(theme::kSpaceM, 0, 0, theme::kSpaceS);
        m_content->addWidget(summary);
    }
}

void HelpBrowser::renderHome()
{
    QWidget* parent = m_content->parentWidget();
    m_content->addWidget(new Heading(tr("For this screen"), 3, parent));
    // Suggested ids that the library does not hold are skipped.
    for (const auto id : help::suggestedArticleIds(m_topicId))
        if (const auto* article = m_library.find(id)) {
            QWidget* link = articleLink(*article, 0);
            // At depth 0 articleLink returns the button itself, so this replaces the button's
            // "helpArticle-" name and does not name a wrapper.
            link->setObjectName(QStringLiteral("helpSuggestion-") + qs(article->id));
            m_content->addWidget(link);
        }

    m_content->addWidget(new Heading(tr("All topics"), 3, parent));
    auto* tree = new QWidget(parent);
    tree->setObjectName(QStringLiteral("helpTopics"));
    tree->setAccessibleName(tr("Help topics"));
    auto* treeLayout = new QVBoxLayout(tree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);
    m_content->addWidget(tree);
    // Rows are added to the tree's layout while it is the current target.
    QVBoxLayout* const outer = m_content;
    m_content = treeLayout;
    addTopicRows(std::string(help::kRootTopicId), 0);
    // The swap must be undone before returning: render adds its stretch to m_content next, and the
    // next clearContent would otherwise empty only the tree's layout and leave the headings
    // behind.
    m_content = outer;
}

// Walks the topics depth first: a topic's row, then its articles, then its child topics, the last
// two one level deeper. The starting topic gets no row of its own, so a call with the root at
// depth 0 puts the root's children at the left edge.
void HelpBrowser::addTopicRows(const std::string& topicId, int depth)
{
    QWidget* parent = m_content->parentWidget();
    for (const auto* topic : help::childTopics(topicId)) {
        const std::string id(topic->id);
        const bool expanded = m_expanded.contains(id);
        auto* row = new QPushButton(parent);
        row->setObjectName(QStringLiteral("helpTopic-") + qs(id));
        row->setAccessibleName(qs(std::string(topic->title)));
        row->setAccessibleDescription(expanded ? tr("expanded") : tr("collapsed"));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(theme::kControlHeight);
        row->setCheckable(true);
        row->setChecked(id == m_topicId); // the current screen's topic is highlighted
        theme::setStyleProperty(row, "navigationLink", true);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(theme::kSpaceM, 0, theme::kSpaceM, 0);
        auto* title = new QLabel(qs(std::string(topic->title)), row);
        title->setTextFormat(Qt::PlainText);
        title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
        auto* sign = new QLabel(expanded ? QStringLiteral("−") : QStringLiteral("+"), row);
        sign->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
        for (QLabel* label : {title, sign})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(title, 1);
        rowLayout->addWidget(sign);
        connect(row, &QPushButton::clicked, this, [this, id] {
            // erase returns the number of ids removed, so 0 means the topic was collapsed and is
            // now expanded. Ids of topics below it stay in the set, so they reappear as they were
            // when it is expanded again.
            if (!m_expanded.erase(id))
                m_expanded.insert(id);
            m_focusTopicId = id;
            render();
        });
        // The clicked row goes away with the old tree, so its replacement is recognised by id and
        // takes the focus, which lets the keyboard user carry on from there.
        if (id == m_focusTopicId)
            m_focusAfterRender = row;
        m_content->addWidget(indented(row, depth, parent));
        if (!expanded)
            continue;
        for (const auto* article : m_library.articlesOfTopic(id))
            m_content->addWidget(articleLink(*article, depth + 1));
        addTopicRows(id, depth + 1);
    }
}

// The parent comes from the current m_content, so the link belongs to the tree while renderHome
// has swapped the layout, and to the outer content otherwise.
QWidget* HelpBrowser::articleLink(const help::HelpArticle& article, int depth)
{
    QWidget* parent = m_content->parentWidget();
    auto* link = linkButton(qs(article.title), parent);
    link->setObjectName(QStringLiteral("helpArticle-") + qs(article.id));
    connect(link, &QPushButton::clicked, this, [this, id = article.id] { openArticle(id); });
    return indented(link, depth, parent);
}

} // namespace qv::ui
