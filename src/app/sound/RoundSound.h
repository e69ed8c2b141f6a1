#pragma once

#include "runtime/control/EventSession.h"
#include "shell/RoundSoundCue.h"

#include <QObject>

#include <functional>
#include <memory>

namespace qv::app {

// The window's round sound: it follows the open event and sounds when a round or a changeover
// starts, only while this window controls the night and the stored sound preference is on. It
// belongs to the window from launch, so it hears every round whichever screen is shown.
class RoundSound final : public QObject
{
public:
    RoundSound(std::unique_ptr<shell::SoundCue> sound,
               std::function<bool()> soundEnabled,
               QObject* parent = nullptr);
    ~RoundSound() override;

    void update(const runtime::EventSessionState& open);

private:
    std::unique_ptr<shell::SoundCue> m_sound;
    std::function<bool()> m_soundEnabled;
    shell::RoundSoundCue m_cue;
};

} // namespace qv::app
