/*
 * Builds the fixed text before and after a backup payload by appending members by hand in sorted
 * order. The caller joins head, payload and tail.
 */
#include "portability/BackupEnvelope.h"

#include "portability/BackupFormat.h"
#include "portability/CanonicalJson.h"

namespace qv::portability {

Result<std::string> envelopeHead(const EnvelopeFields& fields,
                                 std::optional<std::string_view> digest)
{
    std::string head = "{\"applicationVersion\":";
    if (auto written = appendCanonicalJson(fields.applicationVersion, head); !written)
        return std::move(written).error();
    head += ",\"createdAt\":";
    if (auto written = appendCanonicalJson(fields.createdAt, head); !written)
        return std::move(written).error();
    head += ",\"format\":";
    appendJsonString(kBackupFormat, head);
    head += ",\"formatVersion\":" + std::to_string(kBackupFormatVersion);
    // The digest cannot cover itself: leaving it out gives the text to hash, passing it gives the
    // text to store.
    if (digest) {
        head += ",\"integrity\":{\"algorithm\":";
        appendJsonString(kDigestAlgorithm, head);
        head += ",\"digest\":";
        appendJsonString(*digest, head);
        head += "}";
    }
    // An absent identifier leaves the member out instead of writing null, which would change the
    // hashed text.
    if (fields.organisationId) {
        head += ",\"organisationId\":";
        appendJsonString(*fields.organisationId, head);
    }
    head += ",\"payload\":";
    return head;
}

Result<std::string> envelopeTail(const EnvelopeFields& fields)
{
    std::string tail = ",\"schemaVersion\":";
    if (auto written = appendCanonicalJson(fields.schemaVersion, tail); !written)
        return std::move(written).error();
    // Closes the object that envelopeHead() opened.
    tail += "}";
    return tail;
}

} // namespace qv::portability
