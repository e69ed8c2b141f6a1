/*
 * Turns the computed report records into JSON, one toJson overload per record type. An overload
 * lists its fixed fields in one braced object, passes optional figures through putOptional, and
 * builds each list as an array that is moved into the result. The helpers in the unnamed namespace
 * hold the shapes that several reports share: teams, counts, money totals and lists of rows.
 * Nothing here computes a figure or keeps state, so a value reaches the output as the record holds
 * it, with enum values written by name.
 */
#include "reports/ReportJson.h"

#include "domain/EnumText.h"

namespace qv::reports {
namespace {

using domain::enumName;

// Writes the key only when the optional holds a value, so a reader must test for the key and not
// for null. Presence decides, not the number: an expectedMinor holding 0 comes out as 0, while an
// empty one leaves no key at all.
template <typename T>
void putOptional(Json& json, const char* key, const std::optional<T>& value)
{
    if (value)
        json[key] = *value;
}

// The outcome is always written, but each score stands by itself. A result with team1Score 21 and
// no team2Score gives an object with outcome and team1Score only.
Json resultJson(const domain::GameResult& result)
{
    Json json = {{"outcome", enumName(result.outcome)}};
    putOptional(json, "team1Score", result.team1Score);
    putOptional(json, "team2Score", result.team2Score);
    return json;
}

Json teamJson(const std::vector<NamedPlayer>& team)
{
    // Starting from an explicit array makes an empty team come out as an empty list. A
    // default-constructed value would stay null until the first push_back. The other list builders
    // here start the same way for the same reason.
    Json json = Json::array();
    for (const auto& player : team)
        json.push_back({{"playerId", player.playerId}, {"playerName", player.playerName}});
    return json;
}

// Keeps the order of the input vector and merges nothing, so two entries with one playerId give
// two objects. The overload for courts differs only in its id and name keys.
Json countsJson(const std::vector<PlayerCount>& counts)
{
    Json json = Json::array();
    for (const auto& c : counts)
        json.push_back(
            {{"playerId", c.playerId}, {"playerName", c.playerName}, {"count", c.count}});
    return json;
}

Json countsJson(const std::vector<CourtCount>& counts)
{
    Json json = Json::array();
    for (const auto& c : counts)
        json.push_back({{"courtId", c.courtId}, {"courtName", c.courtName}, {"count", c.count}});
    return json;
}

// Shared by the event summary, which nests the result under "finance", and the finance report,
// which uses it as its top level. A key renamed here changes both outputs.
Json financeTotalsJson(const FinanceTotals& totals)
{
    return {{"expectedMinor", totals.expectedMinor},
            {"collectedMinor", totals.collectedMinor},
            {"outstandingMinor", totals.outstandingMinor},
            {"paidCount", totals.paidCount},
            {"unpaidCount", totals.unpaidCount},
            {"unrecordedCount", totals.unrecordedCount}};
}

// Calls the toJson overload that matches the row type, so a list row looks exactly like that row
// converted alone. It compiles only for row types that have such an overload, which the header
// must declare before this point.
template <typename Rows>
Json rowsJson(const Rows& rows)
{
    Json json = Json::array();
    for (const auto& row : rows)
        json.push_back(toJson(row));
    return json;
}

} // namespace

// Attendance counts are nested under their own key, which keeps names such as "paused" and "left"
// apart from the event's own fields.
Json toJson(const EventSummary& r)
{
    Json json = {{"eventId", r.eventId},
                 {"eventName", r.eventName},
                 {"mode", enumName(r.mode)},
                 {"format", enumName(r.format)},
                 {"status", enumName(r.status)},
                 {"participantCount", r.participantCount},
                 {"gamesCreated", r.gamesCreated},
                 {"gamesStarted", r.gamesStarted},
                 {"gamesFinished", r.gamesFinished},
                 {"gamesCancelled", r.gamesCancelled},
                 {"courtsUsed", r.courtsUsed},
                 {"attendance",
                  {{"checkedIn", r.attendance.checkedIn},
                   {"available", r.attendance.available},
                   {"paused", r.attendance.paused},
                   {"left", r.attendance.left}}},
                 {"finance", financeTotalsJson(r.finance)}};
    // These three are tested one by one. An event with a start but no finish or duration gives
    // "startedAt" alone, and the other two keys are missing.
    putOptional(json, "startedAt", r.startedAt);
    putOptional(json, "finishedAt", r.finishedAt);
    putOptional(json, "durationMs", r.durationMs);
    return json;
}

// Each row repeats the eventId that also stands at the top level, so a row can be read without its
// surrounding report.
Json toJson(const GameHistory& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows) {
        Json row = {{"gameId", r.gameId},
                    {"eventId", r.eventId},
                    {"courtId", r.courtId},
                    {"courtName", r.courtName},
                    {"format", enumName(r.format)},
                    {"status", enumName(r.status)},
                    {"team1", teamJson(r.team1)},
                    {"team2", teamJson(r.team2)},
                    {"createdAt", r.createdAt}};
        putOptional(row, "startedAt", r.startedAt);
        putOptional(row, "finishedAt", r.finishedAt);
        putOptional(row, "cancelledAt", r.cancelledAt);
        // The result is dereferenced only inside this test, because reading an empty optional is
        // undefined behaviour. A game without a result has no "result" key.
        if (r.result)
            row["result"] = resultJson(*r.result);
        // Moving hands over the nested arrays without copying them. The row is local to this pass
        // of the loop and is not read again.
        rows.push_back(std::move(row));
    }
    return {{"eventId", report.eventId}, {"rows", std::move(rows)}};
}

Json toJson(const AttendanceReport& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows) {
        // Built anew for each player, since the array is moved into that player's row below;
        // entries keep the order they have in the record.
        Json events = Json::array();
        for (const auto& e : r.events)
            events.push_back({{"type", enumName(e.type)}, {"at", e.at}, {"sequence", e.sequence}});
        Json row = {{"playerId", r.playerId},
                    {"playerName", r.playerName},
                    {"checkedInAt", r.checkedInAt},
                    {"finalStatus", enumName(r.finalStatus)},
                    {"events", std::move(events)},
                    {"complete", r.complete}};
        // "complete" is written for every row, but the two totals depend only on their own
        // optionals. A reader should check each key and not infer it from the flag.
        putOptional(row, "totalAvailableMs", r.totalAvailableMs);
        putOptional(row, "totalPausedMs", r.totalPausedMs);
        rows.push_back(std::move(row));
    }
    return {{"eventId", report.eventId}, {"rows", std::move(rows)}};
}

Json toJson(const FinanceReport& report)
{
    // The totals become the top-level object itself, and eventId and rows are added to it
    // afterwards. A total must therefore never be given the key "eventId" or "rows", or the later
    // assignment would replace it.
    Json json = financeTotalsJson(report.totals);
    json["eventId"] = report.eventId;
    Json rows = Json::array();
    for (const auto& r : report.rows) {
        Json row = {
            {"playerId", r.playerId}, {"playerName", r.playerName}, {"status", enumName(r.status)}};
        // Expected and paid amounts are independent: a row with only expectedMinor set to 500
        // shows "expectedMinor" 500 and no "paidMinor", rather than a paid amount of 0.
        putOptional(row, "expectedMinor", r.expectedMinor);
        putOptional(row, "paidMinor", r.paidMinor);
        rows.push_back(std::move(row));
    }
    json["rows"] = std::move(rows);
    return json;
}

// Used for the rows of the player statistics and also nested under "statistics" in the
// organisation ranking and the player history, so a new key shows up in all three.
Json toJson(const PlayerStatisticsRow& r)
{
    Json row = {{"playerId", r.playerId},
                {"playerName", r.playerName},
                {"skillLevel", r.skillLevel},
                {"gamesPlayed", r.gamesPlayed},
                {"wins", r.wins},
                {"losses", r.losses},
                {"winRate", r.winRate},
                {"resultlessGames", r.resultlessGames},
                {"partners", countsJson(r.partners)},
                {"opponents", countsJson(r.opponents)},
                {"courts", countsJson(r.courts)}};
    putOptional(row, "totalPlayingMs", r.totalPlayingMs);
    return row;
}

Json toJson(const PlayerStatistics& report)
{
    return {{"eventId", report.eventId}, {"rows", rowsJson(report.rows)}};
}

// Serves both the individual ranking's rows and the "ranking" object of each represented player.
// The rank is copied from the record, not derived from the position in the list.
Json toJson(const RankingRow& r)
{
    return {{"playerId", r.playerId},
            {"played", r.played},
            {"wins", r.wins},
            {"losses", r.losses},
            {"points", r.points},
            {"winRate", r.winRate},
            {"rank", r.rank},
            {"playerName", r.playerName},
            {"skillLevel", r.skillLevel}};
}

Json toJson(const IndividualRanking& report)
{
    return {{"eventId", report.eventId}, {"rows", rowsJson(report.rows)}};
}

Json toJson(const OrganisationRanking& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows)
        rows.push_back({{"organisationId", r.organisationId},
                        {"played", r.played},
                        {"wins", r.wins},
                        {"losses", r.losses},
                        {"points", r.points},
                        {"winRate", r.winRate},
                        {"rank", r.rank},
                        {"organisationName", r.organisationName}});
    // An object rather than an array, because players are looked up by the map's key. With no
    // entries it comes out as an empty object, not null.
    Json represented = Json::object();
    // The map yields its keys in sorted order, independent of the order of "rows", so the two must
    // be matched by id and not by position.
    for (const auto& [id, players] : report.representedPlayers) {
        Json list = Json::array();
        for (const auto& p : players)
            list.push_back({{"playerId", p.playerId},
                            {"playerName", p.playerName},
                            {"statistics", toJson(p.statistics)},
                            {"ranking", toJson(p.ranking)}});
        represented[id] = std::move(list);
    }
    return {{"eventId", report.eventId},
            {"rows", std::move(rows)},
            {"representedPlayers", std::move(represented)}};
}

Json toJson(const CourtUsage& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows) {
        Json row = {{"courtId", r.courtId},
                    {"courtName", r.courtName},
                    {"enabled", r.enabled},
                    {"games", r.games},
                    {"finishedGames", r.finishedGames},
                    {"cancelledGames", r.cancelledGames},
                    {"playerAppearances", r.playerAppearances}};
        // A court without a known utilization still gets its row with all its counts; only this
        // one key is missing.
        putOptional(row, "utilizationMs", r.utilizationMs);
        rows.push_back(std::move(row));
    }
    Json json = {{"eventId", report.eventId},
                 {"games", report.games},
                 {"finishedGames", report.finishedGames},
                 {"cancelledGames", report.cancelledGames},
                 {"rows", std::move(rows)}};
    putOptional(json, "totalPlayingMs", report.totalPlayingMs);
    return json;
}

// There is no player name at the top level: each row carries the name that belongs to its event.
// The nested statistics hold an id and name of their own as well.
Json toJson(const PlayerHistory& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows)
        rows.push_back({{"eventId", r.eventId},
                        {"eventName", r.eventName},
                        {"playerName", r.playerName},
                        {"eventStatus", enumName(r.eventStatus)},
                        {"statistics", toJson(r.statistics)}});
    return {{"playerId", report.playerId},
            {"eventsAttended", report.eventsAttended},
            {"gamesPlayed", report.gamesPlayed},
            {"wins", report.wins},
            {"losses", report.losses},
            {"resultlessGames", report.resultlessGames},
            {"partners", countsJson(report.partners)},
            {"opponents", countsJson(report.opponents)},
            {"courts", countsJson(report.courts)},
            {"rows", std::move(rows)}};
}

// The only top-level key is "rows", since this list spans events and each row names its own.
Json toJson(const HistoricalEvents& report)
{
    Json rows = Json::array();
    for (const auto& r : report.rows) {
        Json row = {{"eventId", r.eventId},
                    {"eventName", r.eventName},
                    {"mode", enumName(r.mode)},
                    {"format", enumName(r.format)},
                    {"status", enumName(r.status)},
                    {"createdAt", r.createdAt}};
        putOptional(row, "startedAt", r.startedAt);
        putOptional(row, "finishedAt", r.finishedAt);
        rows.push_back(std::move(row));
    }
    return {{"rows", std::move(rows)}};
}

// All fields are plain numbers, so every key is present, zeros included.
Json toJson(const LiveFigures& f)
{
    return {{"checkedIn", f.checkedIn},
            {"waiting", f.waiting},
            {"playing", f.playing},
            {"paused", f.paused},
            {"left", f.left},
            {"paid", f.paid},
            {"unpaid", f.unpaid},
            {"unrecorded", f.unrecorded},
            {"collectedMinor", f.collectedMinor},
            {"outstandingMinor", f.outstandingMinor}};
}

// The flag and the seed are always written. The policy depends on its own optional, so it can
// appear even when "available" is false.
Json toJson(const NightFairness& fairness)
{
    Json json = {{"available", fairness.available}, {"seed", fairness.seed}};
    if (fairness.policy)
        json["policy"] = enumName(*fairness.policy);
    // Without this test, default-valued comparison figures would be shown as if they had been
    // measured. Of what fairnessJson returns, only the "night" part is kept, for the matching and
    // the random draw alike, so the two can be compared side by side.
    if (fairness.available) {
        json["matching"] = fairnessJson(fairness.matching)["night"];
        json["randomDraw"] = fairnessJson(fairness.randomDraw)["night"];
    }
    return json;
}

} // namespace qv::reports
