/*
 * Decides whether a backup can be restored, collecting readable errors and warnings instead of
 * stopping at the first problem. Bytes are size-checked and parsed, then the envelope fields, the
 * shape of each section, the references between records, the runtime records and the digest are
 * examined in turn. Later steps rely on earlier ones: once a section has the wrong shape, the
 * checks on payload content are skipped. The helpers append to one shared error list, and a backup
 * is valid exactly when that list ends up empty.
 */
#include "portability/BackupFileCheck.h"

#include "domain/PendingProposal.h"
#include "domain/ProposalEditingState.h"
#include "domain/RoundCompleteness.h"
#include "foundation/JsonInput.h"
#include "foundation/JsonNumber.h"
#include "persistence/schema/Migrations.h"
#include "portability/BackupEnvelope.h"
#include "portability/CanonicalJson.h"
#include "portability/Sha256Stream.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <system_error>

namespace qv::portability {
namespace {

using persistence::schema::kCurrentSchemaVersion;

// The member's safe integer, or -1 (also when it is missing).
std::int64_t safeOrMinusOne(const Json& object, std::string_view key)
{
    const auto member = object.find(key);
    if (member == object.end())
        return -1;
    return jsonSafeInteger(*member).value_or(-1);
}

// Null means the key is absent. A member holding JSON null still gives a pointer, so callers that
// accept null have to test for it themselves.
const Json* member(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Treats a missing member and one that is not a string alike, as null. The pointer refers into the
// record, so it must not be used after the record is gone or changed.
const std::string* textMember(const Json& record, std::string_view key)
{
    const auto* value = member(record, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// An absent section reads as an empty array, so loops over it do nothing and its count is 0. The
// empty array is static because a reference to it is returned.
const Json& sectionOf(const Json& payload, std::string_view name)
{
    static const Json empty = Json::array();
    const auto* section = member(payload, name);
    return section ? *section : empty;
}

// Takes the owner from the first settings record and looks its name up among the organisations.
// When no organisation matches, the identifier is still filled in and the name stays as it was.
// Expects sections already checked to be arrays of objects.
BackupSummary summarise(const Json& payload)
{
    BackupSummary summary;
    const auto& settings = sectionOf(payload, "applicationSettings");
    if (!settings.empty()) {
        if (const auto* owner = textMember(settings.front(), "ownerOrganisationId")) {
            summary.organisationId = *owner;
            for (const auto& organisation : sectionOf(payload, "organisations")) {
                const auto* id = textMember(organisation, "id");
                const auto* name = textMember(organisation, "name");
                if (id && *id == *owner && name)
                    summary.organisationName = *name;
            }
        }
    }
    summary.users = static_cast<std::int64_t>(sectionOf(payload, "users").size());
    summary.players = static_cast<std::int64_t>(sectionOf(payload, "players").size());
    summary.courts = static_cast<std::int64_t>(sectionOf(payload, "courts").size());
    summary.events = static_cast<std::int64_t>(sectionOf(payload, "events").size());
    summary.games = static_cast<std::int64_t>(sectionOf(payload, "games").size());
    summary.payments = static_cast<std::int64_t>(sectionOf(payload, "eventPayments").size());
    return summary;
}

// Collects the text values of one key across a section. A record whose key is missing or not text
// adds nothing, so references to it are later reported as missing. Duplicates collapse silently in
// the set.
std::set<std::string> idsOf(const Json& payload, std::string_view section, std::string_view key)
{
    std::set<std::string> ids;
    for (const auto& record : sectionOf(payload, section)) {
        if (const auto* id = textMember(record, key))
            ids.insert(*id);
    }
    return ids;
}

// Checks references from a table: each row names a section, the field to follow and the set of
// identifiers it must be found in. To cover a new relation, add a row, and a new set if its target
// section has none yet.
void checkReferences(const Json& payload, std::vector<std::string>& errors)
{
    const auto organisations = idsOf(payload, "organisations", "id");
    const auto players = idsOf(payload, "players", "id");
    const auto courts = idsOf(payload, "courts", "id");
    const auto events = idsOf(payload, "events", "id");
    const auto profiles = idsOf(payload, "clubEventProfiles", "id");
    // Snapshots are collected by eventId, because their courts refer to them through that field. A
    // snapshot court therefore needs a snapshot for its event, not just the event itself.
    const auto snapshots = idsOf(payload, "clubEventSnapshots", "eventId");
    const auto games = idsOf(payload, "games", "id");

    struct Reference
    {
        std::string_view section;
        std::string_view label;
        std::string_view field;
        // Refers to one of the sets above without copying it, so the table must not outlive this
        // function call.
        const std::set<std::string>& targets;
    };
    const Reference references[] = {
        {"users", "User", "organisationId", organisations},
        {"eventCourts", "Event Court", "eventId", events},
        {"eventCourts", "Event Court", "courtId", courts},
        {"eventPlayerEntries", "Event-scoped record", "eventId", events},
        {"eventPlayerEntries", "Event-scoped record", "playerId", players},
        {"eventPlayerEntries", "Event Player entry", "representingOrganisationId", organisations},
        {"eventAttendance", "Event-scoped record", "eventId", events},
        {"eventAttendance", "Event-scoped record", "playerId", players},
        {"attendanceEvents", "Event-scoped record", "eventId", events},
        {"attendanceEvents", "Event-scoped record", "playerId", players},
        {"eventPayments", "Event-scoped record", "eventId", events},
        {"eventPayments", "Event-scoped record", "playerId", players},
        {"eventPlayerPairings", "Club Event Player record", "eventId", events},
        {"eventPlayerPairings", "Event Player pairing", "player1Id", players},
        {"eventPlayerPairings", "Event Player pairing", "player2Id", players},
        {"eventPlayerDispositions", "Club Event Player record", "eventId", events},
        {"eventPlayerDispositions", "Club Event Player record", "playerId", players},
        {"clubEventProfiles", "Club Event Profile", "organisationId", organisations},
        {"clubEventProfileCourts", "Club Event Profile Court", "profileId", profiles},
        {"clubEventProfileCourts", "Club Event Profile Court", "courtId", courts},
        {"clubEventSnapshots", "Club Event snapshot", "eventId", events},
        {"clubEventSnapshots", "Club Event snapshot", "sourceProfileId", profiles},
        {"clubEventSnapshotCourts", "Club Event snapshot Court", "eventId", snapshots},
        {"clubEventSnapshotCourts", "Club Event snapshot Court", "courtId", courts},
        {"games", "Game", "eventId", events},
        {"games", "Game", "courtId", courts},
        {"gamePlayers", "Game Player", "gameId", games},
        {"gamePlayers", "Game Player", "playerId", players},
        {"pendingProposals", "Event runtime record", "eventId", events},
        {"eventRuntime", "Event runtime record", "eventId", events},
    };
    for (const auto& reference : references) {
        for (const auto& record : sectionOf(payload, reference.section)) {
            const auto* value = textMember(record, reference.field);
            // A field that is absent, null or not text is passed over here. For example, a game
            // with courtId "c9" when the courts are only "c1" and "c2" gives "Game references
            // missing courtId c9."
            if (value && !reference.targets.contains(*value))
                errors.push_back(std::string(reference.label) + " references missing "
                                 + std::string(reference.field) + " " + *value + ".");
        }
    }
}

// Copies each pending proposal into its stored form and lets the domain reader judge it, so the
// rules for a proposal stay in one place. Text fields of the wrong type are not copied and keep
// their initial value for the reader to deal with.
void checkRuntimeRecords(const Json& payload, std::vector<std::string>& errors)
{
    for (const auto& record : sectionOf(payload, "pendingProposals")) {
        domain::StoredPendingProposal stored;
        if (const auto* text = textMember(record, "id"))
            stored.id = *text;
        if (const auto* text = textMember(record, "eventId"))
            stored.eventId = *text;
        if (const auto* text = textMember(record, "kind"))
            stored.kind = *text;
        if (const auto* text = textMember(record, "courtId"))
            stored.courtId = *text;
        if (const auto* text = textMember(record, "generationKey"))
            stored.generationKey = *text;
        // The replace handler substitutes invalid UTF-8 instead of throwing, which would end the
        // whole inspection with a general envelope error.
        if (const auto* payloadValue = member(record, "payload"))
            stored.payloadJson = payloadValue->dump(-1, ' ', false, Json::error_handler_t::replace);
        if (const auto* createdAt = member(record, "createdAt"))
            stored.createdAt = jsonSafeInteger(*createdAt).value_or(-1);
        // A missing revision and one that is not a safe integer both become -1, and the reader
        // decides what that means.
        stored.baseRevision = member(record, "baseRevision")
                                  ? jsonSafeInteger(*member(record, "baseRevision")).value_or(-1)
                                  : -1;
        if (auto read = domain::readPendingProposal(stored); !read)
            errors.push_back("Pending proposal is invalid: " + read.error().message + ".");
    }
    for (const auto& record : sectionOf(payload, "eventRuntime")) {
        const auto* editing = member(record, "proposalEditing");
        // Absent and null both mean that there is no editing state to check, so only a value that
        // is present has to parse.
        if (editing && !editing->is_null() && !domain::parseProposalEditingState(*editing))
            errors.push_back("Event runtime has invalid proposal editing state.");
        const auto* completeness = member(record, "completeness");
        if (completeness && !completeness->is_null()
            && !domain::parseRoundCompleteness(*completeness))
            errors.push_back("Event runtime has invalid round completeness state.");
    }
}

// The digest over the canonical envelope rebuilt from the fields read and the recognised
// sections, fed piece by piece so the payload is never copied. Empty when it cannot be computed.
std::string recomputeDigest(const Json& document,
                            const Json& payload,
                            std::optional<std::string> organisationId)
{
    // Stands in for a missing envelope field, so the head and tail can still be built with null in
    // its place. It must live as long as the lambda below, which returns a reference to it.
    const Json null;
    auto field = [&](std::string_view key) -> const Json& {
        const auto* value = member(document, key);
        return value ? *value : null;
    };
    EnvelopeFields fields{field("applicationVersion"),
                          field("createdAt"),
                          field("schemaVersion"),
                          std::move(organisationId)};
    auto head = envelopeHead(fields);
    auto tail = envelopeTail(fields);
    if (!head || !tail)
        return {};
    Sha256Stream digest;
    digest.update(*head);
    // Holds the text not yet hashed. With the sections "courts" and "users" in that order, the
    // digest is fed {"courts":[...] first, then ,"users":[...] and finally the closing brace with
    // nothing left over.
    std::string piece = "{";
    bool first = true;
    for (const auto& [name, section] : payload.items()) {
        if (!findBackupSection(name))
            continue;
        if (!first)
            piece.push_back(',');
        // Cleared only for a section that is really written, so a skipped one at the start does
        // not leave a stray comma in the hashed text.
        first = false;
        appendJsonString(name, piece);
        piece.push_back(':');
        if (!appendCanonicalJson(section, piece))
            return {};
        digest.update(piece);
        piece.clear();
    }
    piece.push_back('}');
    digest.update(piece);
    digest.update(*tail);
    return digest.finishHex();
}

// Compares the stored digest with a recomputed one. It adds at most one error, since each failure
// returns before the next step.
void checkIntegrity(const Json& document, const Json& payload, std::vector<std::string>& errors)
{
    const auto* integrity = member(document, "integrity");
    const std::string* stored = nullptr;
    if (integrity && integrity->is_object()) {
        const auto* algorithm = textMember(*integrity, "algorithm");
        // A different algorithm name leaves the stored digest unset, so it is reported as invalid
        // metadata and never compared.
        if (algorithm && *algorithm == kDigestAlgorithm)
            stored = textMember(*integrity, "digest");
    }
    if (!stored) {
        errors.emplace_back("Backup integrity metadata is invalid.");
        return;
    }
    // envelopeHead() writes the supported version itself, so a document with another one could not
    // match. The caller has already reported that version, and a digest error on top would only
    // distract.
    if (safeOrMinusOne(document, "formatVersion") != kBackupFormatVersion)
        return;
    std::optional<std::string> organisationId;
    // Absent and present identifiers give different hashed texts, so absence is passed on as an
    // empty optional. Any value other than a string, null included, is an error.
    if (const auto* organisation = member(document, "organisationId")) {
        if (!organisation->is_string()) {
            errors.emplace_back("Backup organisation identifier is invalid.");
            return;
        }
        organisationId = organisation->get<std::string>();
    }
    const auto digest = recomputeDigest(document, payload, organisationId);
    if (digest.empty()) {
        errors.emplace_back("Backup integrity digest could not be verified.");
        return;
    }
    // Lowercased before the comparison, so a digest stored as "AB12" matches a computed "ab12".
    // The cast to unsigned char matters because tolower is undefined for negative values.
    std::string lower = *stored;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    if (lower != digest)
        errors.emplace_back("Backup integrity digest does not match.");
}

// Steps 3 to 8 on a parsed object.
void inspectEnvelope(const Json& document, BackupInspection& result)
{
    auto& errors = result.errors;
    // Values that cannot be read become -1, which the checks below then reject along with real
    // values out of range.
    result.formatVersion = safeOrMinusOne(document, "formatVersion");
    result.schemaVersion = safeOrMinusOne(document, "schemaVersion");
    result.createdAt = safeOrMinusOne(document, "createdAt");
    if (const auto* version = textMember(document, "applicationVersion"))
        result.applicationVersion = *version;

    const auto* format = textMember(document, "format");
    if (!format || *format != kBackupFormat)
        errors.emplace_back("Backup format marker is invalid.");
    if (result.formatVersion != kBackupFormatVersion)
        errors.push_back("Backup format version " + std::to_string(result.formatVersion)
                         + " is not supported.");

    // Only an older schema from 1 upwards passes with a warning, as restore upgrades it. A missing
    // schemaVersion reads as -1 and is reported as "Backup schema version -1 is not supported."
    const auto schema = result.schemaVersion;
    if (schema > kCurrentSchemaVersion)
        errors.push_back("Backup schema version " + std::to_string(schema)
                         + " is newer than supported schema "
                         + std::to_string(kCurrentSchemaVersion) + ".");
    else if (schema < 1)
        errors.push_back("Backup schema version " + std::to_string(schema) + " is not supported.");
    else if (schema < kCurrentSchemaVersion)
        result.warnings.push_back("Backup schema version " + std::to_string(schema)
                                  + " will be upgraded to " + std::to_string(kCurrentSchemaVersion)
                                  + " during restore.");

    if (result.applicationVersion.empty())
        errors.emplace_back("Backup application version is invalid.");
    if (result.createdAt < 0)
        errors.emplace_back("Backup creation timestamp is invalid.");

    const auto* payload = member(document, "payload");
    if (!payload || !payload->is_object()) {
        errors.emplace_back("Backup payload is invalid.");
        return;
    }
    // Cleared by a badly shaped section, but the loop goes on so that all such sections are listed
    // in one pass.
    bool usable = true;
    for (const auto& section : backupSections()) {
        const auto* records = member(*payload, section.name);
        // An optional section may be left out, but if it is present it has to meet the same shape
        // rule as a required one.
        if (!records && !section.required)
            continue;
        // An empty array passes, as there is no record in it to fail the test. Null does not,
        // since it is not an array.
        const bool shaped = records && records->is_array()
                            && std::all_of(records->begin(),
                                           records->end(),
                                           [](const Json& record) { return record.is_object(); });
        if (!shaped) {
            usable = false;
            errors.push_back("Backup payload section " + std::string(section.name)
                             + (section.required ? " is missing or invalid." : " is invalid."));
        }
    }
    // The helpers below take for granted that sections are arrays of objects, so they run only
    // when all of them are.
    if (!usable)
        return;
    result.summary = summarise(*payload);
    checkReferences(*payload, errors);
    checkRuntimeRecords(*payload, errors);
    checkIntegrity(document, *payload, errors);
}

} // namespace

Json BackupInspection::toJson() const
{
    return {{"valid", valid},
            {"compatible", compatible},
            {"formatVersion", formatVersion},
            {"schemaVersion", schemaVersion},
            {"applicationVersion", applicationVersion},
            {"createdAt", createdAt},
            {"summary", summary.toJson()},
            {"warnings", warnings},
            {"errors", errors}};
}

// Inspects a backup held in memory. The size, JSON and envelope-type failures return early without
// a document; after that the parsed document is handed back even when errors were found, so
// callers must look at the verdict before using it.
InspectedBackup inspectBackup(std::string_view bytes, const InspectionOptions& options)
{
    InspectedBackup inspected;
    auto& result = inspected.inspection;
    // Tested before parsing, so an oversized input costs no parse. A backup of exactly the limit
    // is accepted.
    if (static_cast<std::int64_t>(bytes.size()) > options.sizeLimit) {
        result.errors.push_back("Backup exceeds the " + std::to_string(options.sizeLimit)
                                + " byte size limit.");
        return inspected;
    }
    auto parsed = parseJsonInput(bytes);
    if (!parsed) {
        result.errors.emplace_back("Backup is not valid JSON.");
        return inspected;
    }
    if (!parsed->is_object()) {
        result.errors.emplace_back("Backup envelope is invalid.");
        return inspected;
    }
    // An exception from the checks becomes one more error, and those already collected are kept,
    // so the caller still gets a complete result.
    try {
        inspectEnvelope(*parsed, result);
    } catch (const std::exception&) {
        result.errors.emplace_back("Backup envelope is invalid.");
    }
    // Warnings do not count here, so a backup with an older schema can still be valid.
    result.valid = result.errors.empty();
    result.compatible = result.valid && result.formatVersion == kBackupFormatVersion
                        && result.schemaVersion <= kCurrentSchemaVersion;
    // Moved last, because the checks read the document through references and pointers into it.
    inspected.document = std::move(*parsed);
    return inspected;
}

// Looks at the file size before allocating or reading, so an oversized file is turned away without
// being loaded. The same limit is applied again to the bytes in inspectBackup().
InspectedBackup inspectBackupFile(const std::filesystem::path& file,
                                  const InspectionOptions& options)
{
    InspectedBackup unreadable;
    // Prepared up front, as a failed size query and a failed read give the same answer.
    unreadable.inspection.errors.emplace_back("The selected file could not be read.");
    std::error_code failed;
    const auto size = std::filesystem::file_size(file, failed);
    if (failed)
        return unreadable;
    if (static_cast<std::int64_t>(size) > options.sizeLimit) {
        InspectedBackup tooLarge;
        tooLarge.inspection.errors.push_back(
            "Backup exceeds the " + std::to_string(options.sizeLimit) + " byte size limit.");
        return tooLarge;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    // Fails when fewer than the expected bytes arrive, for instance because the file shrank after
    // its size was taken, so a partial backup is not inspected.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return unreadable;
    return inspectBackup(bytes, options);
}

} // namespace qv::portability
