/*
 * Writes proposed games and rounds as JSON and reads a single game back from input. The round
 * writer builds on the game writer, so a game has the same shape alone and inside a round. The
 * reader takes the members in a fixed order and returns the first error it meets, so no partly
 * filled game reaches the caller.
 */
#include "ProposedRoundJson.h"

namespace qv::domain {
namespace {

// The names passed along come from the enum's own table, so a value added there joins the list
// without a change here.
template <typename E>
Result<E> readEnum(const JsonInput& input)
{
    std::vector<std::string_view> names;
    for (const auto& entry : EnumNames<E>::values)
        names.push_back(entry.second);
    return input.enumeration<E>([](const std::string& text) { return enumFromName<E>(text); },
                                names);
}

} // namespace

Json toJson(const ProposedGame& game)
{
    Json teams = Json::array();
    // The double braces matter: they make an object with one member, where a single pair would
    // make a two-element array of the key and the list.
    for (const auto& team : game.teams)
        teams.push_back({{"playerIds", team.playerIds}});
    return {{"courtId", game.courtId},
            {"format", enumName(game.format)},
            {"teams", std::move(teams)},
            {"source", enumName(game.source)}};
}

Json toJson(const ProposedRound& round)
{
    Json assignments = Json::array();
    for (const auto& game : round.assignments)
        assignments.push_back(toJson(game));
    return {{"eventId", round.eventId},
            {"assignments", std::move(assignments)},
            {"unassignedCourtIds", round.unassignedCourtIds},
            {"createdAt", round.createdAt}};
}

Result<ProposedGame> readProposedGame(const JsonInput& input)
{
    ProposedGame game;
    auto courtId = input.member("courtId");
    if (!courtId)
        return courtId.error();
    auto court = courtId->string();
    if (!court)
        return court.error();
    game.courtId = std::move(court).value();

    auto format = input.member("format");
    if (!format)
        return format.error();
    auto formatValue = readEnum<EventFormat>(*format);
    if (!formatValue)
        return formatValue.error();
    game.format = *formatValue;

    auto teams = input.member("teams");
    if (!teams)
        return teams.error();
    auto teamList = teams->elements();
    if (!teamList)
        return teamList.error();
    // Teams keep their input order, and their number is not checked here: one team or three are
    // read as readily as two.
    for (const auto& team : *teamList) {
        auto playerIds = team.member("playerIds");
        if (!playerIds)
            return playerIds.error();
        auto ids = playerIds->strings();
        if (!ids)
            return ids.error();
        game.teams.push_back(Team{std::move(ids).value()});
    }

    auto source = input.member("source");
    if (!source)
        return source.error();
    auto sourceValue = readEnum<ProposalSource>(*source);
    if (!sourceValue)
        return sourceValue.error();
    game.source = *sourceValue;
    return game;
}

} // namespace qv::domain
