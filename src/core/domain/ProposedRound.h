#pragma once

#include "domain/DomainRule.h"
#include "domain/Team.h"

#include <string>
#include <vector>

namespace qv::domain {

// Where an assignment of a proposal came from.
enum class ProposalSource
{
    MATCHING_ENGINE,
    MATCHING_ENGINE_ADJUSTED,
    MANUAL
};

template <>
struct EnumNames<ProposalSource>
{
    static constexpr std::array values{
        std::pair{ProposalSource::MATCHING_ENGINE, std::string_view{"MATCHING_ENGINE"}},
        std::pair{ProposalSource::MATCHING_ENGINE_ADJUSTED,
                  std::string_view{"MATCHING_ENGINE_ADJUSTED"}},
        std::pair{ProposalSource::MANUAL, std::string_view{"MANUAL"}},
    };
};

// One proposed game: a court and its two teams.
struct ProposedGame
{
    std::string courtId;
    EventFormat format = EventFormat::DOUBLES;
    Teams teams;
    ProposalSource source = ProposalSource::MATCHING_ENGINE;

    friend bool operator==(const ProposedGame&, const ProposedGame&) = default;
};

// A proposed round: at most one game per court, and the round's courts that got no game.
struct ProposedRound
{
    std::string eventId;
    std::vector<ProposedGame> assignments;
    std::vector<std::string> unassignedCourtIds;
    Instant createdAt = 0;

    friend bool operator==(const ProposedRound&, const ProposedRound&) = default;
};

// A proposed game whose teams fit its own format.
Result<ProposedGame> validateProposedGame(const ProposedGame& game);

// Every assignment valid on its own, then: no court assigned twice, no player in two
// assignments, no court unassigned twice, no court both assigned and unassigned.
Result<ProposedRound> validateProposedRound(const ProposedRound& round);

// The operator's edits of a proposed round. Each returns a new round that has passed
// validation again; an assignment the edit changes that came untouched from matching becomes
// MATCHING_ENGINE_ADJUSTED.

// On the court's assignment, `incomingPlayerId` takes the place of `outgoingPlayerId`.
Result<ProposedRound> replaceProposedPlayer(const ProposedRound& round,
                                            std::string_view courtId,
                                            std::string_view outgoingPlayerId,
                                            std::string_view incomingPlayerId);

// The two players exchange places wherever they stand, also within one court.
Result<ProposedRound> swapProposedPlayers(const ProposedRound& round,
                                          std::string_view firstPlayerId,
                                          std::string_view secondPlayerId);

// The assignment on `fromCourtId` moves to `toCourtId`; the target court leaves the
// unassigned list and the source court joins its end.
Result<ProposedRound> moveProposedAssignment(const ProposedRound& round,
                                             std::string_view fromCourtId,
                                             std::string_view toCourtId);

} // namespace qv::domain
