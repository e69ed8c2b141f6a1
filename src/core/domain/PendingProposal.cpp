/*
 * Turns stored pending proposals into typed ones and back, refusing a row that breaks a rule.
 * readPendingProposal checks the plain columns first, then parses the JSON payload as a game or a
 * round according to the kind, and last compares the payload with the column that repeats its
 * court or event. The parse helpers test JSON types and keys before they read a member, so a wrong
 * shape ends as an error and not as an exception. validatePendingProposal joins both directions by
 * storing a proposal and reading it back.
 */
#include "PendingProposal.h"

#include "domain/ProposedRoundJson.h"
#include "domain/Text.h"
#include "foundation/Json.h"
#include "foundation/JsonNumber.h"
#include "foundation/SafeInteger.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string_view>

namespace qv::domain {
namespace {

using Keys = std::initializer_list<std::string_view>;

// Each check names the part of the payload it looks at ("{what}"), so an operator's report of a
// refused proposal points at the broken member.
Result<void> expectObject(const Json& json, std::string_view what)
{
    if (!json.is_object())
        return ruleError(std::string(what) + " must be an object");
    return success();
}

Result<void> expectArray(const Json& json, std::string_view what)
{
    if (!json.is_array())
        return ruleError(std::string(what) + " must be an array");
    return success();
}

Result<std::string> expectString(const Json& json, std::string_view what)
{
    if (!json.is_string())
        return ruleError(std::string(what) + " must be a string");
    return json.get<std::string>();
}

// An object holds exactly the required keys and any of the optional ones.
Result<void> expectKeys(const Json& json, std::string_view what, Keys required, Keys optional = {})
{
    const auto known = [&](const std::string& key) {
        return std::find(required.begin(), required.end(), key) != required.end()
               || std::find(optional.begin(), optional.end(), key) != optional.end();
    };
    // Unknown fields are reported before missing ones: an object with a misspelled key is refused
    // for that key, not for the one it lacks.
    for (const auto& item : json.items()) {
        if (!known(item.key()))
            return ruleError(std::string(what) + " contains an unsupported field: " + item.key());
    }
    // Once this loop passes, callers can use at() on a required key without it throwing.
    for (const auto key : required) {
        if (!json.contains(key))
            return ruleError(std::string(what) + " is missing field: " + std::string(key));
    }
    return success();
}

// Reads one team and checks each player id. The number of players is not judged here, so an empty
// playerIds array passes this step.
Result<Team> parseTeam(const Json& json)
{
    if (auto object = expectObject(json, "GAME team"); !object)
        return object.error();
    if (auto keys = expectKeys(json, "GAME team", {"playerIds"}); !keys)
        return keys.error();
    const Json& playerIds = json.at("playerIds");
    if (auto array = expectArray(playerIds, "team playerIds"); !array)
        return array.error();
    Team team;
    for (const Json& element : playerIds) {
        auto playerId = expectString(element, "Player id");
        if (!playerId)
            return playerId.error();
        if (auto id = requireId(IdentifierKind::Player, *playerId); !id)
            return id.error();
        team.playerIds.push_back(std::move(playerId).value());
    }
    return team;
}

// Shared by games and assignment policies, which pass their own wording for a wrong number of
// teams. A successful result holds exactly two teams, in payload order.
Result<Teams> parseTeams(const Json& json, std::string_view what, const char* countMessage)
{
    if (auto array = expectArray(json, what); !array)
        return array.error();
    if (json.size() != 2)
        return ruleError(countMessage);
    Teams teams;
    for (const Json& element : json) {
        auto team = parseTeam(element);
        if (!team)
            return team.error();
        teams.push_back(std::move(team).value());
    }
    return teams;
}

// Reads a game member by member and stops at the first error, with validateProposedGame having the
// last word. It serves both a GAME payload and each assignment of a ROUND, so the messages say
// GAME in either case.
Result<ProposedGame> parseGame(const Json& json)
{
    if (auto object = expectObject(json, "GAME payload"); !object)
        return object.error();
    if (auto keys = expectKeys(json, "GAME payload", {"courtId", "format", "teams", "source"});
        !keys)
        return keys.error();
    ProposedGame game;
    auto courtId = expectString(json.at("courtId"), "GAME courtId");
    if (!courtId)
        return courtId.error();
    game.courtId = std::move(courtId).value();

    auto formatText = expectString(json.at("format"), "GAME format");
    if (!formatText)
        return formatText.error();
    const auto format = enumFromName<EventFormat>(*formatText);
    if (!format)
        return ruleError("unsupported proposal format: " + *formatText);
    game.format = *format;

    auto teams =
        parseTeams(json.at("teams"), "GAME teams", "GAME payload must contain exactly two teams");
    if (!teams)
        return teams.error();
    game.teams = std::move(teams).value();

    auto sourceText = expectString(json.at("source"), "GAME source");
    if (!sourceText)
        return sourceText.error();
    const auto source = enumFromName<ProposalSource>(*sourceText);
    if (!source)
        return ruleError("unsupported proposal source: " + *sourceText);
    game.source = *source;
    return validateProposedGame(game);
}

// Keeps the order of the payload and refuses repeats. An empty array is accepted and gives an
// empty list.
Result<std::vector<RelaxationPriority>> parsePriorities(const Json& json)
{
    if (auto array = expectArray(json, "policy relaxedPriorities"); !array)
        return array.error();
    std::vector<RelaxationPriority> priorities;
    for (const Json& element : json) {
        // A value that is not a string becomes nullopt, so it gets the same error as an unknown
        // name and get is not called on the wrong type.
        const auto priority = element.is_string()
                                  ? enumFromName<RelaxationPriority>(element.get<std::string>())
                                  : std::nullopt;
        if (!priority)
            return ruleError("assignment policy contains an unsupported relaxation priority");
        if (std::find(priorities.begin(), priorities.end(), *priority) != priorities.end())
            return ruleError("duplicate relaxation priority");
        priorities.push_back(*priority);
    }
    return priorities;
}

// Reads the policies and ties each one to an assignment of the given round, so the round must be
// complete and validated before this runs. Policy teams get no format check of their own; having
// to equal an assignment's teams covers that.
Result<std::vector<AssignmentPolicy>> parsePolicies(const Json& json, const ProposedRound& round)
{
    if (auto array = expectArray(json, "assignment policies"); !array)
        return array.error();
    std::vector<AssignmentPolicy> policies;
    std::set<std::string, std::less<>> courts;
    for (const Json& element : json) {
        if (auto object = expectObject(element, "assignment policy"); !object)
            return object.error();
        if (auto keys =
                expectKeys(element, "assignment policy", {"courtId", "teams", "relaxedPriorities"});
            !keys)
            return keys.error();
        AssignmentPolicy policy;
        auto courtId = expectString(element.at("courtId"), "policy courtId");
        if (!courtId)
            return courtId.error();
        policy.courtId = std::move(courtId).value();
        auto teams =
            parseTeams(element.at("teams"), "policy teams", "assignment policy requires two teams");
        if (!teams)
            return teams.error();
        policy.teams = std::move(teams).value();
        auto priorities = parsePriorities(element.at("relaxedPriorities"));
        if (!priorities)
            return priorities.error();
        policy.relaxedPriorities = std::move(priorities).value();

        // The second member is false when the court is already in the set. The id is copied in, as
        // policy is moved into the list further down.
        if (!courts.insert(policy.courtId).second)
            return ruleError("duplicate assignment policy Court");
        // A relaxation is remembered only for an assignment that matching made and nobody
        // has touched since.
        const bool matches = std::any_of(
            round.assignments.begin(), round.assignments.end(), [&](const ProposedGame& game) {
                // All three must hold for the same game: a policy with the right court but other
                // teams is refused.
                return game.courtId == policy.courtId
                       && game.source == ProposalSource::MATCHING_ENGINE
                       && game.teams == policy.teams;
            });
        if (!matches)
            return ruleError(
                "assignment policy does not match an automatic assignment and its exact teams");
        policies.push_back(std::move(policy));
    }
    return policies;
}

// Reads pairs of player ids and keeps each pair in the order it was written: [["a", "b"]] gives
// one override with a first and b second.
Result<std::vector<RelationshipOverride>> parseOverrides(const Json& json)
{
    if (auto array = expectArray(json, "relationship overrides"); !array)
        return array.error();
    std::vector<RelationshipOverride> overrides;
    for (const Json& element : json) {
        if (auto pair = expectArray(element, "relationship override"); !pair)
            return pair.error();
        // Fixes the length before players[0] and players[1] are read below.
        if (element.size() != 2)
            return ruleError("relationship override requires two players");
        std::vector<std::string> players;
        for (const Json& player : element) {
            auto playerId = expectString(player, "relationship player");
            if (!playerId)
                return playerId.error();
            // A blank id counts as a missing player, hence the same message as for a wrong length.
            if (isBlank(*playerId))
                return ruleError("relationship override requires two players");
            players.push_back(std::move(playerId).value());
        }
        if (players[0] == players[1])
            return ruleError("relationship override players must differ");
        overrides.push_back({players[0], players[1]});
    }
    return overrides;
}

// Fills only the members of proposal that come from the payload: the round and the two optional
// lists. On an error a list may already be set, so the caller must drop the proposal, as
// readPendingProposal does.
Result<void> parseRound(const Json& json, PendingProposal& proposal)
{
    if (auto object = expectObject(json, "ROUND payload"); !object)
        return object;
    // The last two lists are optional, so payloads without them stay readable.
    if (auto keys = expectKeys(json,
                               "ROUND payload",
                               {"eventId", "assignments", "unassignedCourtIds", "createdAt"},
                               {"assignmentPolicies", "relationshipOverrides"});
        !keys)
        return keys;

    ProposedRound round;
    auto eventId = expectString(json.at("eventId"), "ROUND eventId");
    if (!eventId)
        return eventId.error();
    round.eventId = std::move(eventId).value();

    const Json& assignments = json.at("assignments");
    if (auto array = expectArray(assignments, "ROUND assignments"); !array)
        return array;
    for (const Json& element : assignments) {
        auto game = parseGame(element);
        if (!game)
            return game.error();
        round.assignments.push_back(std::move(game).value());
    }

    const Json& unassigned = json.at("unassignedCourtIds");
    if (auto array = expectArray(unassigned, "ROUND unassignedCourtIds"); !array)
        return array;
    for (const Json& element : unassigned) {
        auto courtId = expectString(element, "unassigned Court id");
        if (!courtId)
            return courtId.error();
        round.unassignedCourtIds.push_back(std::move(courtId).value());
    }

    const Json& createdAt = json.at("createdAt");
    // A wrong type and a bad value get different messages: text fails here, while a number that is
    // not a usable instant fails below.
    if (!createdAt.is_number())
        return ruleError("ROUND createdAt must be a number");
    const auto instant = jsonSafeInteger(createdAt);
    if (!instant || !isValidInstant(*instant))
        return ruleError(std::string(kInvalidTimestampMessage));
    round.createdAt = *instant;

    // The round's own rules run before the optional lists are read, because parsePolicies compares
    // against its assignments.
    auto valid = validateProposedRound(round);
    if (!valid)
        return valid.error();

    // A missing list differs from an empty one: without the key the member stays unset, and []
    // sets an empty list.
    if (const auto policies = json.find("assignmentPolicies"); policies != json.end()) {
        auto parsed = parsePolicies(*policies, *valid);
        if (!parsed)
            return parsed.error();
        proposal.assignmentPolicies = std::move(parsed).value();
    }
    if (const auto overrides = json.find("relationshipOverrides"); overrides != json.end()) {
        auto parsed = parseOverrides(*overrides);
        if (!parsed)
            return parsed.error();
        proposal.relationshipOverrides = std::move(parsed).value();
    }
    // Moved last, since parsePolicies reads the round through valid.
    proposal.proposal = std::move(valid).value();
    return success();
}

// Mirrors parseTeams: an array of objects with the single key playerIds, which expectKeys insists
// on when reading.
Json teamsToJson(const Teams& teams)
{
    Json json = Json::array();
    for (const auto& team : teams)
        json.push_back({{"playerIds", team.playerIds}});
    return json;
}

// Writes the keys that parseRound accepts; a key added here but not there makes the payload
// unreadable.
Json roundToJson(const PendingProposal& proposal, const ProposedRound& round)
{
    Json assignments = Json::array();
    for (const auto& game : round.assignments)
        assignments.push_back(toJson(game));
    Json json = {{"eventId", round.eventId},
                 {"assignments", std::move(assignments)},
                 {"unassignedCourtIds", round.unassignedCourtIds},
                 {"createdAt", round.createdAt}};
    // An unset list leaves its key out, and a set but empty one is written as [], so reading
    // restores the same state.
    if (proposal.assignmentPolicies) {
        Json policies = Json::array();
        for (const auto& policy : *proposal.assignmentPolicies) {
            Json priorities = Json::array();
            for (const auto priority : policy.relaxedPriorities)
                priorities.push_back(enumName(priority));
            policies.push_back({{"courtId", policy.courtId},
                                {"teams", teamsToJson(policy.teams)},
                                {"relaxedPriorities", std::move(priorities)}});
        }
        json["assignmentPolicies"] = std::move(policies);
    }
    if (proposal.relationshipOverrides) {
        Json overrides = Json::array();
        for (const auto& pair : *proposal.relationshipOverrides)
            overrides.push_back(Json::array({pair.firstPlayerId, pair.secondPlayerId}));
        json["relationshipOverrides"] = std::move(overrides);
    }
    return json;
}

} // namespace

Result<PendingProposal> readPendingProposal(const StoredPendingProposal& stored)
{
    if (auto id = requireId(IdentifierKind::PendingProposal, stored.id); !id)
        return id.error();
    if (auto event = requireId(IdentifierKind::Event, stored.eventId); !event)
        return event.error();
    const auto kind = enumFromName<PendingProposalKind>(stored.kind);
    if (!kind)
        return ruleError("unsupported pending proposal kind: " + stored.kind);
    // A ROUND names its courts in the payload and must leave this column empty. A GAME needs it,
    // because the payload's court is compared with it further down.
    if (*kind == PendingProposalKind::ROUND && stored.courtId)
        return ruleError("pending ROUND must not contain a Court id");
    if (*kind == PendingProposalKind::GAME && !stored.courtId)
        return ruleError("pending GAME requires a Court id");
    if (isBlank(stored.generationKey))
        return ruleError("pending proposal generationKey must not be blank");
    if (!isSafeNonNegative(stored.baseRevision))
        return ruleError("pending proposal baseRevision must be a non-negative integer");
    if (auto created = requireInstant(stored.createdAt); !created)
        return created.error();

    // The false turns off exceptions, so malformed text gives a discarded value that the next
    // check catches.
    const Json payload = Json::parse(stored.payloadJson, nullptr, false);
    if (payload.is_discarded())
        return ruleError("pending proposal payload is not valid JSON");

    PendingProposal proposal;
    proposal.id = stored.id;
    proposal.eventId = stored.eventId;
    proposal.courtId = stored.courtId;
    proposal.createdAt = stored.createdAt;
    proposal.generationKey = stored.generationKey;
    proposal.baseRevision = stored.baseRevision;

    if (*kind == PendingProposalKind::GAME) {
        auto game = parseGame(payload);
        if (!game)
            return game.error();
        if (game->courtId != *stored.courtId)
            return ruleError("pending GAME Court must match its proposal Court");
        proposal.proposal = std::move(game).value();
        return proposal;
    }
    // parseRound writes into proposal directly; round() can be dereferenced below only because it
    // succeeded.
    if (auto round = parseRound(payload, proposal); !round)
        return round.error();
    if (proposal.round()->eventId != stored.eventId)
        return ruleError("pending ROUND Event must match its proposal Event");
    return proposal;
}

// The payload holds only the game, or the round with its lists; id, kind, generationKey and
// baseRevision go into the row's own columns.
std::string pendingProposalPayload(const PendingProposal& proposal)
{
    // A proposal holds a game or a round, so when game() is null round() is dereferenced without a
    // test.
    const Json json = proposal.game() != nullptr ? toJson(*proposal.game())
                                                 : roundToJson(proposal, *proposal.round());
    // Invalid UTF-8 cannot come from a validated record; replacing it keeps this from throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Does no checking. The values must stay in the order of the StoredPendingProposal members, as the
// braces match them by position.
StoredPendingProposal storePendingProposal(const PendingProposal& proposal)
{
    return {proposal.id,
            proposal.eventId,
            std::string(enumName(proposal.kind())),
            proposal.courtId,
            pendingProposalPayload(proposal),
            proposal.createdAt,
            proposal.generationKey,
            proposal.baseRevision};
}

Result<PendingProposal> validatePendingProposal(const PendingProposal& proposal)
{
    // A game's payload has no room for the round's lists: refuse rather than drop them.
    if (proposal.game() != nullptr) {
        if (proposal.assignmentPolicies)
            return ruleError("GAME payload contains an unsupported field: assignmentPolicies");
        if (proposal.relationshipOverrides)
            return ruleError("GAME payload contains an unsupported field: relationshipOverrides");
    }
    // Writing and reading back applies the same rules that a stored row meets when it is read, so
    // they need no second copy here. The returned value is the one parsed from the payload, not
    // the argument itself.
    return readPendingProposal(storePendingProposal(proposal));
}

} // namespace qv::domain
