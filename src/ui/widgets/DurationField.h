#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace qv::ui {

class FormRow;

// A duration in whole seconds, typed in a unit chosen from the value: up to 60 seconds in
// seconds, up to an hour in minutes, up to a day in hours, else days. The label names the unit
// ("Playing time (minutes)", or with a suffix "Lock next round (seconds before end)"). While
// the operator types the unit stays; when the field loses focus it is chosen again.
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

    DurationField(const QString& name, const QString& unitSuffix = QString(), QWidget* parent = nullptr);

    void setSeconds(std::optional<std::int64_t> seconds);
    // The typed value in whole seconds; none when blank, not a number, below 0 or too large.
    [[nodiscard]] std::optional<std::int64_t> seconds() const;
    [[nodiscard]] Unit unit() const { return m_unit; }
    // The label as shown and as the field's accessible name.
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] QLineEdit* edit() const { return m_edit; }

    // After a save was tried: shows "Enter a number of 0 or more." while there is no value.
    // Answers whether there is a value.
    bool validate();

    [[nodiscard]] static Unit unitFor(std::int64_t seconds);
    [[nodiscard]] static std::int64_t secondsPer(Unit unit);
    [[nodiscard]] static QString unitName(Unit unit);
    // The value in the unit, with as few decimals as keep it exact ("1.5", "10").
    [[nodiscard]] static QString valueText(std::int64_t seconds, Unit unit);
    // The typed text in whole seconds.
    [[nodiscard]] static std::optional<std::int64_t> parse(const QString& text, Unit unit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUnit(Unit unit);

    QString m_name;
    QString m_suffix;
    QLineEdit* m_edit;
    FormRow* m_row;
    Unit m_unit = Unit::Seconds;
    bool m_saveAttempted = false;
};

} // namespace qv::ui
