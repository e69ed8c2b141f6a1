/*
 * Turns an editing session into its stored JSON object and back. Writing checks nothing; the
 * parser holds the rules and refuses unknown keys first, then takes the fields one after another,
 * so the first broken rule decides the message. Validating a record writes it to JSON and parses
 * the result, which keeps one set of rules for reading and storing. A change to the fields
 * therefore has to reach the key list, the writer and the parser together.
 */
#include "ProposalEditingState.h"

#include "domain/Text.h"
#include "foundation/JsonNumber.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qv::domain {
namespace {

// Holds every key the writer can emit. A key written but not listed here would make validation
// refuse the program's own records as having an unknown field.
constexpr std::array<std::string_view, 7> kFields = {"sessionId",
                                                     "generationKey",
                                                     "actorUserId",
                                                     "entrySource",
                                                     "enteredAt",
                                                     "status",
                                                     "startOnApproval"};

// A member that must hold non-blank text; `field` names it in the message.
Result<std::string> requiredText(const Json& json, std::string_view field)
{
    const auto found = json.find(field);
    if (found == json.end() || !found->is_string() || isBlank(found->get_ref<const std::string&>()))
        return ruleError("Invalid proposal editing " + std::string(field) + ".");
    return found->get<std::string>();
}

// Unlike requiredText, takes the whole message. A missing member, a non-string and an unknown name
// all answer with that same text.
template <typename E>
Result<E> requiredEnum(const Json& json, std::string_view field, const char* message)
{
    const auto found = json.find(field);
    if (found == json.end() || !found->is_string())
        return ruleError(message);
    const auto value = enumFromName<E>(found->get_ref<const std::string&>());
    if (!value)
        return ruleError(message);
    return *value;
}

} // namespace

Json proposalEditingStateToJson(const ProposalEditingState& state)
{
    Json json = {
        {"sessionId", state.sessionId},
        {"generationKey", state.generationKey},
        {"actorUserId", state.actorUserId},
        {"entrySource", enumName(state.entrySource)},
        {"enteredAt", state.enteredAt},
        {"status", enumName(state.status)},
    };
    // Left out when false because the parser refuses a stored false; writing it would make each
    // record without the flag fail validation.
    if (state.startOnApproval)
        json["startOnApproval"] = true;
    return json;
}

Result<ProposalEditingState> parseProposalEditingState(const Json& json)
{
    if (!json.is_object())
        return ruleError("Invalid proposal editing state.");
    // Runs before any field is read, so an object with an extra key and no sessionId is reported
    // for the extra key.
    for (const auto& item : json.items()) {
        if (std::find(kFields.begin(), kFields.end(), item.key()) == kFields.end())
            return ruleError("Unknown proposal editing field.");
    }

    ProposalEditingState state;
    auto sessionId = requiredText(json, "sessionId");
    if (!sessionId)
        return sessionId.error();
    auto generationKey = requiredText(json, "generationKey");
    if (!generationKey)
        return generationKey.error();
    auto actorUserId = requiredText(json, "actorUserId");
    if (!actorUserId)
        return actorUserId.error();
    auto entrySource = requiredEnum<EditingEntrySource>(
        json, "entrySource", "Invalid proposal editing entry source.");
    if (!entrySource)
        return entrySource.error();

    const auto enteredAt = json.find("enteredAt");
    // The end iterator is tested before it is dereferenced; an absent member becomes an empty
    // optional and fails the next check just as a non-integer does.
    const auto instant = enteredAt == json.end() ? std::nullopt : jsonSafeInteger(*enteredAt);
    if (!instant || !isValidInstant(*instant))
        return ruleError("Invalid proposal editing entry timestamp.");

    auto status =
        requiredEnum<ProposalEditingStatus>(json, "status", "Invalid proposal editing status.");
    if (!status)
        return status.error();

    // The flag is either absent or true; a stored false would be a second way to say "no".
    const auto startOnApproval = json.find("startOnApproval");
    if (startOnApproval != json.end()
        && !(startOnApproval->is_boolean() && startOnApproval->get<bool>()))
        return ruleError("Invalid proposal editing start-on-approval flag.");

    state.sessionId = std::move(sessionId).value();
    state.generationKey = std::move(generationKey).value();
    state.actorUserId = std::move(actorUserId).value();
    state.entrySource = *entrySource;
    state.enteredAt = *instant;
    state.status = *status;
    // Presence is enough here, since the check above let through nothing but an absent flag or a
    // literal true.
    state.startOnApproval = startOnApproval != json.end();
    return state;
}

Result<ProposalEditingState> validateProposalEditingState(const ProposalEditingState& state)
{
    return parseProposalEditingState(proposalEditingStateToJson(state));
}

} // namespace qv::domain
