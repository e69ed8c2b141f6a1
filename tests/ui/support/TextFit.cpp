/*
 * Walks the visible widgets under a root and gathers one line for each text that is cut off,
 * squeezed or lacks a glyph. unreadableTexts picks a check by widget class, and the checks append
 * to one shared list, which is returned without repeats. They compare the geometry of the moment
 * with size hints and font metrics, so the screen must be shown and laid out before the call.
 * Glyph answers are kept in a static hash without a lock, so calls belong on the GUI thread.
 */
#include "support/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>

namespace qv::test::ui {

namespace {

// Parks "&&" as \x01 while the single mnemonic marks are removed, then turns it into "&": "Save &&
// &Quit" becomes "Save & Quit". Removing the single marks first would lose the escaped ones too.
QString plain(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    result.remove(QLatin1Char('&'));
    result.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return result;
}

// Builds a prefix such as QLabel#status "Ready"; the # part is left out when there is no object
// name.
QString name(const QWidget* widget, const QString& text)
{
    QString described = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        described += QLatin1Char('#') + widget->objectName();
    return described + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Whether the font, with the system's fallback fonts, has a glyph for the character.
bool hasGlyph(const QString& character, const QFont& font)
{
    // Laying out a text for each character is slow, so answers are kept per font and character.
    // They are never dropped: a font added after the first lookup does not change an answer
    // already given.
    static QHash<QString, bool> known;
    const QString key = font.key() + QLatin1Char('|') + character;
    if (auto found = known.constFind(key); found != known.constEnd())
        return *found;
    QTextLayout layout(character, font);
    // The line must be created before glyphRuns is asked: a layout without lines has no runs, and
    // every character would then count as drawn.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool drawn = true;
    // Glyph index 0 is the font's "missing" box. A single one in any run is enough to fail the
    // character.
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            drawn = drawn && glyph != 0;
    known.insert(key, drawn);
    return drawn;
}

// The characters of text that the widget's font cannot draw.
QString missingGlyphs(const QString& text, const QFont& font)
{
    QString missing;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        // A character beyond U+FFFF takes two QChars, as U+1F600 is D83D DE00. Both are looked up
        // together, since half a pair has no glyph of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            character += text.at(++i);
        // ASCII and spaces are taken as drawable. A character already found missing is not listed
        // twice.
        if (character.at(0).isSpace() || character.at(0).unicode() < 0x80
            || missing.contains(character))
            continue;
        if (!hasGlyph(character, font))
            missing += character;
    }
    return missing;
}

void checkGlyphs(QStringList& problems,
                 const QWidget* widget,
                 const QString& text,
                 const QFont& font)
{
    const QString missing = missingGlyphs(text, font);
    // The two-text form of arg fills both places in one pass, so a "%2" inside the widget's text
    // stays as it is.
    if (!missing.isEmpty())
        problems << QStringLiteral("%1: no glyph for \"%2\"").arg(name(widget, text), missing);
}

// Only explicit line breaks count, so the longest line sets the width. An empty text gives 0.
int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void checkLabel(QStringList& problems, const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    // Settles AutoText by Qt's own guess, because the tags of a rich text must not be measured as
    // if they were shown.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    const QRect room = label->contentsRect();
    // A wrapped label fits its lines to the width it has, so what can run short is the height.
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height() + 1)
            problems << name(label, text)
                            + QStringLiteral(": wrapped lines are cut off at the bottom");
        return;
    }
    // The size hint covers the whole label, so the space around the contents is taken off. With a
    // label 120 wide, contents 110 and a hint of 150, the text needs 150 - 10 = 140.
    const int needed = rich ? label->sizeHint().width() - (label->width() - room.width())
                            : widestLine(label->fontMetrics(), text);
    // One pixel of slack absorbs rounding: 99 px for a need of 100 passes, 98 is reported.
    if (room.width() + 1 < needed)
        problems << name(label, text)
                        + QStringLiteral(": %1 px wide, the text needs %2")
                              .arg(room.width())
                              .arg(needed);
    if (room.height() + 1 < label->fontMetrics().height())
        problems << name(label, text) + QStringLiteral(": too low for its text");
    if (!rich)
        checkGlyphs(problems, label, text, label->font());
}

void checkButton(QStringList& problems, const QAbstractButton* button)
{
    const QString text = plain(button->text());
    if (text.isEmpty())
        return;
    // The hint includes the style's padding and any icon, so the width is held to more than the
    // bare text. The height below is held only to one line of the font.
    const QSize hint = button->sizeHint();
    if (button->width() < hint.width())
        problems << name(button, text)
                        + QStringLiteral(": %1 px wide, its label needs %2")
                              .arg(button->width())
                              .arg(hint.width());
    if (button->height() < button->fontMetrics().height())
        problems << name(button, text) + QStringLiteral(": too low for its label");
    checkGlyphs(problems, button, text, button->font());
}

void checkHeader(QStringList& problems, const QHeaderView* header)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    // Sections are logical indexes here, as in headerData, so a column the user has moved is still
    // compared with its own heading.
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        const int needed = header->sectionSizeHint(section);
        if (header->sectionSize(section) < needed)
            problems << name(header, text)
                            + QStringLiteral(": column is %1 px, its heading needs %2")
                                  .arg(header->sectionSize(section))
                                  .arg(needed);
        checkGlyphs(problems, header, text, header->font());
    }
}

void checkView(QStringList& problems, QAbstractItemView* view)
{
    if (view->horizontalScrollBar()->isVisible())
        problems << name(view, view->accessibleName()) + QStringLiteral(": scrolls sideways");
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // The cap bounds the work on long tables: of 5000 rows the first 200 are checked. Only rows
    // directly under the root index are visited, not the children of a tree's rows.
    const int rows = std::min(model->rowCount(view->rootIndex()), 200);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            // A cell covered by an index widget shows that widget, which is a child of the view
            // and gets the check for its own class.
            if (text.isEmpty() || view->indexWidget(index))
                continue;
            // An empty rectangle means the index has no place in the view, as in a hidden column.
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty())
                continue;
            const int needed = view->sizeHintForIndex(index).width();
            if (cell.width() < needed)
                problems << name(view, text)
                                + QStringLiteral(": cell is %1 px, its text needs %2")
                                      .arg(cell.width())
                                      .arg(needed);
            checkGlyphs(problems, view, text, view->font());
        }
    }
}

// Text that reaches past the edge of a widget holding it is cut there. Inside a scroll area
// only sideways overflow counts: scrolling down to a row is normal, scrolling sideways is not.
void checkInside(QStringList& problems,
                 const QWidget* widget,
                 const QWidget* root,
                 const QString& text)
{
    const QRect own(QPoint(0, 0), widget->size());
    bool scrolled = false;
    // Climbs from the parent outwards and stops at the first holder that cuts the widget, so one
    // widget gives at most one line. A window is not clipped by its parent and skips the loop.
    for (const QWidget* holder = widget->parentWidget(); holder && !widget->isWindow();
         holder = holder->parentWidget()) {
        // A scroll area's viewport shows a part of what it holds.
        const auto* scrollArea = qobject_cast<const QAbstractScrollArea*>(holder->parentWidget());
        // Set before the comparison, so a label at y 900 in a viewport 300 high passes. It stays
        // set for the holders further out, which that label would overshoot as well.
        if (scrollArea && scrollArea->viewport() == holder)
            scrolled = true;
        // Compared in the holder's coordinates with one pixel of slack. A widget 100 wide at x 0
        // has its right edge at 99: a holder 99 wide passes, one 98 wide does not.
        const QRect inHolder(widget->mapTo(holder, QPoint(0, 0)), own.size());
        const QRect area = holder->rect();
        const bool sideways =
            inHolder.left() < area.left() - 1 || inHolder.right() > area.right() + 1;
        const bool downwards =
            inHolder.top() < area.top() - 1 || inHolder.bottom() > area.bottom() + 1;
        if (sideways || (downwards && !scrolled)) {
            problems << name(widget, text)
                            + QStringLiteral(": reaches outside %1").arg(name(holder, QString()));
            return;
        }
        // Set after the comparison: a child placed straight on the scroll area must still fit
        // inside it, and only holders further out ignore its height.
        if (qobject_cast<const QAbstractScrollArea*>(holder))
            scrolled = true;
        if (holder == root || holder->isWindow())
            return;
    }
}

// Zero-sized widgets are left out, as there is nothing of them to read. A widget in another window
// than root's, such as a child dialog, counts once it is visible.
bool isShownUnder(const QWidget* widget, const QWidget* root)
{
    return widget->isVisible() && widget->width() > 0 && widget->height() > 0
           && (widget == root || widget->isVisibleTo(root) || widget->window() != root->window());
}

} // namespace

QStringList unreadableTexts(QWidget* root)
{
    QStringList problems;
    // findChildren returns descendants only, so root is put in by hand.
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!isShownUnder(widget, root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            checkLabel(problems, label);
            if (!label->text().isEmpty())
                checkInside(problems, label, root, label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            checkButton(problems, button);
            if (!button->text().isEmpty())
                checkInside(problems, button, root, plain(button->text()));
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            // QHeaderView derives from QAbstractItemView, so this branch has to come before the
            // one for views.
            checkHeader(problems, header);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            checkView(problems, view);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            // The bar is named by its first tab. Mnemonic marks can stay in the tab texts below,
            // since the glyph check skips ASCII.
            if (tabs->width() < tabs->sizeHint().width())
                problems << name(tabs, tabs->tabText(0)) + QStringLiteral(": tabs are squeezed");
            for (int i = 0; i < tabs->count(); ++i)
                checkGlyphs(problems, tabs, tabs->tabText(i), tabs->font());
        }
    }
    // Keeps the first of equal lines in order. Two widgets with the same class, name, text and
    // sizes therefore show up as one.
    problems.removeDuplicates();
    return problems;
}

} // namespace qv::test::ui
