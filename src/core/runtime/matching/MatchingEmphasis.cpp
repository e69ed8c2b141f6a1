#include "runtime/matching/MatchingEmphasis.h"

namespace qv::runtime {
namespace {

using matching::MatchingPolicy;

// Stored names; the keys are part of the preferences file and must not change.
constexpr std::string_view kVaried = "VARIED_CLUB_PLAY";

std::string templateKey(std::string_view templateId)
{
    return "matchingEmphasis.template." + std::string(templateId);
}

} // namespace

std::string MatchingEmphasis::eventKey(std::string_view eventId)
{
    return "matchingEmphasis.event." + std::string(eventId);
}

MatchingPolicy MatchingEmphasis::fromStored(const std::optional<std::string>& value)
{
    // Anything but the varied name, a value from a newer version included, is the default.
    return value && *value == kVaried ? MatchingPolicy::VARIED_CLUB_PLAY
                                      : MatchingPolicy::BALANCED_CLUB_PLAY;
}

MatchingPolicy MatchingEmphasis::forTemplate(std::string_view templateId) const
{
    return read(templateKey(templateId));
}

void MatchingEmphasis::setForTemplate(std::string_view templateId, MatchingPolicy policy)
{
    write(templateKey(templateId), policy);
}

MatchingPolicy MatchingEmphasis::forEvent(std::string_view eventId) const
{
    return read(eventKey(eventId));
}

void MatchingEmphasis::setForEvent(std::string_view eventId, MatchingPolicy policy)
{
    write(eventKey(eventId), policy);
}

MatchingPolicy MatchingEmphasis::read(const std::string& key) const
{
    return fromStored(m_preferences.get(key));
}

void MatchingEmphasis::write(const std::string& key, MatchingPolicy policy)
{
    // The default is the absence of a choice, so the store only grows for varied nights.
    if (policy == MatchingPolicy::VARIED_CLUB_PLAY)
        m_preferences.set(key, std::string(kVaried));
    else
        m_preferences.remove(key);
}

std::string_view emphasisLabel(MatchingPolicy policy)
{
    return policy == MatchingPolicy::VARIED_CLUB_PLAY ? "Partner variety" : "Skill balance";
}

} // namespace qv::runtime
