/*
 * Holds the database schema as a numbered series of SQL scripts, which migrations() exposes in
 * ascending order. The first script creates the base tables and the later ones add to or rebuild
 * what came before, so a script is only valid on top of its predecessors. Rules within a row are
 * CHECK constraints; rules across rows use unique keys, partial unique indexes or triggers. Static
 * assertions tie the list's numbering to the declared schema version at compile time.
 */
#include "persistence/schema/Migrations.h"

#include <array>

namespace qv::persistence::schema {
namespace {

// Identifier columns are declared NOT NULL as well as PRIMARY KEY: SQLite would otherwise accept
// NULL in a text primary key, and such a row could never be read back.

constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE application_settings (
    id INTEGER PRIMARY KEY DEFAULT 1 CHECK (id = 1),
    owner_organisation_id TEXT REFERENCES organisations(id)
);
CREATE TABLE organisations (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    sport TEXT NOT NULL CHECK (sport IN ('BADMINTON', 'TENNIS')),
    active INTEGER NOT NULL CHECK (active IN (0, 1)),
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);
CREATE TABLE users (
    id TEXT NOT NULL PRIMARY KEY,
    organisation_id TEXT NOT NULL REFERENCES organisations(id),
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    email TEXT,
    phone TEXT,
    gender TEXT NOT NULL CHECK (gender IN ('MALE', 'FEMALE', 'OTHER', 'UNSPECIFIED')),
    role TEXT NOT NULL CHECK (role IN ('ADMIN', 'OPERATOR')),
    active INTEGER NOT NULL CHECK (active IN (0, 1)),
    pin_hash TEXT,
    pin_salt TEXT,
    pin_algorithm TEXT,
    pin_version INTEGER CHECK (pin_version > 0),
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);
CREATE TABLE players (
    id TEXT NOT NULL PRIMARY KEY,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    skill_level INTEGER NOT NULL CHECK (skill_level BETWEEN 1 AND 10),
    gender TEXT NOT NULL CHECK (gender IN ('MALE', 'FEMALE', 'OTHER', 'UNSPECIFIED')),
    active INTEGER NOT NULL CHECK (active IN (0, 1)),
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);
CREATE TABLE courts (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    active INTEGER NOT NULL CHECK (active IN (0, 1)),
    created_at_ms INTEGER NOT NULL,
    updated_at_ms INTEGER NOT NULL
);
CREATE TABLE events (
    id TEXT NOT NULL PRIMARY KEY,
    name TEXT NOT NULL,
    mode TEXT NOT NULL CHECK (mode IN ('TIMER_BASED', 'GAME_BASED')),
    format TEXT NOT NULL CHECK (format IN ('SINGLES', 'DOUBLES')),
    status TEXT NOT NULL CHECK (status IN ('DRAFT', 'RUNNING', 'FINISHED', 'CANCELLED')),
    configuration_json TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    started_at_ms INTEGER,
    finished_at_ms INTEGER,
    cancelled_at_ms INTEGER,
    revision INTEGER NOT NULL DEFAULT 0 CHECK (revision >= 0)
);
CREATE TABLE event_courts (
    event_id TEXT NOT NULL REFERENCES events(id),
    court_id TEXT NOT NULL REFERENCES courts(id),
    enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
    PRIMARY KEY (event_id, court_id)
);
CREATE TABLE event_player_entries (
    event_id TEXT NOT NULL REFERENCES events(id),
    player_id TEXT NOT NULL REFERENCES players(id),
    representing_organisation_id TEXT REFERENCES organisations(id),
    PRIMARY KEY (event_id, player_id)
);
CREATE TABLE event_attendance (
    event_id TEXT NOT NULL REFERENCES events(id),
    player_id TEXT NOT NULL REFERENCES players(id),
    status TEXT NOT NULL CHECK (status IN ('AVAILABLE', 'PAUSED', 'LEFT')),
    checked_in_at_ms INTEGER NOT NULL,
    current_available_since_ms INTEGER,
    PRIMARY KEY (event_id, player_id)
);
CREATE TABLE attendance_events (
    id TEXT NOT NULL PRIMARY KEY,
    event_id TEXT NOT NULL,
    player_id TEXT NOT NULL,
    event_type TEXT NOT NULL CHECK (event_type IN ('CHECKED_IN', 'PAUSED', 'RESUMED', 'LEFT')),
    at_ms INTEGER NOT NULL,
    sequence INTEGER NOT NULL CHECK (sequence >= 0),
    UNIQUE (event_id, player_id, sequence),
    FOREIGN KEY (event_id, player_id) REFERENCES event_attendance(event_id, player_id)
);
CREATE TABLE games (
    id TEXT NOT NULL PRIMARY KEY,
    event_id TEXT NOT NULL REFERENCES events(id),
    court_id TEXT NOT NULL REFERENCES courts(id),
    format TEXT NOT NULL CHECK (format IN ('SINGLES', 'DOUBLES')),
    status TEXT NOT NULL CHECK (status IN ('CREATED', 'PLAYING', 'FINISHED', 'CANCELLED')),
    result_outcome TEXT CHECK (result_outcome IN ('TEAM_1_WIN', 'TEAM_2_WIN')),
    team1_score INTEGER,
    team2_score INTEGER,
    created_at_ms INTEGER NOT NULL,
    started_at_ms INTEGER,
    finished_at_ms INTEGER,
    cancelled_at_ms INTEGER,
    CHECK ((team1_score IS NULL) = (team2_score IS NULL)),
    CHECK (result_outcome IS NULL OR status = 'FINISHED')
);
CREATE TABLE game_players (
    game_id TEXT NOT NULL REFERENCES games(id),
    team_number INTEGER NOT NULL CHECK (team_number IN (1, 2)),
    player_id TEXT NOT NULL REFERENCES players(id),
    position INTEGER NOT NULL CHECK (position > 0),
    PRIMARY KEY (game_id, player_id),
    UNIQUE (game_id, team_number, position)
);
CREATE TABLE pending_proposals (
    id TEXT NOT NULL PRIMARY KEY,
    event_id TEXT NOT NULL REFERENCES events(id),
    kind TEXT NOT NULL CHECK (kind IN ('ROUND', 'GAME')),
    court_id TEXT REFERENCES courts(id),
    payload_json TEXT NOT NULL,
    created_at_ms INTEGER NOT NULL,
    generation_key TEXT NOT NULL,
    base_revision INTEGER NOT NULL CHECK (base_revision >= 0),
    CHECK ((kind = 'ROUND' AND court_id IS NULL) OR (kind = 'GAME' AND court_id IS NOT NULL))
);
CREATE UNIQUE INDEX pending_round_per_event ON pending_proposals(event_id) WHERE kind = 'ROUND';
CREATE UNIQUE INDEX pending_game_per_event_court ON pending_proposals(event_id, court_id) WHERE kind = 'GAME';
CREATE TABLE event_runtime (
    event_id TEXT NOT NULL PRIMARY KEY REFERENCES events(id),
    phase TEXT NOT NULL CHECK (phase IN ('READY', 'ROUND_PLAYING', 'CHANGEOVER', 'HOLD')),
    round_number INTEGER NOT NULL CHECK (round_number >= 0),
    round_started_at_ms INTEGER,
    next_pick_at_ms INTEGER,
    playing_ends_at_ms INTEGER,
    next_round_starts_at_ms INTEGER,
    next_pick_generation_key TEXT,
    next_pick_completed_at_ms INTEGER,
    hold_reason TEXT,
    revision INTEGER NOT NULL CHECK (revision >= 0),
    updated_at_ms INTEGER NOT NULL
);
CREATE TABLE event_payments (
    event_id TEXT NOT NULL REFERENCES events(id),
    player_id TEXT NOT NULL REFERENCES players(id),
    amount_minor INTEGER NOT NULL CHECK (amount_minor >= 0),
    status TEXT NOT NULL CHECK (status IN ('UNPAID', 'PAID')),
    confirmed_at_ms INTEGER,
    PRIMARY KEY (event_id, player_id)
);
)sql";

// The key of event_player_entries starts with event_id, which does not help a search by player
// alone, so this index puts player_id first. games is keyed by id only; indexing (event_id, id)
// finds an event's games and yields them in id order without a separate sort.
constexpr std::string_view kVersion2 = R"sql(
CREATE INDEX event_player_entries_by_player ON event_player_entries(player_id, event_id);
CREATE INDEX games_by_event ON games(event_id, id);
)sql";

// Both columns are nullable and have no default, so existing rows get NULL. That keeps "no fee
// set" distinct from a fee of 0, which the CHECK accepts, while -1 is refused. Nothing here copies
// an organisation's default to its events.
constexpr std::string_view kVersion3 = R"sql(
ALTER TABLE organisations ADD COLUMN default_event_fee_minor INTEGER
    CHECK (default_event_fee_minor IS NULL OR default_event_fee_minor >= 0);
ALTER TABLE events ADD COLUMN fee_minor INTEGER CHECK (fee_minor IS NULL OR fee_minor >= 0);
)sql";

// A player belongs to at most one active pairing per event; a pairing is active while
// ended_at_ms is NULL.
constexpr std::string_view kVersion4 = R"sql(
CREATE TABLE event_player_pairings (
    id TEXT NOT NULL PRIMARY KEY,
    event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    player1_id TEXT NOT NULL REFERENCES players(id),
    player2_id TEXT NOT NULL REFERENCES players(id),
    kind TEXT NOT NULL CHECK (kind = 'KEEP_TOGETHER'),
    created_at_ms INTEGER NOT NULL CHECK (created_at_ms >= 0),
    ended_at_ms INTEGER CHECK (ended_at_ms IS NULL OR ended_at_ms >= created_at_ms),
    CHECK (player1_id < player2_id)
);
CREATE INDEX event_player_pairings_by_event ON event_player_pairings(event_id, created_at_ms, id);
CREATE TRIGGER event_player_pairings_active_membership_insert
BEFORE INSERT ON event_player_pairings
WHEN NEW.ended_at_ms IS NULL AND EXISTS (
    SELECT 1 FROM event_player_pairings AS existing
    WHERE existing.event_id = NEW.event_id
      AND existing.ended_at_ms IS NULL
      AND (existing.player1_id IN (NEW.player1_id, NEW.player2_id)
           OR existing.player2_id IN (NEW.player1_id, NEW.player2_id)))
BEGIN
    SELECT RAISE(ABORT, 'player already belongs to an active event pairing');
END;
CREATE TRIGGER event_player_pairings_active_membership_update
BEFORE UPDATE ON event_player_pairings
WHEN NEW.ended_at_ms IS NULL AND EXISTS (
    SELECT 1 FROM event_player_pairings AS existing
    WHERE existing.event_id = NEW.event_id
      AND existing.id <> NEW.id
      AND existing.ended_at_ms IS NULL
      AND (existing.player1_id IN (NEW.player1_id, NEW.player2_id)
           OR existing.player2_id IN (NEW.player1_id, NEW.player2_id)))
BEGIN
    SELECT RAISE(ABORT, 'player already belongs to an active event pairing');
END;
)sql";

// The two table-level checks force lock lead < preparation lead < playing duration, all strictly.
// Values of 30, 120 and 900 seconds pass; 120, 120 and 900 do not. Since a lock lead may be 0, the
// preparation lead is at least 1 and the playing duration at least 2. A profile lists a court once
// and uses a position once. SQLite checks that uniqueness row by row, so swapping two positions
// takes an intermediate step. Deleting a profile removes its court rows too.
constexpr std::string_view kVersion5 = R"sql(
CREATE TABLE club_event_profiles (
    id TEXT NOT NULL PRIMARY KEY,
    organisation_id TEXT NOT NULL REFERENCES organisations(id),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    active INTEGER NOT NULL CHECK (active IN (0, 1)),
    event_type TEXT NOT NULL CHECK (event_type = 'TIMER_BASED'),
    playing_duration_seconds INTEGER NOT NULL CHECK (playing_duration_seconds > 0),
    changeover_duration_seconds INTEGER NOT NULL CHECK (changeover_duration_seconds >= 0),
    preparation_lead_seconds INTEGER NOT NULL CHECK (preparation_lead_seconds >= 0),
    lock_lead_seconds INTEGER NOT NULL CHECK (lock_lead_seconds >= 0),
    auto_start INTEGER NOT NULL CHECK (auto_start IN (0, 1)),
    default_fee_minor INTEGER NOT NULL CHECK (default_fee_minor >= 0),
    matching_policy TEXT NOT NULL CHECK (matching_policy = 'BALANCED_CLUB_PLAY'),
    CHECK (lock_lead_seconds < preparation_lead_seconds),
    CHECK (preparation_lead_seconds < playing_duration_seconds)
);
CREATE INDEX club_event_profiles_by_organisation
    ON club_event_profiles(organisation_id, active, name, id);
CREATE TABLE club_event_profile_courts (
    profile_id TEXT NOT NULL REFERENCES club_event_profiles(id) ON DELETE CASCADE,
    court_id TEXT NOT NULL REFERENCES courts(id),
    position INTEGER NOT NULL CHECK (position >= 0),
    PRIMARY KEY (profile_id, court_id),
    UNIQUE (profile_id, position)
);
)sql";

// Repeats the timing, fee and policy columns of a profile instead of joining to it, so later edits
// to the profile leave the event's values unchanged. The checks match those of the profile table
// and need to change together with them. source_profile_id may be NULL, but while it is set,
// foreign key enforcement blocks deleting that profile. Deleting a snapshot also deletes its
// courts.
constexpr std::string_view kVersion6 = R"sql(
CREATE TABLE club_event_snapshots (
    event_id TEXT NOT NULL PRIMARY KEY REFERENCES events(id) ON DELETE CASCADE,
    source_profile_id TEXT REFERENCES club_event_profiles(id),
    playing_duration_seconds INTEGER NOT NULL CHECK (playing_duration_seconds > 0),
    changeover_duration_seconds INTEGER NOT NULL CHECK (changeover_duration_seconds >= 0),
    preparation_lead_seconds INTEGER NOT NULL CHECK (preparation_lead_seconds >= 0),
    lock_lead_seconds INTEGER NOT NULL CHECK (lock_lead_seconds >= 0),
    auto_start INTEGER NOT NULL CHECK (auto_start IN (0, 1)),
    default_fee_minor INTEGER NOT NULL CHECK (default_fee_minor >= 0),
    matching_policy TEXT NOT NULL CHECK (matching_policy = 'BALANCED_CLUB_PLAY'),
    CHECK (lock_lead_seconds < preparation_lead_seconds),
    CHECK (preparation_lead_seconds < playing_duration_seconds)
);
CREATE TABLE club_event_snapshot_courts (
    event_id TEXT NOT NULL REFERENCES club_event_snapshots(event_id) ON DELETE CASCADE,
    court_id TEXT NOT NULL REFERENCES courts(id),
    position INTEGER NOT NULL CHECK (position >= 0),
    PRIMARY KEY (event_id, court_id),
    UNIQUE (event_id, position)
);
)sql";

// The key allows one disposition per player and event, so a changed choice replaces the old one.
// The column cannot be NULL; having no choice is expressed by having no row. The references go to
// events and players, not to attendance, so the table does not require an attendance row.
constexpr std::string_view kVersion7 = R"sql(
CREATE TABLE event_player_dispositions (
    event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    player_id TEXT NOT NULL REFERENCES players(id),
    future_disposition TEXT NOT NULL
        CHECK (future_disposition IN ('RETURN_TO_WAITING', 'GO_AWAY', 'LEAVE_EVENT')),
    PRIMARY KEY (event_id, player_id)
);
)sql";

// SQLite cannot change a CHECK in place, so the runtime table is rebuilt: the pause columns
// sit after hold_reason, and every existing row keeps its values.
constexpr std::string_view kVersion8 = R"sql(
CREATE TABLE event_runtime_next (
    event_id TEXT NOT NULL PRIMARY KEY REFERENCES events(id),
    phase TEXT NOT NULL CHECK (phase IN ('READY', 'ROUND_PLAYING', 'CHANGEOVER', 'PAUSED', 'HOLD')),
    round_number INTEGER NOT NULL CHECK (round_number >= 0),
    round_started_at_ms INTEGER,
    next_pick_at_ms INTEGER,
    playing_ends_at_ms INTEGER,
    next_round_starts_at_ms INTEGER,
    next_pick_generation_key TEXT,
    next_pick_completed_at_ms INTEGER,
    hold_reason TEXT,
    paused_from_phase TEXT CHECK (paused_from_phase IN ('READY', 'ROUND_PLAYING', 'CHANGEOVER')),
    paused_at_ms INTEGER CHECK (paused_at_ms IS NULL OR paused_at_ms >= 0),
    auto_start_paused INTEGER NOT NULL DEFAULT 0 CHECK (auto_start_paused IN (0, 1)),
    revision INTEGER NOT NULL CHECK (revision >= 0),
    updated_at_ms INTEGER NOT NULL
);
INSERT INTO event_runtime_next (
    event_id, phase, round_number, round_started_at_ms, next_pick_at_ms, playing_ends_at_ms,
    next_round_starts_at_ms, next_pick_generation_key, next_pick_completed_at_ms, hold_reason,
    revision, updated_at_ms)
SELECT
    event_id, phase, round_number, round_started_at_ms, next_pick_at_ms, playing_ends_at_ms,
    next_round_starts_at_ms, next_pick_generation_key, next_pick_completed_at_ms, hold_reason,
    revision, updated_at_ms
FROM event_runtime;
DROP TABLE event_runtime;
ALTER TABLE event_runtime_next RENAME TO event_runtime;
)sql";

// Has to follow version 8, which rebuilds event_runtime and copies a fixed list of columns:
// anything added earlier and not in that list would be lost with the old table. Existing rows get
// NULL, which the runtime repository reads as an absent time. No CHECK guards the sign here; the
// repository's reader refuses negative values.
constexpr std::string_view kVersion9 = R"sql(
ALTER TABLE event_runtime ADD COLUMN next_round_lock_at_ms INTEGER;
ALTER TABLE event_runtime ADD COLUMN next_round_locked_at_ms INTEGER;
)sql";

// SQLite needs a non-NULL default to add a NOT NULL column. With 0 in every existing row, the
// partial index starts empty and cannot collide. It covers rows where is_default is 1, so an
// organisation may have many profiles but at most one default, or none. To move the default from
// one profile to another, clear the old one first; setting the new one while the old still holds 1
// violates the index. An inactive profile marked as default still occupies the place.
constexpr std::string_view kVersion10 = R"sql(
ALTER TABLE club_event_profiles ADD COLUMN is_default INTEGER NOT NULL DEFAULT 0
    CHECK (is_default IN (0, 1));
CREATE UNIQUE INDEX club_event_profile_one_default_per_organisation
    ON club_event_profiles(organisation_id) WHERE is_default = 1;
)sql";

// The column takes any text or NULL. That the text is a JSON object is enforced when the
// checkpoint is read, where "[]" would be refused and NULL means absent.
constexpr std::string_view kVersion11 = R"sql(
ALTER TABLE event_runtime ADD COLUMN completeness_json TEXT;
)sql";

// A step of its own, because a database that has recorded version 11 skips that script from then
// on. The same holds for every released step: a schema change needs a new number, as an edit to an
// old script reaches only databases that have not run it.
constexpr std::string_view kVersion12 = R"sql(
ALTER TABLE event_runtime ADD COLUMN proposal_editing_json TEXT;
)sql";

// Order matters, since scripts depend on earlier ones: version 10 alters a table that version 5
// creates. To extend the schema, append an entry with the next number and raise
// kCurrentSchemaVersion to match. The array size is deduced, and the script views point at string
// literals that live as long as the program.
constexpr std::array kMigrations = {
    Migration{1, kVersion1},
    Migration{2, kVersion2},
    Migration{3, kVersion3},
    Migration{4, kVersion4},
    Migration{5, kVersion5},
    Migration{6, kVersion6},
    Migration{7, kVersion7},
    Migration{8, kVersion8},
    Migration{9, kVersion9},
    Migration{10, kVersion10},
    Migration{11, kVersion11},
    Migration{12, kVersion12},
};

// Compares each entry's version with its index plus one: index 0 must hold 1 and index 11 must
// hold 12. If 7 and 8 were swapped, index 6 would hold 8 where 7 is expected and the answer would
// be false. Duplicates and gaps are caught the same way.
constexpr bool ascendingWithoutGaps()
{
    for (std::size_t i = 0; i < kMigrations.size(); ++i) {
        if (kMigrations[i].version != static_cast<std::int64_t>(i) + 1)
            return false;
    }
    return true;
}
// Evaluated by the compiler, so a misnumbered list stops the build and not a running migration.
static_assert(ascendingWithoutGaps());
// Catches a script appended without raising the declared version, or the version raised without a
// script.
static_assert(kMigrations.back().version == kCurrentSchemaVersion);

} // namespace

// The span refers to a constant array with static lifetime, so it stays valid for the whole run
// and callers have nothing to release. It is the default list for runMigrations().
std::span<const Migration> migrations()
{
    return kMigrations;
}

} // namespace qv::persistence::schema
