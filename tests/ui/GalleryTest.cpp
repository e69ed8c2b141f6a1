/*
 * Fills one window of 1280 by 900 with samples of the widget kit, grabs a picture of it in two
 * theme variants and measures that no text is squeezed and nothing sticks out. The helpers return
 * cards without a parent; adding them to a column whose layout belongs to the window makes the
 * window their owner, so they go when it leaves the stack. The order matters: fill the layouts,
 * show the window, wait until it is exposed, open the drawer, then grab and measure. The
 * measurements run before the switch to dark, so they cover the variant applied at the start. A
 * second test pictures a dialog whose submission has been refused.
 */
#include "support/UiTest.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/EmptyState.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/ModalDialog.h"
#include "widgets/PlainLabel.h"
#include "widgets/SideDrawer.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace qv::ui;
namespace ui = qv::test::ui;

namespace {

// The new layout has no parent until addLayout hands it to the column, which then owns it. Widgets
// put in the returned row get their parent later, when the column joins a layout installed on a
// widget. Callers end the row with a stretch so its widgets stay together on the left.
QHBoxLayout* row(QVBoxLayout* column)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(theme::kSpaceS);
    column->addLayout(layout);
    return layout;
}

// Returns a form in its failed state, with sample values already filled in. The card has no
// parent, so the caller must put it in a layout or delete it.
QWidget* formCard()
{
    auto* card = new Card;
    auto* layout = card->contentLayout();
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(new Heading(QStringLiteral("Set up Quorvel"), 2));
    auto* error = new FormErrorArea;
    // The same sentence is set again on the "Confirm PIN" row, so one picture shows an error both
    // for the whole form and beside its field.
    error->showMessage(QStringLiteral("PIN confirmation must match the 4-digit PIN."));
    layout->addWidget(error);
    layout->addWidget(
        new FormRow(QStringLiteral("Organisation name"),
                    new QLineEdit(QStringLiteral("Riverside <b>Badminton</b> & Tennis"))));
    auto* sport = new QComboBox;
    sport->addItems({QStringLiteral("Badminton"), QStringLiteral("Tennis")});
    layout->addWidget(new FormRow(QStringLiteral("Sport"), sport));
    auto* fee =
        new FormRow(QStringLiteral("Default Event fee"), new QLineEdit(QStringLiteral("5.00")));
    fee->setHint(QStringLiteral("Amount charged at check-in; use 0.00 for a free Event."));
    layout->addWidget(fee);
    auto* pin = new QLineEdit(QStringLiteral("1243"));
    // Password echo draws mask characters in place of the four digits, so the picture shows the
    // masked look of a filled field.
    pin->setEchoMode(QLineEdit::Password);
    auto* confirm = new FormRow(QStringLiteral("Confirm PIN"), pin);
    confirm->setError(QStringLiteral("PIN confirmation must match the 4-digit PIN."));
    layout->addWidget(confirm);
    layout->addWidget(new QCheckBox(QStringLiteral("Auto-start next round")));
    auto* buttons = new QHBoxLayout;
    // The stretch comes before the buttons and pushes them to the right edge of the card; the
    // button rows of the page put it last and stay on the left.
    buttons->addStretch(1);
    buttons->addWidget(
        new ActionButton(ActionButton::Variant::Secondary, QStringLiteral("Cancel")));
    buttons->addWidget(
        new ActionButton(ActionButton::Variant::Primary, QStringLiteral("Complete setup")));
    layout->addLayout(buttons);
    return card;
}

// Returns a court card without a parent, like formCard. Its text sizes come from a single
// boardTypography call, so name, chip, countdown and players belong to the same scale. The
// argument 900 equals the height the gallery window is given.
QWidget* boardCard()
{
    const BoardTypography board = theme::boardTypography(900);
    auto* card = new Card;
    card->setAccessibleName(QStringLiteral("Court 1"));
    auto* top = new QHBoxLayout;
    auto* name = new PlainLabel(QStringLiteral("Court 1"));
    name->setFont(theme::font(board.courtName, QFont::Bold));
    auto* chip =
        new StatusChip(QStringLiteral("PLAYING"), Tone::Accent, StatusChip::Emphasis::Solid);
    chip->setFont(theme::font(board.status, QFont::Bold));
    top->addWidget(name);
    top->addStretch(1);
    top->addWidget(chip);
    card->contentLayout()->addLayout(top);
    auto* countdown = new PlainLabel(QStringLiteral("12:05"));
    // The label's text is just digits, so the accessible name tells a screen reader what "12:05"
    // counts.
    countdown->setAccessibleName(QStringLiteral("Time remaining"));
    countdown->setFont(theme::font(board.countdown, QFont::Bold));
    countdown->setAlignment(Qt::AlignCenter);
    card->contentLayout()->addWidget(countdown);
    // The names are narrow string literals and need fromUtf8 to become a QString. Each team gets
    // its own centred label, stacked under the countdown in list order.
    for (const char* team : {"Ana Lopez / Ben Wu", "Cara Smith / Dev Patel"}) {
        auto* players = new PlainLabel(QString::fromUtf8(team));
        players->setFont(theme::font(board.playerName, QFont::DemiBold));
        players->setAlignment(Qt::AlignCenter);
        card->contentLayout()->addWidget(players);
    }
    return card;
}

} // namespace

// Every widget of the kit on one 1280x900 page, photographed for review in both variants.
class GalleryTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions, so both pictures start from an application
    // that already has the theme.
    void initTestCase() { theme::apply(*qApp); }

    void galleryShowsEveryWidgetUnclipped()
    {
        // Lives on the stack and owns the widgets added below, so they are destroyed even when a
        // failing check returns early.
        QWidget window;
        window.setObjectName(QStringLiteral("gallery"));
        window.resize(1280, 900);
        auto* columns = new QHBoxLayout(&window);
        // The right margin is widened by 360, the width later given to the drawer. The drawer is
        // not part of this layout, so without the extra margin the middle column would run
        // underneath it.
        columns->setContentsMargins(theme::kContentPadding,
                                    theme::kContentPadding,
                                    theme::kContentPadding + 360,
                                    theme::kContentPadding);
        columns->setSpacing(theme::kSpaceXl);

        auto* left = new QVBoxLayout;
        left->setSpacing(theme::kSpaceL);
        left->addWidget(new Heading(QStringLiteral("Widget kit"), 1));
        auto* intro =
            new PlainLabel(QStringLiteral("Names such as <b>x</b> & Co. are shown as written."));
        intro->setTextRole(TextRole::Muted);
        left->addWidget(intro);
        left->addWidget(formCard());
        left->addStretch(1);
        // Both columns are added with stretch 1 and so share the free width evenly, as far as
        // their minimum widths allow. The call also makes the window the parent of what the column
        // holds.
        columns->addLayout(left, 1);

        auto* middle = new QVBoxLayout;
        middle->setSpacing(theme::kSpaceM);
        middle->addWidget(new Heading(QStringLiteral("Buttons"), 3));
        auto* firstButtons = row(middle);
        firstButtons->addWidget(
            new ActionButton(ActionButton::Variant::Primary, QStringLiteral("Start Round")));
        firstButtons->addWidget(
            new ActionButton(ActionButton::Variant::Secondary, QStringLiteral("Event settings")));
        firstButtons->addWidget(
            new ActionButton(ActionButton::Variant::Danger, QStringLiteral("End Event")));
        firstButtons->addStretch(1);
        auto* secondButtons = row(middle);
        // A plain Qt button reads "&" in its caption as a shortcut mark, so this caption shows
        // what ActionButton makes of an ampersand.
        secondButtons->addWidget(new ActionButton(ActionButton::Variant::Warning,
                                                  QStringLiteral("Event Status & Controls")));
        auto* busy = new ActionButton(ActionButton::Variant::Primary, QStringLiteral("Starting…"));
        // Same variant as "Start Round" but disabled, so the picture has both states of the
        // primary button to compare.
        busy->setEnabled(false);
        secondButtons->addWidget(busy);
        secondButtons->addStretch(1);

        middle->addWidget(new Heading(QStringLiteral("Status"), 3));
        auto* chips = row(middle);
        chips->addWidget(new StatusChip(QStringLiteral("AVAILABLE")));
        chips->addWidget(new StatusChip(QStringLiteral("Up next"), Tone::Info));
        chips->addWidget(new StatusChip(QStringLiteral("Paid"), Tone::Success));
        chips->addWidget(new StatusChip(QStringLiteral("Role: Admin"), Tone::Accent));
        chips->addStretch(1);
        auto* moreChips = row(middle);
        moreChips->addWidget(new StatusChip(
            QStringLiteral("Sits out next"), Tone::Warning, StatusChip::Emphasis::Outline));
        moreChips->addWidget(new StatusChip(QStringLiteral("DISABLED"), Tone::Danger));
        moreChips->addWidget(
            new StatusChip(QStringLiteral("99+"), Tone::Danger, StatusChip::Emphasis::Solid));
        moreChips->addStretch(1);

        middle->addWidget(boardCard());
        // The elements of the list must share one type. std::pair deduces const char* from each
        // literal, whatever its length, so the four messages fit together; fromUtf8 then converts
        // them. The toasts sit in the column like ordinary widgets.
        for (auto [severity, message] :
             {std::pair{Toast::Severity::Success, "Proposals approved. Next round started."},
              std::pair{Toast::Severity::Info,
                        "Player selected. Choose a waiting player or another proposed player."},
              std::pair{Toast::Severity::Warning, "Check whether Round 3 finished on court."},
              std::pair{Toast::Severity::Error, "The Event revision has changed."}}) {
            auto* toast = new Toast(severity, QString::fromUtf8(message));
            middle->addWidget(toast);
        }
        middle->addStretch(1);
        columns->addLayout(middle, 1);

        // The window is passed as parent and no layout receives the drawer, so it lies over the
        // page, in the strip the wide right margin keeps free.
        auto* drawer = new SideDrawer(QStringLiteral("Live Matching"), 360, &window);
        auto* summary = new PlainLabel(QStringLiteral("Round 3 · Changeover · Auto start paused"));
        // A wrapping label may be narrower than its size hint without losing text, which is why
        // the width check below leaves such labels out.
        summary->setWordWrap(true);
        drawer->bodyLayout()->addWidget(summary);
        auto* playing = new QSpinBox;
        // setValue clamps to the range in force at that moment, so the range is set first; 12 lies
        // within 1 to 180.
        playing->setRange(1, 180);
        playing->setValue(12);
        playing->setSuffix(QStringLiteral(" min"));
        drawer->bodyLayout()->addWidget(new FormRow(QStringLiteral("Playing time"), playing));
        auto* unit = new QComboBox;
        unit->addItem(QStringLiteral("minutes"));
        unit->setEnabled(false);
        drawer->bodyLayout()->addWidget(new FormRow(QStringLiteral("Unit"), unit));
        auto* autoStart = new QCheckBox(QStringLiteral("Auto-start next round"));
        autoStart->setChecked(true);
        drawer->bodyLayout()->addWidget(autoStart);
        auto* locked = new QCheckBox(QStringLiteral("Court 4 (inactive)"));
        // Checked and disabled together, next to the enabled "Auto-start next round" box, so both
        // looks of a ticked box are in the picture.
        locked->setChecked(true);
        locked->setEnabled(false);
        drawer->bodyLayout()->addWidget(locked);
        auto* choice = new QHBoxLayout;
        auto* first = new QRadioButton(QStringLiteral("Team 1"));
        // Radio buttons under the same parent exclude each other, so checking the first leaves
        // "Team 2" as the unchecked sample.
        first->setChecked(true);
        choice->addWidget(first);
        choice->addWidget(new QRadioButton(QStringLiteral("Team 2")));
        choice->addStretch(1);
        drawer->bodyLayout()->addLayout(choice);
        auto* empty = new EmptyState(QStringLiteral("No players"),
                                     QStringLiteral("Check players in as they arrive."));
        empty->addAction(QStringLiteral("+ Check In"));
        drawer->bodyLayout()->addWidget(empty);
        drawer->footerLayout()->addWidget(
            new ActionButton(ActionButton::Variant::Secondary, QStringLiteral("Close")));
        drawer->footerLayout()->addWidget(
            new ActionButton(ActionButton::Variant::Primary, QStringLiteral("View / Adjust")));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        drawer->openDrawer();
        const QString path = ui::grab(&window, QStringLiteral("gallery"));
        QVERIFY(!path.isEmpty());
        // A top-level window grows when its layout's minimum size exceeds the size asked for.
        // Still measuring 1280 by 900 therefore shows that the content fits the page.
        QCOMPARE(window.size(), QSize(1280, 900));

        // Nothing is squeezed below the room its text needs, and everything lies inside the page.
        const QRect page = window.rect();
        // findChildren descends through all levels, so widgets inside cards and the drawer are
        // measured too, as are the inner parts of compound widgets.
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!ui::isShown(widget))
                continue;
            // A widget's own position is relative to its parent, so the top-left corner is mapped
            // to window coordinates first. A widget 100 wide at x 1200 would reach 1300, beyond
            // the page's 1280, and fail.
            const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            QVERIFY2(page.contains(area),
                     qPrintable(ui::textOf(widget) + QStringLiteral(" lies outside the page")));
            const auto* label = qobject_cast<PlainLabel*>(widget);
            // Picks widgets that cannot make up for lost width: buttons, which include check boxes
            // and radio buttons, and labels that neither wrap nor elide.
            const bool fixedText =
                qobject_cast<QAbstractButton*>(widget)
                || (label && !label->wordWrap() && label->elideMode() == Qt::ElideNone);
            if (fixedText) {
                // The size hint is the width the full text asks for. With a hint of 140, a width
                // of 140 passes and 139 fails.
                QVERIFY2(widget->width() >= widget->sizeHint().width(),
                         qPrintable(ui::textOf(widget) + QStringLiteral(" is clipped")));
            }
        }

        // Reapplied to the running application, so the same window is grabbed again without being
        // rebuilt.
        theme::apply(*qApp, ThemeVariant::Dark);
        QVERIFY(!ui::grab(&window, QStringLiteral("gallery-dark")).isEmpty());
        // The theme belongs to the application and would outlast this test; without this line
        // dialogGallery would be drawn dark.
        theme::apply(*qApp, ThemeVariant::Light);
    }

    void dialogGallery()
    {
        ModalDialog dialog(QStringLiteral("Finish Game"), QStringLiteral("Finish"));
        auto* winner = new QComboBox;
        winner->addItems(
            {QStringLiteral("No result"), QStringLiteral("Team 1"), QStringLiteral("Team 2")});
        dialog.bodyLayout()->addWidget(new FormRow(QStringLiteral("Winner"), winner));
        dialog.bodyLayout()->addWidget(
            new FormRow(QStringLiteral("Team 1 score"), new QLineEdit(QStringLiteral("21"))));
        dialog.bodyLayout()->addWidget(
            new FormRow(QStringLiteral("Team 2 score"), new QLineEdit(QStringLiteral("19"))));
        // Calls done straight away instead of keeping it for later, so the refusal does not wait
        // on another event and its message can be in the picture.
        dialog.setSubmitHandler([](ModalDialog::Completion done) {
            done(ModalDialog::Outcome::refused(
                QStringLiteral("That action is not valid for the current Event state.")));
        });
        // show returns at once, where exec would block in its own event loop and never reach
        // submit.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.submit();
        QVERIFY(!ui::grab(&dialog, QStringLiteral("gallery-dialog")).isEmpty());
    }
};

QTEST_MAIN(GalleryTest)
#include "GalleryTest.moc"
