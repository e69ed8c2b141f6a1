#pragma once

#include "foundation/Result.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::bench {

// The size of a generated club history.
struct ClubShape
{
    int years = 5;
    int nightsPerYear = 100;
    // Members by the end of the history (some join along the way, some stop playing).
    int players = 200;
    // Players checked in on an average night.
    int playersPerNight = 60;
    int courts = 8;
    int roundsPerNight = 14;
    std::uint64_t seed = 20'200'204;
};

// What was generated, for reports and for benchmarks that need to name a night.
struct GeneratedClub
{
    std::string ownerOrganisationId;
    // Every club night, oldest first. The last one is still running (mid-round, with its next
    // round proposed); the others are finished.
    std::vector<std::string> nightIds;
    std::string runningNightId;
    // A finished night in the middle of the history, with every round played.
    std::string typicalNightId;
    // The running night's "now": a manual clock set to it sees the night as it stands.
    std::int64_t nowMs = 0;

    std::int64_t players = 0;
    std::int64_t attendances = 0;
    std::int64_t attendanceHistoryEntries = 0;
    std::int64_t payments = 0;
    std::int64_t games = 0;
    std::int64_t pairings = 0;
    std::int64_t pendingProposals = 0;
    std::int64_t runtimeCheckpoints = 0;
};

// Writes a realistic club history through the repositories of `persistence`, one transaction
// per night, with `clock` stamping every write at the time it would have happened: the owner
// organisation and two visiting clubs, an admin and operators with PINs, courts, two event
// templates, players who join, attend with their own regularity, go away, return, leave and
// come back, pay or not, are kept together in pairs, and play timed doubles rounds with
// recorded results. Every night keeps its runtime record; a few finished nights keep their last
// proposal, and the last night is running. Deterministic for a given shape.
Result<GeneratedClub> generateClub(persistence::PersistenceBundle& persistence,
                                   platform::FakeClock& clock,
                                   const ClubShape& shape);

// Where the storage worker keeps the database of a profile directory.
std::filesystem::path clubDatabaseFile(const std::filesystem::path& profileDirectory);

// Creates (or replaces) the database of `profileDirectory`, migrates it and generates the club
// into it on a connection of its own.
Result<GeneratedClub> generateClubDatabase(const std::filesystem::path& profileDirectory,
                                           const ClubShape& shape);

} // namespace qv::bench
