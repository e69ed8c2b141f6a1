#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace qv::ui {

class HelpDrawer;
class HelpWindow;

// Opens help where the operator is: the drawer over the main window from the header's "Help"
// button or F1, or, when a dialog holds the keyboard, a help window beside that dialog (a
// dialog blocks the main window, so the drawer could not be used there).
class HelpController final : public QObject
{
    Q_OBJECT

public:
    using PathSource = std::function<std::string()>;

    // `host` is the main window's central widget; `currentPath` gives the routed screen's path.
    HelpController(QWidget* host, PathSource currentPath, QObject* parent = nullptr);
    ~HelpController() override;

    // Help for what has the focus now (F1 and the header button both come here).
    void open();
    [[nodiscard]] HelpDrawer* drawer() const;
    // The help window beside a dialog, while it is open.
    [[nodiscard]] HelpWindow* window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_host;
    PathSource m_currentPath;
    QPointer<HelpDrawer> m_drawer;
    QPointer<HelpWindow> m_window;
};

} // namespace qv::ui
