/*
 * Builds the page for one player's history and fills it from a report requested at the end of the
 * constructor. The constructor lays out a heading, a message line and an empty body, with both
 * export buttons disabled; when the report arrives, show() stores it, enables the buttons and
 * appends the body. Print and PDF share one lambda that makes a fresh QTextDocument from the
 * stored history, so exporting asks the service for nothing more. A failed load leaves its error
 * in the message line and the buttons disabled.
 */
#include "reports/PlayerHistoryScreen.h"

#include "domain/EnumText.h"
#include "reports/EventReportTabs.h"
#include "reports/ReportPrint.h"
#include "reports/ReportWidgets.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qv::ui {

using namespace reportui;

PlayerHistoryScreen::PlayerHistoryScreen(ReportsFacade& facade,
                                         std::string playerId,
                                         QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_playerId(std::move(playerId))
    , m_message(new PlainLabel(tr("Loading Player History…")))
    , m_print(new QPushButton(tr("Print report")))
    , m_pdf(new QPushButton(tr("Save as PDF")))
    , m_body(new QVBoxLayout)
{
    setProperty("printRole", QStringLiteral("event-report"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(theme::kSpaceL);
    auto* header = new QHBoxLayout;
    header->addWidget(new Heading(tr("Player History"), 1), 1);
    header->addWidget(m_print);
    header->addWidget(m_pdf);
    layout->addLayout(header);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addLayout(m_body);
    layout->addStretch(1);
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);

    // Captures only this, so each button can keep its own copy of the lambda after the constructor
    // has returned; the history is read at click time.
    const auto print = [this](bool toPdf) {
        if (!m_history)
            return;
        // The document belongs to this call. The preview blocks until it is closed and the PDF
        // bytes are made before saveFile() is called, so neither path needs it once the lambda
        // returns.
        std::unique_ptr<QTextDocument> document(playerHistoryDocument(*m_history));
        if (!toPdf) {
            showPrintPreview(this, document.get());
            return;
        }
        // A history without rows carries no player name, so the id takes its place. A first row
        // naming Ana gives a file name ending in "-Ana.pdf".
        const auto name =
            QStringLiteral("quorvel-player-history-%1.pdf")
                .arg(m_history->rows.empty() ? text(m_playerId)
                                             : text(m_history->rows.front().playerName));
        m_facade.saveFile(this,
                          name.toStdString(),
                          pdfBytes(document.get()).toStdString(),
                          [this](Result<std::string> saved) {
                              // show() hid this label when the history arrived, so it must be made
                              // visible again to report the outcome of saving.
                              m_message->show();
                              m_message->setTextRole(saved ? TextRole::Success : TextRole::Error);
                              m_message->setText(
                                  saved ? tr("%1 saved to the exports folder.").arg(text(*saved))
                                        : text(saved.error().message));
                          });
    };
    connect(m_print, &QPushButton::clicked, this, [print] { print(false); });
    connect(m_pdf, &QPushButton::clicked, this, [print] { print(true); });

    // The query gets its own copy of the id, so it uses nothing of the screen while it runs.
    const auto id = m_playerId;
    requestReport<reports::PlayerHistory>(
        m_facade,
        this,
        [id](const reports::ReportingService& s) { return s.getPlayerHistory(id); },
        [this](Result<reports::PlayerHistory> history) {
            if (!history) {
                m_message->setTextRole(TextRole::Error);
                m_message->setText(history.error().message.empty()
                                       ? tr("Player History could not be loaded.")
                                       : text(history.error().message));
                return;
            }
            show(*history);
        });
}

// Appends to m_body without clearing it, so it is meant to run once per screen: a second call
// would add a second copy of every section.
void PlayerHistoryScreen::show(const reports::PlayerHistory& h)
{
    // Stored before the buttons are enabled, because the print lambda returns at once while
    // m_history is empty.
    m_history = h;
    m_message->hide();
    m_print->setEnabled(true);
    m_pdf->setEnabled(true);
    if (!h.rows.empty()) {
        auto* name = new PlainLabel(text(h.rows.front().playerName));
        name->setTextRole(TextRole::Muted);
        m_body->addWidget(name);
    }
    m_body->addWidget(new PlainLabel(
        tr("Events attended: %1 · Games: %2 · Wins: %3 · Losses: %4 · Resultless: %5")
            .arg(h.eventsAttended)
            .arg(h.gamesPlayed)
            .arg(h.wins)
            .arg(h.losses)
            .arg(h.resultlessGames)));
    // section() points body at the layout of the section it creates. The variable is used again
    // for the second section, so the frequency lines must be added before that call.
    QVBoxLayout* body = nullptr;
    m_body->addWidget(section(tr("Cross-Event frequencies"), body));
    for (const auto& line : {countsLine(tr("Partners: "), h.partners),
                             countsLine(tr("Opponents: "), h.opponents),
                             countsLine(tr("Courts: "), h.courts)}) {
        auto* label = new PlainLabel(line);
        label->setWordWrap(true);
        body->addWidget(label);
    }
    m_body->addWidget(section(tr("Player Event history"), body));
    // A player without events gets a sentence instead of a table with only a header; the totals
    // and frequencies above it are still shown.
    if (h.rows.empty()) {
        body->addWidget(new PlainLabel(tr("No historical Events were found for this Player.")));
        return;
    }
    QList<QStringList> rows;
    for (const auto& r : h.rows)
        rows << QStringList{text(r.eventName),
                            text(r.playerName),
                            text(domain::enumName(r.eventStatus)),
                            QString::number(r.statistics.gamesPlayed),
                            QString::number(r.statistics.wins),
                            QString::number(r.statistics.losses)};
    body->addWidget(table(
        tr("Player Event history"),
        {tr("Event"), tr("Player name"), tr("Status"), tr("Played"), tr("Wins"), tr("Losses")},
        rows));
}

} // namespace qv::ui
