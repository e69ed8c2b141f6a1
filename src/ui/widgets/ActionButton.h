#pragma once

#include <QPushButton>

namespace qv::ui {

// A push button in one of the theme's variants. Its label is shown literally: "&" is never a
// mnemonic marker, so set texts through setLabel() (or the constructor), not setText().
class ActionButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Variant
    {
        Primary,
        Secondary,
        Warning,
        Danger
    };

    ActionButton(Variant variant, const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    [[nodiscard]] QString label() const;

    void setVariant(Variant variant);
    // A smaller button for table rows and lists.
    void setCompact(bool compact);
    [[nodiscard]] Variant variant() const { return m_variant; }

private:
    Variant m_variant;
};

} // namespace qv::ui
