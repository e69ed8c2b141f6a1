/*
 * Turns matching decisions, validations and explanations into JSON. The overloads build on one
 * another: a decision writes its proposal through the domain's toJson and its metadata through the
 * overloads here, and round metadata reuses the one for a single game. Lists and priorities go
 * through two shared helpers, so they look the same in every result.
 */
#include "MatchingDecision.h"

#include "domain/ProposedRoundJson.h"
#include "matching/engine/EngineJson.h"

namespace qv::runtime {
namespace {

std::string_view typeName(MatchingDecisionType type)
{
    switch (type) {
    case MatchingDecisionType::MATCH:
        return "MATCH";
    case MatchingDecisionType::NO_MATCH:
        return "NO_MATCH";
    case MatchingDecisionType::ROUND:
        return "ROUND";
    case MatchingDecisionType::NO_ROUND:
        return "NO_ROUND";
    }
    // Reached only by a value outside the enum, which is written as NO_MATCH.
    return "NO_MATCH";
}

template <typename T>
Json list(const std::vector<T>& values)
{
    // Starting from an explicit array makes an empty list come out as [] and not null.
    Json array = Json::array();
    for (const auto& value : values)
        array.push_back(matching::toJson(value));
    return array;
}

// Priorities are written as names in their given order, unlike list, which calls toJson on its
// elements.
Json priorities(const std::vector<matching::RulePriority>& values)
{
    Json array = Json::array();
    for (const auto value : values)
        array.push_back(matching::enumName(value));
    return array;
}

} // namespace

Json toJson(const matching::ProposalMetadata& metadata)
{
    return {{"score", matching::toJson(metadata.score)},
            {"reasons", list(metadata.reasons)},
            {"violations", list(metadata.violations)},
            {"relaxedPriorities", priorities(metadata.relaxedPriorities)}};
}

Json toJson(const matching::RoundMetadata& metadata)
{
    Json assignments = Json::array();
    for (const auto& assignment : metadata.assignments)
        assignments.push_back(
            {{"courtId", assignment.courtId}, {"metadata", toJson(assignment.metadata)}});
    return {{"assignments", std::move(assignments)},
            {"relaxedPriorities", priorities(metadata.relaxedPriorities)}};
}

Json toJson(const MatchingDecision& decision)
{
    // Only the type is always written; other keys appear when their value is set. A NO_ROUND
    // decision with a reason and nothing else gives just type and reason.
    Json json = {{"type", typeName(decision.type)}};
    if (decision.game)
        json["proposal"] = domain::toJson(*decision.game);
    // Games and rounds share the proposal key, and their metadata shares the metadata key, so
    // readers need the type to tell which shape they have. Were both set, the round would replace
    // the game.
    if (decision.round)
        json["proposal"] = domain::toJson(*decision.round);
    if (decision.gameMetadata)
        json["metadata"] = toJson(*decision.gameMetadata);
    if (decision.roundMetadata)
        json["metadata"] = toJson(*decision.roundMetadata);
    if (decision.reason)
        json["reason"] = matching::enumName(*decision.reason);
    return json;
}

Json toJson(const ProposalValidation& validation)
{
    return {{"valid", validation.valid}, {"violations", list(validation.violations)}};
}

// Uses the same four keys as a game's metadata, so both can be read alike.
Json toJson(const matching::ProposalExplanation& explanation)
{
    return {{"score", matching::toJson(explanation.score)},
            {"reasons", list(explanation.reasons)},
            {"violations", list(explanation.violations)},
            {"relaxedPriorities", priorities(explanation.relaxedPriorities)}};
}

} // namespace qv::runtime
