/*
 * Picks a help topic by comparing the object names of the focused widget and its ancestors with a
 * fixed table, and falls back to the screen's path.
 */
#include "help/HelpContext.h"

#include "help/HelpTopics.h"

#include <QWidget>

#include <array>
#include <string_view>

namespace qv::ui {
namespace {

// Names must equal the widgets' object names exactly, case included; after a rename the entry no
// longer matches, and the lookup moves on without an error.
struct PanelTopic
{
    std::string_view objectName;
    std::string_view topicId;
};

// Dialogs and drawers by their object names.
constexpr std::array kPanelTopics{
    PanelTopic{"checkInDialog", "event-players"},
    PanelTopic{"clubPlayersDrawer", "event-players"},
    PanelTopic{"confirmPaymentDialog", "event-players"},
    PanelTopic{"pairPlayerDialog", "event-players"},
    PanelTopic{"playerDetailsDialog", "event-players"},
    PanelTopic{"liveMatchingDrawer", "event-players"},
    PanelTopic{"liveEventSettingsDrawer", "lifecycle"},
    PanelTopic{"endEventDialog", "lifecycle"},
    PanelTopic{"generateAndStartDialog", "lifecycle"},
    PanelTopic{"finishRoundDialog", "lifecycle"},
    PanelTopic{"proposalStartDialog", "proposals"},
    PanelTopic{"lifecycleDrawer", "recovery"},
    PanelTopic{"continuationDialog", "recovery"},
    PanelTopic{"actionConfirmDialog", "recovery"},
    PanelTopic{"startClubEventDialog", "club-event-setup"},
    PanelTopic{"finishGameDialog", "general-events"},
    PanelTopic{"deactivateSelfDialog", "club-users"},
};

} // namespace

// The innermost listed ancestor wins: focus in a field inside "endEventDialog" gives "lifecycle",
// even if a listed drawer is that dialog's parent. A null focus skips the walk and uses the path.
std::string helpTopicFor(const QWidget* focus, const std::string& path)
{
    for (const QWidget* widget = focus; widget; widget = widget->parentWidget()) {
        const std::string name = widget->objectName().toStdString();
        for (const auto& panel : kPanelTopics)
            if (panel.objectName == name)
                return std::string(panel.topicId);
    }
    return std::string(help::topicForPath(path));
}

} // namespace qv::ui
