#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::shell {

// Plays the round sound.
class SoundCue
{
public:
    virtual ~SoundCue() = default;
    virtual void preload() = 0;
    // Plays from the start; failures are ignored.
    virtual void playFromStart() = 0;
};

// What the cue watches of the open event.
struct RoundSoundInput
{
    std::optional<std::string> eventId;
    std::string phase; // runtime phase name, empty without a runtime
    std::int64_t roundNumber = 0;
    std::optional<std::int64_t> roundStartedAt;
    std::optional<std::int64_t> playingEndsAt;
    bool controller = false;
    bool soundEnabled = true;
};

// Sounds once when a round starts and once when its changeover starts, only in the window that
// controls the night and only with sound switched on. Opening an event (or switching to
// another) only remembers where it stands, silently, so a reopened window never replays a
// sound for something that already happened.
class RoundSoundCue
{
public:
    explicit RoundSoundCue(SoundCue& sound);
    ~RoundSoundCue();

    void update(const RoundSoundInput& input);
    // Identifies the moment a sound belongs to: "<event>:round:<n>:<start>" while a round is
    // playing, "<event>:changeover:<n>:<end>" during the changeover, otherwise nothing.
    static std::optional<std::string> keyFor(const RoundSoundInput& input);

private:
    SoundCue& m_sound;
    std::optional<std::string> m_eventId;
    std::optional<std::string> m_key;
    bool m_seenEvent = false;
};

} // namespace qv::shell
