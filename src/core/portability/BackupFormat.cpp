/*
 * Defines the record layout that a backup shares with its restore: which tables are copied, which
 * JSON member stands for which column, and how each value is converted. Callers reach it through
 * backupSections or findBackupSection and loop over it instead of naming tables themselves. A
 * restore walks that list forwards to insert and a second, separate list to delete, and both must
 * cover the same tables. The remaining functions turn a summary into JSON and a creation time into
 * a file name, without using the layout.
 */
#include "portability/BackupFormat.h"

#include "foundation/IsoTime.h"

namespace qv::portability {
namespace {

using K = FieldKind;

// Section order matters: a restore inserts in this order, and a row must come after the rows it
// refers to, so events precede games and games precede gamePlayers. A new column needs a field
// here, because a restore fills only the columns listed. A new table needs a section here and an
// entry in tablesInDeleteOrder.
std::vector<BackupSection> makeSections()
{
    // Each field reads as JSON member, column, kind. The names differ in more than case: createdAt
    // maps to created_at_ms, and the type and at members of attendanceEvents map to event_type and
    // at_ms. The last list of a section holds columns, not members, and adds further columns where
    // the first can repeat: profile_id, then position, then court_id. The pinVerifier field names
    // only pin_hash, yet a restore spreads it over four columns.
    return {
        {"organisations",
         "organisations",
         true,
         {{"id", "id", K::Text},
          {"name", "name", K::Text},
          {"sport", "sport", K::Text},
          {"defaultEventFeeMinor", "default_event_fee_minor", K::OptionalInteger},
          {"active", "active", K::Boolean},
          {"createdAt", "created_at_ms", K::Integer},
          {"updatedAt", "updated_at_ms", K::Integer}},
         {"id"}},
        {"applicationSettings",
         "application_settings",
         true,
         {{"id", "id", K::Integer},
          {"ownerOrganisationId", "owner_organisation_id", K::OptionalText}},
         {"id"}},
        {"users",
         "users",
         true,
         {{"id", "id", K::Text},
          {"organisationId", "organisation_id", K::Text},
          {"firstName", "first_name", K::Text},
          {"lastName", "last_name", K::Text},
          {"email", "email", K::OptionalText},
          {"phone", "phone", K::OptionalText},
          {"gender", "gender", K::Text},
          {"role", "role", K::Text},
          {"active", "active", K::Boolean},
          {"pinVerifier", "pin_hash", K::PinVerifier},
          {"createdAt", "created_at_ms", K::Integer},
          {"updatedAt", "updated_at_ms", K::Integer}},
         {"id"}},
        {"players",
         "players",
         true,
         {{"id", "id", K::Text},
          {"firstName", "first_name", K::Text},
          {"lastName", "last_name", K::Text},
          {"skillLevel", "skill_level", K::Integer},
          {"gender", "gender", K::Text},
          {"active", "active", K::Boolean},
          {"createdAt", "created_at_ms", K::Integer},
          {"updatedAt", "updated_at_ms", K::Integer}},
         {"id"}},
        {"courts",
         "courts",
         true,
         {{"id", "id", K::Text},
          {"name", "name", K::Text},
          {"active", "active", K::Boolean},
          {"createdAt", "created_at_ms", K::Integer},
          {"updatedAt", "updated_at_ms", K::Integer}},
         {"id"}},
        {"clubEventProfiles",
         "club_event_profiles",
         false,
         {{"id", "id", K::Text},
          {"organisationId", "organisation_id", K::Text},
          {"name", "name", K::Text},
          {"active", "active", K::Boolean},
          {"isDefault", "is_default", K::TrueOnly},
          {"eventType", "event_type", K::Text},
          {"playingDurationSeconds", "playing_duration_seconds", K::Integer},
          {"changeoverDurationSeconds", "changeover_duration_seconds", K::Integer},
          {"preparationLeadSeconds", "preparation_lead_seconds", K::Integer},
          {"lockLeadSeconds", "lock_lead_seconds", K::Integer},
          {"autoStart", "auto_start", K::Boolean},
          {"defaultFeeMinor", "default_fee_minor", K::Integer},
          {"matchingPolicy", "matching_policy", K::Text}},
         {"id"}},
        {"clubEventProfileCourts",
         "club_event_profile_courts",
         false,
         {{"profileId", "profile_id", K::Text},
          {"courtId", "court_id", K::Text},
          {"position", "position", K::Integer}},
         {"profile_id", "position", "court_id"}},
        {"events",
         "events",
         true,
         {{"id", "id", K::Text},
          {"name", "name", K::Text},
          {"mode", "mode", K::Text},
          {"format", "format", K::Text},
          {"status", "status", K::Text},
          {"configuration", "configuration_json", K::JsonObject},
          {"feeMinor", "fee_minor", K::OptionalInteger},
          {"createdAt", "created_at_ms", K::Integer},
          {"startedAt", "started_at_ms", K::OptionalInteger},
          {"finishedAt", "finished_at_ms", K::OptionalInteger},
          {"cancelledAt", "cancelled_at_ms", K::OptionalInteger},
          {"revision", "revision", K::Integer}},
         {"id"}},
        {"clubEventSnapshots",
         "club_event_snapshots",
         false,
         {{"eventId", "event_id", K::Text},
          {"sourceProfileId", "source_profile_id", K::OptionalText},
          {"playingDurationSeconds", "playing_duration_seconds", K::Integer},
          {"changeoverDurationSeconds", "changeover_duration_seconds", K::Integer},
          {"preparationLeadSeconds", "preparation_lead_seconds", K::Integer},
          {"lockLeadSeconds", "lock_lead_seconds", K::Integer},
          {"autoStart", "auto_start", K::Boolean},
          {"defaultFeeMinor", "default_fee_minor", K::Integer},
          {"matchingPolicy", "matching_policy", K::Text}},
         {"event_id"}},
        {"clubEventSnapshotCourts",
         "club_event_snapshot_courts",
         false,
         {{"eventId", "event_id", K::Text},
          {"courtId", "court_id", K::Text},
          {"position", "position", K::Integer}},
         {"event_id", "position", "court_id"}},
        {"eventCourts",
         "event_courts",
         true,
         {{"eventId", "event_id", K::Text},
          {"courtId", "court_id", K::Text},
          {"enabled", "enabled", K::Boolean}},
         {"event_id", "court_id"}},
        {"eventPlayerEntries",
         "event_player_entries",
         true,
         {{"eventId", "event_id", K::Text},
          {"playerId", "player_id", K::Text},
          {"representingOrganisationId", "representing_organisation_id", K::OptionalText}},
         {"event_id", "player_id"}},
        {"eventPlayerPairings",
         "event_player_pairings",
         false,
         {{"id", "id", K::Text},
          {"eventId", "event_id", K::Text},
          {"player1Id", "player1_id", K::Text},
          {"player2Id", "player2_id", K::Text},
          {"kind", "kind", K::Text},
          {"createdAt", "created_at_ms", K::Integer},
          {"endedAt", "ended_at_ms", K::OptionalInteger}},
         {"event_id", "created_at_ms", "id"}},
        {"eventPlayerDispositions",
         "event_player_dispositions",
         false,
         {{"eventId", "event_id", K::Text},
          {"playerId", "player_id", K::Text},
          {"futureDisposition", "future_disposition", K::Text}},
         {"event_id", "player_id"}},
        {"eventAttendance",
         "event_attendance",
         true,
         {{"eventId", "event_id", K::Text},
          {"playerId", "player_id", K::Text},
          {"status", "status", K::Text},
          {"checkedInAt", "checked_in_at_ms", K::Integer},
          {"currentAvailableSince", "current_available_since_ms", K::OptionalInteger}},
         {"event_id", "player_id"}},
        {"attendanceEvents",
         "attendance_events",
         true,
         {{"id", "id", K::Text},
          {"eventId", "event_id", K::Text},
          {"playerId", "player_id", K::Text},
          {"type", "event_type", K::Text},
          {"at", "at_ms", K::Integer},
          {"sequence", "sequence", K::Integer}},
         {"event_id", "player_id", "sequence", "id"}},
        {"games",
         "games",
         true,
         {{"id", "id", K::Text},
          {"eventId", "event_id", K::Text},
          {"courtId", "court_id", K::Text},
          {"format", "format", K::Text},
          {"status", "status", K::Text},
          {"resultOutcome", "result_outcome", K::OptionalText},
          {"team1Score", "team1_score", K::OptionalInteger},
          {"team2Score", "team2_score", K::OptionalInteger},
          {"createdAt", "created_at_ms", K::Integer},
          {"startedAt", "started_at_ms", K::OptionalInteger},
          {"finishedAt", "finished_at_ms", K::OptionalInteger},
          {"cancelledAt", "cancelled_at_ms", K::OptionalInteger}},
         {"id"}},
        {"gamePlayers",
         "game_players",
         true,
         {{"gameId", "game_id", K::Text},
          {"teamNumber", "team_number", K::Integer},
          {"playerId", "player_id", K::Text},
          {"position", "position", K::Integer}},
         {"game_id", "team_number", "position", "player_id"}},
        {"pendingProposals",
         "pending_proposals",
         true,
         {{"id", "id", K::Text},
          {"eventId", "event_id", K::Text},
          {"kind", "kind", K::Text},
          {"courtId", "court_id", K::OptionalText},
          {"payload", "payload_json", K::JsonValue},
          {"createdAt", "created_at_ms", K::Integer},
          {"generationKey", "generation_key", K::Text},
          {"baseRevision", "base_revision", K::Integer}},
         {"id"}},
        {"eventRuntime",
         "event_runtime",
         true,
         {{"eventId", "event_id", K::Text},
          {"phase", "phase", K::Text},
          {"roundNumber", "round_number", K::Integer},
          {"roundStartedAt", "round_started_at_ms", K::OptionalInteger},
          {"nextPickAt", "next_pick_at_ms", K::OptionalInteger},
          {"playingEndsAt", "playing_ends_at_ms", K::OptionalInteger},
          {"nextRoundStartsAt", "next_round_starts_at_ms", K::OptionalInteger},
          {"nextPickGenerationKey", "next_pick_generation_key", K::OptionalText},
          {"nextPickCompletedAt", "next_pick_completed_at_ms", K::OptionalInteger},
          {"holdReason", "hold_reason", K::OptionalText},
          {"pausedFromPhase", "paused_from_phase", K::OptionalText},
          {"pausedAt", "paused_at_ms", K::OptionalInteger},
          {"autoStartPaused", "auto_start_paused", K::TrueOnly},
          {"revision", "revision", K::Integer},
          {"updatedAt", "updated_at_ms", K::Integer},
          {"nextRoundLockAt", "next_round_lock_at_ms", K::OptionalInteger},
          {"nextRoundLockedAt", "next_round_locked_at_ms", K::OptionalInteger},
          {"completeness", "completeness_json", K::OptionalJson},
          {"proposalEditing", "proposal_editing_json", K::OptionalJson}},
         {"event_id"}},
        {"eventPayments",
         "event_payments",
         true,
         {{"eventId", "event_id", K::Text},
          {"playerId", "player_id", K::Text},
          {"amountMinor", "amount_minor", K::Integer},
          {"status", "status", K::Text},
          {"confirmedAt", "confirmed_at_ms", K::OptionalInteger}},
         {"event_id", "player_id"}},
    };
}

} // namespace

// Hands out one shared list, so references into it stay usable while the program runs. A restore
// walks it twice, to count records and then to insert them.
const std::vector<BackupSection>& backupSections()
{
    // The list is built on the first call, and C++ guarantees that concurrent first calls build it
    // only once. It is const afterwards, so threads can read it without a lock.
    static const std::vector<BackupSection> sections = makeSections();
    return sections;
}

// Looks a section up by its JSON name, not its table name: "eventCourts" is found, "event_courts"
// is not. The match is case-sensitive. The result points into the shared list, so callers do not
// own it, and it is null for an unknown name.
const BackupSection* findBackupSection(std::string_view name)
{
    for (const auto& section : backupSections()) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

// Holds the same 21 tables as the sections but is written out by hand, and it is not an exact
// mirror of them: event_player_pairings comes before event_player_dispositions in both. A table
// left out here would keep its old rows, which could then clash with the restored ones.
const std::vector<std::string_view>& tablesInDeleteOrder()
{
    // A table must come before those its rows refer to. game_players holds a game_id and so
    // precedes games; games holds an event_id and a court_id and so precedes events and courts.
    // organisations comes last because users and application_settings, among others, hold
    // organisation ids. With foreign keys enforced, deleting a parent first could fail.
    static const std::vector<std::string_view> tables = {"event_payments",
                                                         "event_runtime",
                                                         "pending_proposals",
                                                         "game_players",
                                                         "games",
                                                         "event_player_pairings",
                                                         "event_player_dispositions",
                                                         "attendance_events",
                                                         "event_attendance",
                                                         "event_player_entries",
                                                         "club_event_snapshot_courts",
                                                         "club_event_snapshots",
                                                         "event_courts",
                                                         "events",
                                                         "club_event_profile_courts",
                                                         "club_event_profiles",
                                                         "courts",
                                                         "players",
                                                         "users",
                                                         "application_settings",
                                                         "organisations"};
    return tables;
}

// The six counts are written even when zero, so a reader can tell "none" from "not stated". The
// organisation members are left out when unset rather than written as null.
Json BackupSummary::toJson() const
{
    Json json = {{"users", users},
                 {"players", players},
                 {"courts", courts},
                 {"events", events},
                 {"games", games},
                 {"payments", payments}};
    // Only presence is tested, so a name that is set but empty still appears. The two are
    // independent: an id can appear without a name.
    if (organisationId)
        json["organisationId"] = *organisationId;
    if (organisationName)
        json["organisationName"] = *organisationName;
    return json;
}

// The stamp is UTC and stops at whole seconds, so two calls within one second and with the same
// prefix give the same name. The prefix goes in unchanged and has to bring its own trailing dash.
std::string backupFileName(std::int64_t createdAtMs, std::string_view prefix)
{
    // "2026-03-14T19:30:05.000Z" -> "20260314-193005"
    const auto iso = formatIsoTimestamp(createdAtMs).value_or("1970-01-01T00:00:00.000Z");
    // A time that cannot be formatted falls back to the epoch, giving the stamp 19700101-000000
    // instead of an error.
    std::string stamp;
    // With a four-digit year, 19 characters reach down to the seconds: 10 for 2026-03-14, one for
    // T and 8 for 19:30:05. The milliseconds and the Z are cut off. The indexing needs a text at
    // least this long.
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = iso[i];
        // Dashes and colons match neither branch and vanish; Windows does not allow colons in file
        // names. What remains is 8 digits, a dash and 6 digits, so names with the same prefix sort
        // by time.
        if (c == 'T')
            stamp.push_back('-');
        else if (c >= '0' && c <= '9')
            stamp.push_back(c);
    }
    return std::string(prefix) + stamp + ".json";
}

} // namespace qv::portability
