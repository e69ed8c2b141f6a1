#pragma once

#include "matching/engine/EngineEnums.h"
#include "platform/KeyValueStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::runtime {

// The operator's choice of matching emphasis: "Skill balance" (BALANCED_CLUB_PLAY) or
// "Partner variety" (VARIED_CLUB_PLAY). The club database only knows the first, so the choice
// lives in this computer's preferences store: per event template, copied to the event when a
// night starts from it, and changed per event in the live settings. Wherever it is missing (a
// restored backup, another computer, a damaged store) the night uses skill balance.
class MatchingEmphasis
{
public:
    explicit MatchingEmphasis(platform::KeyValueStore& preferences)
        : m_preferences(preferences)
    {}

    [[nodiscard]] matching::MatchingPolicy forTemplate(std::string_view templateId) const;
    void setForTemplate(std::string_view templateId, matching::MatchingPolicy policy);
    [[nodiscard]] matching::MatchingPolicy forEvent(std::string_view eventId) const;
    void setForEvent(std::string_view eventId, matching::MatchingPolicy policy);

    // The preference a night's choice is kept under, and what a stored value means.
    [[nodiscard]] static std::string eventKey(std::string_view eventId);
    [[nodiscard]] static matching::MatchingPolicy
    fromStored(const std::optional<std::string>& value);

private:
    [[nodiscard]] matching::MatchingPolicy read(const std::string& key) const;
    void write(const std::string& key, matching::MatchingPolicy policy);

    platform::KeyValueStore& m_preferences;
};

// The words the operator sees for each emphasis.
std::string_view emphasisLabel(matching::MatchingPolicy policy);

} // namespace qv::runtime
