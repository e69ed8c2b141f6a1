#pragma once

#include "domain/Attendance.h"
#include "domain/Person.h"
#include "domain/Player.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventControlCheck.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

struct AddAndCheckInRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::string firstName;
    std::string lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    std::int64_t skillLevel = 0;
    // Tonight's fee for the new player.
    std::int64_t paymentAmountMinor = 0;
};

struct AddAndCheckInResult : CommandOutcome
{
    domain::Player player;
    domain::Attendance attendance;
};

struct CorrectSkillRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::string playerId;
    std::int64_t skillLevel = 0;
};

struct UpdateDetailsRequest : CorrectSkillRequest
{
    std::string firstName;
    std::string lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    // The record the form was filled from. When its names, gender or skill no longer match the
    // stored player, someone changed them meanwhile: the edit is refused with STALE_REVISION
    // "The Event changed. Reopen and review before saving." rather than overwriting theirs.
    std::optional<domain::Player> basedOn{};
};

struct PlayerResult : CommandOutcome
{
    domain::Player player;
    // The prepared next round was stored again at this change, so it stays current.
    bool proposalPreserved = false;
};

// The Club Board's player commands: the club's players for the check-in lists, a visitor
// created and checked in at the door, and corrections of a player's skill and details during a
// night (OPERATE_EVENT). A correction is club-wide and is used the next time matching runs;
// games under way and the prepared next round are left as they are.
class ClubBoardPlayers
{
public:
    explicit ClubBoardPlayers(const services::ServiceEnvironment& environment,
                              const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_control(control)
    {}

    Result<std::vector<domain::Player>> listActivePlayers() const;
    Result<std::vector<domain::Player>> listClubPlayers() const;

    // Fails EVENT_NOT_RUNNING "Check-in requires a running Event."; STALE_REVISION;
    // INVALID_RUNTIME_STATE "Tonight's fee must use non-negative integer minor units." or a
    // player rule's message.
    Result<AddAndCheckInResult> addAndCheckIn(const AddAndCheckInRequest& request) const;

    // Each fails NOT_EVENT_CONTROLLER "Event control was lost." when this window no longer
    // controls the event; EVENT_NOT_RUNNING "Player changes require a running Event.";
    // STALE_REVISION; NOT_FOUND "The Player was not found."; INVALID_RUNTIME_STATE "Skill level
    // must be a whole number from 1 to 10.". updateDetails first refuses, before reading
    // anything, "First name is required.", "Last name is required." and "Gender is not
    // recognised.". A correction that changes nothing leaves the revision.
    Result<PlayerResult> correctSkill(const CorrectSkillRequest& request) const;
    Result<PlayerResult> updateDetails(const UpdateDetailsRequest& request) const;

private:
    Result<PlayerResult> correct(const UpdateDetailsRequest& request, bool details) const;

    const services::ServiceEnvironment& m_environment;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
