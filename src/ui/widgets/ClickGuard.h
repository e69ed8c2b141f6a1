#pragma once

class QApplication;

namespace qv::ui {

// Screens rebuild their buttons after a command, so the button under the pointer may be a new
// one ("Pause Event" where "Start Round" was) by the time the second click of a double click
// arrives. That second click belongs to the button that took the first; every other button, and
// a button whose label or state changed in between, ignores it. Installed once per application;
// installing again does nothing.
void installClickGuard(QApplication& application);

} // namespace qv::ui
