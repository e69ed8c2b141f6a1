/*
 * Builds the start-up failure screen and the plain loading screen. The failure screen does no
 * recovery itself: its two buttons emit signals, and whoever handles a retry calls setRetrying()
 * to lock the retry button and later to release it.
 */
#include "app/FatalErrorScreen.h"

#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui {

FatalErrorScreen::FatalErrorScreen(const QString& message,
                                   const std::optional<QString>& code,
                                   QWidget* parent)
    : QWidget(parent)
    , m_retryButton(new ActionButton(ActionButton::Variant::Primary, tr("Retry startup")))
{
    setObjectName(QStringLiteral("fatalErrorScreen"));
    auto* card = new Card(this);
    card->setMaximumWidth(theme::kSetupFormMaxWidth);
    auto* content = card->contentLayout();
    content->setSpacing(theme::kSpaceL);

    content->addWidget(new Heading(tr("Quorvel could not start"), 1));
    // The given message is used only together with a code. Without one it is ignored and a general
    // text appears, and the code line below is left out.
    auto* notice = new PlainLabel(
        code ? message : tr("Quorvel could not initialize its local application data."));
    notice->setObjectName(QStringLiteral("fatalErrorMessage"));
    notice->setTextRole(TextRole::Error);
    notice->setWordWrap(true);
    content->addWidget(notice);
    if (code) {
        auto* codeLine = new PlainLabel(tr("Code: %1").arg(*code));
        codeLine->setObjectName(QStringLiteral("fatalErrorCode"));
        codeLine->setTextRole(TextRole::Muted);
        content->addWidget(codeLine);
    }

    auto* download =
        new ActionButton(ActionButton::Variant::Secondary, tr("Download startup report"));
    download->setObjectName(QStringLiteral("downloadStartupReportButton"));
    m_retryButton->setObjectName(QStringLiteral("retryStartupButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(download);
    buttons->addWidget(m_retryButton);
    content->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    connect(download, &QPushButton::clicked, this, &FatalErrorScreen::downloadReportRequested);
    // The enabled state doubles as the "retry is running" flag, so no signal goes out while
    // setRetrying(true) holds.
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        if (m_retryButton->isEnabled())
            emit retryRequested();
    });
}

// Must be called with false after a failed retry if this screen stays in use, or the button
// remains disabled. The report button isn't affected.
void FatalErrorScreen::setRetrying(bool retrying)
{
    m_retryButton->setEnabled(!retrying);
}

// The parent owns the returned widget; with a null parent the caller does.
QWidget* createLoadingScreen(QWidget* parent)
{
    auto* screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("loadingScreen"));
    auto* layout = new QVBoxLayout(screen);
    layout->addStretch();
    layout->addWidget(new Heading(QObject::tr("Loading Quorvel"), 1), 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return screen;
}

} // namespace qv::ui
