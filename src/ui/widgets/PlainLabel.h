#pragma once

#include <QLabel>

namespace qv::ui {

// What a piece of text is for; the style sheet colours it ("muted" hints, "error" messages).
enum class TextRole
{
    Body,
    Muted,
    Error,
    Success
};

// A label that always shows its text literally: the format is fixed to plain text, so club data
// such as "<b>x</b>" is never taken for markup. Optionally it cuts a long text with an ellipsis
// on one line and then offers the whole text as its tool tip.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(QWidget* parent = nullptr);
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr);

    // Sets the text and a tool tip that is shown literally as well (an empty tip removes it).
    void setTextAndToolTip(const QString& text, const QString& toolTip);

    void setTextRole(TextRole role);
    // Qt::ElideNone (the default) shows the whole text; other modes keep one line and cut it.
    void setElideMode(Qt::TextElideMode mode);
    [[nodiscard]] Qt::TextElideMode elideMode() const { return m_elideMode; }
    [[nodiscard]] bool isElided() const;

    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QString displayedText() const;

    Qt::TextElideMode m_elideMode = Qt::ElideNone;
};

} // namespace qv::ui
