#pragma once

#include "widgets/SideDrawer.h"

#include <string>

class QLineEdit;

namespace qv::ui {

class HelpBrowser;

// The help drawer: "Help" on the right, 560 pixels wide (at most the window), with the search
// field fixed under its heading and the help's views below. Closing it clears the search and
// the open articles; Escape closes it and focus returns where it was.
class HelpDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    static constexpr int kWidth = 560;

    explicit HelpDrawer(QWidget* host);

    // Opens (or, when open, refreshes) the drawer for a screen's topic.
    void openFor(const std::string& topicId);
    [[nodiscard]] HelpBrowser& browser() const { return *m_browser; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }

private:
    QLineEdit* m_search;
    HelpBrowser* m_browser;
};

} // namespace qv::ui
