/*
 * Answers one matching request read as JSON from standard input. MatchCommand::run reads and
 * parses the text, and handle picks the arguments apart and calls the matching adapter for the
 * named operation. Each path ends in an Outcome, which holds the value or the error and tells an
 * unreadable request from a refusal by matching. run turns that into the printed object and the
 * exit status, so a failure is also reported as JSON on standard output.
 */
#include "commands/MatchCommand.h"

#include "domain/ProposedRoundJson.h"
#include "foundation/JsonInput.h"
#include "matching/MatchingSnapshotJson.h"
#include "matching/engine/EngineJson.h"
#include "runtime/matching/MatchingAdapter.h"

#include <istream>
#include <ostream>
#include <string>

namespace qv::cli {
namespace {

// A request is a few hundred kilobytes even for a long night of a large club.
constexpr std::size_t kMaximumRequestBytes = 64u << 20;

constexpr int kRefusedStatus = kCommandFailedStatus;
constexpr int kBadInputStatus = kUsageStatus;

Result<std::string> readRequest(std::istream& in)
{
    std::string text;
    char buffer[1 << 16];
    // The last block is usually short, which makes read fail although bytes arrived, so gcount
    // decides. For 70000 bytes the loop appends 65536, then 4464, and stops when the next read
    // brings none.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so the text overshoots the limit by at most one block before
        // it is refused. Exactly 64 MiB is still accepted.
        if (text.size() > kMaximumRequestBytes)
            return Error::of(ErrorCode::INVALID_ARGUMENT, "The request is larger than 64 MiB.");
    }
    return text;
}

Json failure(const Error& error)
{
    return {{"ok", false},
            {"error", {{"code", std::string(error.codeName())}, {"message", error.message}}}};
}

// Looks up a required member and passes it to `read`, whose signature also fixes T. A missing
// member and a malformed one both come back as an error.
template <typename T>
Result<T>
readMember(const JsonInput& arguments, std::string_view key, Result<T> (*read)(const JsonInput&))
{
    auto member = arguments.member(key);
    if (!member)
        return member.error();
    return read(*member);
}

// Keeps three cases apart: an absent member gives an empty optional, a readable one its value, and
// a present but malformed one an error rather than being taken as absent.
template <typename T>
Result<std::optional<T>>
readOptional(const JsonInput& arguments, std::string_view key, Result<T> (*read)(const JsonInput&))
{
    auto member = arguments.optionalMember(key);
    if (!member)
        return member.error();
    if (!*member)
        return std::optional<T>();
    auto value = read(**member);
    if (!value)
        return value.error();
    return std::optional<T>(std::move(value).value());
}

Result<bool> wantsTrace(const JsonInput& arguments)
{
    auto member = arguments.optionalMember("captureTrace");
    if (!member)
        return member.error();
    // Leaving captureTrace out means no trace; a value that is present is read as a boolean, and a
    // failure of that read is passed on.
    return *member ? (*member)->boolean() : Result<bool>(false);
}

// The result of one request: the adapter's answer, or the input's fault. `badInput` tells
// which, for the exit status.
struct Outcome
{
    Result<Json> result;
    bool badInput = false;
};

// Wraps the adapter's answer. A refusal leaves badInput false, which leads to the refused status,
// and drops the trace; on success the trace, when given, is added to the value as
// diagnosticSummary.
template <typename T>
Outcome answered(Result<T> result, const matching::DiagnosticSummary* trace = nullptr)
{
    if (!result)
        return {std::move(result).error()};
    Json value = runtime::toJson(*result);
    if (trace)
        value["diagnosticSummary"] = matching::toJson(*trace);
    return {std::move(value)};
}

Outcome badInput(Error error)
{
    return {std::move(error), true};
}

Outcome handle(const runtime::MatchingAdapter& adapter, const Json& request)
{
    const JsonInput input(request, "request");
    auto operationMember = input.member("operation");
    if (!operationMember)
        return badInput(operationMember.error());
    auto operation = operationMember->string();
    if (!operation)
        return badInput(operation.error());
    auto argumentsMember = input.member("arguments");
    if (!argumentsMember)
        return badInput(argumentsMember.error());
    const JsonInput& arguments = *argumentsMember;

    // All operations need the snapshot, so it is read before the name is examined. A request with
    // an unknown operation and no snapshot is therefore told about the snapshot first.
    auto snapshot = readMember(arguments, "snapshot", matching::readMatchingSnapshot);
    if (!snapshot)
        return badInput(snapshot.error());

    if (*operation == "generateRound") {
        auto selection = readOptional(arguments, "selection", matching::readRoundSelection);
        auto trace = wantsTrace(arguments);
        if (!selection)
            return badInput(selection.error());
        if (!trace)
            return badInput(trace.error());
        matching::DiagnosticSummary summary;
        // A null pointer tells the adapter that no trace is wanted. Otherwise it points at the
        // local summary, which the call fills before answered copies it into the value.
        auto* traced = *trace ? &summary : nullptr;
        return answered(adapter.generateRound(*snapshot, *selection, traced), traced);
    }
    if (*operation == "getNextMatch") {
        auto courtMember = arguments.member("courtId");
        if (!courtMember)
            return badInput(courtMember.error());
        auto courtId = courtMember->string();
        auto trace = wantsTrace(arguments);
        if (!courtId)
            return badInput(courtId.error());
        if (!trace)
            return badInput(trace.error());
        matching::DiagnosticSummary summary;
        auto* traced = *trace ? &summary : nullptr;
        return answered(adapter.getNextMatch(*snapshot, *courtId, traced), traced);
    }
    if (*operation == "validateProposedGame" || *operation == "explainProposedGame") {
        auto game = readMember(arguments, "game", domain::readProposedGame);
        if (!game)
            return badInput(game.error());
        // Returns before the policy is read, so a policy sent with explainProposedGame is ignored,
        // even a malformed one.
        if (*operation == "explainProposedGame")
            return answered(adapter.explainProposedGame(*snapshot, *game));
        auto policy = readOptional(arguments, "policy", matching::readValidationPolicy);
        if (!policy)
            return badInput(policy.error());
        return answered(adapter.validateProposedGame(*snapshot, *game, *policy));
    }
    return badInput(operationMember->error(
        "must be one of generateRound, getNextMatch, validateProposedGame, explainProposedGame"));
}

} // namespace

std::string MatchCommand::usage() const
{
    return "Usage: quorvel-cli match < request.json\n\n"
           "Reads one JSON object from standard input, {\"operation\": NAME, \"arguments\": "
           "{...}},\n"
           "asks matching and prints {\"ok\": true, \"value\": ...} or\n"
           "{\"ok\": false, \"error\": {\"code\", \"message\"}}. Operations and arguments:\n"
           "  generateRound         snapshot, selection (courtIds, excludedPlayerIds), "
           "captureTrace\n"
           "  getNextMatch          snapshot, courtId, captureTrace\n"
           "  validateProposedGame  snapshot, game (courtId, format, teams, source), policy\n"
           "                        (relaxedPriorities)\n"
           "  explainProposedGame   snapshot, game\n"
           "The snapshot holds the night's records: event, players, courts, eventCourts,\n"
           "attendance, games, pairings and now. Exit status: 0 answered, 1 refused by matching,\n"
           "2 unreadable request.\n";
}

int MatchCommand::run(const CommandLine&, Console& console)
{
    // Holds a failure from the start, because an Outcome needs a Result; both the try block and
    // the handler replace it.
    Outcome outcome{Error::of(ErrorCode::UNEXPECTED_FAILURE)};
    try {
        const runtime::MatchingAdapter adapter;
        auto text = readRequest(console.in);
        // A failed read is carried on as a failed request, so oversized text and broken JSON both
        // end as bad input.
        auto request = text ? parseJsonInput(*text) : Result<Json>(text.error());
        outcome = request ? handle(adapter, *request) : badInput(request.error());
    } catch (const std::exception&) {
        // Nothing here throws on purpose; running out of memory is the one way left.
        outcome = {Error::of(ErrorCode::UNEXPECTED_FAILURE)};
    }
    const Json printed = outcome.result ? Json{{"ok", true}, {"value", *outcome.result}}
                                        : failure(outcome.result.error());
    // Text that is not valid UTF-8 is replaced while printing; the default handling would throw
    // here, outside the try block.
    console.out << printed.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    if (outcome.result)
        return 0;
    return outcome.badInput ? kBadInputStatus : kRefusedStatus;
}

} // namespace qv::cli
