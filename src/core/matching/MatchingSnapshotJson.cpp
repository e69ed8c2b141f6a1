/*
 * Reads the matching inputs from JSON and writes them back under the same keys. Reading is a tree
 * of small functions, one for each kind of record, built on helpers that fetch a member and
 * convert it; the first failure ends the whole read and its error travels up unchanged. Writing
 * leaves out optional instants that are not set, which the readers take as not set again. Only the
 * shape is checked here, not whether the records agree with each other. The snapshot's `policy` is
 * neither read nor written, so a snapshot read from JSON has the default one.
 */
#include "MatchingSnapshotJson.h"

namespace qv::matching {
namespace {

// What an instant or count reads as when the number is not a whole number.
constexpr std::int64_t kNotWhole = -1;

// Assigns a read value to `into`, or returns the error from the enclosing reader.
#define QV_READ(into, expression)                                                                  \
    do {                                                                                           \
        auto read_ = (expression);                                                                 \
        if (!read_)                                                                                \
            return std::move(read_).error();                                                       \
        into = std::move(read_).value();                                                           \
    } while (false)

// Works for an enum that has an `EnumNames` specialisation, which supplies the list of names
// passed along. It takes the value itself and not a key, so `memberList` can use it directly on
// arrays of names.
template <typename E>
Result<E> readEnum(const JsonInput& input)
{
    return input.enumeration<E>([](const std::string& text) { return parseEnum<E>(text); },
                                EnumNames<E>::values);
}

// Finds the member first and converts it second, so a missing key and an unknown name each give
// their own error. The other `member...` helpers work the same way.
template <typename E>
Result<E> memberEnum(const JsonInput& input, std::string_view key)
{
    auto member = input.member(key);
    if (!member)
        return member.error();
    return readEnum<E>(*member);
}

Result<std::string> memberString(const JsonInput& input, std::string_view key)
{
    auto member = input.member(key);
    if (!member)
        return member.error();
    return member->string();
}

Result<bool> memberBoolean(const JsonInput& input, std::string_view key)
{
    auto member = input.member(key);
    if (!member)
        return member.error();
    return member->boolean();
}

// A number that is not whole does not fail here but comes back as `kNotWhole`, so a caller has to
// treat -1 as a bad value. The skill level does not use this helper because it needs 0 in that
// case.
Result<std::int64_t> memberNumber(const JsonInput& input, std::string_view key)
{
    auto member = input.member(key);
    if (!member)
        return member.error();
    return member->wholeNumber(kNotWhole);
}

// There are three outcomes: an error, an empty optional when the member is absent, and an instant.
// The outer Result tells failure from success and the inner optional tells absent from present.
Result<std::optional<Instant>> optionalInstant(const JsonInput& input, std::string_view key)
{
    auto member = input.optionalMember(key);
    if (!member)
        return member.error();
    if (!member->has_value())
        return std::optional<Instant>();
    // The star reaches the optional inside the Result, and the arrow then reaches the input inside
    // that optional.
    auto number = (*member)->wholeNumber(kNotWhole);
    if (!number)
        return number.error();
    return std::optional<Instant>(*number);
}

Result<std::vector<std::string>> memberStrings(const JsonInput& input, std::string_view key)
{
    auto member = input.member(key);
    if (!member)
        return member.error();
    return member->strings();
}

// Every element of the array member `key`, read with `read`; an absent optional list is empty.
template <typename T, typename Read>
Result<std::vector<T>>
memberList(const JsonInput& input, std::string_view key, bool required, Read read)
{
    // An optional, so that both branches can fill the same variable: one assigns an input, the
    // other an optional that may be empty.
    std::optional<JsonInput> list;
    if (required) {
        QV_READ(list, input.member(key));
    } else {
        QV_READ(list, input.optionalMember(key));
        if (!list)
            return std::vector<T>();
    }
    std::vector<JsonInput> elements;
    // `list` holds a value here on both paths, since the branch for optional lists has already
    // returned when it is empty.
    QV_READ(elements, list->elements());
    std::vector<T> values;
    values.reserve(elements.size());
    for (const auto& element : elements) {
        T value;
        // The first bad element ends the read, so a list is returned whole or not at all. `T`
        // needs a default constructor because the value is assigned after it is made.
        QV_READ(value, read(element));
        values.push_back(std::move(value));
    }
    return values;
}

// Members are read from top to bottom, so when several are wrong the first in this order is
// reported. A status that does not fit its instants, such as RUNNING without `startedAt`, still
// reads without an error.
Result<SnapshotEvent> readEvent(const JsonInput& input)
{
    SnapshotEvent event;
    QV_READ(event.id, memberString(input, "id"));
    QV_READ(event.name, memberString(input, "name"));
    QV_READ(event.mode, memberEnum<EventMode>(input, "mode"));
    QV_READ(event.format, memberEnum<MatchFormat>(input, "format"));
    QV_READ(event.status, memberEnum<EventStatus>(input, "status"));
    QV_READ(event.createdAt, memberNumber(input, "createdAt"));
    QV_READ(event.startedAt, optionalInstant(input, "startedAt"));
    QV_READ(event.finishedAt, optionalInstant(input, "finishedAt"));
    QV_READ(event.cancelledAt, optionalInstant(input, "cancelledAt"));
    return event;
}

Result<SnapshotPlayer> readPlayer(const JsonInput& input)
{
    SnapshotPlayer player;
    QV_READ(player.id, memberString(input, "id"));
    QV_READ(player.firstName, memberString(input, "firstName"));
    QV_READ(player.lastName, memberString(input, "lastName"));
    // A skill level that is not a whole number reads as 0, which the projection refuses.
    JsonInput skill = input;
    // The copy of `input` above only gives the macro a variable to assign to; this line replaces
    // it with the member.
    QV_READ(skill, input.member("skillLevel"));
    QV_READ(player.skillLevel, skill.wholeNumber(0));
    QV_READ(player.gender, memberEnum<Gender>(input, "gender"));
    QV_READ(player.active, memberBoolean(input, "active"));
    return player;
}

Result<SnapshotCourt> readCourt(const JsonInput& input)
{
    SnapshotCourt court;
    QV_READ(court.id, memberString(input, "id"));
    QV_READ(court.name, memberString(input, "name"));
    QV_READ(court.active, memberBoolean(input, "active"));
    return court;
}

// The ids are taken as they stand; whether they name the snapshot's event and one of its courts is
// not looked up here.
Result<SnapshotEventCourt> readEventCourt(const JsonInput& input)
{
    SnapshotEventCourt eventCourt;
    QV_READ(eventCourt.eventId, memberString(input, "eventId"));
    QV_READ(eventCourt.courtId, memberString(input, "courtId"));
    QV_READ(eventCourt.enabled, memberBoolean(input, "enabled"));
    return eventCourt;
}

Result<AttendanceEntry> readAttendanceEntry(const JsonInput& input)
{
    AttendanceEntry entry;
    QV_READ(entry.type, memberEnum<AttendanceEntryType>(input, "type"));
    QV_READ(entry.at, memberNumber(input, "at"));
    return entry;
}

Result<SnapshotAttendance> readAttendance(const JsonInput& input)
{
    SnapshotAttendance attendance;
    QV_READ(attendance.eventId, memberString(input, "eventId"));
    QV_READ(attendance.playerId, memberString(input, "playerId"));
    QV_READ(attendance.status, memberEnum<AttendanceStatus>(input, "status"));
    QV_READ(attendance.checkedInAt, memberNumber(input, "checkedInAt"));
    QV_READ(attendance.currentAvailableSince, optionalInstant(input, "currentAvailableSince"));
    // The elements keep the order of the array, which is the order of the history. The list is
    // required, so a player without entries needs an empty array and not a missing key.
    QV_READ(attendance.events,
            memberList<AttendanceEntry>(input, "events", true, readAttendanceEntry));
    return attendance;
}

// Takes a list of any length; the number of players is not compared with the game's format.
Result<SnapshotTeam> readTeam(const JsonInput& input)
{
    SnapshotTeam team;
    QV_READ(team.playerIds, memberStrings(input, "playerIds"));
    return team;
}

Result<SnapshotGame> readGame(const JsonInput& input)
{
    SnapshotGame game;
    QV_READ(game.id, memberString(input, "id"));
    QV_READ(game.eventId, memberString(input, "eventId"));
    QV_READ(game.courtId, memberString(input, "courtId"));
    QV_READ(game.format, memberEnum<MatchFormat>(input, "format"));
    // Read into a vector first, because the game's fixed array of two could not show that the
    // input held one team or three.
    std::vector<SnapshotTeam> teams;
    QV_READ(teams, memberList<SnapshotTeam>(input, "teams", true, readTeam));
    if (teams.size() != 2)
        return Error::of(ErrorCode::INVALID_ARGUMENT, input.path() + ".teams must hold two teams");
    // Keeps the order of the input, so the first team stays the first.
    game.teams = {std::move(teams[0]), std::move(teams[1])};
    QV_READ(game.status, memberEnum<GameStatus>(input, "status"));
    QV_READ(game.createdAt, memberNumber(input, "createdAt"));
    QV_READ(game.startedAt, optionalInstant(input, "startedAt"));
    QV_READ(game.finishedAt, optionalInstant(input, "finishedAt"));
    QV_READ(game.cancelledAt, optionalInstant(input, "cancelledAt"));
    return game;
}

// A pairing without `endedAt` reads as still active.
Result<SnapshotPairing> readPairing(const JsonInput& input)
{
    SnapshotPairing pairing;
    QV_READ(pairing.id, memberString(input, "id"));
    QV_READ(pairing.eventId, memberString(input, "eventId"));
    QV_READ(pairing.player1Id, memberString(input, "player1Id"));
    QV_READ(pairing.player2Id, memberString(input, "player2Id"));
    QV_READ(pairing.createdAt, memberNumber(input, "createdAt"));
    QV_READ(pairing.endedAt, optionalInstant(input, "endedAt"));
    return pairing;
}

// Writes enum values as an array of their names, in the order held, which is the form `readEnum`
// reads element by element.
template <typename E>
Json names(const std::vector<E>& values)
{
    Json array = Json::array();
    for (const auto value : values)
        array.push_back(enumName(value));
    return array;
}

// An unset instant leaves its key out and writes no null, matching the absent member that
// `optionalInstant` accepts.
void putInstant(Json& json, const char* key, const std::optional<Instant>& instant)
{
    if (instant)
        json[key] = *instant;
}

// Adds the four instants that events and games share. The object comes in by value and is
// returned, so a caller can build it, complete it and store it in one expression.
Json lifecycle(Json json,
               Instant createdAt,
               const std::optional<Instant>& startedAt,
               const std::optional<Instant>& finishedAt,
               const std::optional<Instant>& cancelledAt)
{
    json["createdAt"] = createdAt;
    putInstant(json, "startedAt", startedAt);
    putInstant(json, "finishedAt", finishedAt);
    putInstant(json, "cancelledAt", cancelledAt);
    return json;
}

} // namespace

// Every list is required except "pairings" and "pausedPlayerIds", which are empty when absent. An
// error anywhere discards what was read so far.
Result<MatchingSnapshot> readMatchingSnapshot(const JsonInput& input)
{
    MatchingSnapshot snapshot;
    // Starts as a copy of the whole input just to have something to assign to; the next line
    // narrows it to the "event" member.
    JsonInput event = input;
    QV_READ(event, input.member("event"));
    QV_READ(snapshot.event, readEvent(event));
    QV_READ(snapshot.players, memberList<SnapshotPlayer>(input, "players", true, readPlayer));
    QV_READ(snapshot.courts, memberList<SnapshotCourt>(input, "courts", true, readCourt));
    QV_READ(snapshot.eventCourts,
            memberList<SnapshotEventCourt>(input, "eventCourts", true, readEventCourt));
    QV_READ(snapshot.attendance,
            memberList<SnapshotAttendance>(input, "attendance", true, readAttendance));
    QV_READ(snapshot.games, memberList<SnapshotGame>(input, "games", true, readGame));
    // The `false` marks the list as optional, so a snapshot without the key has no pairings.
    QV_READ(snapshot.pairings, memberList<SnapshotPairing>(input, "pairings", false, readPairing));
    QV_READ(snapshot.now, memberNumber(input, "now"));
    std::optional<JsonInput> paused;
    QV_READ(paused, input.optionalMember("pausedPlayerIds"));
    // The macro expands to a single do-while statement, so it can stand under this `if` without
    // braces.
    if (paused)
        QV_READ(snapshot.pausedPlayerIds, paused->strings());
    return snapshot;
}

// Both lists have to be present even when they are empty.
Result<RoundSelection> readRoundSelection(const JsonInput& input)
{
    RoundSelection selection;
    QV_READ(selection.courtIds, memberStrings(input, "courtIds"));
    QV_READ(selection.excludedPlayerIds, memberStrings(input, "excludedPlayerIds"));
    return selection;
}

Result<ValidationPolicy> readValidationPolicy(const JsonInput& input)
{
    ValidationPolicy policy;
    // The elements are bare names and not objects, so `readEnum` serves as the element reader
    // itself.
    QV_READ(policy.relaxedPriorities,
            memberList<RulePriority>(input, "relaxedPriorities", true, readEnum<RulePriority>));
    return policy;
}

#undef QV_READ

// Uses the keys that `readMatchingSnapshot` looks for, so a renamed key has to change in both
// places.
Json toJson(const MatchingSnapshot& snapshot)
{
    const auto& event = snapshot.event;
    Json json;
    // The inner braces build the object with the event's own members, and `lifecycle` then adds
    // its instants.
    json["event"] = lifecycle({{"id", event.id},
                               {"name", event.name},
                               {"mode", enumName(event.mode)},
                               {"format", enumName(event.format)},
                               {"status", enumName(event.status)}},
                              event.createdAt,
                              event.startedAt,
                              event.finishedAt,
                              event.cancelledAt);
    Json players = Json::array();
    for (const auto& player : snapshot.players)
        players.push_back({{"id", player.id},
                           {"firstName", player.firstName},
                           {"lastName", player.lastName},
                           {"skillLevel", player.skillLevel},
                           {"gender", enumName(player.gender)},
                           {"active", player.active}});
    json["players"] = std::move(players);
    Json courts = Json::array();
    for (const auto& court : snapshot.courts)
        courts.push_back({{"id", court.id}, {"name", court.name}, {"active", court.active}});
    json["courts"] = std::move(courts);
    Json eventCourts = Json::array();
    for (const auto& eventCourt : snapshot.eventCourts)
        eventCourts.push_back({{"eventId", eventCourt.eventId},
                               {"courtId", eventCourt.courtId},
                               {"enabled", eventCourt.enabled}});
    json["eventCourts"] = std::move(eventCourts);
    Json attendance = Json::array();
    for (const auto& record : snapshot.attendance) {
        Json events = Json::array();
        for (const auto& entry : record.events)
            events.push_back({{"type", enumName(entry.type)}, {"at", entry.at}});
        Json item = {{"eventId", record.eventId},
                     {"playerId", record.playerId},
                     {"status", enumName(record.status)},
                     {"checkedInAt", record.checkedInAt},
                     {"events", std::move(events)}};
        // Put in afterwards because it may be unset, which a plain list of members could not
        // express.
        putInstant(item, "currentAvailableSince", record.currentAvailableSince);
        attendance.push_back(std::move(item));
    }
    json["attendance"] = std::move(attendance);
    Json games = Json::array();
    for (const auto& game : snapshot.games) {
        Json teams = Json::array();
        // Goes over the fixed array of two, so the count that `readGame` insists on is met.
        for (const auto& team : game.teams)
            teams.push_back({{"playerIds", team.playerIds}});
        games.push_back(lifecycle({{"id", game.id},
                                   {"eventId", game.eventId},
                                   {"courtId", game.courtId},
                                   {"format", enumName(game.format)},
                                   {"teams", std::move(teams)},
                                   {"status", enumName(game.status)}},
                                  game.createdAt,
                                  game.startedAt,
                                  game.finishedAt,
                                  game.cancelledAt));
    }
    json["games"] = std::move(games);
    Json pairings = Json::array();
    for (const auto& pairing : snapshot.pairings) {
        Json item = {{"id", pairing.id},
                     {"eventId", pairing.eventId},
                     {"player1Id", pairing.player1Id},
                     {"player2Id", pairing.player2Id},
                     {"createdAt", pairing.createdAt}};
        // Present only for a pairing that has ended, so an active one stays active when read back.
        putInstant(item, "endedAt", pairing.endedAt);
        pairings.push_back(std::move(item));
    }
    json["pairings"] = std::move(pairings);
    json["now"] = snapshot.now;
    // Left out when empty, which reads back as the same empty list. "pairings" above is written
    // even when empty, although the reader would accept its absence.
    if (!snapshot.pausedPlayerIds.empty())
        json["pausedPlayerIds"] = snapshot.pausedPlayerIds;
    return json;
}

// Writes both lists even when empty, since `readRoundSelection` refuses a missing one.
Json toJson(const RoundSelection& selection)
{
    return {{"courtIds", selection.courtIds}, {"excludedPlayerIds", selection.excludedPlayerIds}};
}

// An empty policy becomes an empty array under the key, which `readValidationPolicy` requires to
// be there.
Json toJson(const ValidationPolicy& policy)
{
    return {{"relaxedPriorities", names(policy.relaxedPriorities)}};
}

} // namespace qv::matching
