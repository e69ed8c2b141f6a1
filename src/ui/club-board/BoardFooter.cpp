// The footer of the Club Board: the night's summary and its event controls.
#include "club-board/BoardScreenParts.h"
#include "club-board/ClubBoardScreen.h"
#include "editing/BoardProposalEditing.h"
#include "recovery/BoardRecoveryControls.h"
#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::board {

using namespace parts;

// The footer: the summary line above the event controls.
void ClubBoardScreen::buildFooter()
{
    m_footer->setObjectName(QStringLiteral("eventControls"));
    m_footer->setAccessibleName(tr("Event controls"));
    m_footer->setProperty("card", true);
    // The summary reads as one line above the controls: beside them it was squeezed into a
    // column of single words, and a changeover's six controls pushed the board past the window.
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(
        theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    footerLayout->setSpacing(theme::kSpaceS);
    m_summary->setObjectName(QStringLiteral("boardSummary"));
    m_summary->setWordWrap(true);
    footerLayout->addWidget(m_summary);
    auto* footerButtonsLayout = new QGridLayout(m_footerButtons);
    footerButtonsLayout->setContentsMargins(0, 0, 0, 0);
    footerButtonsLayout->setSpacing(theme::kSpaceS);
    // Right alignment keeps the buttons at their own width instead of stretching them across the
    // footer.
    footerLayout->addWidget(m_footerButtons, 0, Qt::AlignRight);
}

// Redraws the header's texts, the notice and the footer from m_view, m_session and the editing
// state. The footer buttons are created afresh on each call, so a pointer to one must not be kept
// from one call to the next.
void ClubBoardScreen::renderControls()
{
    const BoardTypography type = typography();
    const auto& permissions = m_view.permissions;
    m_countdown->setFont(theme::font(type.countdown, QFont::Bold));
    // Reserves the width of "00:00" plus 8 pixels, so the header does not shift as the digits
    // change. The font has to be set first, because the metrics are read from it.
    m_countdown->setMinimumWidth(
        QFontMetrics(m_countdown->font()).horizontalAdvance(QStringLiteral("00:00")) + 8);
    // Multiplying before dividing keeps the integer result close: a status size of 20 becomes 26
    // in presentation mode, while 4 / 3 on its own would be 1 and change nothing.
    m_roundStatus->setFont(
        theme::font(m_presentation ? type.status * 4 / 3 : type.status, QFont::DemiBold));
    m_roundStatus->setTextAndToolTip(roundStatusText(m_view), roundStatusText(m_view));
    // Three quarters of the status size, but never smaller than the body font.
    m_summary->setFont(
        theme::font(std::max(theme::kFontBody, type.status * 3 / 4), QFont::DemiBold));
    m_summary->setText(summaryText(m_view.counts));

    // With recovery controls present, a failed refresh is flagged on Event Status & Controls
    // below, so the header's own button stays hidden.
    m_refreshButton->setVisible(m_session.refreshError.has_value() && !m_recovery);
    QString notice;
    // The notice can hold up to three messages, each on a new line: the refresh error, the held
    // event and the read-only hint. With none of them the banner is hidden.
    if (m_session.refreshError)
        notice = fromStd(*m_session.refreshError);
    if (m_view.held) {
        // The reason code appears only in the fallback text; with recovery controls, their own
        // held notice is used.
        const QString reason = fromStd(m_session.recoveryReason.value_or("RECOVERY_REQUIRED"));
        notice =
            (notice.isEmpty() ? QString() : notice + QLatin1Char('\n'))
            + (m_recovery
                   ? m_recovery->heldNotice()
                   : tr("This Club Event is held (%1) and needs recovery before play continues.")
                         .arg(reason));
    }
    if (!permissions.control)
        notice =
            (notice.isEmpty() ? QString() : notice + QLatin1Char('\n'))
            + tr(
                "Observing: another window controls this Club Event. The board is read-only here.");
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());

    auto* grid = static_cast<QGridLayout*>(m_footerButtons->layout());
    clearLayout(grid);
    std::vector<QWidget*> placed;
    // For example, a buttonHeight of 80 gives 60, unless kTouchHeight is larger.
    const int height = std::max(kTouchHeight, type.buttonHeight * 3 / 4);
    if (m_recovery) {
        // The status button is always offered with recovery controls; a failed refresh changes its
        // colour, accessible name and tooltip but not its label.
        const bool refreshNeeded = m_session.refreshError.has_value();
        auto* status = footerButton(m_footerButtons,
                                    refreshNeeded ? ActionButton::Variant::Warning
                                                  : ActionButton::Variant::Secondary,
                                    tr("Event Status & Controls"),
                                    height);
        status->setObjectName(QStringLiteral("eventStatusButton"));
        if (refreshNeeded) {
            status->setAccessibleName(tr("Event Status & Controls: refresh needed"));
            status->setToolTip(tr("Event data could not be refreshed. Open controls to retry."));
        }
        connect(status, &QPushButton::clicked, this, [this] { m_recovery->openDrawer(false); });
        placed.push_back(status);
    }
    auto* settings = footerButton(
        m_footerButtons, ActionButton::Variant::Secondary, tr("Event settings"), height);
    // Settings and End Event depend on their permissions alone, not on m_footerBusy or on open
    // editing.
    settings->setEnabled(permissions.editSettings);
    connect(settings, &QPushButton::clicked, this, &ClubBoardScreen::openSettings);
    placed.push_back(settings);
    auto* end =
        footerButton(m_footerButtons, ActionButton::Variant::Danger, tr("End Event"), height);
    end->setEnabled(permissions.endEvent);
    connect(end, &QPushButton::clicked, this, &ClubBoardScreen::openEndEvent);
    placed.push_back(end);
    auto* liveMatching = footerButton(
        m_footerButtons, ActionButton::Variant::Secondary, tr("Live Matching"), height);
    liveMatching->setObjectName(QStringLiteral("liveMatchingButton"));
    connect(liveMatching, &QPushButton::clicked, this, &ClubBoardScreen::openLiveMatching);
    placed.push_back(liveMatching);
    auto* players =
        footerButton(m_footerButtons, ActionButton::Variant::Secondary, tr("Club Players"), height);
    connect(players, &QPushButton::clicked, this, &ClubBoardScreen::openClubPlayers);
    placed.push_back(players);

    // The night says which round commands its phase offers; the board holds them back while
    // one of its own calls or the editing of the next round is under way.
    const bool editingOpen = m_editing->session().has_value() || m_editing->busy();
    for (const runtime::RoundCommandView& offered : permissions.roundCommands) {
        using runtime::RoundCommand;
        // With Event Status & Controls a paused night is resumed there, after its assignments
        // are checked, and a held automatic start is released by Continue Event, which checks
        // the next round first.
        if (m_recovery
            && (offered.command == RoundCommand::RESUME_EVENT
                || offered.command == RoundCommand::RESUME_AUTO_START))
            continue;
        QString label;
        auto variant = ActionButton::Variant::Secondary;
        // The common condition for every round command: this window has control, the event reports
        // the command as possible, and no footer command is running. The start commands narrow it
        // further below.
        bool enabled = permissions.control && offered.possible && !m_footerBusy;
        std::function<void()> action;
        switch (offered.command) {
        case RoundCommand::PAUSE_EVENT:
            label = tr("Pause Event");
            // The event reference is taken when the command runs, not when the button is drawn, so
            // it names the event as the board has it at that time.
            action = [this] {
                runCommand(
                    QString(),
                    [this](auto done) { m_facade.pauseEvent(eventRef(), std::move(done)); },
                    true);
            };
            break;
        case RoundCommand::RESUME_EVENT:
            label = tr("Resume Event");
            variant = ActionButton::Variant::Primary;
            action = [this] {
                runCommand(
                    QString(),
                    [this](auto done) { m_facade.resumeEvent(eventRef(), std::move(done)); },
                    true);
            };
            break;
        case RoundCommand::PAUSE_AUTO_START:
        case RoundCommand::RESUME_AUTO_START: {
            // Both commands share one facade call: pause is true for PAUSE_AUTO_START and false
            // for RESUME_AUTO_START, and is captured by value because the button outlives this
            // loop.
            const bool pause = offered.command == RoundCommand::PAUSE_AUTO_START;
            label = pause ? tr("Pause Auto Start") : tr("Resume Auto Start");
            action = [this, pause] {
                runCommand(
                    QString(),
                    [this, pause](auto done) {
                        m_facade.pauseAutoStart(eventRef(), pause, std::move(done));
                    },
                    true);
            };
            break;
        }
        case RoundCommand::START_ROUND_EARLY:
            label = tr("Start Round Early");
            variant = ActionButton::Variant::Primary;
            // Open editing blocks only the two start commands, since a start would use proposals
            // still being changed; pausing and resuming stay available.
            enabled = enabled && !editingOpen;
            action = [this] { startRound(); };
            break;
        case RoundCommand::START_ROUND:
            label = m_footerBusy ? tr("Starting…") : tr("Start Round");
            variant = ActionButton::Variant::Primary;
            enabled = enabled && !editingOpen;
            action = [this] {
                // Checked at the click, not at drawing time: a pending proposal starts at once,
                // otherwise the dialog for generating and starting opens.
                if (m_view.hasPendingProposal)
                    startRound();
                else
                    openGenerateAndStart();
            };
            break;
        }
        auto* button = footerButton(m_footerButtons, variant, label, height);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, std::move(action));
        placed.push_back(button);
    }

    // Up to five controls share one row; more take two rows, so the footer never asks for more
    // width than the board has at 1280 pixels.
    const int count = static_cast<int>(placed.size());
    // Rounding up leaves the spare place in the second row. Seven controls give perRow 4, so rows
    // of four and three, and index 5 lands in row 1, column 1.
    const int perRow = count <= 5 ? std::max(count, 1) : (count + 1) / 2;
    for (int index = 0; index < count; ++index)
        grid->addWidget(placed[static_cast<std::size_t>(index)], index / perRow, index % perRow);
}

} // namespace qv::ui::board
