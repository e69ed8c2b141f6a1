/*
 * Keeps the Qt Multimedia effect in a private struct; without QUORVEL_HAS_MULTIMEDIA that struct
 * is empty and both calls do nothing.
 */
#include "sound/QtSoundCue.h"

#include <QUrl>

#ifdef QUORVEL_HAS_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace qv::app {

struct QtSoundCue::Player
{
#ifdef QUORVEL_HAS_MULTIMEDIA
    QSoundEffect effect;
#endif
};

QtSoundCue::QtSoundCue()
    : m_player(std::make_unique<Player>())
{}

QtSoundCue::~QtSoundCue() = default;

void QtSoundCue::preload()
{
#ifdef QUORVEL_HAS_MULTIMEDIA
    m_player->effect.setSource(QUrl(QStringLiteral("qrc:/quorvel/sounds/round-start.wav")));
    m_player->effect.setVolume(0.9f);
#endif
}

void QtSoundCue::playFromStart()
{
#ifdef QUORVEL_HAS_MULTIMEDIA
    // Stopping first makes a sound that is still playing begin again.
    m_player->effect.stop();
    m_player->effect.play();
#endif
}

} // namespace qv::app
