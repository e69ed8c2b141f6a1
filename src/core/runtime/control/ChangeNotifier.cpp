/*
 * Writes a change announcement as a two-key JSON object and reads it back strictly, so a message
 * with a missing, extra or ill-typed member comes back empty instead of half filled.
 */
#include "ChangeNotifier.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

namespace qv::runtime {

Json ChangeMessage::toJson() const
{
    return Json{{"eventId", eventId}, {"revision", revision}};
}

std::optional<ChangeMessage> ChangeMessage::fromJson(const Json& value)
{
    if (!value.is_object() || value.size() != 2 || !value.contains("eventId")
        || !value.contains("revision"))
        return std::nullopt;
    const Json& eventId = value["eventId"];
    const Json& revision = value["revision"];
    if (!eventId.is_string() || domain::isBlank(eventId.get<std::string>()))
        return std::nullopt;
    std::optional<std::int64_t> number;
    // An unsigned value above kMaxSafeInteger is dropped before the conversion to int64_t, where a
    // huge number could turn negative. A revision that arrives as a float is converted by
    // safeIntegerFromDouble, and both paths then meet the same range test below.
    if (revision.is_number_integer())
        number =
            revision.is_number_unsigned()
                    && revision.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxSafeInteger)
                ? std::nullopt
                : std::optional<std::int64_t>(revision.get<std::int64_t>());
    else if (revision.is_number_float())
        number = safeIntegerFromDouble(revision.get<double>());
    if (!number || !isSafeNonNegative(*number))
        return std::nullopt;
    return ChangeMessage{eventId.get<std::string>(), *number};
}

} // namespace qv::runtime
