#pragma once

#include <QWidget>

namespace qv::ui {

class ActionButton;
class PlainLabel;

// What a list or screen shows when it has nothing to show ("No players", "No courts"), with an
// optional explanation and an optional way forward.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyState(const QString& title,
                        const QString& message = QString(),
                        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const;
    void setMessage(const QString& message);
    [[nodiscard]] QString message() const;
    // Adds a secondary button below the text; the state owns it.
    ActionButton* addAction(const QString& label);

private:
    PlainLabel* m_title;
    PlainLabel* m_message;
};

} // namespace qv::ui
