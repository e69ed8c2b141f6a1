#pragma once

namespace qv::app {

// The exit status when the window cannot be built or run.
inline constexpr int kStartFailureExitStatus = 101;

// Until the event loop runs, a fatal Qt failure (no display, no platform plugin) ends the
// process with "Quorvel failed to start: <description>" on the error stream and status 101,
// without any dialog.
void installStartFailureHandler();
// Called once the window is up: later messages go to Qt's default handler again.
void startupCompleted();

[[noreturn]] void failStart(const char* description);

} // namespace qv::app
