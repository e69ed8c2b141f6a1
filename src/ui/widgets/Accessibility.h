#pragma once

class QWidget;

// How assistive technology learns about messages that appear without the user asking.
namespace qv::ui {

// Warnings and errors are announced as alerts, other messages as status.
enum class A11yRole
{
    Status,
    Alert
};

// The dynamic property tests and tools read: "status" or "alert".
inline constexpr const char* kA11yRoleProperty = "a11yRole";

void setA11yRole(QWidget* widget, A11yRole role);
// Announces the widget's message: an alert event for alerts; status messages are only marked.
void announce(QWidget* widget);

} // namespace qv::ui
