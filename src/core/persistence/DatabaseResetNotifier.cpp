#include "persistence/DatabaseResetNotifier.h"

namespace qv::persistence {

Json DatabaseResetMessage::toJson() const
{
    return Json{{"kind", kDatabaseReplaced}, {"generationId", generationId}};
}

std::optional<DatabaseResetMessage> DatabaseResetMessage::fromJson(const Json& value)
{
    if (!value.is_object() || value.size() != 2)
        return std::nullopt;
    const auto kind = value.find("kind");
    const auto generationId = value.find("generationId");
    if (kind == value.end() || !kind->is_string() || kind->get<std::string>() != kDatabaseReplaced)
        return std::nullopt;
    if (generationId == value.end() || !generationId->is_string()
        || generationId->get<std::string>().empty())
        return std::nullopt;
    return DatabaseResetMessage{generationId->get<std::string>()};
}

std::string newGenerationId(platform::Crypto& crypto, const platform::Clock& clock)
{
    if (auto uuid = crypto.randomUuid(); uuid && !uuid->empty())
        return *uuid;
    return "generation-" + std::to_string(clock.nowMs());
}

Result<void> DatabaseResetNotifier::publish(const DatabaseResetMessage& message)
{
    if (message.generationId.empty())
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "A database reset needs a generation identifier.");
    m_channel.publish(message);
    return success();
}

} // namespace qv::persistence
