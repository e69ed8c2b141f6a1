#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QTabBar;

// Driving widgets from Qt Test the way an operator would: find a widget by what the operator
// sees, click it, type into it, choose from it, read it back, wait for it, and grab pictures.
// Helpers that can fail return false (or null) and leave the reason in lastFailure().
namespace qv::test::ui {

// The reason the last failing helper gave; valid until the next helper call.
[[nodiscard]] const char* lastFailure();

// Finds one widget of type W under root (root itself included; null root: every top-level
// window) whose accessible name equals key, else whose visible text equals key (labels, buttons,
// group boxes; "&&" read as "&"), else whose object name equals key. Visible widgets win over
// hidden ones. Null when none or several match, with a failure that lists the candidates.
[[nodiscard]] QWidget* findWidget(QWidget* root, const QString& key, const QMetaObject& type);

template <class W = QWidget>
[[nodiscard]] W* find(QWidget* root, const QString& key)
{
    return static_cast<W*>(findWidget(root, key, W::staticMetaObject));
}

// Every widget of type W under root whose accessible name, text or object name equals key.
[[nodiscard]] std::vector<QWidget*> findAll(QWidget* root, const QString& key);

// What the operator reads on the widget: a label's or button's text (mnemonics removed), an
// editor's content, a combo box's current entry, a group box's title.
[[nodiscard]] QString textOf(const QWidget* widget);
[[nodiscard]] bool isChecked(const QWidget* widget);
// Visible on screen: shown, with all its parents, and not zero-sized.
[[nodiscard]] bool isShown(const QWidget* widget);

// Clicks the middle of the widget with the left button. False when it is hidden or disabled
// (the click is still sent, so a test may show that nothing happens).
bool click(QWidget* widget);
// Replaces the content of a line edit, spin box, editable combo box or text edit with text,
// typed key by key where the characters allow.
bool typeText(QWidget* widget, const QString& text);
// Opens the combo box and picks the entry with exactly this text, as a mouse user would.
bool choose(QComboBox* combo, const QString& entryText);

// Clicks the tab with exactly this label, as a mouse user would.
bool chooseTab(QTabBar* tabs, const QString& label);

// Processes events until the condition holds or the time runs out (QTRY style).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Saves a picture of the widget (a window grabs with everything on it) to
// <build directory>/screenshots/<name>.png and answers the path, or an empty text. Pending shows
// and deletions run first, so the picture shows what the operator would see.
QString grab(QWidget* widget, const QString& name);

} // namespace qv::test::ui

// Declares `variable` as the widget of type `Type` found under `root` by `key`, or fails the
// running test function with the list of candidates (like QVERIFY, it returns).
#define QV_FIND(variable, Type, root, key)                                                         \
    Type* variable = ::qv::test::ui::find<Type>((root), (key));                                    \
    if (!variable) {                                                                               \
        QTest::qFail(::qv::test::ui::lastFailure(), __FILE__, __LINE__);                           \
        return;                                                                                    \
    }                                                                                              \
    static_assert(true)

// Fails the running test function when a helper call answers false.
#define QV_CHECK(call) QVERIFY2((call), ::qv::test::ui::lastFailure())
