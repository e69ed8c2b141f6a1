/*
 * Loads the state of the club through the facade and shows one of several views: loading, failure
 * with a retry, the running night, a set-up notice, or a grid of templates to start from. All
 * views share m_content, which is emptied before the next one is filled in. Loads are asynchronous
 * and numbered, so an answer overtaken by a newer load is dropped. The last good answer stays in
 * m_data, because the start dialog needs its courts later. Apart from starting a night, which goes
 * through that dialog, the buttons only emit signals or reload.
 */
#include "home/HomeScreen.h"

#include "domain/Money.h"
#include "home/StartClubEventDialog.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {
namespace {

// Width of a template card in pixels; the running card and the set-up card derive their widths
// from it, 510 fixed and 680 at most.
constexpr int kCardWidth = 340;
constexpr int kCardsPerRow = 3;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Minutes with at most two decimals, without trailing zeros: 750 s is "12.5", 700 s "11.67".
QString minutesText(std::int64_t seconds)
{
    // Two fixed decimals guarantee a decimal point, and the loop below relies on it: 600 s gives
    // "10.00", is cut to "10." and then to "10". Without the point the loop would eat the zero of
    // the 10 as well.
    QString text = QString::number(static_cast<double>(seconds) / 60.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

HomeScreen::HomeScreen(HomeFacade& facade, bool admin, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_admin(admin)
    , m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(theme::kSpaceL);
    pageLayout->addWidget(new Heading(tr("Home"), 1));
    // m_content is nested in the page layout, so emptying it leaves the "Home" heading and the
    // closing stretch in place.
    m_content->setSpacing(theme::kSpaceL);
    pageLayout->addLayout(m_content);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // Comes last because it adds the loading line to m_content at once, and may get its answer
    // only after the constructor has returned.
    reload();
}

QString HomeScreen::templateSummary(const domain::ClubEventProfile& clubTemplate)
{
    const auto courts = static_cast<qsizetype>(clubTemplate.defaultCourtIds.size());
    // The formatter may return no text; the card then shows a dash after the dollar sign instead
    // of an amount.
    const auto fee = domain::formatMoneyInput(clubTemplate.defaultFeeMinor);
    return tr("%1 min · %2 %3 · $%4")
        .arg(minutesText(clubTemplate.timing.playingDurationSeconds))
        .arg(courts)
        .arg(courts == 1 ? tr("court") : tr("courts"))
        .arg(fee ? fromStd(*fee) : QStringLiteral("—"));
}

// Works on a copy, so the order in the loaded data is left alone. With "t2" selected, the
// templates t1 "Alpha", t2 "Zulu" and t3 "Beta" come out as Zulu, Alpha, Beta.
std::vector<domain::ClubEventProfile> HomeScreen::cardOrder(const HomeData& data)
{
    auto cards = data.activeTemplates;
    // No selection becomes an empty string, and the checks for empty below keep a template with an
    // empty id from matching it and moving to the front.
    const std::string selected = data.selectedTemplateId.value_or(std::string());
    // The comparison has to stay a strict ordering, as std::sort requires. Names are compared byte
    // by byte, so "Zulu" comes before "alpha"; the id settles equal names and keeps their order
    // the same from load to load.
    std::sort(cards.begin(), cards.end(), [&selected](const auto& a, const auto& b) {
        const bool aFirst = !selected.empty() && a.id == selected;
        const bool bFirst = !selected.empty() && b.id == selected;
        if (aFirst != bFirst)
            return aFirst;
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    return cards;
}

void HomeScreen::reload()
{
    showLoading();
    // Each load takes the next number. If load 1 is still pending when load 2 starts, the counter
    // is 2, so the answer carrying 1 is ignored whether it comes first or last.
    const auto generation = ++m_loadGeneration;
    // The answer can arrive after the screen has been destroyed; the guarded pointer is null then,
    // and it must be tested before the generation is read through it.
    QPointer<HomeScreen> self(this);
    m_facade.load([self, generation](Result<HomeData> loaded) {
        // Only the latest load is shown.
        if (!self || generation != self->m_loadGeneration)
            return;
        if (!loaded) {
            self->showFailure();
            return;
        }
        // Kept for openStartDialog(), which runs long after this callback. A failed load leaves
        // the earlier value in place.
        self->m_data = *loaded;
        self->showData(*loaded);
    });
}

void HomeScreen::clearContent()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately; spacers have no widget and are simply deleted. Only direct children are handled:
    // widgets inside a nested layout would stay on screen, which is why each view wraps its rows
    // and grids in a widget before adding them.
    while (auto* item = m_content->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Gone at once for the operator; deleted once its own signal has returned.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void HomeScreen::showLoading()
{
    clearContent();
    auto* loading = new PlainLabel(tr("Loading Club Event…"));
    loading->setObjectName(QStringLiteral("homeLoading"));
    loading->setTextRole(TextRole::Muted);
    m_content->addWidget(loading);
}

void HomeScreen::showFailure()
{
    clearContent();
    // A container widget rather than a bare layout, so that clearContent() removes the message and
    // the button together.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceM);
    auto* message = new PlainLabel(tr("Club Event configuration could not be loaded."));
    message->setObjectName(QStringLiteral("homeLoadFailure"));
    message->setTextRole(TextRole::Error);
    layout->addWidget(message);
    auto* retry = new ActionButton(ActionButton::Variant::Secondary, tr("Retry"));
    // Retry leads to clearContent() while this button's own click is still being delivered, so the
    // button must not be deleted directly there.
    connect(retry, &QPushButton::clicked, this, &HomeScreen::reload);
    layout->addWidget(retry);
    layout->addStretch(1);
    m_content->addWidget(box);
}

void HomeScreen::showData(const HomeData& home)
{
    clearContent();
    // A running night wins over any templates that came with it. Template cards need both a
    // SELECTED resolution and at least one active template; SELECTED with an empty list falls back
    // to the set-up notice.
    if (home.running)
        addRunningCard(*home.running);
    else if (home.resolution != TemplateResolution::SELECTED || home.activeTemplates.empty())
        addSetUpRequired(home.resolution);
    else
        addTemplateCards(home);
    // Offered with every loaded view, but not while loading or after a failure.
    addDiagnosticsLink();
}

void HomeScreen::addRunningCard(const RunningClubNight& running)
{
    m_content->addWidget(new Heading(tr("Club Events"), 2));
    auto* card = new Card;
    card->setObjectName(QStringLiteral("runningEventCard"));
    card->setAccessibleName(fromStd(running.eventName));
    card->setFixedWidth(kCardWidth + kCardWidth / 2);
    auto* layout = card->contentLayout();
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(new StatusChip(tr("Running event"), Tone::Success), 0, Qt::AlignLeft);
    auto* name = new PlainLabel(fromStd(running.eventName));
    name->setObjectName(QStringLiteral("runningEventName"));
    name->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    name->setWordWrap(true);
    layout->addWidget(name);
    auto* figures = new PlainLabel(tr("Round %1 · Players %2 · Courts %3")
                                       .arg(running.roundNumber)
                                       .arg(running.playerCount)
                                       .arg(running.courtCount));
    figures->setObjectName(QStringLiteral("runningEventFigures"));
    figures->setTextRole(TextRole::Muted);
    layout->addWidget(figures);
    auto* resume = new ActionButton(ActionButton::Variant::Primary, tr("Resume Club Board"));
    resume->setObjectName(QStringLiteral("resumeClubBoard"));
    // The id is copied into the handler because the running data belongs to the load's answer,
    // which is gone by the time the button is clicked.
    connect(resume, &QPushButton::clicked, this, [this, id = fromStd(running.eventId)] {
        emit resumeRequested(id);
    });
    layout->addSpacing(theme::kSpaceS);
    layout->addWidget(resume, 0, Qt::AlignLeft);
    m_content->addWidget(card, 0, Qt::AlignLeft);
}

void HomeScreen::addSetUpRequired(TemplateResolution resolution)
{
    auto* card = new Card;
    card->setObjectName(QStringLiteral("setUpRequired"));
    card->setMaximumWidth(2 * kCardWidth);
    auto* layout = card->contentLayout();
    // Only AMBIGUOUS asks for a choice; NONE, and SELECTED without templates, get the general
    // wording.
    auto* message = new PlainLabel(resolution == TemplateResolution::AMBIGUOUS
                                       ? tr("Choose a default event template before starting.")
                                       : tr("Club Event setup is required."));
    message->setObjectName(QStringLiteral("setUpMessage"));
    message->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    message->setWordWrap(true);
    layout->addWidget(message);
    // Only an administrator gets the button; others are told whom to ask, since setUpRequested
    // would otherwise come from someone without that role.
    if (m_admin) {
        auto* setUp = new ActionButton(ActionButton::Variant::Primary, tr("Set Up Club Event"));
        connect(setUp, &QPushButton::clicked, this, &HomeScreen::setUpRequested);
        layout->addWidget(setUp, 0, Qt::AlignLeft);
    } else {
        auto* ask = new PlainLabel(tr("Ask an administrator to set up an event template."));
        ask->setTextRole(TextRole::Muted);
        ask->setWordWrap(true);
        layout->addWidget(ask);
    }
    m_content->addWidget(card, 0, Qt::AlignLeft);
}

void HomeScreen::addTemplateCards(const HomeData& home)
{
    m_content->addWidget(new Heading(tr("Club Events"), 2));
    const auto cards = cardOrder(home);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpaceL);
    grid->setVerticalSpacing(theme::kSpaceL);
    int index = 0;
    for (const auto& clubTemplate : cards) {
        auto* card = new Card;
        card->setObjectName(QStringLiteral("templateCard"));
        card->setAccessibleName(fromStd(clubTemplate.name));
        card->setFixedWidth(kCardWidth);
        auto* layout = card->contentLayout();
        // The chip follows the template's own isDefault flag, while the first place in the grid
        // follows selectedTemplateId.
        if (clubTemplate.isDefault)
            layout->addWidget(new StatusChip(tr("Default"), Tone::Accent), 0, Qt::AlignLeft);
        auto* name = new PlainLabel(fromStd(clubTemplate.name));
        name->setObjectName(QStringLiteral("templateName"));
        name->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
        // A long template name wraps: the operator picks tonight's template by it.
        name->setWordWrap(true);
        layout->addWidget(name);
        auto* summary = new PlainLabel(templateSummary(clubTemplate));
        summary->setObjectName(QStringLiteral("templateSummary"));
        summary->setTextRole(TextRole::Muted);
        layout->addWidget(summary);
        // Takes up spare height above the button, so a card stretched to match a taller neighbour
        // keeps its button at the bottom.
        layout->addStretch(1);
        auto* start = new ActionButton(ActionButton::Variant::Primary, tr("Start Club Event"));
        // With several cards the buttons all carry the same text, so a screen reader needs the
        // template's name to tell them apart.
        if (cards.size() > 1)
            start->setAccessibleName(tr("Start %1").arg(fromStd(clubTemplate.name)));
        // Captures the whole template by value, as the sorted list is local to this method.
        connect(start, &QPushButton::clicked, this, [this, clubTemplate] {
            openStartDialog(clubTemplate);
        });
        layout->addSpacing(theme::kSpaceS);
        layout->addWidget(start, 0, Qt::AlignLeft);
        // Fills the grid row by row: with three cards per row, index 4 lands in row 1, column 1,
        // counted from zero.
        grid->addWidget(card, index / kCardsPerRow, index % kCardsPerRow);
        ++index;
    }
    // The empty column after the last card column absorbs the spare width, which keeps the cards
    // together on the left.
    grid->setColumnStretch(kCardsPerRow, 1);
    auto* holder = new QWidget;
    holder->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(holder);
}

void HomeScreen::addDiagnosticsLink()
{
    auto* diagnostics = new ActionButton(ActionButton::Variant::Secondary, tr("Event diagnostics"));
    diagnostics->setObjectName(QStringLiteral("eventDiagnostics"));
    connect(diagnostics, &QPushButton::clicked, this, &HomeScreen::diagnosticsRequested);
    m_content->addSpacing(theme::kSpaceS);
    m_content->addWidget(diagnostics, 0, Qt::AlignLeft);
}

void HomeScreen::openStartDialog(const domain::ClubEventProfile& clubTemplate)
{
    // A local copy is enough, because the dialog reads the court list only while it is being
    // constructed.
    const auto courts = m_data ? m_data->activeCourts : std::vector<domain::Court>();
    auto* dialog = new StartClubEventDialog(clubTemplate, courts, m_facade, this);
    // open() returns at once, so the dialog must outlive this method; it lives on the heap and
    // deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StartClubEventDialog::clubEventStarted, this, &HomeScreen::clubEventStarted);
    dialog->open();
}

} // namespace qv::ui
