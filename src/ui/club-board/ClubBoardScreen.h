#pragma once

#include "club-board/BoardContext.h"
#include "club-board/BoardText.h"
#include "club-board/ClubBoardFacade.h"
#include "domain/User.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "runtime/control/EventSession.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qv::ui {
class ActionButton;
class Heading;
class PlainLabel;
class SideDrawer;
} // namespace qv::ui

namespace qv::ui::editing {
class BoardProposalEditing;
class EditItemBinder;
class ProposalEditingFacade;
struct EditItem;
} // namespace qv::ui::editing

namespace qv::ui::recovery {
class BoardRecoveryControls;
class LifecycleFacade;
struct BoardRecoveryHooks;
} // namespace qv::ui::recovery

namespace qv::ui::board {

class CourtCard;

// The live screen of a running club night: every court with its players, the countdown, the
// round status, the checked-in players in tabs (the Waiting tab in waiting order) and the
// footer of event controls. It renders the window's open event and changes it only through the
// facade; in an observing window every control that would change the event is disabled. In
// full screen (F11) it becomes the hall's board: sizes follow the screen so names and the
// countdown read from across the room.
class ClubBoardScreen final : public QWidget
{
    Q_OBJECT

public:
    enum class Section
    {
        BOARD,
        PLAYERS,
        CONTROLS
    };

    ClubBoardScreen(ClubBoardFacade& facade,
                    const platform::Clock& clock,
                    platform::Scheduler& scheduler,
                    QWidget* parent = nullptr);
    ~ClubBoardScreen() override;

    // The open event as the window's event session shows it.
    void setSession(const runtime::EventSessionState& session);
    // Follows the window's full-screen state unless set here (tests).
    void setPresentation(bool presentation);
    [[nodiscard]] bool presentation() const { return m_presentation; }
    [[nodiscard]] bool isController() const;
    // The view of the night the board draws.
    [[nodiscard]] const BoardView& view() const { return m_view; }
    // Shows a notice over the board (outcomes of board actions).
    void notify(Toast::Severity severity, const QString& message);
    // Continue Event, Finish Round Now and Event Status & Controls; the board fills in its own
    // hooks (notices, refresh, start, pause, courts section, return to waiting).
    void setLifecycle(recovery::LifecycleFacade& facade, const recovery::BoardRecoveryHooks& hooks);
    [[nodiscard]] recovery::BoardRecoveryControls* recoveryControls() const { return m_recovery; }
    // Editing the next round's proposal, for the signed-in user's role.
    void setEditing(editing::ProposalEditingFacade& facade, std::optional<domain::Role> role);
    [[nodiscard]] editing::BoardProposalEditing& editing() const { return *m_editing; }

signals:
    void returnHomeRequested();
    void viewSummaryRequested(const QString& eventId);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The rooms, built once (each in its own file) and drawn again with every view.
    void buildSectionBar();
    void buildWaitingPanel();
    void buildCourtsPanel();
    void buildFooter();

    void render();
    void renderMessage(const QString& title, const QString& text, bool withHome, bool withSummary);
    void renderWaiting();
    void renderCourts();
    [[nodiscard]] int courtsWidth() const;
    void renderControls();
    void renderSections();
    void placeToasts();
    // The editing button, its companions and caption, and the items' outlines.
    void renderEditing();
    // Makes the proposed players on the court cards into editing items and puts the
    // next-assignment selectors under empty courts.
    void bindCourtCards();
    [[nodiscard]] std::optional<editing::EditItem> editItemFor(const PlayerView& player) const;
    void updateCountdown();
    void armCountdown();
    [[nodiscard]] BoardTypography typography() const;
    [[nodiscard]] BoardContext context();
    [[nodiscard]] EventRef eventRef() const;
    QWidget* buildRow(const PlayerView& player, PlayerList list);
    void runCommand(const QString& failurePrefix,
                    std::function<void(ClubBoardFacade::Done<CommandReport>)> call,
                    bool footer = false);
    void toggleCourt(const QString& courtId, bool enabled);

    void openCheckIn(bool newPlayer, std::function<void()> afterClose = {});
    void openClubPlayers();
    void openPlayerDetails(const std::string& playerId,
                           std::optional<domain::Player> record = std::nullopt);
    void openPair(const std::string& playerId);
    void openPayment(const std::string& playerId);
    void openSettings();
    void openEndEvent();
    void openGenerateAndStart();
    void openLiveMatching();
    void updateLiveMatching();
    void startRound();

    ClubBoardFacade& m_facade;
    const platform::Clock& m_clock;
    platform::Scheduler& m_scheduler;
    runtime::EventSessionState m_session;
    BoardView m_view;
    std::optional<std::int64_t> m_deadline;
    platform::CancelHandle m_tick;
    bool m_presentation = false;
    bool m_presentationForced = false;
    bool m_footerBusy = false;
    bool m_courtToggleBusy = false;
    // Card columns of the last court render.
    int m_courtColumns = 0;
    Section m_section = Section::BOARD;
    PlayerList m_tab = PlayerList::WAITING;

    QStackedWidget* m_pages;
    QWidget* m_messagePage;
    QWidget* m_boardPage;
    Heading* m_hiddenHeading;
    QWidget* m_sectionBar;
    QWidget* m_waitingPanel;
    QWidget* m_courtsPanel;
    QWidget* m_footer;
    ActionButton* m_checkInButton;
    QTabBar* m_tabs;
    QScrollArea* m_listArea;
    QWidget* m_list;
    PlainLabel* m_countdown;
    PlainLabel* m_roundStatus;
    PlainLabel* m_notice;
    ActionButton* m_refreshButton;
    QScrollArea* m_courtsArea;
    QWidget* m_courtsGrid;
    std::vector<CourtCard*> m_cards;
    PlainLabel* m_summary;
    QWidget* m_footerButtons;
    QVBoxLayout* m_toasts;
    QWidget* m_toastColumn;
    QPointer<QWidget> m_watchedWindow;
    QPointer<SideDrawer> m_drawer;
    QVBoxLayout* m_controlsColumn = nullptr;
    recovery::BoardRecoveryControls* m_recovery = nullptr;
    editing::ProposalEditingFacade* m_editingFacade = nullptr;
    std::optional<domain::Role> m_role;
    editing::BoardProposalEditing* m_editing;
    editing::EditItemBinder* m_binder;
    ActionButton* m_editButton;
    ActionButton* m_chooseStartButton;
    ActionButton* m_rebuildButton;
    PlainLabel* m_editingCaption;
};

} // namespace qv::ui::board
