/*
 * Reduces each update to a text key and plays the sound when that key changes within the same
 * event. An update without an event yields no key and still counts as a position to remember.
 */
#include "RoundSoundCue.h"

namespace qv::shell {

RoundSoundCue::RoundSoundCue(SoundCue& sound)
    : m_sound(sound)
{
    m_sound.preload();
}

RoundSoundCue::~RoundSoundCue() = default;

std::optional<std::string> RoundSoundCue::keyFor(const RoundSoundInput& input)
{
    if (!input.eventId)
        return std::nullopt;
    if (input.phase == "ROUND_PLAYING" && input.roundStartedAt)
        return *input.eventId + ":round:" + std::to_string(input.roundNumber) + ":"
               + std::to_string(*input.roundStartedAt);
    if (input.phase == "CHANGEOVER" && input.playingEndsAt)
        return *input.eventId + ":changeover:" + std::to_string(input.roundNumber) + ":"
               + std::to_string(*input.playingEndsAt);
    return std::nullopt;
}

void RoundSoundCue::update(const RoundSoundInput& input)
{
    const auto key = keyFor(input);
    if (!m_seenEvent || input.eventId != m_eventId) {
        m_seenEvent = true;
        m_eventId = input.eventId;
        m_key = key;
        return;
    }
    if (key == m_key)
        return;
    // Stored even when the sound may not play, so switching sound on midway through a round stays
    // silent until the next key.
    m_key = key;
    if (key && input.controller && input.soundEnabled)
        m_sound.playFromStart();
}

} // namespace qv::shell
