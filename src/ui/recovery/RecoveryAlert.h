#pragma once

#include "widgets/Toast.h"

#include <QFrame>

namespace qv::ui {
class PlainLabel;
}

namespace qv::ui::recovery {

// A coloured box with an optional heading and a message, for the guidance, results and warnings
// of the recovery screens. Warnings and errors are announced as alerts.
class RecoveryAlert final : public QFrame
{
    Q_OBJECT

public:
    explicit RecoveryAlert(QWidget* parent = nullptr);

    void show(Toast::Severity severity, const QString& message, const QString& heading = QString());
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString heading() const;
    [[nodiscard]] Toast::Severity severity() const { return m_severity; }

private:
    using QFrame::show;

    Toast::Severity m_severity = Toast::Severity::Info;
    PlainLabel* m_heading;
    PlainLabel* m_message;
};

} // namespace qv::ui::recovery
