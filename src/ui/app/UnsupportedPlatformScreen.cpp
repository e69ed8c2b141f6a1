/*
 * Shows a card that lists the missing capabilities by name, with advice on how to go on. The
 * constructor builds the fixed content, and showEvent() then moves focus to the heading, so that
 * keyboard and screen reader users start at the top. There are no buttons, because the way forward
 * is to reload the page.
 */
#include "app/UnsupportedPlatformScreen.h"

#include "widgets/Card.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QVBoxLayout>

namespace qv::ui {

UnsupportedPlatformScreen::UnsupportedPlatformScreen(const QStringList& missing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("unsupportedPlatformScreen"));
    auto* card = new Card(this);
    card->setMaximumWidth(theme::kSetupFormMaxWidth);
    auto* content = card->contentLayout();
    content->setSpacing(theme::kSpaceM);
    auto* heading = new Heading(tr("Browser not supported"), 1);
    // Lets the heading take focus by Tab or click as well as from showEvent().
    heading->setFocusPolicy(Qt::StrongFocus);
    m_heading = heading;
    content->addWidget(heading);
    auto* intro = new PlainLabel(tr("Quorvel cannot safely start because this browser or server is "
                                    "missing required capabilities:"));
    intro->setWordWrap(true);
    content->addWidget(intro);
    // One line per name, in the order given; all share one object name, so a lookup by that name
    // finds several.
    for (const auto& name : missing) {
        auto* item = new PlainLabel(QStringLiteral("•  ") + name);
        item->setObjectName(QStringLiteral("missingCapability"));
        content->addWidget(item);
    }
    auto* advice =
        new PlainLabel(tr("Use a recent Chrome or Edge release from a correctly configured secure "
                          "deployment, then reload this page."));
    advice->setWordWrap(true);
    content->addWidget(advice);
    auto* nothingTouched = new PlainLabel(tr("No club data was opened or changed."));
    nothingTouched->setTextRole(TextRole::Muted);
    content->addWidget(nothingTouched);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

// Focus is set here and not in the constructor, where the widget isn't visible yet. It happens
// again at each later show.
void UnsupportedPlatformScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_heading->setFocus(Qt::OtherFocusReason);
}

} // namespace qv::ui
