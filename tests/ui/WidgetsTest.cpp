/*
 * Checks the application's own widgets by driving them as a user would and comparing what is
 * shown, what assistive tools are told and which signals come out. The theme is applied once
 * before the first test, and after that each test builds the widgets it needs. Two kinds of
 * outside input are played by the tests themselves: submit handlers keep the dialog's completion
 * so that the test chooses when a call ends, and a fake clock with a manual scheduler moves toast
 * time forward without waiting. Table-driven tests come in pairs, a slot ending in _data that
 * supplies the rows and a slot of the same name that runs once per row.
 */
#include "platform/ManualScheduler.h"
#include "support/UiTest.h"
#include "widgets/Accessibility.h"
#include "widgets/ActionButton.h"
#include "widgets/DurationField.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/ModalDialog.h"
#include "widgets/PlainLabel.h"
#include "widgets/SideDrawer.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace qv::ui;
namespace ui = qv::test::ui;

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The alpha channel plays
// no part, so the result is meaningful for opaque colours.
double luminance(const QColor& colour)
{
    // Turns a gamma-encoded channel into linear light, with a straight line near black and a power
    // curve above it. A channel of 0.5 becomes about 0.214, so averaging the raw values would
    // overrate mid tones.
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top whichever argument it is, so the order of a and b does not
// matter. Black and white give 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 keeps
// the divisor above zero.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a tool tip displays: like QToolTip, read the tip as markup when Qt would guess it is.
QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    // A line break within a paragraph is a line separator in the document, while the tips in these
    // tests use a newline, so the two are made equal before comparing.
    return document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

// Asks Qt's accessibility interface instead of reading the accessibleName property, so names that
// Qt derives by itself, such as from a button caption, are seen as well.
QString accessibleText(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class WidgetsTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before all others, so the font and size checks below see the
    // themed application.
    void initTestCase() { theme::apply(*qApp); }

    void themeTextIsReadableInBothVariants()
    {
        for (ThemeVariant variant : {ThemeVariant::Light, ThemeVariant::Dark}) {
            const ThemeColours& c = theme::colours(variant);
            QList<std::tuple<QString, QColor, QColor>> pairs = {
                {QStringLiteral("text on surface"), c.text, c.surface},
                {QStringLiteral("text on window"), c.text, c.window},
                {QStringLiteral("muted on surface"), c.mutedText, c.surface},
                {QStringLiteral("muted on window"), c.mutedText, c.window},
                {QStringLiteral("muted on alternate surface"), c.mutedText, c.surfaceAlt},
            };
            // Each of the six tones adds three pairs to the five above, which makes 23 pairs per
            // variant. A tone's text colour must work on its own soft fill and on the plain
            // surface, and its solid fill has its own text colour.
            for (Tone tone : {Tone::Neutral,
                              Tone::Accent,
                              Tone::Info,
                              Tone::Success,
                              Tone::Warning,
                              Tone::Danger}) {
                const ToneColours& t = theme::toneColours(c, tone);
                pairs.append({theme::toneName(tone) + QStringLiteral(" on its soft fill"),
                              t.foreground,
                              t.background});
                pairs.append({theme::toneName(tone) + QStringLiteral(" on the surface"),
                              t.foreground,
                              c.surface});
                pairs.append(
                    {theme::toneName(tone) + QStringLiteral(" solid"), t.onSolid, t.solid});
            }
            for (const auto& [what, foreground, background] : pairs) {
                // 4.5 is the WCAG AA minimum for text of normal size. The message rounds to two
                // decimals, so a ratio of 4.497 fails while being printed as 4.50.
                QVERIFY2(contrast(foreground, background) >= 4.5,
                         qPrintable(QStringLiteral("%1 (%2): %3:1")
                                        .arg(what)
                                        .arg(variant == ThemeVariant::Dark ? "dark" : "light")
                                        .arg(contrast(foreground, background), 0, 'f', 2)));
            }
            // Control outlines and the focus ring stand out from what they sit on.
            QVERIFY(contrast(c.strongBorder, c.surface) >= 3.0);
            // Shapes that are not text have the lower WCAG limit of 3 to 1.
            QVERIFY(contrast(c.focus, c.surface) >= 3.0);
        }
    }

    void labelsShowMarkupLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>x</b>");
        QTest::newRow("link") << QStringLiteral("<a href=\"https://example.org\">Pay here</a>");
        QTest::newRow("image") << QStringLiteral("<img src=\"file:///etc/hostname\">");
        // An entity without any tag is text that Qt does not take for markup in a tip, so this row
        // covers the path where the tip must not be escaped.
        QTest::newRow("entity") << QStringLiteral("Tom &amp; Jerry");
    }

    void labelsShowMarkupLiterally()
    {
        QFETCH(QString, text);
        PlainLabel label(text);
        // QLabel's default format guesses from the content, so the plain format has to be set
        // explicitly for tags to appear as typed.
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(!label.openExternalLinks());
        // Rendered as markup the label would be as wide as "x" or "Pay here", or empty.
        QVERIFY(label.sizeHint().width() >= label.fontMetrics().horizontalAdvance(text));

        // A tip for the same text reads back unchanged, line breaks included.
        const QString multiLine = text + QStringLiteral("\nsecond line");
        label.setTextAndToolTip(text, multiLine);
        QCOMPARE(shownToolTip(label.toolTip()), multiLine);
        QCOMPARE(label.text(), text);
    }

    void plainTipsStayPlain()
    {
        // Texts Qt would not take for markup are left alone.
        QCOMPARE(plainToolTip(QStringLiteral("Not in the next round proposal")),
                 QStringLiteral("Not in the next round proposal"));
        // Escaping this text would turn "&amp;" into "&amp;amp;", and since Qt shows it as plain
        // text the user would see the extra characters.
        QCOMPARE(plainToolTip(QStringLiteral("Tom &amp; Jerry")),
                 QStringLiteral("Tom &amp; Jerry"));
    }

    void elidedLabelKeepsTheWholeText()
    {
        const QString name =
            QStringLiteral("Riverside Badminton and Tennis Club of the Upper Valley");
        PlainLabel label(name);
        label.setElideMode(Qt::ElideRight);
        // 120 pixels are far too few for this name. Only the painted text is shortened, while
        // text() goes on returning the whole name.
        label.resize(120, label.sizeHint().height());
        QCOMPARE(label.text(), name);
        QVERIFY(label.isElided());
        // The minimum width must not follow the full text, or a layout could not make the label
        // narrow enough to elide.
        QVERIFY(label.minimumSizeHint().width() < 120);
        // The spare 10 pixels keep a width that just fits from counting as too narrow.
        label.resize(label.fontMetrics().horizontalAdvance(name) + 10, label.height());
        QVERIFY(!label.isElided());
    }

    void ampersandsAreShownNotTakenAsShortcuts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("one") << QStringLiteral("Event Status & Controls")
                             << QStringLiteral("Event Status && Controls");
        // Every ampersand is doubled on its own, so an existing pair becomes four, and stripping
        // gives the pair back. Leaving pairs alone would make "A && B" and "A & B" look the same.
        QTest::newRow("doubled") << QStringLiteral("A && B") << QStringLiteral("A &&&& B");
        QTest::newRow("trailing") << QStringLiteral("Smith &") << QStringLiteral("Smith &&");
        QTest::newRow("none") << QStringLiteral("Start Round") << QStringLiteral("Start Round");
        QTest::newRow("empty") << QString() << QString();
    }

    void ampersandsAreShownNotTakenAsShortcuts()
    {
        QFETCH(QString, label);
        QFETCH(QString, escaped);
        QCOMPARE(escapeMnemonic(label), escaped);
        QCOMPARE(stripMnemonic(escaped), label);

        // The caption is stored escaped for painting, while label(), the accessible name and
        // ui::textOf() must all return the text as it was given.
        ActionButton button(ActionButton::Variant::Primary, label);
        QCOMPARE(button.text(), escaped);
        QCOMPARE(button.label(), label);
        QCOMPARE(accessibleText(&button), label);
        QCOMPARE(ui::textOf(&button), label);
    }

    void formRowsLabelTheirFields()
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* fee = new FormRow(QStringLiteral("Default Event fee"), new QLineEdit);
        auto* alias = new FormRow(QStringLiteral("Name & alias"), new QLineEdit);
        layout->addWidget(fee);
        layout->addWidget(alias);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        for (FormRow* row : {fee, alias}) {
            // The buddy ties the label to its field for Qt, and the accessible name lets both
            // screen readers and ui::find reach the field by the label's text. The alias row shows
            // that the name given to them is the unescaped one.
            QCOMPARE(row->label()->buddy(), row->field());
            QCOMPARE(row->field()->accessibleName(), row->labelText());
            QCOMPARE(accessibleText(row->field()), row->labelText());
            QCOMPARE(ui::textOf(row->label()), row->labelText());
            QCOMPARE(ui::find<QLineEdit>(&form, row->labelText()), row->field());
        }
        // With a buddy a lone "&" would have become a shortcut marker.
        QCOMPARE(alias->label()->text(), QStringLiteral("Name && alias"));

        fee->setHint(QStringLiteral("Amount charged at check-in; use 0.00 for a free Event."));
        fee->setError(QStringLiteral("Enter a non-negative NZD amount with at most two decimals."));
        QVERIFY(ui::isShown(ui::find(
            &form, QStringLiteral("Enter a non-negative NZD amount with at most two decimals."))));
        QCOMPARE(fee->field()->property("invalid"), QVariant(true));
        // The error comes first in the description and the hint last, so a screen reader hears the
        // problem before the general advice. Clearing the error must leave the hint alone, with no
        // remains of the message.
        QVERIFY(fee->field()->accessibleDescription().startsWith(fee->error()));
        QVERIFY(fee->field()->accessibleDescription().endsWith(fee->hint()));
        fee->clearError();
        QVERIFY(fee->error().isEmpty());
        QCOMPARE(fee->field()->property("invalid"), QVariant(false));
        QCOMPARE(fee->field()->accessibleDescription(), fee->hint());
    }

    void dialogIgnoresASecondSubmitWhileItsCallRuns()
    {
        ModalDialog dialog(QStringLiteral("Finish Game"), QStringLiteral("Finish"));
        dialog.setSubmitLabels(QStringLiteral("Finish"), QStringLiteral("Finishing…"));
        auto* score = new FormRow(QStringLiteral("Team 1 score"), new QLineEdit);
        dialog.bodyLayout()->addWidget(score);
        // The handler only stores each completion, so a submit stays open until the test calls the
        // stored function. The size of the list is also the number of submits that got through.
        QList<ModalDialog::Completion> calls;
        dialog.setSubmitHandler(
            [&calls](ModalDialog::Completion done) { calls.append(std::move(done)); });
        QSignalSpy succeeded(&dialog, &ModalDialog::submitSucceeded);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QV_CHECK(ui::typeText(score->field(), QStringLiteral("21")));

        // The button is looked up while it still reads "Finish". The pointer is kept for the rest
        // of the test because the caption changes during the call.
        QV_FIND(finish, ActionButton, &dialog, QStringLiteral("Finish"));
        QV_CHECK(ui::click(finish));
        QCOMPARE(calls.size(), 1);
        QVERIFY(dialog.isSubmitting());
        QVERIFY(!finish->isEnabled());
        QCOMPARE(finish->label(), QStringLiteral("Finishing…"));

        // A second click, Enter on the default button and a direct submit all wait for the first.
        ui::click(finish);
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.submit();
        QCOMPARE(calls.size(), 1);

        // A refusal ends the call but not the dialog: the button and its caption come back, the
        // reason is shown, and the typed score stays so that the user can try again.
        calls[0](ModalDialog::Outcome::refused(QStringLiteral("The Event revision has changed.")));
        QVERIFY(dialog.isVisible());
        QVERIFY(finish->isEnabled());
        QCOMPARE(finish->label(), QStringLiteral("Finish"));
        QCOMPARE(dialog.errorArea()->message(), QStringLiteral("The Event revision has changed."));
        QVERIFY(ui::isShown(dialog.errorArea()));
        QCOMPARE(dialog.errorArea()->property(kA11yRoleProperty).toString(),
                 QStringLiteral("alert"));
        QCOMPARE(ui::textOf(score->field()), QStringLiteral("21"));
        QCOMPARE(succeeded.count(), 0);

        // The same completion again is stale and changes nothing.
        calls[0](ModalDialog::Outcome::success());
        QVERIFY(dialog.isVisible());

        QV_CHECK(ui::click(finish));
        // The retry receives a completion of its own. That is how the dialog can tell the outcome
        // of this call from a repeated answer to the first.
        QCOMPARE(calls.size(), 2);
        calls[1](ModalDialog::Outcome::success());
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void outcomesArrivingAfterTheDialogClosedAreIgnored()
    {
        // Declared outside the block so that the completion outlives the dialog it belongs to.
        ModalDialog::Completion late;
        {
            ModalDialog dialog(QStringLiteral("Start Club Event"), QStringLiteral("Start Event"));
            dialog.setSubmitHandler(
                [&late](ModalDialog::Completion done) { late = std::move(done); });
            dialog.show();
            dialog.submit();
            // Closing the dialog ends the submitting state by itself, without waiting for the
            // outcome. The refusal that follows belongs to the abandoned call and must not leave a
            // message for the next time the dialog is shown.
            dialog.reject();
            QVERIFY(!dialog.isSubmitting());
            QVERIFY(dialog.submitButton()->isEnabled());
            late(ModalDialog::Outcome::refused(
                QStringLiteral("Club Event could not be started. Please try again.")));
            QVERIFY(dialog.errorArea()->message().isEmpty());
            // Submits once more just before the block ends, so the dialog is destroyed without
            // this call having been completed.
            dialog.submit();
        }
        late(ModalDialog::Outcome::success()); // the dialog is gone
    }

    void checksThatFailAtOnceSendNothingAndShowWhy()
    {
        ModalDialog dialog(QStringLiteral("Set up Quorvel"), QStringLiteral("Complete setup"));
        // The form's own check refuses before anything is sent.
        dialog.setSubmitHandler([](ModalDialog::Completion done) {
            // The completion runs inside the handler, before submit() has returned. The dialog
            // must not enter its submitting state afterwards, or the button would stay disabled
            // with no outcome left to release it.
            done(ModalDialog::Outcome::refused(
                QStringLiteral("PIN confirmation must match the 4-digit PIN.")));
        });
        dialog.show();
        dialog.submit();
        QVERIFY(!dialog.isSubmitting());
        QVERIFY(dialog.submitButton()->isEnabled());
        QCOMPARE(dialog.errorArea()->message(),
                 QStringLiteral("PIN confirmation must match the 4-digit PIN."));
    }

    void toastHidesAfterItsDuration()
    {
        // The clock and scheduler are declared before the window, so they are destroyed after it
        // and after the toast it owns.
        qv::platform::FakeClock clock;
        qv::platform::ManualScheduler scheduler(clock);
        QWidget window;
        window.resize(600, 400);
        auto* toast =
            new Toast(Toast::Severity::Success, QStringLiteral("Court 3 enabled."), &window);
        // The time source has to be in place before showFor(), which starts the countdown.
        toast->setTimeSource(scheduler, clock);
        QSignalSpy expired(toast, &Toast::expired);
        window.show();

        toast->showFor(5000);
        // One unit short of the duration the toast is still there, and the next single step
        // removes it, which pins the limit to exactly 5000.
        scheduler.advanceBy(4999);
        QVERIFY(toast->isVisible());
        scheduler.advanceBy(1);
        QVERIFY(!toast->isVisible());
        QCOMPARE(expired.count(), 1);

        // Showing again restarts the time.
        toast->showFor(5000);
        scheduler.advanceBy(3000);
        toast->showFor(5000);
        scheduler.advanceBy(3000);
        // By now 6000 have passed since the first showing but only 3000 since the second. A
        // countdown left over from the first would have hidden the toast at 5000. The next 2000
        // complete the second one.
        QVERIFY(toast->isVisible());
        scheduler.advanceBy(2000);
        QVERIFY(!toast->isVisible());

        // No duration: it stays until closed.
        toast->showFor(0);
        scheduler.advanceBy(60000);
        QVERIFY(toast->isVisible());
    }

    void toastIsDismissedByItsNamedButton()
    {
        qv::platform::FakeClock clock;
        qv::platform::ManualScheduler scheduler(clock);
        QWidget window;
        // The line break and the tags must come through unchanged in both the message and the name
        // of the dismiss button, which contains the message so that several toasts can be told
        // apart.
        const QString message = QStringLiteral("Round 4 could not start.\n<b>Check the courts</b>");
        auto* toast = new Toast(Toast::Severity::Error, message, &window);
        toast->setTimeSource(scheduler, clock);
        QSignalSpy dismissed(toast, &Toast::dismissed);
        QSignalSpy expired(toast, &Toast::expired);
        window.show();
        toast->showFor(5000);

        QV_FIND(dismiss, QToolButton, &window, QStringLiteral("Dismiss notification: ") + message);
        QCOMPARE(toast->property(kA11yRoleProperty).toString(), QStringLiteral("alert"));
        QV_FIND(icon, QLabel, toast, QStringLiteral("Error"));
        QVERIFY(ui::isShown(icon));
        QCOMPARE(toast->message(), message);
        QV_CHECK(ui::click(dismiss));
        QVERIFY(!toast->isVisible());
        QCOMPARE(dismissed.count(), 1);
        // This runs past the moment at which the toast would have expired. Dismissing has to
        // cancel the countdown, so that a toast reports one ending and not both.
        scheduler.advanceBy(5000);
        QCOMPARE(expired.count(), 0);

        toast->setCloseActionName(QStringLiteral("Close popup"));
        QCOMPARE(toast->closeButton()->accessibleName(), QStringLiteral("Close popup: ") + message);
    }

    // Info and success use the "status" role, which is announced politely, while warning and error
    // use "alert", which interrupts.
    void toastsAnnounceBySeverity_data()
    {
        QTest::addColumn<Toast::Severity>("severity");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        QTest::newRow("info") << Toast::Severity::Info << QStringLiteral("status")
                              << QStringLiteral("Info");
        QTest::newRow("success") << Toast::Severity::Success << QStringLiteral("status")
                                 << QStringLiteral("Success");
        QTest::newRow("warning") << Toast::Severity::Warning << QStringLiteral("alert")
                                 << QStringLiteral("Warning");
        QTest::newRow("error") << Toast::Severity::Error << QStringLiteral("alert")
                               << QStringLiteral("Error");
    }

    void toastsAnnounceBySeverity()
    {
        QFETCH(Toast::Severity, severity);
        QFETCH(QString, role);
        QFETCH(QString, title);
        // This toast is never shown, so its role and title label must be there from construction.
        // The lookup below also relies on ui::find accepting a hidden widget when no visible one
        // matches.
        Toast toast(severity, QStringLiteral("Proposals rebuilt."));
        QCOMPARE(toast.property(kA11yRoleProperty).toString(), role);
        QCOMPARE(Toast::severityTitle(severity), title);
        QVERIFY(ui::find<QLabel>(&toast, title));
    }

    void headingsCarryTheirLevel()
    {
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* hidden = new Heading(QStringLiteral("Club Board"), 1);
        hidden->setVisuallyHidden(true);
        auto* first = new Heading(QStringLiteral("Home"), 1);
        auto* second = new Heading(QStringLiteral("Club Events"), 2);
        auto* third = new Heading(QStringLiteral("Next assignment"), 3);
        for (QWidget* w : std::initializer_list<QWidget*>{hidden, first, second, third})
            layout->addWidget(w);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QCOMPARE(first->property("headingLevel").toInt(), 1);
        QCOMPARE(second->property("headingLevel").toInt(), 2);
        QCOMPARE(third->property("headingLevel").toInt(), 3);
        // Compares pixel sizes, which Qt reports as -1 for a font set in points, so headings must
        // be sized in pixels. Each level is smaller than the one above, and the third is still
        // larger than body text.
        QVERIFY(first->font().pixelSize() > second->font().pixelSize());
        QVERIFY(second->font().pixelSize() > third->font().pixelSize());
        QVERIFY(third->font().pixelSize() > theme::kFontBody);
        // The hidden heading stays in the tree for tests and screen readers but takes no room.
        QCOMPARE(ui::find<Heading>(&page, QStringLiteral("Club Board")), hidden);
        QVERIFY(hidden->isVisible());
        // Qt counts the heading as visible, while ui::isShown() is stricter and asks whether a
        // user could see it.
        QVERIFY(!ui::isShown(hidden));
    }

    void drawersCoverTheirEdgeAndCloseOnEscape()
    {
        QWidget host;
        host.resize(1280, 900);
        auto* opener = new ActionButton(
            ActionButton::Variant::Secondary, QStringLiteral("Event settings"), &host);
        auto* drawer = new SideDrawer(QStringLiteral("Live Event Settings"), 400, &host);
        QSignalSpy closed(drawer, &SideDrawer::closed);
        host.show();
        host.activateWindow();
        // Keyboard focus is given only within the active window, so the focus checks below need
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // Gives the opener the focus first, because closing the drawer must hand it back to the
        // widget that had it.
        opener->setFocus();

        drawer->openDrawer();
        // The drawer sits at the right edge over the full height: 1280 - 400 = 880 for its left
        // side.
        QCOMPARE(drawer->geometry(), QRect(880, 0, 400, 900));
        QVERIFY(drawer->hasFocus());
        QCOMPARE(ui::find<SideDrawer>(&host, QStringLiteral("Live Event Settings")), drawer);
        QCOMPARE(drawer->closeButton()->accessibleName(), QStringLiteral("Close"));

        host.resize(700, 600); // narrow: the drawer takes the whole width
        // The resize may reach the drawer through later events, so the geometry is polled. A width
        // of 400 would still fit into 700, so filling the host is a rule for narrow windows and
        // not a mere clamp.
        QTRY_COMPARE(drawer->geometry(), QRect(0, 0, 700, 600));

        QTest::keyClick(drawer, Qt::Key_Escape);
        QVERIFY(!drawer->isOpen());
        QCOMPARE(closed.count(), 1);
        QVERIFY(opener->hasFocus());
    }

    // Screens rebuild their buttons after a command, so the second click of a double click can
    // land on a different button in the same place. Only the button that took the first click,
    // unchanged since, takes the second.
    void theSecondClickOfADoubleClickStaysWithTheFirstButton_data()
    {
        // Names the change made between the two clicks. The other column is the number of clicked
        // signals expected from the second click alone.
        QTest::addColumn<QString>("between");
        QTest::addColumn<int>("secondClicks");
        QTest::newRow("replaced by a new button") << QStringLiteral("replace") << 0;
        QTest::newRow("relabelled in place") << QStringLiteral("relabel") << 0;
        QTest::newRow("disabled and enabled again") << QStringLiteral("disable") << 0;
        QTest::newRow("unchanged") << QString() << 1;
    }

    void theSecondClickOfADoubleClickStaysWithTheFirstButton()
    {
        QFETCH(QString, between);
        QFETCH(int, secondClicks);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* first =
            new ActionButton(ActionButton::Variant::Primary, QStringLiteral("Start Round"));
        layout->addWidget(first);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
        ActionButton* second = first;
        if (between == QStringLiteral("replace")) {
            second =
                new ActionButton(ActionButton::Variant::Secondary, QStringLiteral("Pause Event"));
            // The new button takes over the old one's place in the layout, which does not delete
            // the old one. Processing events then lets the layout show and position the new button
            // before it is clicked.
            layout->replaceWidget(first, second);
            delete first;
            QApplication::processEvents();
        } else if (between == QStringLiteral("relabel")) {
            second->setLabel(QStringLiteral("Pause Event"));
        } else if (between == QStringLiteral("disable")) {
            // The button ends in the same state as before, so comparing its state at the two
            // clicks would miss this. It has to notice the change when it happens.
            second->setEnabled(false);
            second->setEnabled(true);
        }
        // The spy starts after the first click, so that click is not counted even when the button
        // is the same.
        QSignalSpy clicked(second, &QPushButton::clicked);
        // The second press arrives as a double-click event, and a button emits clicked on release,
        // so the release is sent separately.
        QTest::mouseDClick(second, Qt::LeftButton, Qt::NoModifier, second->rect().center());
        QTest::mouseRelease(second, Qt::LeftButton, Qt::NoModifier, second->rect().center());
        QCOMPARE(clicked.count(), secondClicks);

        // A click of its own, later, always counts.
        QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, second->rect().center());
        QCOMPARE(clicked.count(), secondClicks + 1);
    }

    // A duration field keeps its unit while the operator types, whatever takes the keyboard for
    // a moment (another window, a popup); leaving the field chooses the unit from the value.
    void durationFieldsKeepTheirUnitWhileTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("interruption"); // a focus reason sent after every key, or -1
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("labelAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("12 minutes")
            << QStringLiteral("12") << -1 << qint64(720) << QStringLiteral("Playing time (minutes)")
            << QStringLiteral("12");
        // Fractions are allowed: 1.25 * 60 = 75 seconds. The field keeps minutes after it is left,
        // whereas 60 seconds below switches to seconds.
        QTest::newRow("1.25 minutes")
            << QStringLiteral("1.25") << -1 << qint64(75)
            << QStringLiteral("Playing time (minutes)") << QStringLiteral("1.25");
        // After the first key the field holds 1 minute, which would read as 60 seconds if this
        // counted as leaving. The unit must hold until the "0" has arrived, or the second key
        // would land in a different number.
        QTest::newRow("10 while another window takes the keyboard")
            << QStringLiteral("10") << int(Qt::ActiveWindowFocusReason) << qint64(600)
            << QStringLiteral("Playing time (minutes)") << QStringLiteral("10");
        QTest::newRow("4 while a popup opens")
            << QStringLiteral("4") << int(Qt::PopupFocusReason) << qint64(240)
            << QStringLiteral("Playing time (minutes)") << QStringLiteral("4");
        QTest::newRow("1 minute reads as 60 seconds once left")
            << QStringLiteral("1") << int(Qt::ActiveWindowFocusReason) << qint64(60)
            << QStringLiteral("Playing time (seconds)") << QStringLiteral("60");
        QTest::newRow("0 reads as seconds once left")
            << QStringLiteral("0") << int(Qt::ActiveWindowFocusReason) << qint64(0)
            << QStringLiteral("Playing time (seconds)") << QStringLiteral("0");
    }

    void durationFieldsKeepTheirUnitWhileTyping()
    {
        QFETCH(QString, typed);
        QFETCH(int, interruption);
        QFETCH(qint64, seconds);
        QFETCH(QString, labelAfter);
        QFETCH(QString, textAfter);
        DurationField field(QStringLiteral("Playing time"));
        // 600 seconds read as 10 minutes, so the field starts out in minutes and the keys below
        // are taken as minutes.
        field.setSeconds(600);
        field.show();
        QCOMPARE(field.labelText(), QStringLiteral("Playing time (minutes)"));
        QLineEdit* editor = field.editor();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        for (QChar key : typed) {
            QTest::keyClicks(editor, QString(key));
            if (interruption >= 0) {
                // The focus events are made by hand and sent straight to the editor, so no second
                // window or popup is needed. The reason they carry is what sets an interruption
                // apart from leaving.
                QFocusEvent out(QEvent::FocusOut, static_cast<Qt::FocusReason>(interruption));
                QApplication::sendEvent(editor, &out);
                QFocusEvent in(QEvent::FocusIn, static_cast<Qt::FocusReason>(interruption));
                QApplication::sendEvent(editor, &in);
            }
            QCOMPARE(field.labelText(), QStringLiteral("Playing time (minutes)"));
        }
        QCOMPARE(editor->text(), typed);
        // The value is already up to date while typing, before the field is left.
        QCOMPARE(field.seconds(), std::optional<std::int64_t>(seconds));

        // Tab is a real departure, and only now may label and text change. The duration itself
        // must not: "1" minute turns into "60" seconds and is still 60.
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &left);
        QCOMPARE(field.labelText(), labelAfter);
        QCOMPARE(editor->text(), textAfter);
        QCOMPARE(field.seconds(), std::optional<std::int64_t>(seconds));
    }
};

// Supplies main() with the QApplication that initTestCase() themes. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
