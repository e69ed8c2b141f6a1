/*
 * Turns engine results into JSON objects, with larger answers built from the toJson overloads of
 * their parts. Enum values are written through enumName, so the text matches what parseEnum
 * accepts. Optional parts are handled in two ways: teams and unset counters leave their key out,
 * while a missing reason becomes an empty string. Nested braces whose entries are key and value
 * pairs become objects; lists are built explicitly as arrays.
 */
#include "EngineJson.h"

namespace qv::matching {
namespace {

// Keeps the order of the vector, so any sorting has to be done before. Starting from Json::array()
// makes an empty vector come out as [] and not as null.
template <typename E>
Json names(const std::vector<E>& values)
{
    Json array = Json::array();
    for (const auto value : values)
        array.push_back(enumName(value));
    return array;
}

// Picks the toJson overload by element type, so a new element type needs its own overload declared
// in the header.
template <typename T>
Json list(const std::vector<T>& values)
{
    Json array = Json::array();
    for (const auto& value : values)
        array.push_back(toJson(value));
    return array;
}

} // namespace

// The three fairness numbers are nested under one key and the other components lie flat beside it.
// The balance component has no key here.
Json toJson(const CandidateScore& score)
{
    return {
        {"fairness",
         {{"minimum", score.fairness.minimum},
          {"average", score.fairness.average},
          {"spread", score.fairness.spread}}},
        {"relationships", score.relationships},
        {"skill", score.skill},
        {"partnerDiversity", score.partnerDiversity},
        {"opponentDiversity", score.opponentDiversity},
        {"groupDiversity", score.groupDiversity},
        {"recentRepeat", score.recentRepeat},
        {"gender", score.gender},
        {"waitingTime", score.waitingTime},
        {"consecutiveGames", score.consecutiveGames},
        {"courtVariety", score.courtVariety},
    };
}

Json toJson(const ScoreReason& reason)
{
    return {{"category", enumName(reason.category)},
            {"message", reason.message},
            {"value", reason.value},
            {"players", reason.players}};
}

Json toJson(const Violation& violation)
{
    return {{"code", enumName(violation.code)},
            {"priority", enumName(violation.priority)},
            {"players", violation.players},
            {"message", violation.message},
            {"relaxed", violation.relaxed}};
}

// Lists every violation, relaxed or not; the relaxed flag on each one tells them apart, and valid
// is copied from the result, not worked out again.
Json toJson(const ValidationResult& validation)
{
    return {{"valid", validation.valid},
            {"violations", list(validation.violations)},
            {"relaxedPriorities", names(validation.relaxedPriorities)}};
}

Json toJson(const MatchProposal& proposal)
{
    Json json = {{"courtId", proposal.courtId},
                 {"format", enumName(proposal.format)},
                 {"players", proposal.players},
                 {"score", toJson(proposal.score)},
                 {"reasons", list(proposal.reasons)},
                 {"relaxedPriorities", names(proposal.relaxedPriorities)},
                 {"violations", list(proposal.violations)}};
    // The key is added only when teams are set, so a reader must test for its presence; a proposal
    // without teams has no null entry.
    if (proposal.teams)
        json["teams"] = {{"team1", proposal.teams->team1}, {"team2", proposal.teams->team2}};
    return json;
}

Json toJson(const RoundPlan& plan)
{
    Json assignments = Json::array();
    // The court id appears twice for each assignment, here and inside the match, each taken from
    // its own field.
    for (const auto& assignment : plan.assignments)
        assignments.push_back(
            {{"courtId", assignment.courtId}, {"match", toJson(assignment.match)}});
    return {{"assignments", std::move(assignments)},
            {"unassignedCourtIds", plan.unassignedCourtIds},
            {"relaxedPriorities", names(plan.relaxedPriorities)}};
}

// The type alone decides the shape: a match carries only its proposal, even if reason or
// violations are filled, and any other answer leaves the proposal out.
Json toJson(const MatchAnswer& answer)
{
    if (answer.found())
        return {{"type", "MATCH"}, {"proposal", toJson(answer.proposal)}};
    // An unset reason is written as an empty string, so the key is present in every NO_MATCH
    // answer.
    return {{"type", "NO_MATCH"},
            {"reason", answer.reason ? enumName(*answer.reason) : ""},
            {"violations", list(answer.violations)}};
}

// Follows the same rule as the match answer, with the plan in place of the proposal.
Json toJson(const RoundAnswer& answer)
{
    if (answer.found())
        return {{"type", "ROUND"}, {"plan", toJson(answer.plan)}};
    return {{"type", "NO_ROUND"},
            {"reason", answer.reason ? enumName(*answer.reason) : ""},
            {"violations", list(answer.violations)}};
}

Json toJson(const MatchExplanation& explanation)
{
    return {{"reasons", list(explanation.reasons)}, {"validation", toJson(explanation.validation)}};
}

Json toJson(const DiagnosticSummary& summary)
{
    // Starts as an object so that a summary with no counter set gives {} and not null.
    Json json = Json::object();
    const auto put = [&json](const char* name, const std::optional<std::int64_t>& value) {
        // Tests whether the counter is set, not its value, so a counted 0 is still written.
        if (value)
            json[name] = *value;
    };
    put("availableCourtCount", summary.availableCourtCount);
    put("compatibleCourtCount", summary.compatibleCourtCount);
    put("maximumPoolSize", summary.maximumPoolSize);
    put("candidatesPerCourt", summary.candidatesPerCourt);
    put("beamWidth", summary.beamWidth);
    put("eligiblePlayerCount", summary.eligiblePlayerCount);
    put("poolPlayerCount", summary.poolPlayerCount);
    put("candidateCount", summary.candidateCount);
    put("validCandidateCount", summary.validCandidateCount);
    put("acceptedValidationCount", summary.acceptedValidationCount);
    put("rejectedValidationCount", summary.rejectedValidationCount);
    put("passCount", summary.passCount);
    // A set but empty list is written as [], which says that codes were tracked and none was seen;
    // an unset list has no key.
    if (summary.rejectionCodes)
        json["rejectionCodes"] = names(*summary.rejectionCodes);
    return json;
}

} // namespace qv::matching
