#pragma once

class QWidget;

namespace qv::ui {

// The Overview tab: what each tab of the event is for.
[[nodiscard]] QWidget* createEventOverviewPage();

} // namespace qv::ui
