#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::portability {

// The envelope members around the payload. The digest is taken over the canonical envelope
// without `integrity`; the file is the canonical envelope with it. Members sort as
// applicationVersion, createdAt, format, formatVersion, integrity, organisationId, payload,
// schemaVersion, so both texts are head + canonical payload + tail, and a writer can stream the
// payload between them.
struct EnvelopeFields
{
    Json applicationVersion;
    Json createdAt;
    Json schemaVersion;
    std::optional<std::string> organisationId;
};

// Everything up to and including "payload":, with the integrity member when `digest` is given.
Result<std::string> envelopeHead(const EnvelopeFields& fields,
                                 std::optional<std::string_view> digest = std::nullopt);
// Everything after the payload object.
Result<std::string> envelopeTail(const EnvelopeFields& fields);

} // namespace qv::portability
