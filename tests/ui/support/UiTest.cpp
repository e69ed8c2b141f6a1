/*
 * Finds widgets by what they are called, drives them with synthetic mouse and key events, and
 * reads them back. A lookup gathers the widgets under a root and matches the key against
 * accessible name, caption and object name; the action helpers then take the pointer and refuse
 * null or hidden widgets. The reason for a failure goes into one static buffer shared by the
 * helpers. Success does not clear it, so lastFailure has a meaning only right after a helper has
 * answered false, null or an empty path.
 */
#include "support/UiTest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>

namespace qv::test::ui {

namespace {

// Static, so the pointer that lastFailure gives out outlives the helper that failed. The next
// failure replaces the bytes and makes that pointer stale.
QByteArray s_lastFailure;

// Returns false so that a bool helper can end with "return fail(...)". Helpers that answer a
// pointer or a text call it and then return their own empty value.
bool fail(const QString& reason)
{
    s_lastFailure = reason.toUtf8();
    return false;
}

// A helper handed no widget (a find that failed): keep the find's reason, which names the key.
bool missing(const char* action)
{
    // Puts the action before the reason already stored, as in "Nothing to click: No widget of type
    // QPushButton has ...". This fits only if no other helper failed between the find and this
    // call.
    s_lastFailure = QByteArray("Nothing to ") + action + ": " + s_lastFailure;
    return false;
}

QString withoutMnemonics(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Drops the mark and copies the character after it unseen, so "&File" gives "File" and
        // "R&&D" gives "R&D". A lone mark at the end disappears.
        if (text.at(i) == QLatin1Char('&')) {
            if (++i < text.size())
                plain += text.at(i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

// Texts a reader sees as a widget's caption; editors' contents are data, not captions.
QString captionOf(const QWidget* widget)
{
    // QLabel treats "&" as a mnemonic only when it has a buddy. Without one "R&D" is drawn as
    // written and must be matched that way.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->buddy() ? withoutMnemonics(label->text()) : label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return withoutMnemonics(button->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return withoutMnemonics(group->title());
    return {};
}

QList<QWidget*> widgetsUnder(QWidget* root)
{
    QList<QWidget*> widgets;
    // topLevelWidgets includes hidden windows, so callers that care about visibility must test it
    // themselves.
    const QList<QWidget*> roots = root ? QList<QWidget*>{root} : QApplication::topLevelWidgets();
    // A dialog is a window of its own and a child of the screen that opened it: count it once.
    QSet<QWidget*> seen;
    const auto add = [&](QWidget* widget) {
        if (!seen.contains(widget)) {
            seen.insert(widget);
            widgets << widget;
        }
    };
    for (QWidget* top : roots) {
        add(top);
        for (QWidget* child : top->findChildren<QWidget*>())
            add(child);
    }
    return widgets;
}

// Gives a line such as QPushButton #save name="Save file" text="Save" (hidden), leaving out the
// parts that are empty.
QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" #") + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" name=\"") + widget->accessibleName() + QLatin1Char('"');
    const QString caption = captionOf(widget);
    if (!caption.isEmpty())
        text += QStringLiteral(" text=\"") + caption + QLatin1Char('"');
    if (!widget->isVisible())
        text += QStringLiteral(" (hidden)");
    return text;
}

// Tests the same three names that the lookups compare, so the candidate list shows only widgets
// that a key could have matched.
bool isNamed(const QWidget* widget)
{
    return !widget->objectName().isEmpty() || !widget->accessibleName().isEmpty()
           || !captionOf(widget).isEmpty();
}

QString candidateList(const QList<QWidget*>& widgets)
{
    QStringList lines;
    for (const QWidget* widget : widgets) {
        if (isNamed(widget))
            lines << QStringLiteral("  ") + describe(widget);
        // Counts printed lines, not widgets, so unnamed layout helpers do not use up the 40.
        if (lines.size() == 40) {
            lines << QStringLiteral("  …");
            break;
        }
    }
    return lines.isEmpty() ? QStringLiteral("  (none)") : lines.join(QLatin1Char('\n'));
}

} // namespace

const char* lastFailure()
{
    return s_lastFailure.constData();
}

std::vector<QWidget*> findAll(QWidget* root, const QString& key)
{
    std::vector<QWidget*> matches;
    // One pass without ranking: a match on any of the three names counts, hidden widgets included.
    // An empty result is not a failure and leaves the stored reason alone.
    for (QWidget* widget : widgetsUnder(root)) {
        if (widget->accessibleName() == key || captionOf(widget) == key
            || widget->objectName() == key)
            matches.push_back(widget);
    }
    return matches;
}

QWidget* findWidget(QWidget* root, const QString& key, const QMetaObject& type)
{
    QList<QWidget*> candidates;
    for (QWidget* widget : widgetsUnder(root)) {
        // inherits accepts the type itself and its subclasses, so asking for QAbstractButton also
        // finds a QPushButton. The static_cast in find relies on this filter.
        if (widget->metaObject()->inherits(&type))
            candidates << widget;
    }
    // Ordered from strongest to weakest. A later tier is tried only when the earlier one matched
    // nothing, so an accessible name "Save" wins over a button whose text is "Save".
    const std::function<bool(const QWidget*)> tiers[] = {
        [&key](const QWidget* w) { return w->accessibleName() == key; },
        [&key](const QWidget* w) { return captionOf(w) == key; },
        [&key](const QWidget* w) { return w->objectName() == key; },
    };
    for (const auto& matches : tiers) {
        QList<QWidget*> found;
        QList<QWidget*> visible;
        for (QWidget* widget : candidates) {
            if (matches(widget)) {
                found << widget;
                if (widget->isVisible())
                    visible << widget;
            }
        }
        // Visibility decides only within a tier. One visible and two hidden matches give the
        // visible one, two hidden ones are ambiguous, and a hidden match here still beats a
        // visible one in a later tier.
        const QList<QWidget*>& preferred = visible.isEmpty() ? found : visible;
        if (preferred.size() == 1)
            return preferred.front();
        // Several matches end the search: falling through to a weaker tier could quietly pick a
        // different widget.
        if (preferred.size() > 1) {
            // The number is filled in first and the three texts together, so a "%" in the key or
            // in a caption is not taken for a place to fill.
            fail(QStringLiteral("%1 widgets of type %2 match \"%3\":\n%4")
                     .arg(preferred.size())
                     .arg(QString::fromLatin1(type.className()), key, candidateList(preferred)));
            return nullptr;
        }
    }
    fail(QStringLiteral("No widget of type %1 has the accessible name, text or object name \"%2\". "
                        "Candidates:\n%3")
             .arg(QString::fromLatin1(type.className()), key, candidateList(candidates)));
    return nullptr;
}

QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return captionOf(label);
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QGroupBox*>(widget))
        return captionOf(widget);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    // The text of a spin box includes its prefix and suffix, so a box showing "5 ms" answers "5
    // ms", not "5".
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return spin->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->toPlainText();
    // Other widget types answer an empty text without recording a failure, just like an empty
    // editor.
    return {};
}

bool isChecked(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->isChecked();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->isChecked();
    // A widget that is neither button nor group box, or null, looks the same as an unchecked one.
    return false;
}

// Accepts null, so the result of a find can be passed straight in.
bool isShown(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

bool click(QWidget* widget)
{
    if (!widget)
        return missing("click");
    if (!widget->isVisible())
        return fail(QStringLiteral("Cannot click %1: it is hidden").arg(describe(widget)));
    const bool enabled = widget->isEnabled(); // the click may disable it, as a submit button does
    // A click may close or delete the widget, so afterwards it is touched only if it was disabled
    // before.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    if (!enabled)
        return fail(QStringLiteral("Clicked %1, but it is disabled").arg(describe(widget)));
    return true;
}

bool typeText(QWidget* widget, const QString& text)
{
    if (!widget)
        return missing("type into");
    if (!widget->isVisible() || !widget->isEnabled())
        return fail(
            QStringLiteral("Cannot type into %1: it is hidden or disabled").arg(describe(widget)));
    // Keys go to the inner line edit of an editable combo box, while failure messages keep naming
    // the widget the caller passed.
    QWidget* target = widget;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (!combo->isEditable())
            return fail(
                QStringLiteral("Cannot type into %1: it is not editable").arg(describe(widget)));
        target = combo->lineEdit();
    }
    target->setFocus(Qt::OtherFocusReason);

    // Keys for plain ASCII, so validators and length limits see each key; the rest is inserted.
    bool typeable = true;
    // One character outside 0x20 to 0x7e switches the whole text to insertion: "Zoë" is inserted
    // in one piece, not typed up to the last letter. An empty text stays typeable and just clears
    // the field.
    for (QChar c : text)
        typeable = typeable && c.unicode() >= 0x20 && c.unicode() < 0x7f;

    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        if (edit->isReadOnly())
            return fail(
                QStringLiteral("Cannot type into %1: it is read-only").arg(describe(widget)));
        // Selecting all and pressing Backspace clears the old content through the widget's own key
        // handling. True means that the input was sent: a validator may have refused some of it,
        // so read the field back with textOf.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (typeable)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
        return true;
    }
    // QAbstractSpinBox has no public insert, so each character is sent as a key here.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(target)) {
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Backspace);
        // Inserted in one piece, so line breaks in the text become line breaks in the editor.
        plain->insertPlainText(text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        rich->selectAll();
        QTest::keyClick(rich, Qt::Key_Backspace);
        rich->insertPlainText(text);
        return true;
    }
    return fail(QStringLiteral("Cannot type into %1: not a text field").arg(describe(widget)));
}

bool choose(QComboBox* combo, const QString& entryText)
{
    if (!combo)
        return missing("choose in");
    if (!combo->isVisible() || !combo->isEnabled())
        return fail(
            QStringLiteral("Cannot choose in %1: it is hidden or disabled").arg(describe(combo)));
    // Matches the whole entry and its case: "Open" finds neither "open" nor "Open file". With
    // equal entries the first one is taken.
    const int index = combo->findText(entryText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << QLatin1Char('"') + combo->itemText(i) + QLatin1Char('"');
        return fail(QStringLiteral("%1 has no entry \"%2\"; its entries: %3")
                        .arg(describe(combo), entryText, entries.join(QStringLiteral(", "))));
    }
    // The box may show another column or a branch of its model, so the index is built from both
    // settings. Its flags tell whether the entry can be chosen at all.
    const QModelIndex item =
        combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    if (!item.flags().testFlag(Qt::ItemIsEnabled))
        return fail(
            QStringLiteral("The entry \"%1\" of %2 is disabled").arg(entryText, describe(combo)));
    // Open the list and take the entry with the keyboard, so the box reports it as the user's
    // choice.
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(item);
    QTest::keyClick(view, Qt::Key_Return);
    // Compares the result, because the popup may ignore the key or a slot may set the box back at
    // once.
    if (combo->currentIndex() != index)
        return fail(
            QStringLiteral("Choosing \"%1\" in %2 did not take").arg(entryText, describe(combo)));
    return true;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // Runs the event loop and calls the condition repeatedly, so it should have no side effects.
    // On a timeout the general message replaces any reason left by helpers called inside the
    // condition.
    if (QTest::qWaitFor(condition, timeoutMs))
        return true;
    return fail(QStringLiteral("The condition did not hold within %1 ms").arg(timeoutMs));
}

bool chooseTab(QTabBar* tabs, const QString& label)
{
    if (!tabs)
        return missing("choose a tab in");
    for (int index = 0; index < tabs->count(); ++index) {
        // Mnemonics are removed first, so "Log" finds a tab written "&Log". The first tab with the
        // label decides: if it is disabled, no later one is tried.
        if (withoutMnemonics(tabs->tabText(index)) != label)
            continue;
        if (!tabs->isVisible() || !tabs->isTabEnabled(index))
            return fail(
                QStringLiteral("Cannot choose tab %1: it is hidden or disabled").arg(label));
        // True means the click was sent; the current tab is not compared afterwards.
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        return true;
    }
    return fail(QStringLiteral("No tab %1 in %2").arg(label, describe(tabs)));
}

QString grab(QWidget* widget, const QString& name)
{
    if (!widget) {
        missing("grab");
        return {};
    }
    // The macro has to expand to a string literal, as QStringLiteral accepts nothing else. mkpath
    // also succeeds when the directory is already there.
    const QString directory = QStringLiteral(QUORVEL_SCREENSHOT_DIR);
    if (!QDir().mkpath(directory)) {
        fail(QStringLiteral("Cannot create %1").arg(directory));
        return {};
    }
    // The picture shows what the operator would see now: widgets added to a shown layout are
    // shown, and widgets already replaced are gone, only once posted events have run.
    QCoreApplication::sendPostedEvents();
    // Qt holds deleteLater events back from a plain sendPostedEvents at this loop level, so they
    // are asked for by type. The widget itself must not be waiting for deletion, since it is used
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const QString path = directory + QLatin1Char('/') + name + QStringLiteral(".png");
    // The name goes into the path unchanged, and a picture saved earlier under the same name is
    // overwritten.
    if (!widget->grab().save(path, "PNG")) {
        fail(QStringLiteral("Cannot write %1").arg(path));
        return {};
    }
    return path;
}

} // namespace qv::test::ui
