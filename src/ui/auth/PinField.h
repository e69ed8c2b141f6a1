#pragma once

#include <QLineEdit>

namespace qv::ui {

// A masked field for a 4-digit PIN: ASCII digits only, at most four, numeric keyboard.
class PinField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit PinField(QWidget* parent = nullptr);
    [[nodiscard]] bool isComplete() const;
};

} // namespace qv::ui
