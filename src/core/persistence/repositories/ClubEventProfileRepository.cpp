/*
 * Persists club event profiles together with their ordered default courts, which live in a
 * separate table with one row per court. Reads load the profile rows, then the court rows, group
 * the courts by profile id and join the two in memory before validating each profile. Saving runs
 * the same domain validation, upserts the profile row and rewrites its court rows. That takes
 * several statements, so the caller's transaction is what keeps a profile and its courts
 * consistent.
 */
#include "persistence/repositories/ClubEventProfileRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

#include <map>

namespace qv::persistence {
namespace {

using domain::ClubEventProfile;

// The alias p is part of the contract with listWhere, whose conditions name their columns through
// it.
const std::string kColumns =
    "SELECT p.id, p.organisation_id, p.name, p.active, p.is_default, p.event_type, "
    "p.playing_duration_seconds, p.changeover_duration_seconds, p.preparation_lead_seconds, "
    "p.lock_lead_seconds, p.auto_start, p.default_fee_minor, p.matching_policy "
    "FROM club_event_profiles p";
const std::string kCourtColumns =
    "SELECT pc.profile_id, pc.court_id FROM club_event_profile_courts pc";

using CourtsByProfile = std::map<std::string, std::vector<std::string>, std::less<>>;

// Courts are appended in row order and the position is not read back, so the query must sort by
// position within each profile or the order of the default courts is lost.
Result<CourtsByProfile> courtsFromRows(const std::vector<sqlite::Row>& rows)
{
    CourtsByProfile courts;
    for (const auto& stored : rows) {
        RowReader row(stored);
        std::string profileId = row.text("profile_id");
        std::string courtId = row.text("court_id");
        if (row.failed())
            return row.error();
        courts[profileId].push_back(std::move(courtId));
    }
    return courts;
}

Result<ClubEventProfile> profileFromRow(const sqlite::Row& stored, const CourtsByProfile& courts)
{
    RowReader row(stored);
    ClubEventProfile profile;
    profile.id = row.text("id");
    profile.organisationId = row.text("organisation_id");
    profile.name = row.text("name");
    profile.active = row.flag("active");
    profile.isDefault = row.flag("is_default");
    profile.eventType = row.enumeration<domain::EventMode>("event_type");
    profile.timing.playingDurationSeconds = row.nonNegative("playing_duration_seconds");
    profile.timing.changeoverDurationSeconds = row.nonNegative("changeover_duration_seconds");
    profile.timing.nextRoundPreparationLeadSeconds = row.nonNegative("preparation_lead_seconds");
    profile.timing.upcomingRoundLockLeadSeconds = row.nonNegative("lock_lead_seconds");
    profile.timing.autoStartNextRound = row.flag("auto_start");
    profile.defaultFeeMinor = row.nonNegative("default_fee_minor");
    profile.matchingPolicy = row.enumeration<domain::MatchingPolicy>("matching_policy");
    if (row.failed())
        return row.error();
    // A profile without court rows has no key in the map and keeps its default-constructed court
    // list; that alone is no error at this step.
    if (const auto found = courts.find(profile.id); found != courts.end())
        profile.defaultCourtIds = found->second;
    // The organisation id is checked separately here, and save does the same before writing.
    if (auto organisation =
            domain::requireId(domain::IdentifierKind::Organisation, profile.organisationId);
        !organisation)
        return invalidPersistedRow(organisation.error());
    // The validator takes over the profile and hands one back, so from here on only the returned
    // value may be used. A stored profile that breaks the domain rules is reported as an invalid
    // row and not passed on.
    auto valid = domain::validateClubEventProfile(std::move(profile));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

Result<std::vector<ClubEventProfile>> profilesFromRows(const std::vector<sqlite::Row>& rows,
                                                       const CourtsByProfile& courts)
{
    return mapRows<ClubEventProfile>(
        rows, [&](const sqlite::Row& row) { return profileFromRow(row, courts); });
}

} // namespace

Result<std::optional<ClubEventProfile>>
ClubEventProfileRepository::findById(std::string_view id, const ReadContext& context)
{
    auto rows = m_context.read(
        "clubEventProfiles.findById", kColumns + " WHERE p.id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    // An unknown id is a successful answer without a value, and the court query is skipped.
    if (rows->empty())
        return std::optional<ClubEventProfile>();
    auto courtRows =
        m_context.query(kCourtColumns + " WHERE pc.profile_id = ? ORDER BY pc.position",
                        {std::string(id)},
                        context.operation());
    if (!courtRows)
        return courtRows.error();
    auto courts = courtsFromRows(*courtRows);
    if (!courts)
        return courts.error();
    auto profile = profileFromRow(rows->front(), *courts);
    if (!profile)
        return profile.error();
    return std::optional<ClubEventProfile>(std::move(profile).value());
}

// Shared by both listings. The condition is pasted into two SQL texts, so it must be a fixed
// string written in code, never input, and must hold exactly one placeholder, because one value,
// the organisation id, is bound to each query.
Result<std::vector<ClubEventProfile>>
ClubEventProfileRepository::listWhere(std::string_view operationName,
                                      const std::string& condition,
                                      std::string_view organisationId,
                                      const ReadContext& context)
{
    // The id breaks ties between profiles of the same name, which keeps the order stable from call
    // to call.
    auto rows = m_context.read(operationName,
                               kColumns + " WHERE " + condition + " ORDER BY p.name, p.id",
                               {std::string(organisationId)},
                               context);
    if (!rows)
        return rows.error();
    // The join back to the profiles exists so that the same condition can pick the courts. With
    // "p.organisation_id = ? AND p.active = 1", both queries select the same active profiles, and
    // two round trips serve the list however long it is.
    auto courtRows = m_context.query(kCourtColumns
                                         + " JOIN club_event_profiles p ON p.id = pc.profile_id "
                                           "WHERE "
                                         + condition + " ORDER BY pc.profile_id, pc.position",
                                     {std::string(organisationId)},
                                     context.operation());
    if (!courtRows)
        return courtRows.error();
    auto courts = courtsFromRows(*courtRows);
    if (!courts)
        return courts.error();
    return profilesFromRows(*rows, *courts);
}

Result<std::vector<ClubEventProfile>>
ClubEventProfileRepository::listByOrganisation(std::string_view organisationId,
                                               const ReadContext& context)
{
    return listWhere(
        "clubEventProfiles.listByOrganisation", "p.organisation_id = ?", organisationId, context);
}

Result<std::vector<ClubEventProfile>>
ClubEventProfileRepository::listActiveByOrganisation(std::string_view organisationId,
                                                     const ReadContext& context)
{
    // Inactive profiles are filtered in SQL, so they are neither mapped nor validated: a broken
    // inactive profile fails listByOrganisation but not this call.
    return listWhere("clubEventProfiles.listActiveByOrganisation",
                     "p.organisation_id = ? AND p.active = 1",
                     organisationId,
                     context);
}

Result<void> ClubEventProfileRepository::save(const ClubEventProfile& profile,
                                              const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("clubEventProfiles.save", transaction); !begun)
        return begun;
    if (auto organisation =
            domain::requireId(domain::IdentifierKind::Organisation, profile.organisationId);
        !organisation)
        return asPersistenceError(organisation.error());
    // Validation returns its own copy, and the statements below write from that copy, not from the
    // argument, so whatever the validator returns is what gets stored.
    auto valid = domain::validateClubEventProfile(profile);
    if (!valid)
        return asPersistenceError(valid.error());
    const auto& timing = valid->timing;
    // Values are bound by position, so the thirteen columns, placeholders and list entries must
    // stay in step. Note that is_default comes last here, though it is fifth in the SELECT. An
    // existing id is updated in place, including its organisation.
    auto saved = m_context.run(
        "INSERT INTO club_event_profiles (id, organisation_id, name, active, event_type, "
        "playing_duration_seconds, changeover_duration_seconds, preparation_lead_seconds, "
        "lock_lead_seconds, auto_start, default_fee_minor, matching_policy, is_default) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET organisation_id = excluded.organisation_id, "
        "name = excluded.name, active = excluded.active, event_type = excluded.event_type, "
        "playing_duration_seconds = excluded.playing_duration_seconds, "
        "changeover_duration_seconds = excluded.changeover_duration_seconds, "
        "preparation_lead_seconds = excluded.preparation_lead_seconds, "
        "lock_lead_seconds = excluded.lock_lead_seconds, auto_start = excluded.auto_start, "
        "default_fee_minor = excluded.default_fee_minor, "
        "matching_policy = excluded.matching_policy, is_default = excluded.is_default",
        {valid->id,
         valid->organisationId,
         valid->name,
         sqlFlag(valid->active),
         std::string(domain::enumName(valid->eventType)),
         timing.playingDurationSeconds,
         timing.changeoverDurationSeconds,
         timing.nextRoundPreparationLeadSeconds,
         timing.upcomingRoundLockLeadSeconds,
         sqlFlag(timing.autoStartNextRound),
         valid->defaultFeeMinor,
         std::string(domain::enumName(valid->matchingPolicy)),
         sqlFlag(valid->isDefault)},
        transaction);
    if (!saved)
        return saved.error();
    // Old court rows go first, because the inserts below only add: shrinking a list from three
    // courts to two would otherwise leave the third behind. The delete also runs for a new
    // profile, where it simply finds nothing.
    if (auto cleared = m_context.run(
            "DELETE FROM club_event_profile_courts WHERE profile_id = ?", {valid->id}, transaction);
        !cleared)
        return cleared.error();
    // Positions count from 0 in list order: courts c7 and c3 are stored as (c7, 0) and (c3, 1),
    // and reading by position restores that order. An empty list inserts nothing, leaving the
    // profile without courts.
    for (std::size_t position = 0; position < valid->defaultCourtIds.size(); ++position) {
        auto inserted = m_context.run(
            "INSERT INTO club_event_profile_courts (profile_id, court_id, position) "
            "VALUES (?, ?, ?)",
            {valid->id, valid->defaultCourtIds[position], static_cast<std::int64_t>(position)},
            transaction);
        // By now the profile row is written and the old courts are gone, so the transaction's
        // callback must pass this error on; that makes the manager roll back, whereas swallowing
        // it would commit a shortened list.
        if (!inserted)
            return inserted.error();
    }
    return success();
}

} // namespace qv::persistence
