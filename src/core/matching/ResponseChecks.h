#pragma once

#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineResults.h"

#include <array>
#include <string>
#include <vector>

namespace qv::matching {

// What survives of an engine proposal next to the club's proposal record.
struct ProposalMetadata
{
    CandidateScore score;
    std::vector<ScoreReason> reasons;
    std::vector<Violation> violations;
    std::vector<RulePriority> relaxedPriorities;

    friend bool operator==(const ProposalMetadata&, const ProposalMetadata&) = default;
};

struct AssignmentMetadata
{
    std::string courtId;
    ProposalMetadata metadata;

    friend bool operator==(const AssignmentMetadata&, const AssignmentMetadata&) = default;
};

struct RoundMetadata
{
    std::vector<AssignmentMetadata> assignments;
    std::vector<RulePriority> relaxedPriorities;

    friend bool operator==(const RoundMetadata&, const RoundMetadata&) = default;
};

ProposalMetadata metadataOf(const MatchProposal& proposal);
RoundMetadata metadataOf(const RoundPlan& plan);

// The two teams of a proposal: in singles the first player against the second; in doubles
// team 1 and team 2. Only for proposals that passed checkMatchResponse.
std::array<std::vector<std::string>, 2> teamsOf(const MatchProposal& proposal);

// Checks an engine answer against the snapshot it was asked about, before it is turned into the
// club's proposal records: known courts and players (also those named by reasons and
// violations), two players in singles, teams of known players in doubles. Failures are
// INVALID_ENGINE_RESPONSE with a message naming what is wrong; the first one is returned.
Result<void> checkMatchResponse(const MatchingSnapshot& snapshot, const MatchProposal& proposal);
// The same for every assignment of a round (whose court must be its match's court), and for
// the courts left unassigned.
Result<void> checkRoundResponse(const MatchingSnapshot& snapshot, const RoundPlan& plan);

} // namespace qv::matching
