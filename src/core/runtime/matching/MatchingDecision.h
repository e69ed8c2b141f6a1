#pragma once

#include "domain/ProposedRound.h"
#include "foundation/Json.h"
#include "matching/ProposalAdaptation.h"
#include "matching/ResponseChecks.h"
#include "matching/engine/EngineResults.h"

#include <optional>

namespace qv::runtime {

enum class MatchingDecisionType
{
    MATCH,
    NO_MATCH,
    ROUND,
    NO_ROUND
};

// What matching answers a generation request with. A game request gives MATCH (a proposed
// game from matching, with its metadata) or NO_MATCH; a round request gives ROUND (a proposed
// round, with each assignment's metadata and the round's relaxation) or NO_ROUND. A search that
// found nothing gives only its reason: the violations that stood in the way are not passed on.
struct MatchingDecision
{
    MatchingDecisionType type = MatchingDecisionType::NO_MATCH;
    std::optional<domain::ProposedGame> game; // MATCH
    std::optional<matching::ProposalMetadata> gameMetadata;
    std::optional<domain::ProposedRound> round; // ROUND
    std::optional<matching::RoundMetadata> roundMetadata;
    std::optional<matching::NoResultReason> reason; // NO_MATCH, NO_ROUND

    [[nodiscard]] bool found() const
    {
        return type == MatchingDecisionType::MATCH || type == MatchingDecisionType::ROUND;
    }

    friend bool operator==(const MatchingDecision&, const MatchingDecision&) = default;
};

// The answer to validating one proposed game: valid when every violation is relaxed.
struct ProposalValidation
{
    bool valid = true;
    std::vector<matching::Violation> violations;

    friend bool operator==(const ProposalValidation&, const ProposalValidation&) = default;
};

// {"type", "proposal", "metadata"} for MATCH and ROUND, {"type", "reason"} otherwise.
Json toJson(const MatchingDecision& decision);
Json toJson(const matching::ProposalMetadata& metadata);
Json toJson(const matching::RoundMetadata& metadata);
Json toJson(const ProposalValidation& validation);
Json toJson(const matching::ProposalExplanation& explanation);

} // namespace qv::runtime
