/*
 * Builds the printed JSON by naming each field, so a field added to the domain types stays out of
 * the output until it is added here. ordered_json keeps insertion order, which makes the order of
 * the assignments the order of the output.
 */
#include "ClubJson.h"

namespace qv::cli {
namespace {

nlohmann::ordered_json optionalText(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json organisationJson(const domain::Organisation& organisation)
{
    nlohmann::ordered_json json;
    json["id"] = organisation.id;
    json["name"] = organisation.name;
    json["sport"] = domain::enumName(organisation.sport);
    // Tests whether a fee is set, not its amount: a fee of 0 prints as 0, and null means none is
    // set.
    json["defaultEventFeeMinor"] = organisation.defaultEventFeeMinor
                                       ? nlohmann::ordered_json(*organisation.defaultEventFeeMinor)
                                       : nlohmann::ordered_json(nullptr);
    json["active"] = organisation.active;
    json["createdAt"] = organisation.createdAt;
    return json;
}

nlohmann::ordered_json userJson(const domain::User& user, bool hasPin)
{
    nlohmann::ordered_json json;
    json["id"] = user.id;
    json["firstName"] = user.firstName;
    json["lastName"] = user.lastName;
    json["email"] = optionalText(user.email);
    json["phone"] = optionalText(user.phone);
    json["gender"] = domain::enumName(user.gender);
    json["role"] = domain::enumName(user.role);
    json["active"] = user.active;
    json["hasPin"] = hasPin;
    return json;
}

} // namespace qv::cli
