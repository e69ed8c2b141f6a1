/*
 * Builds the window frame once, then redraws parts of it from stored state. The constructor lays
 * out the header, body, drawer and main area; after that setIdentity() fills the header,
 * setNavigationTargets() rebuilds the links and setScreen() swaps the content. Whether the drawer
 * shows is held in m_drawerOpen, which layoutDrawer() turns into visibility and a parent widget.
 * m_navigationCollapsed keeps the wide-window choice apart from it, so a narrow window can close
 * the drawer without losing that choice. Clicks on links, Help and Log out leave as signals; the
 * shell does not change the route itself.
 */
#include "shell/ApplicationShell.h"

#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

// "ADMIN" -> "Admin": only the first letter capital.
QString capitalised(const QString& word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1).toLower();
}

QPushButton* navigationLink(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(escapeMnemonic(label), parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // The plain label, since the button's own text is the escaped form.
    button->setAccessibleName(label);
    theme::setStyleProperty(button, "navigationLink", true);
    return button;
}

} // namespace

ApplicationShell::ApplicationShell(const QString& versionCaption, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("applicationShell"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildHeader(outer);

    // The body must exist before buildDrawer(), which parents the drawer to it. The drawer is
    // added first so that it sits at index 0, left of the main area; layoutDrawer() puts it back
    // at that index.
    m_body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    outer->addWidget(m_body, 1);
    buildDrawer(versionCaption);
    bodyLayout->addWidget(m_drawer);

    m_mainArea = new QWidget(m_body);
    m_mainArea->setObjectName(QStringLiteral("mainArea"));
    m_mainArea->setAccessibleName(tr("Main content"));
    // Lets the area take focus by Tab and by click, besides the focus setScreen() gives it.
    m_mainArea->setFocusPolicy(Qt::StrongFocus);
    m_mainLayout = new QVBoxLayout(m_mainArea);
    m_mainLayout->setContentsMargins(theme::kContentPadding,
                                     theme::kContentPadding,
                                     theme::kContentPadding,
                                     theme::kContentPadding);
    bodyLayout->addWidget(m_mainArea, 1);
    // Fills the header with its fallbacks: the default title, a dash for the initial, an unknown
    // role and no Log out button. It writes to the header's labels, so it has to come after
    // buildHeader().
    setIdentity({});
}

void ApplicationShell::buildHeader(QVBoxLayout* outer)
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("shellHeader"));
    m_header->setFixedHeight(theme::kHeaderHeight);
    theme::setStyleProperty(m_header, "surface", "header");
    auto* layout = new QHBoxLayout(m_header);
    layout->setContentsMargins(theme::kSpaceM, 0, theme::kSpaceM, 0);
    layout->setSpacing(theme::kSpaceM);

    m_openNavigation = new QToolButton(m_header);
    m_openNavigation->setText(QStringLiteral("☰"));
    m_openNavigation->setAccessibleName(tr("Open navigation"));
    m_openNavigation->setToolTip(tr("Open navigation"));
    // Passed as a user action, so on a wide window the choice is remembered and signalled.
    connect(m_openNavigation, &QToolButton::clicked, this, [this] { setDrawerOpen(true, true); });
    layout->addWidget(m_openNavigation);

    m_title = new PlainLabel(m_header);
    m_title->setObjectName(QStringLiteral("shellTitle"));
    m_title->setElideMode(Qt::ElideRight);
    m_title->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    layout->addWidget(m_title, 1);

    m_userChip = new PlainLabel(m_header);
    m_userChip->setObjectName(QStringLiteral("userChip"));
    m_userChip->setAlignment(Qt::AlignCenter);
    m_userChip->setFixedSize(32, 32);
    theme::setStyleProperty(m_userChip, "avatar", true);
    layout->addWidget(m_userChip);
    // Created without a parent; adding it to the layout makes m_header its parent.
    m_roleChip = new StatusChip(QString(), Tone::Neutral);
    m_roleChip->setObjectName(QStringLiteral("roleChip"));
    layout->addWidget(m_roleChip);
    m_modeChip = new StatusChip(QString(), Tone::Info);
    m_modeChip->setObjectName(QStringLiteral("modeChip"));
    layout->addWidget(m_modeChip);

    auto* help = new ActionButton(ActionButton::Variant::Secondary, tr("Help"), m_header);
    help->setObjectName(QStringLiteral("helpButton"));
    connect(help, &QPushButton::clicked, this, &ApplicationShell::helpRequested);
    layout->addWidget(help);
    m_logout = new ActionButton(ActionButton::Variant::Secondary, tr("Log out"), m_header);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    connect(m_logout, &QPushButton::clicked, this, &ApplicationShell::logoutRequested);
    layout->addWidget(m_logout);
    outer->addWidget(m_header);
}

void ApplicationShell::buildDrawer(const QString& versionCaption)
{
    m_drawer = new QWidget(m_body);
    m_drawer->setObjectName(QStringLiteral("navigationDrawer"));
    m_drawer->setAccessibleName(tr("Primary navigation"));
    m_drawer->setFixedWidth(theme::kNavigationDrawerWidth);
    theme::setStyleProperty(m_drawer, "surface", "drawer");
    auto* layout = new QVBoxLayout(m_drawer);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceL, theme::kSpaceM, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceXs);

    auto* close = new QToolButton(m_drawer);
    close->setText(QStringLiteral("‹"));
    close->setAccessibleName(tr("Close navigation"));
    close->setToolTip(tr("Close navigation"));
    connect(close, &QToolButton::clicked, this, [this] { setDrawerOpen(false, true); });
    layout->addWidget(close, 0, Qt::AlignRight);

    // The links get a layout of their own, so rebuildLinks() can empty it without touching the
    // close button above or the stretch and version caption below.
    m_links = new QVBoxLayout;
    m_links->setSpacing(theme::kSpaceXs);
    layout->addLayout(m_links);
    layout->addStretch(1);
    auto* caption = new PlainLabel(versionCaption, m_drawer);
    caption->setObjectName(QStringLiteral("versionCaption"));
    caption->setTextRole(TextRole::Muted);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    // With the default targets this gives Home, a disabled Current Event with its hint, and
    // Reports.
    rebuildLinks();
}

// Discards the whole list and builds it again from m_targets, because which entries exist, are
// enabled or are checked all depends on it.
void ApplicationShell::rebuildLinks()
{
    // takeAt() hands over the layout item, so it is deleted here. The widget inside waits for
    // deleteLater(), because a rebuild may be set off by navigateRequested while the clicked
    // link's handler is still running.
    while (auto* item = m_links->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    bool anyUnreachable = false;
    const auto addLink = [this, &anyUnreachable](const QString& label, const QString& path) {
        auto* link = navigationLink(label, m_drawer);
        // A prefix match, so a deeper path such as "/reports/x" still marks Reports.
        link->setChecked(m_targets.currentPath.startsWith(path));
        // Without a `reachable` function every path counts as open. A disabled entry returns
        // before the connect below, so it has no click handler.
        if (m_targets.reachable && !m_targets.reachable(path)) {
            link->setEnabled(false);
            link->setToolTip(m_targets.unreachableHint);
            m_links->addWidget(link);
            anyUnreachable = true;
            return;
        }
        connect(link, &QPushButton::clicked, this, [this, link, path] {
            // The click has already toggled the checkable button. Setting the mark from the
            // current path again keeps it on the real route until the next rebuild, even if the
            // navigation is refused.
            link->setChecked(m_targets.currentPath.startsWith(path));
            emit navigateRequested(path);
            // On a narrow window the drawer covers the content, so it closes after the request; it
            // is not recorded as the operator's choice.
            if (theme::isNarrow(width()))
                setDrawerOpen(false, false);
        });
        m_links->addWidget(link);
    };
    addLink(tr("Home"), QStringLiteral("/home"));
    // Without an event the entry stays in place but disabled, with its own hint below. It does not
    // set anyUnreachable, so it alone does not bring up the hint at the top.
    if (!m_targets.currentEventPath) {
        auto* current = navigationLink(tr("Current Event"), m_drawer);
        current->setEnabled(false);
        current->setToolTip(tr("Open or start an Event from Home"));
        m_links->addWidget(current);
        auto* hint = new PlainLabel(tr("Open or start an Event from Home"), m_drawer);
        hint->setTextRole(TextRole::Muted);
        hint->setContentsMargins(theme::kSpaceM, 0, 0, 0);
        hint->setWordWrap(true);
        m_links->addWidget(hint);
    } else {
        addLink(m_targets.currentEventIsClubBoard ? tr("Club Board") : tr("Current Event"),
                *m_targets.currentEventPath);
    }
    addLink(tr("Reports"), QStringLiteral("/reports"));
    if (m_targets.admin) {
        auto* section = new PlainLabel(tr("Administration"), m_drawer);
        section->setTextRole(TextRole::Muted);
        section->setContentsMargins(0, theme::kSpaceM, 0, 0);
        m_links->addWidget(section);
        // These go through addLink() too, so an admin entry can still be disabled by `reachable`.
        const std::pair<QString, QString> adminLinks[] = {
            {tr("Club Players"), QStringLiteral("/admin/players")},
            {tr("Club Courts"), QStringLiteral("/admin/courts")},
            {tr("Events"), QStringLiteral("/admin/events")},
            {tr("Event Templates"), QStringLiteral("/admin/club-event")},
            {tr("Users"), QStringLiteral("/admin/users")},
            {tr("Organisation"), QStringLiteral("/admin/organisation")},
            {tr("Data"), QStringLiteral("/admin/data")},
        };
        for (const auto& [label, path] : adminLinks)
            addLink(label, path);
    }
    // Decided only after all entries are added, since any of them may be the unreachable one;
    // index 0 then puts the hint on top.
    if (anyUnreachable && !m_targets.unreachableHint.isEmpty()) {
        // Said once, above the entries, so greyed-out entries never look broken.
        auto* hint = new PlainLabel(m_targets.unreachableHint, m_drawer);
        hint->setObjectName(QStringLiteral("unreachableHint"));
        hint->setTextRole(TextRole::Muted);
        hint->setWordWrap(true);
        m_links->insertWidget(0, hint);
    }
}

// Rewrites the header from the given identity and keeps a copy, so that setClubBoardLayout() can
// run it again when only the layout has changed.
void ApplicationShell::setIdentity(const Identity& identity)
{
    m_identity = identity;
    QString title =
        identity.organisationName.isEmpty() ? QStringLiteral("Quorvel") : identity.organisationName;
    // Organisation "Northside" with event "Spring Cup" gives "Northside · Spring Cup"; without an
    // event the title is just "Northside".
    if (!identity.eventName.isEmpty())
        title += QStringLiteral(" · ") + identity.eventName;
    m_title->setText(title);

    // "ana" gives "A"; a missing or empty first name gives the dash.
    const QString initial = identity.userFirstName && !identity.userFirstName->isEmpty()
                                ? identity.userFirstName->left(1).toUpper()
                                : QStringLiteral("—");
    m_userChip->setTextAndToolTip(initial, identity.userFullName.value_or(tr("Unknown user")));
    m_userChip->setAccessibleName(identity.userFullName.value_or(tr("Unknown user")));
    m_roleChip->setText(
        tr("Role: %1").arg(identity.role ? capitalised(*identity.role) : tr("Unknown")));
    // An empty optional does not equal "ADMIN", so an unknown role gets the neutral tone.
    m_roleChip->setTone(identity.role == QStringLiteral("ADMIN") ? Tone::Success : Tone::Neutral);
    m_modeChip->setText(
        tr("Mode: %1")
            .arg(identity.controllerMode ? capitalised(*identity.controllerMode) : QString()));
    // The Club Board layout shows this chip even when no mode is known, so visibility depends on
    // the layout as well as the identity.
    m_modeChip->setVisible(identity.controllerMode.has_value() || m_clubBoardLayout);
    m_logout->setVisible(identity.signedIn);
}

// The checked entry is worked out from currentPath during the rebuild, so call this after each
// route change to move the mark.
void ApplicationShell::setNavigationTargets(const NavigationTargets& targets)
{
    m_targets = targets;
    rebuildLinks();
}

// Pass a new widget each time: the previous screen is scheduled for deletion before the next one
// is added. Null empties the area and leaves the focus where it was.
void ApplicationShell::setScreen(QWidget* screen)
{
    if (m_screen) {
        m_mainLayout->removeWidget(m_screen);
        // Deferred, so a screen that asked for its own replacement can finish the handler it is
        // in.
        m_screen->deleteLater();
    }
    m_screen = screen;
    if (screen) {
        m_mainLayout->addWidget(screen);
        // After each route change the keyboard focus moves to the main area.
        m_mainArea->setFocus(Qt::OtherFocusReason);
    }
}

void ApplicationShell::setClubBoardLayout(bool clubBoard)
{
    m_clubBoardLayout = clubBoard;
    const int padding = clubBoard ? theme::kBoardContentPadding : theme::kContentPadding;
    m_mainLayout->setContentsMargins(padding, padding, padding, padding);
    // Refreshes the mode chip, whose visibility depends on m_clubBoardLayout.
    setIdentity(m_identity);
}

// Applies a choice from outside without emitting navigationCollapsedChanged. On a narrow window it
// is only stored, and resizeEvent() uses it once the window becomes wide.
void ApplicationShell::setNavigationCollapsed(bool collapsed)
{
    m_navigationCollapsed = collapsed;
    if (!theme::isNarrow(width()))
        setDrawerOpen(!collapsed, false);
}

bool ApplicationShell::navigationOpen() const
{
    return m_drawerOpen;
}

void ApplicationShell::setDrawerOpen(bool open, bool byUser)
{
    m_drawerOpen = open;
    layoutDrawer();
    // Opening or closing the overlay on a narrow window says nothing about the wide layout, so
    // only a user's change on a wide window updates the stored choice.
    if (byUser && !theme::isNarrow(width())) {
        m_navigationCollapsed = !open;
        emit navigationCollapsedChanged(!open);
    }
}

// Moves the drawer between two parents: the shell itself while it floats over the content, and
// m_body, where the layout gives it a column, in every other case.
void ApplicationShell::layoutDrawer()
{
    const bool narrow = theme::isNarrow(width());
    m_openNavigation->setVisible(!m_drawerOpen);
    m_drawer->setVisible(m_drawerOpen);
    if (narrow && m_drawerOpen) {
        // Overlay the content instead of pushing it aside.
        m_drawer->setParent(this);
        // No layout manages the floating drawer, so it is placed by hand from below the header to
        // the bottom edge.
        m_drawer->setGeometry(0,
                              theme::kHeaderHeight,
                              theme::kNavigationDrawerWidth,
                              height() - theme::kHeaderHeight);
        m_drawer->raise();
        // Changing the parent hides a widget, so it must be shown again.
        m_drawer->show();
    } else if (m_drawer->parentWidget() != m_body) {
        // Leaving m_body took the drawer out of the body layout, so it is inserted again at index
        // 0, left of the main area. A drawer closed on a narrow window comes back here too,
        // hidden.
        m_drawer->setParent(m_body);
        static_cast<QHBoxLayout*>(m_body->layout())->insertWidget(0, m_drawer);
        m_drawer->setVisible(m_drawerOpen);
    }
}

void ApplicationShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = theme::isNarrow(width());
    // An empty m_narrowState differs from both true and false, so the first resize sets the
    // starting state. Later resizes that stay on the same side of the limit keep the drawer as it
    // is.
    if (narrow != m_narrowState) {
        m_narrowState = narrow;
        // A narrow window starts with the drawer closed over the content; a wide one shows it
        // as the operator last left it.
        m_drawerOpen = !narrow && !m_navigationCollapsed;
    }
    // Runs on every resize, so an open overlay follows the window's height.
    layoutDrawer();
}

} // namespace qv::ui
