#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace qv::ui {

class HelpBrowser;

// Help beside a dialog that holds the keyboard (the check-in dialog, for example): the same
// views as the drawer in a window of its own, which the dialog does not block. Escape or "×"
// closes it and the dialog has the focus again.
class HelpWindow final : public QDialog
{
    Q_OBJECT

public:
    HelpWindow(const std::string& topicId, QWidget* dialog);

    [[nodiscard]] HelpBrowser& browser() const { return *m_browser; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }

private:
    QLineEdit* m_search;
    HelpBrowser* m_browser;
};

} // namespace qv::ui
