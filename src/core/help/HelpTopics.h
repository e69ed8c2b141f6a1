#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::help {

struct HelpTopic
{
    std::string_view id;
    std::string_view title;
    // Empty for the root, "general".
    std::string_view parentId;
};

inline constexpr std::string_view kRootTopicId = "general";

// The topic tree, parents before their children, children in display order.
std::span<const HelpTopic> helpTopics();
const HelpTopic* findTopic(std::string_view id);
// The direct sub-topics of a topic, in display order.
std::vector<const HelpTopic*> childTopics(std::string_view id);
// The topic and its ancestors, from the root down.
std::vector<const HelpTopic*> topicAncestry(std::string_view id);

// The topic of a screen's path ("/admin/users" -> "club-users"); trailing slashes are
// ignored and an unknown path gives the root.
std::string_view topicForPath(std::string_view path);

// The articles "For this screen" suggests for a topic, in order; a topic without its own list
// uses the root's.
std::span<const std::string_view> suggestedArticleIds(std::string_view topicId);

} // namespace qv::help
