#pragma once

#include "shell/RoundSoundCue.h"

#include <memory>

class QObject;

namespace qv::app {

// The round sound played through Qt Multimedia: a short sound made at build time from sine
// tones, shipped as a resource. Without an audio device, or without Qt Multimedia in the build,
// it stays silent: a missing sound must never disturb the night.
class QtSoundCue final : public shell::SoundCue
{
public:
    QtSoundCue();
    ~QtSoundCue() override;

    void preload() override;
    void playFromStart() override;

private:
    struct Player;
    std::unique_ptr<Player> m_player;
};

} // namespace qv::app
