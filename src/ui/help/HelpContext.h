#pragma once

#include <string>

class QWidget;

namespace qv::ui {

// The help topic for what the operator is looking at: the dialog or drawer that holds the
// keyboard focus when it has a topic of its own (the check-in dialog: players during an Event),
// else the topic of the screen's path.
std::string helpTopicFor(const QWidget* focus, const std::string& path);

} // namespace qv::ui
