#pragma once

#include "matching/engine/EngineEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::matching {

// The two teams of a doubles match, two player ids each.
struct CandidateTeams
{
    std::vector<std::string> team1;
    std::vector<std::string> team2;

    friend bool operator==(const CandidateTeams&, const CandidateTeams&) = default;
};

// A possible match: 2 players in singles; 4 in doubles, with their teams. Generated doubles
// candidates list team 1's players, then team 2's.
struct Candidate
{
    MatchFormat format = MatchFormat::DOUBLES;
    std::vector<std::string> players;
    std::optional<CandidateTeams> teams;
};

struct FairnessScore
{
    double minimum = 0;
    double average = 0;
    double spread = 0;

    friend bool operator==(const FairnessScore&, const FairnessScore&) = default;
};

// How good a candidate is, component by component; every number runs from 0 to 100 and higher
// is better. The default value is the zero score.
struct CandidateScore
{
    FairnessScore fairness;
    double relationships = 0;
    // Skill balance and the four history components weighed together by their rules' weights
    // (their weighted mean, 0 to 100), decided right after relationships. Always 0 under
    // BALANCED_CLUB_PLAY, where it never decides.
    double balance = 0;
    double skill = 0;
    double partnerDiversity = 0;
    double opponentDiversity = 0;
    double groupDiversity = 0;
    double recentRepeat = 0;
    double gender = 0;
    double waitingTime = 0;
    double consecutiveGames = 0;
    double courtVariety = 0;

    friend bool operator==(const CandidateScore&, const CandidateScore&) = default;
};

struct ScoreReason
{
    ReasonCategory category = ReasonCategory::FAIRNESS;
    std::string message;
    double value = 0;
    std::vector<std::string> players;

    friend bool operator==(const ScoreReason&, const ScoreReason&) = default;
};

struct Violation
{
    ViolationCode code = ViolationCode::UNKNOWN_PLAYER;
    RulePriority priority = RulePriority::ABSOLUTE;
    std::vector<std::string> players;
    std::string message;
    // True when the rule's priority was relaxed for this request; never for ABSOLUTE.
    bool relaxed = false;

    friend bool operator==(const Violation&, const Violation&) = default;
};

struct ValidationResult
{
    // True when every violation is relaxed (so also when there is none).
    bool valid = true;
    std::vector<Violation> violations;           // in violation-code order
    std::vector<RulePriority> relaxedPriorities; // PREFERENCE, NORMAL, HIGH order

    friend bool operator==(const ValidationResult&, const ValidationResult&) = default;
};

// The engine's proposal for one court.
struct MatchProposal
{
    std::string courtId;
    MatchFormat format = MatchFormat::DOUBLES;
    std::vector<std::string> players;
    std::optional<CandidateTeams> teams; // doubles only
    CandidateScore score;
    std::vector<ScoreReason> reasons;
    std::vector<RulePriority> relaxedPriorities;
    std::vector<Violation> violations; // the relaxed violations the match carries

    friend bool operator==(const MatchProposal&, const MatchProposal&) = default;
};

struct RoundAssignment
{
    std::string courtId;
    MatchProposal match;

    friend bool operator==(const RoundAssignment&, const RoundAssignment&) = default;
};

// The engine's proposal for a round: matches in court-id order and the courts left empty.
struct RoundPlan
{
    std::vector<RoundAssignment> assignments;
    std::vector<std::string> unassignedCourtIds;
    // Union over the assignments, in the order PREFERENCE, NORMAL, HIGH, ABSOLUTE.
    std::vector<RulePriority> relaxedPriorities;

    friend bool operator==(const RoundPlan&, const RoundPlan&) = default;
};

// Counters of one search, filled only when the caller asks for a trace. A counter the search
// did not reach stays unset.
struct DiagnosticSummary
{
    std::optional<std::int64_t> availableCourtCount;
    std::optional<std::int64_t> compatibleCourtCount;
    std::optional<std::int64_t> maximumPoolSize;
    std::optional<std::int64_t> candidatesPerCourt;
    std::optional<std::int64_t> beamWidth;
    std::optional<std::int64_t> eligiblePlayerCount;
    std::optional<std::int64_t> poolPlayerCount;
    std::optional<std::int64_t> candidateCount;
    // Single match only.
    std::optional<std::int64_t> validCandidateCount;
    // Round only.
    std::optional<std::int64_t> acceptedValidationCount;
    std::optional<std::int64_t> rejectedValidationCount;
    std::optional<std::vector<ViolationCode>> rejectionCodes; // distinct, by name, at most 16
    std::optional<std::int64_t> passCount;

    friend bool operator==(const DiagnosticSummary&, const DiagnosticSummary&) = default;
};

inline constexpr std::size_t kMaximumRejectionCodes = 16;

// Answer of getNextMatch: MATCH with its proposal, or NO_MATCH with the reason and the
// violations that stood in the way.
struct MatchAnswer
{
    MatchAnswerType type = MatchAnswerType::NO_MATCH;
    MatchProposal proposal;
    std::optional<NoResultReason> reason;
    std::vector<Violation> violations;

    [[nodiscard]] bool found() const { return type == MatchAnswerType::MATCH; }
    friend bool operator==(const MatchAnswer&, const MatchAnswer&) = default;
};

// Answer of generateRound: ROUND with its plan, or NO_ROUND with the reason and violations.
struct RoundAnswer
{
    RoundAnswerType type = RoundAnswerType::NO_ROUND;
    RoundPlan plan;
    std::optional<NoResultReason> reason;
    std::vector<Violation> violations;

    [[nodiscard]] bool found() const { return type == RoundAnswerType::ROUND; }
    friend bool operator==(const RoundAnswer&, const RoundAnswer&) = default;
};

// Answer of explainMatch: the proposal's reasons and its validation.
struct MatchExplanation
{
    std::vector<ScoreReason> reasons;
    ValidationResult validation;

    friend bool operator==(const MatchExplanation&, const MatchExplanation&) = default;
};

} // namespace qv::matching
