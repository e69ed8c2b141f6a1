/*
 * Seeds a small club in the test environment's stores and gives tests short ways to move a stored
 * night along. The constructor saves the club's records and a profile, and startNight begins a
 * night from that profile. startRound and completeRound then write games, checkpoint and event
 * revision straight to the stores, each in one transaction; a round has to be started before it
 * can be completed. Other helpers read the result back. Failures are recorded as test failures,
 * and helpers with a return value then give -1 or an empty value.
 */
#include "NightFixture.h"

#include "domain/Game.h"
#include "runtime/TimerRuntime.h"

namespace qv::test {

using persistence::Transaction;

// The order matters: the organisation is seeded first because setting its fee reads it back. Its
// fee of 750 differs from the profile's 800, so a test can tell which of the two a night took.
NightTest::NightTest()
{
    env.seedOrganisation();
    setOrganisationFee(750);
    env.seedUser("admin", domain::Role::ADMIN);
    env.seedUser("op", domain::Role::OPERATOR);
    for (const char* court : {"c-1", "c-2", "c-3"})
        saveCourt(court);
    // Gives p-1 to p-7 the levels 3 to 9 and p-8 the level 2, since 8 % 8 is 0, so all eight
    // levels differ.
    for (int n = 1; n <= 8; ++n)
        savePlayer("p-" + std::to_string(n), 2 + (n % 8));
    profile.id = "profile-1";
    profile.organisationId = "org-1";
    profile.name = "  Tuesday Club Night ";
    profile.isDefault = true;
    profile.timing = {720, 120, 120, 60, true};
    profile.defaultCourtIds = {"c-1", "c-2"};
    profile.defaultFeeMinor = 800;
    auto saved = env.persistence.transactionManager.run(
        [&](const Transaction& tx) { return env.persistence.clubEventProfiles.save(profile, tx); });
    EXPECT_TRUE(saved.ok()) << saved.error();
}

void NightTest::savePlayer(const std::string& id, int skillLevel)
{
    domain::Player player{
        id, "First" + id, "Last" + id, skillLevel, domain::Gender::UNSPECIFIED, true, {}, {}};
    auto saved = env.persistence.transactionManager.run(
        [&](const Transaction& tx) { return env.persistence.players.save(player, tx); });
    ASSERT_TRUE(saved.ok()) << saved.error();
}

void NightTest::saveCourt(const std::string& id, bool active)
{
    domain::Court court{id, "Court " + id, active, {}, {}};
    auto saved = env.persistence.transactionManager.run(
        [&](const Transaction& tx) { return env.persistence.courts.save(court, tx); });
    ASSERT_TRUE(saved.ok()) << saved.error();
}

void NightTest::setOrganisationFee(std::optional<std::int64_t> feeMinor)
{
    auto done = env.persistence.transactionManager.run([&](const Transaction& tx) -> Result<void> {
        auto organisation = env.persistence.organisations.findById("org-1", tx);
        if (!organisation)
            return organisation.error();
        // The lookup result is unwrapped twice, so org-1 must already be stored. Working on a copy
        // of the whole record leaves its other fields as they were when it is saved.
        domain::Organisation changed = **organisation;
        changed.defaultEventFeeMinor = feeMinor;
        return env.persistence.organisations.save(changed, tx);
    });
    ASSERT_TRUE(done.ok()) << done.error();
}

// Starts the night as the operator op from the seeded profile, through the runtime's own start
// operation and not by writing records here.
runtime::StartedClubEvent NightTest::startNight(const runtime::ClubEventOverrides& overrides)
{
    auto started =
        runtime::StartClubEvent(services).start({"op", "profile-1", overrides, std::nullopt});
    EXPECT_TRUE(started.ok()) << started.error();
    return started ? *started : runtime::StartedClubEvent{};
}

std::int64_t NightTest::revision(const std::string& eventId)
{
    auto revision = env.persistence.events.getRevision(eventId);
    EXPECT_TRUE(revision.ok()) << revision.error();
    return revision.valueOr(-1);
}

runtime::EventState NightTest::state(const std::string& eventId)
{
    auto state = runtime::EventReader(services).openEvent(eventId);
    EXPECT_TRUE(state.ok()) << state.error();
    return state ? *state : runtime::EventState{};
}

std::vector<domain::AttendanceHistoryEntry> NightTest::history(const std::string& eventId)
{
    auto read = runtime::EventReader(services).openEventWithAttendanceHistory(eventId);
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? read->attendanceHistory : std::vector<domain::AttendanceHistoryEntry>{};
}

// Each inner list needs four player ids, the first two against the last two. The first game goes
// on c-1, the second on c-2, so the seeded courts are enough for three games. With round number 0
// in the checkpoint, the first game's id ends in -r1-g1. Returns the new event revision.
std::int64_t NightTest::startRound(const std::string& eventId,
                                   const std::vector<std::vector<std::string>>& games)
{
    auto& store = env.persistence;
    auto done = store.transactionManager.run([&](const Transaction& tx) -> Result<std::int64_t> {
        auto event = store.events.findById(eventId, tx);
        auto snapshot = store.clubEventSnapshots.findByEvent(eventId, tx);
        auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
        auto read = store.events.getRevision(eventId, tx);
        if (!event || !snapshot || !runtime || !read)
            return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
        const std::int64_t now = env.clock.nowMs();
        for (std::size_t n = 0; n < games.size(); ++n) {
            const auto& ids = games[n];
            auto game =
                domain::createGame({eventId + "-r" + std::to_string((*runtime)->roundNumber + 1)
                                        + "-g" + std::to_string(n + 1),
                                    eventId,
                                    "c-" + std::to_string(n + 1),
                                    domain::EventFormat::DOUBLES,
                                    {{{ids[0], ids[1]}}, {{ids[2], ids[3]}}},
                                    now});
            if (!game)
                return game.error();
            auto playing = domain::startGame(*game, now);
            if (!playing)
                return playing.error();
            if (auto saved = store.games.save(*playing, tx); !saved)
                return saved.error();
        }
        auto started = runtime::startRound(**runtime,
                                           *(*event)->configuration.timer,
                                           runtime::RoundStartTiming::Early,
                                           (*snapshot)->upcomingRoundLockLeadSeconds,
                                           now);
        if (!started)
            return started.error();
        // Counts up from the revision read at the start of this transaction. The checkpoint then
        // gets the returned value, so the event and its checkpoint carry the same revision.
        auto next = store.events.incrementRevision(eventId, *read, tx);
        if (!next)
            return next;
        started->runtime.revision = *next;
        if (auto saved = store.runtimeCheckpoints.save(started->runtime, tx); !saved)
            return saved.error();
        return next;
    });
    EXPECT_TRUE(done.ok()) << done.error();
    return done.valueOr(-1);
}

// Ends each game still being played, applies the round's completion to those players and puts the
// checkpoint in changeover, all in one transaction. Returns what the lifecycle applied to the
// players.
std::vector<runtime::AppliedDisposition> NightTest::completeRound(const std::string& eventId)
{
    auto& store = env.persistence;
    auto done = store.transactionManager.run(
        [&](const Transaction& tx) -> Result<std::vector<runtime::AppliedDisposition>> {
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            auto games = store.games.listByEvent(eventId, tx);
            auto read = store.events.getRevision(eventId, tx);
            if (!runtime || !games || !read)
                return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
            // The games end at the round's planned end, whatever the clock shows, so a test need
            // not advance the clock first. The value must be set, which is why a round has to be
            // running.
            const std::int64_t endedAt = *(*runtime)->playingEndsAt;
            std::vector<std::string> players;
            for (const domain::Game& game : *games) {
                // The list covers the whole event. Skipping games that are not being played keeps
                // those of earlier rounds, and their players, out of this completion.
                if (game.status != domain::GameStatus::PLAYING)
                    continue;
                auto finished = domain::finishGame(game, endedAt);
                if (!finished)
                    return finished.error();
                if (auto saved = store.games.save(*finished, tx); !saved)
                    return saved.error();
                for (const std::string& id : domain::playersOf(game.teams))
                    players.push_back(id);
            }
            auto applied = runtime::ClubPlayerLifecycle(services).applyRoundCompletion(
                eventId, players, endedAt, tx);
            if (!applied)
                return applied;
            auto next = store.events.incrementRevision(eventId, *read, tx);
            if (!next)
                return next.error();
            // A copy of the checkpoint with only phase, revision and update time changed. The
            // round number stays that of the round just ended, and storeNextRoundProposal builds
            // its key from it.
            domain::RuntimeCheckpoint changeover = **runtime;
            changeover.phase = domain::RuntimePhase::CHANGEOVER;
            changeover.revision = *next;
            changeover.updatedAt = env.clock.nowMs();
            if (auto saved = store.runtimeCheckpoints.save(changeover, tx); !saved)
                return saved.error();
            return applied;
        });
    EXPECT_TRUE(done.ok()) << done.error();
    return done ? *done : std::vector<runtime::AppliedDisposition>{};
}

// Stores a fixed proposal marked as coming from matching: p-5 to p-8 on c-1, with c-2 left empty.
void NightTest::storeNextRoundProposal(const std::string& eventId)
{
    auto& store = env.persistence;
    auto done = store.transactionManager.run([&](const Transaction& tx) -> Result<void> {
        auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
        auto read = store.events.getRevision(eventId, tx);
        if (!runtime || !read)
            return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
        // Built from the event and its present round number, and used both as the proposal's id
        // and as its generation key.
        const std::string key = runtime::nextPickGenerationKey(eventId, (*runtime)->roundNumber);
        domain::PendingProposal proposal;
        proposal.id = key;
        proposal.eventId = eventId;
        proposal.proposal = domain::ProposedRound{eventId,
                                                  {{"c-1",
                                                    domain::EventFormat::DOUBLES,
                                                    {{{"p-5", "p-6"}}, {{"p-7", "p-8"}}},
                                                    domain::ProposalSource::MATCHING_ENGINE}},
                                                  {"c-2"},
                                                  env.clock.nowMs()};
        proposal.assignmentPolicies = std::vector<domain::AssignmentPolicy>{};
        proposal.createdAt = env.clock.nowMs();
        proposal.generationKey = key;
        // The revision before the increment below, so once the transaction is done the event has
        // moved past the proposal's base.
        proposal.baseRevision = *read;
        if (auto saved = store.pendingProposals.save(proposal, tx); !saved)
            return saved;
        auto next = store.events.incrementRevision(eventId, *read, tx);
        if (!next)
            return next.error();
        return success();
    });
    ASSERT_TRUE(done.ok()) << done.error();
}

} // namespace qv::test
