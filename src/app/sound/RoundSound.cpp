/*
 * Flattens the session state into the input of the round cue and passes it on at each update, even
 * when no event is open.
 */
#include "sound/RoundSound.h"

#include "domain/EnumText.h"

namespace qv::app {

// m_cue is built from *m_sound, so the sound must not be null and must stay declared before the
// cue.
RoundSound::RoundSound(std::unique_ptr<shell::SoundCue> sound,
                       std::function<bool()> soundEnabled,
                       QObject* parent)
    : QObject(parent)
    , m_sound(std::move(sound))
    , m_soundEnabled(std::move(soundEnabled))
    , m_cue(*m_sound)
{
    setObjectName(QStringLiteral("roundSound"));
}

RoundSound::~RoundSound() = default;

void RoundSound::update(const runtime::EventSessionState& open)
{
    shell::RoundSoundInput input;
    if (open.openEvent) {
        input.eventId = open.openEvent->event.id;
        if (const auto& runtime = open.openEvent->runtime) {
            input.phase = std::string(domain::enumName(runtime->phase));
            input.roundNumber = runtime->roundNumber;
            input.roundStartedAt = runtime->roundStartedAt;
            input.playingEndsAt = runtime->playingEndsAt;
        }
    }
    input.controller = open.mode == runtime::ControlMode::CONTROLLER;
    // Without a preference function the sound counts as enabled.
    input.soundEnabled = !m_soundEnabled || m_soundEnabled();
    m_cue.update(input);
}

} // namespace qv::app
