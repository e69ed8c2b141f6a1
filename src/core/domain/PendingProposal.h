#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"
#include "domain/ProposedRound.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qv::domain {

enum class PendingProposalKind
{
    ROUND,
    GAME
};

template <>
struct EnumNames<PendingProposalKind>
{
    static constexpr std::array values{
        std::pair{PendingProposalKind::ROUND, std::string_view{"ROUND"}},
        std::pair{PendingProposalKind::GAME, std::string_view{"GAME"}},
    };
};

// A rule priority that matching may relax to fill a court (never the absolute rules).
enum class RelaxationPriority
{
    PREFERENCE,
    NORMAL,
    HIGH
};

template <>
struct EnumNames<RelaxationPriority>
{
    static constexpr std::array values{
        std::pair{RelaxationPriority::PREFERENCE, std::string_view{"PREFERENCE"}},
        std::pair{RelaxationPriority::NORMAL, std::string_view{"NORMAL"}},
        std::pair{RelaxationPriority::HIGH, std::string_view{"HIGH"}},
    };
};

// The relaxation matching needed for one generated assignment. When exactly that assignment
// (same court, same teams in the same order) is validated again, the same relaxation is
// allowed; the policy is dropped as soon as the assignment changes.
struct AssignmentPolicy
{
    std::string courtId;
    Teams teams;
    std::vector<RelaxationPriority> relaxedPriorities;

    friend bool operator==(const AssignmentPolicy&, const AssignmentPolicy&) = default;
};

// A keep-together pair that an operator's change split on purpose: its rule is then reported as
// a warning instead of blocking the round.
struct RelationshipOverride
{
    std::string firstPlayerId;
    std::string secondPlayerId;

    friend bool operator==(const RelationshipOverride&, const RelationshipOverride&) = default;
};

// A proposal awaiting approval: the next round of a timed night (ROUND, at most one per event),
// or the next game of one court of a game-based event (GAME, at most one per court).
struct PendingProposal
{
    std::string id;
    std::string eventId;
    // Only for GAME, and then the proposal's own court.
    std::optional<std::string> courtId;
    std::variant<ProposedRound, ProposedGame> proposal;
    // Only for ROUND; absent and empty are kept apart.
    std::optional<std::vector<AssignmentPolicy>> assignmentPolicies;
    std::optional<std::vector<RelationshipOverride>> relationshipOverrides;
    Instant createdAt = 0;
    // The round or game the proposal was generated for.
    std::string generationKey;
    // The event revision the proposal was last stored against.
    std::int64_t baseRevision = 0;

    [[nodiscard]] PendingProposalKind kind() const
    {
        return std::holds_alternative<ProposedRound>(proposal) ? PendingProposalKind::ROUND
                                                               : PendingProposalKind::GAME;
    }
    [[nodiscard]] const ProposedRound* round() const
    {
        return std::get_if<ProposedRound>(&proposal);
    }
    [[nodiscard]] const ProposedGame* game() const { return std::get_if<ProposedGame>(&proposal); }

    friend bool operator==(const PendingProposal&, const PendingProposal&) = default;
};

// A pending proposal as stored: its kind as text and the proposal as JSON text.
struct StoredPendingProposal
{
    std::string id;
    std::string eventId;
    std::string kind;
    std::optional<std::string> courtId;
    std::string payloadJson;
    Instant createdAt = 0;
    std::string generationKey;
    std::int64_t baseRevision = 0;
};

// Reads a stored proposal. Every rule has its own message: "unsupported pending proposal kind:
// {kind}", "pending ROUND must not contain a Court id", "pending GAME requires a Court id",
// "pending proposal generationKey must not be blank", "pending proposal baseRevision must be a
// non-negative integer", "pending proposal payload is not valid JSON", then the payload's own
// ("{what} must be an object", "{what} contains an unsupported field: {key}", "{what} is
// missing field: {key}", "GAME payload must contain exactly two teams", ...), the proposal's
// rules, and "pending ROUND Event must match its proposal Event" / "pending GAME Court must
// match its proposal Court".
Result<PendingProposal> readPendingProposal(const StoredPendingProposal& stored);

// The payload JSON text of a proposal (the ROUND or GAME payload with its optional lists).
std::string pendingProposalPayload(const PendingProposal& proposal);
StoredPendingProposal storePendingProposal(const PendingProposal& proposal);

// The checks a proposal passes before it is stored: exactly those of reading it back.
Result<PendingProposal> validatePendingProposal(const PendingProposal& proposal);

} // namespace qv::domain
