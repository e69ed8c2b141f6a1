#pragma once

#include <QFrame>

namespace qv::ui {

class PlainLabel;

// The message area at the top of a form or dialog that shows why the last submission failed.
// It is hidden while empty and announced as an alert when a message appears.
class FormErrorArea final : public QFrame
{
    Q_OBJECT

public:
    explicit FormErrorArea(QWidget* parent = nullptr);

    void showMessage(const QString& message);
    void clear();
    [[nodiscard]] QString message() const;

private:
    PlainLabel* m_icon;
    PlainLabel* m_message;
};

} // namespace qv::ui
