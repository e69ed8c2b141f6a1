#pragma once

#include "administration/DataManagementFacade.h"

#include <functional>

class QWidget;

namespace qv::ui {

// Shown over the window after a restore: the window has restarted signed out, the screen that
// asked is gone, and the operator still needs to know it worked and where the data as it was
// before went. `openFolder` shows the safety backup in the file manager.
void showRestoreCompleted(QWidget* window,
                          const RestoreOutcome& outcome,
                          std::function<void()> openFolder);

} // namespace qv::ui
