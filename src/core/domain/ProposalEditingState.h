#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"
#include "foundation/Json.h"

#include <string>

namespace qv::domain {

// Where an operator opened a proposal-editing session.
enum class EditingEntrySource
{
    HEADER,
    DRAG,
    KEYBOARD,
    LIFECYCLE_DRAWER,
    FINISH_ROUND
};

template <>
struct EnumNames<EditingEntrySource>
{
    static constexpr std::array values{
        std::pair{EditingEntrySource::HEADER, std::string_view{"HEADER"}},
        std::pair{EditingEntrySource::DRAG, std::string_view{"DRAG"}},
        std::pair{EditingEntrySource::KEYBOARD, std::string_view{"KEYBOARD"}},
        std::pair{EditingEntrySource::LIFECYCLE_DRAWER, std::string_view{"LIFECYCLE_DRAWER"}},
        std::pair{EditingEntrySource::FINISH_ROUND, std::string_view{"FINISH_ROUND"}},
    };
};

enum class ProposalEditingStatus
{
    EDITING,
    AWAITING_START_CHOICE
};

template <>
struct EnumNames<ProposalEditingStatus>
{
    static constexpr std::array values{
        std::pair{ProposalEditingStatus::EDITING, std::string_view{"EDITING"}},
        std::pair{ProposalEditingStatus::AWAITING_START_CHOICE,
                  std::string_view{"AWAITING_START_CHOICE"}},
    };
};

// An open proposal-editing session, kept in the runtime record so that a reload or a change of
// controlling window restores it. While it is open, next-round automation stands still.
struct ProposalEditingState
{
    std::string sessionId;
    // The key of the next round being edited.
    std::string generationKey;
    std::string actorUserId;
    EditingEntrySource entrySource = EditingEntrySource::HEADER;
    Instant enteredAt = 0;
    ProposalEditingStatus status = ProposalEditingStatus::EDITING;
    // Approval starts the round at once. Stored only when true.
    bool startOnApproval = false;

    friend bool operator==(const ProposalEditingState&, const ProposalEditingState&) = default;
};

// The stored JSON object: exactly the fields above, startOnApproval only when true.
Json proposalEditingStateToJson(const ProposalEditingState& state);

// Reads the stored object, refusing anything else with one of: "Invalid proposal editing
// state." (not an object), "Unknown proposal editing field.", "Invalid proposal editing
// sessionId." (likewise generationKey, actorUserId), "Invalid proposal editing entry source.",
// "Invalid proposal editing entry timestamp.", "Invalid proposal editing status.",
// "Invalid proposal editing start-on-approval flag.".
Result<ProposalEditingState> parseProposalEditingState(const Json& json);

// The same checks for a record about to be stored.
Result<ProposalEditingState> validateProposalEditingState(const ProposalEditingState& state);

} // namespace qv::domain
