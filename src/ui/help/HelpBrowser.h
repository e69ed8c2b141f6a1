#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace qv::help {
class HelpLibrary;
class HelpSearch;
struct HelpArticle;
} // namespace qv::help

namespace qv::ui {

// What the help shows, drawn into a layout under a search field: an open article (articles
// opened from results, lists or related links stack up, "Back" pops one), the search results
// while the search is not blank, or else "For this screen" and the topic tree. The drawer and
// the help window of dialogs both use it.
class HelpBrowser final : public QObject
{
    Q_OBJECT

public:
    // `content` is the layout the views are drawn into; `search` the field above it.
    HelpBrowser(QLineEdit* search, QVBoxLayout* content, QWidget* owner);
    ~HelpBrowser() override;

    // Starts afresh for a screen's topic: the topic and its ancestors expanded, nothing open,
    // the search empty, focus in the search field.
    void showFor(const std::string& topicId);
    // Clears the search and the open articles.
    void reset();
    void openArticle(const std::string& articleId);

    [[nodiscard]] const std::string& topicId() const { return m_topicId; }
    [[nodiscard]] const std::vector<std::string>& openArticles() const { return m_stack; }

signals:
    // The view was drawn again (the owner scrolls back to the top).
    void viewChanged();

private:
    void render();
    void clearContent();
    void renderArticle(const help::HelpArticle& article);
    void renderSearch(const QString& query);
    void renderHome();
    void addTopicRows(const std::string& topicId, int depth);
    QWidget* articleLink(const help::HelpArticle& article, int depth);

    QLineEdit* m_search;
    QVBoxLayout* m_content;
    QWidget* m_owner;
    const help::HelpLibrary& m_library;
    std::unique_ptr<help::HelpSearch> m_searchIndex;
    std::string m_topicId;
    std::vector<std::string> m_stack;
    std::set<std::string> m_expanded;
    // The topic row that keeps focus when the tree is drawn again after a toggle.
    std::string m_focusTopicId;
    QPointer<QWidget> m_focusAfterRender;
};

} // namespace qv::ui
