#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qv::ui {

class PlainLabel;
class StatusChip;

// The frame around every screen once the program has started: a fixed header (navigation
// toggle, organisation and event name, user, role and mode chips, Help, Log out), the
// navigation drawer "Primary navigation", and the main area. In the Club Board layout the
// main area has almost no padding and the chips are compact. Below 900 px the drawer overlays
// the content and closes after each navigation.
class ApplicationShell final : public QWidget
{
    Q_OBJECT

public:
    struct Identity
    {
        QString organisationName; // "Quorvel" when unknown
        QString eventName;        // empty when no event is active
        std::optional<QString> userFirstName;
        std::optional<QString> userFullName;
        std::optional<QString> role;           // "ADMIN" / "OPERATOR"
        std::optional<QString> controllerMode; // "CONTROLLER" / "OBSERVER"
        bool signedIn = false;
    };
    struct NavigationTargets
    {
        bool admin = false;
        // The active event: a Club Board link for a timed club night, else the overview.
        std::optional<QString> currentEventPath;
        bool currentEventIsClubBoard = false;
        QString currentPath;
        // Whether the route guards let a path through as asked. An entry they would send
        // elsewhere is shown disabled with `unreachableHint`, rather than doing nothing.
        std::function<bool(const QString& path)> reachable;
        QString unreachableHint;
    };

    explicit ApplicationShell(const QString& versionCaption, QWidget* parent = nullptr);

    void setIdentity(const Identity& identity);
    void setNavigationTargets(const NavigationTargets& targets);
    // Replaces the main area's screen (the shell takes ownership) and moves focus into it.
    void setScreen(QWidget* screen);
    [[nodiscard]] QWidget* screen() const { return m_screen; }
    void setClubBoardLayout(bool clubBoard);
    void setNavigationCollapsed(bool collapsed);
    [[nodiscard]] bool navigationOpen() const;

signals:
    void navigateRequested(const QString& path);
    void logoutRequested();
    void helpRequested();
    // The user opened or closed the drawer on a wide window.
    void navigationCollapsedChanged(bool collapsed);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QVBoxLayout* outer);
    void buildDrawer(const QString& versionCaption);
    void rebuildLinks();
    void setDrawerOpen(bool open, bool byUser);
    void layoutDrawer();

    QWidget* m_header = nullptr;
    QToolButton* m_openNavigation = nullptr;
    PlainLabel* m_title = nullptr;
    PlainLabel* m_userChip = nullptr;
    StatusChip* m_roleChip = nullptr;
    StatusChip* m_modeChip = nullptr;
    QPushButton* m_logout = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_drawer = nullptr;
    QVBoxLayout* m_links = nullptr;
    QWidget* m_mainArea = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QWidget* m_screen = nullptr;
    Identity m_identity;
    NavigationTargets m_targets;
    bool m_drawerOpen = true;
    bool m_clubBoardLayout = false;
    // The drawer's state on wide windows, as the operator left it.
    bool m_navigationCollapsed = false;
    // Unknown until the first resize.
    std::optional<bool> m_narrowState;
};

} // namespace qv::ui
