/*
 * Feeds RoundSoundCue a series of round snapshots and counts how often it plays. The cue remembers
 * the last moment it saw, so the order of the updates within a test matters: the first one only
 * sets the baseline for those that follow.
 */
#include "shell/RoundSoundCue.h"

#include <gtest/gtest.h>

using namespace qv::shell;

namespace {

struct CountingSound final : SoundCue
{
    int preloads = 0;
    int plays = 0;
    void preload() override { ++preloads; }
    void playFromStart() override { ++plays; }
};

RoundSoundInput playing(const char* eventId, std::int64_t round, std::int64_t startedAt)
{
    // Leaves soundEnabled at its default, which has to be on for the plays counted below.
    RoundSoundInput input;
    input.eventId = eventId;
    input.phase = "ROUND_PLAYING";
    input.roundNumber = round;
    input.roundStartedAt = startedAt;
    input.controller = true;
    return input;
}

RoundSoundInput changeover(const char* eventId, std::int64_t round, std::int64_t endsAt)
{
    // The zero start time is a placeholder, reset below so that a changeover carries an end time
    // and no start.
    RoundSoundInput input = playing(eventId, round, 0);
    input.phase = "CHANGEOVER";
    input.roundStartedAt.reset();
    input.playingEndsAt = endsAt;
    return input;
}

} // namespace

TEST(RoundSoundCue, sounds_on_each_new_round_and_changeover_but_not_on_opening)
{
    CountingSound sound;
    RoundSoundCue cue(sound);
    EXPECT_EQ(sound.preloads, 1);

    cue.update(playing("e1", 3, 1000)); // opening mid-round: silent
    cue.update(playing("e1", 3, 1000)); // same moment again: silent
    EXPECT_EQ(sound.plays, 0);
    cue.update(changeover("e1", 3, 9000));
    cue.update(playing("e1", 4, 10000));
    // The end of round 3 and the start of round 4 are two new moments, so two plays.
    EXPECT_EQ(sound.plays, 2);

    cue.update(playing("e2", 1, 20000)); // another event: remembered silently
    EXPECT_EQ(sound.plays, 2);
}

TEST(RoundSoundCue, only_the_controlling_window_with_sound_on_plays)
{
    CountingSound sound;
    RoundSoundCue cue(sound);
    cue.update(playing("e1", 1, 1000));
    auto observer = changeover("e1", 1, 5000);
    observer.controller = false;
    cue.update(observer);
    auto muted = playing("e1", 2, 6000);
    muted.soundEnabled = false;
    cue.update(muted);
    EXPECT_EQ(sound.plays, 0);
    // The key joins event, phase, round and end time, so a change in one of them makes a new
    // moment.
    EXPECT_EQ(RoundSoundCue::keyFor(changeover("e1", 2, 9000)), "e1:changeover:2:9000");
    RoundSoundInput ready;
    ready.eventId = "e1";
    ready.phase = "READY";
    // READY is no moment to sound, so there is no key at all.
    EXPECT_FALSE(RoundSoundCue::keyFor(ready));
}
