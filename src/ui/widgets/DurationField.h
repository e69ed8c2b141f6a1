#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace qv::ui {

class FormRow;

// A labelled input for a duration held in whole seconds and shown in the unit that reads best
// for its value: up to 60 s in seconds, up to 3600 s in minutes, up to 86400 s in hours, beyond
// in days. The label names the unit ("Playing time (minutes)", or with a suffix "Prepare next
// round (seconds before end)"). While the user types the unit stays; the text must be a number
// of at least 0 and becomes whole seconds (rounded). Leaving the field for another one (or
// pressing Enter) chooses the unit again; another window or a popup taking the keyboard for a
// moment does not, so "1" typed on the way to "10" minutes never turns into seconds.
class DurationField final : public QWidget
{
    Q_OBJECT

public:
    enum class Unit
    {
        Seconds,
        Minutes,
        Hours,
        Days
    };

    // `unitSuffix` follows the unit inside the parentheses (" before end").
    explicit DurationField(const QString& label,
                           const QString& unitSuffix = QString(),
                           QWidget* parent = nullptr);

    void setSeconds(std::optional<std::int64_t> seconds);
    // The typed value in whole seconds; nothing when the text is blank or not a number of at
    // least 0.
    [[nodiscard]] std::optional<std::int64_t> seconds() const;

    [[nodiscard]] Unit unit() const { return m_unit; }
    [[nodiscard]] QLineEdit* editor() const { return m_editor; }
    [[nodiscard]] FormRow* row() const { return m_row; }
    // The label as shown, unit included.
    [[nodiscard]] QString labelText() const;

    void setError(const QString& error);
    [[nodiscard]] QString error() const;
    // After a save was tried: shows "Enter a number of 0 or more." while there is no value.
    // Answers whether there is a value.
    bool validate();

    static Unit unitFor(std::int64_t seconds);
    static std::int64_t unitSeconds(Unit unit);
    static QString unitName(Unit unit);

signals:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUnit(Unit unit);
    void showValue(std::int64_t seconds);
    void settleUnit();

    QString m_label;
    QString m_suffix;
    Unit m_unit = Unit::Seconds;
    QLineEdit* m_editor;
    FormRow* m_row;
};

} // namespace qv::ui
