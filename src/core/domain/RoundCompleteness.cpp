/*
 * Converts the completeness record to and from its stored JSON and enforces which fields may
 * appear together. The writer emits whatever is set without judging it; the parser checks each
 * field and then the combinations, and validation simply runs a record through both. The parser's
 * order matters, because later checks rely on fields already read: the partial reason needs the
 * outcome, and the approved proposal needs both outcome and revision.
 */
#include "RoundCompleteness.h"

#include "domain/Text.h"
#include "foundation/JsonNumber.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qv::domain {
namespace {

// Must match the keys the writer emits; one missing here would turn a record that uses it into an
// unknown-field error on validation.
constexpr std::array<std::string_view, 6> kFields = {"generationKey",
                                                     "checkedRevision",
                                                     "outcome",
                                                     "partialReason",
                                                     "blockedReason",
                                                     "approvedProposalId"};

bool isNonBlankText(const Json& value)
{
    return value.is_string() && !isBlank(value.get_ref<const std::string&>());
}

} // namespace

Json roundCompletenessToJson(const RoundCompleteness& completeness)
{
    Json json = {{"generationKey", completeness.generationKey}};
    if (completeness.checkedRevision)
        json["checkedRevision"] = *completeness.checkedRevision;
    if (completeness.outcome)
        json["outcome"] = enumName(*completeness.outcome);
    if (completeness.partialReason)
        json["partialReason"] = enumName(*completeness.partialReason);
    if (completeness.blockedReason)
        json["blockedReason"] = *completeness.blockedReason;
    if (completeness.approvedProposalId)
        json["approvedProposalId"] = *completeness.approvedProposalId;
    return json;
}

Result<RoundCompleteness> parseRoundCompleteness(const Json& json)
{
    if (!json.is_object())
        return ruleError("Invalid round completeness state.");
    for (const auto& item : json.items()) {
        if (std::find(kFields.begin(), kFields.end(), item.key()) == kFields.end())
            return ruleError("Unknown round completeness field.");
    }

    RoundCompleteness completeness;
    const auto key = json.find("generationKey");
    if (key == json.end() || !isNonBlankText(*key))
        return ruleError("Invalid completeness generation key.");
    completeness.generationKey = key->get<std::string>();

    if (const auto revision = json.find("checkedRevision"); revision != json.end()) {
        const auto value = jsonSafeInteger(*revision);
        // Revision 0 is accepted; negative numbers and values that are not safe integers are
        // refused.
        if (!value || *value < 0)
            return ruleError("Invalid completeness revision.");
        completeness.checkedRevision = *value;
    }
    if (const auto outcome = json.find("outcome"); outcome != json.end()) {
        const auto value = outcome->is_string()
                               ? enumFromName<CompletenessOutcome>(outcome->get<std::string>())
                               : std::nullopt;
        if (!value)
            return ruleError("Invalid completeness outcome.");
        completeness.outcome = *value;
    }
    if (const auto reason = json.find("partialReason"); reason != json.end()) {
        const auto value = reason->is_string()
                               ? enumFromName<PartialCompletenessReason>(reason->get<std::string>())
                               : std::nullopt;
        // Compares with the outcome read just above, so that block has to stay first. An absent
        // outcome does not equal PARTIAL, so a reason without an outcome is refused. The reverse
        // is allowed: PARTIAL may come without a reason.
        if (!value || completeness.outcome != CompletenessOutcome::PARTIAL)
            return ruleError("Invalid partial completeness reason.");
        completeness.partialReason = *value;
    }
    if (const auto blocked = json.find("blockedReason"); blocked != json.end()) {
        if (!isNonBlankText(*blocked))
            return ruleError("Invalid completeness block reason.");
        completeness.blockedReason = blocked->get<std::string>();
    }

    // A verified outcome always names the revision it was verified at, and a block replaces
    // the outcome rather than qualifying it.
    if (completeness.checkedRevision.has_value() != completeness.outcome.has_value()
        || (completeness.blockedReason && completeness.outcome))
        return ruleError("Inconsistent round completeness state.");
    // Having passed the check above, a record without a revision has no outcome either, so this
    // catches one that carries a generation key but says nothing about the round.
    if (!completeness.checkedRevision && !completeness.blockedReason)
        return ruleError("Empty round completeness state.");

    // Comes last so that the combination rules answer first: an approved proposal with neither
    // outcome nor block is reported as an empty state. Next to a block it is refused here, as the
    // outcome is then absent.
    if (const auto approved = json.find("approvedProposalId"); approved != json.end()) {
        if (!isNonBlankText(*approved) || completeness.outcome != CompletenessOutcome::ALREADY_FULL
            || !completeness.checkedRevision)
            return ruleError("Invalid approved proposal completeness state.");
        completeness.approvedProposalId = approved->get<std::string>();
    }
    return completeness;
}

Result<RoundCompleteness> validateRoundCompleteness(const RoundCompleteness& completeness)
{
    return parseRoundCompleteness(roundCompletenessToJson(completeness));
}

} // namespace qv::domain
