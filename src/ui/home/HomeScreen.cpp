#include "home/HomeScreen.h"

#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui {

HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent)
    , m_organisation(new PlainLabel)
    , m_user(new PlainLabel)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(tr("Home"), 1));

    auto* card = new Card;
    card->setAccessibleName(tr("Organisation"));
    auto* content = card->contentLayout();
    m_organisation->setObjectName(QStringLiteral("organisationName"));
    m_organisation->setFont(theme::font(theme::kFontHeading2, QFont::DemiBold));
    content->addWidget(m_organisation);
    m_user->setObjectName(QStringLiteral("signedInUser"));
    m_user->setTextRole(TextRole::Muted);
    content->addWidget(m_user);
    auto* logout = new ActionButton(ActionButton::Variant::Secondary, tr("Log out"));
    logout->setObjectName(QStringLiteral("homeLogoutButton"));
    connect(logout, &QPushButton::clicked, this, &HomeScreen::logoutRequested);
    auto* row = new QHBoxLayout;
    row->addWidget(logout);
    row->addStretch(1);
    content->addLayout(row);
    layout->addWidget(card);
    layout->addStretch(1);
}

void HomeScreen::setOrganisation(const QString& name, const QString& sportLabel)
{
    m_organisation->setText(sportLabel.isEmpty() ? name : tr("%1 · %2").arg(name, sportLabel));
}

void HomeScreen::setSignedInUser(const QString& displayName, const QString& roleLabel)
{
    m_user->setText(tr("Signed in as %1 (%2)").arg(displayName, roleLabel));
}

} // namespace qv::ui
