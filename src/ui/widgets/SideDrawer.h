#pragma once

#include <QFrame>
#include <QPointer>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class Heading;

// A panel that slides over the content from the right (or left) edge of its host, full height,
// with a heading, a close button, a scrolling body and a footer for its buttons. It takes the
// whole width on narrow windows. Escape closes it; focus returns where it was before opening.
class SideDrawer : public QFrame
{
    Q_OBJECT

public:
    enum class Edge
    {
        Left,
        Right
    };

    // The host is the widget the drawer covers (usually the main window's central widget).
    SideDrawer(const QString& title, int width, QWidget* host, Edge edge = Edge::Right);

    [[nodiscard]] Heading* titleHeading() const { return m_title; }
    [[nodiscard]] QVBoxLayout* bodyLayout() const { return m_body; }
    [[nodiscard]] QHBoxLayout* footerLayout() const { return m_footer; }
    [[nodiscard]] QToolButton* closeButton() const { return m_closeButton; }
    // "Close" unless changed, e.g. "Close help".
    void setCloseAccessibleName(const QString& name);

    [[nodiscard]] int drawerWidth() const { return m_width; }
    [[nodiscard]] Edge edge() const { return m_edge; }
    [[nodiscard]] bool isOpen() const { return isVisible(); }

public slots:
    void openDrawer();
    void closeDrawer();

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    int m_width;
    Edge m_edge;
    Heading* m_title;
    QToolButton* m_closeButton;
    QVBoxLayout* m_body;
    QHBoxLayout* m_footer;
    QPointer<QWidget> m_returnFocusTo;
};

} // namespace qv::ui
