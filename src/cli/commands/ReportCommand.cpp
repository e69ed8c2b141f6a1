/*
 * Prints one named report as JSON. The table in kinds() maps each report name to the argument it
 * needs and to a function that calls ReportingService and converts the answer. run() looks the
 * name up, checks the needed argument, opens the club storage and only then calls that function,
 * so a usage mistake never opens storage.
 */
#include "commands/ReportCommand.h"

#include "commands/ListingServices.h"
#include "commands/StorageCommand.h"
#include "reports/ReportJson.h"
#include "reports/ReportingService.h"

#include <map>
#include <ostream>

namespace qv::cli {
namespace {

// Each field is empty when its option was not given.
struct ReportArguments
{
    std::optional<std::string> event;
    std::optional<std::string> player;
};

// The one argument a report cannot do without; an optional --player filter does not count here.
enum class Needs
{
    EVENT,
    PLAYER,
    NOTHING
};

// The run functions dereference the needed argument unchecked, so needs must name the argument
// they use and must be checked before the call.
struct ReportKind
{
    Needs needs;
    std::function<Result<Json>(const reports::ReportingService&, const ReportArguments&)> run;
};

// Passes an error through unchanged; otherwise the type R selects the toJson overload.
template <typename R>
Result<Json> asJson(Result<R> report)
{
    if (!report)
        return report.error();
    return reports::toJson(*report);
}

const std::map<std::string, ReportKind>& kinds()
{
    using S = reports::ReportingService;
    using A = ReportArguments;
    // Built on the first call and kept, so iterators from separate kinds() calls belong to the
    // same map and may be compared.
    static const std::map<std::string, ReportKind> all{
        {"summary",
         {Needs::EVENT,
          [](const S& s, const A& a) { return asJson(s.getEventSummary(*a.event)); }}},
        {"games",
         {Needs::EVENT,
          [](const S& s, const A& a) {
              // Starts from the query for the whole event; an empty playerId leaves it unnarrowed.
              auto query = reports::GameQuery::all(*a.event);
              query.playerId = a.player;
              return asJson(s.getGameHistory(query));
          }}},
        {"attendance",
         {Needs::EVENT,
          [](const S& s, const A& a) {
              return asJson(s.getAttendanceReport({*a.event, a.player}));
          }}},
        {"finance",
         {Needs::EVENT,
          [](const S& s, const A& a) { return asJson(s.getFinanceReport(*a.event)); }}},
        {"player-statistics",
         {Needs::EVENT,
          [](const S& s, const A& a) {
              return asJson(s.getPlayerStatistics({*a.event, a.player}));
          }}},
        {"individual-ranking",
         {Needs::EVENT,
          [](const S& s, const A& a) { return asJson(s.getIndividualRanking(*a.event)); }}},
        {"organisation-ranking",
         {Needs::EVENT,
          [](const S& s, const A& a) { return asJson(s.getOrganisationRanking(*a.event)); }}},
        {"court-usage",
         {Needs::EVENT, [](const S& s, const A& a) { return asJson(s.getCourtUsage(*a.event)); }}},
        {"live",
         {Needs::EVENT, [](const S& s, const A& a) { return asJson(s.getLiveFigures(*a.event)); }}},
        {"fairness",
         {Needs::EVENT, [](const S& s, const A& a) { return asJson(s.getFairness(*a.event)); }}},
        {"player-history",
         {Needs::PLAYER,
          [](const S& s, const A& a) { return asJson(s.getPlayerHistory(*a.player)); }}},
        {"events",
         {Needs::NOTHING, [](const S& s, const A&) { return asJson(s.listHistoricalEvents({})); }}},
    };
    return all;
}

} // namespace

std::string ReportCommand::usage() const
{
    std::string text = "Usage: quorvel-cli report NAME [--event ID] [--player ID]\n\n"
                       "Prints one report as JSON; money in whole cents, times in epoch\n"
                       "milliseconds. Reports needing --event: summary, games, attendance,\n"
                       "finance, player-statistics, individual-ranking, organisation-ranking,\n"
                       "court-usage, live (the Live Board's attendance and finance figures) and\n"
                       "fairness; --player narrows games, attendance and player-statistics to\n"
                       "one player. player-history needs --player. events lists every event.\n";
    return text;
}

int ReportCommand::run(const CommandLine& line, Console& console)
{
    const auto& words = line.positional();
    // Anything but exactly one word counts as not found: "report" alone and "report games extra"
    // both end in the usage text.
    const auto found = words.size() == 1 ? kinds().find(words.front()) : kinds().end();
    if (found == kinds().end()) {
        console.err << usage();
        return kUsageStatus;
    }
    const ReportArguments arguments{line.value("event"), line.value("player")};
    const auto& kind = found->second;
    if ((kind.needs == Needs::EVENT && !arguments.event)
        || (kind.needs == Needs::PLAYER && !arguments.player)) {
        // For example, "report finance" without --event prints "quorvel-cli report finance:
        // --event ID is required".
        console.err << "quorvel-cli report " << found->first << ": --"
                    << (kind.needs == Needs::EVENT ? "event" : "player") << " ID is required\n";
        return kUsageStatus;
    }
    auto opened = openClubStorage(console);
    if (!opened)
        return kStorageUnavailableStatus;
    // Built from the client of the opened storage, so it is declared after it and destroyed before
    // it.
    ListingServices services(opened->storage->client());
    const reports::ReportingService reporting(services.environment());
    auto report = kind.run(reporting, arguments);
    if (!report) {
        console.err << report.error().codeName() << ": " << report.error().message << "\n";
        return kCommandFailedStatus;
    }
    // The replace handler writes U+FFFD for invalid UTF-8 in stored text, where the default
    // handler would throw and lose the whole report.
    console.out << report->dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
