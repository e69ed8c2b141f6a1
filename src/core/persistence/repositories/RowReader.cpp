/*
 * Turns the loosely typed columns of one stored row into checked C++ values. Each public read
 * looks its column up through value(), tests the kind it needs and, on a mismatch, records an
 * error in m_error. That field is the state all reads share: once it is set, later reads skip the
 * lookup and return an empty or zero default. A default is therefore indistinguishable from real
 * data until the caller has asked failed().
 */
#include "persistence/repositories/RowReader.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"
#include "persistence/PersistenceError.h"

namespace qv::persistence {
namespace {

// Returned by address when a row lacks a column, so it lives at namespace scope and stays valid
// after value() returns.
const sqlite::Value kNull;

} // namespace

const sqlite::Value* RowReader::value(std::string_view column)
{
    const sqlite::Value* found = m_row.find(column);
    return found != nullptr ? found : &kNull;
}

void RowReader::fail(Error error)
{
    if (!m_error)
        m_error = std::move(error);
}

void RowReader::failWith(std::string message)
{
    fail(persistenceError(std::move(message)));
}

void RowReader::failKind(std::string_view column, std::string_view kind)
{
    failWith("Invalid persisted field " + std::string(column) + ": expected " + std::string(kind)
             + ".");
}

std::string RowReader::text(std::string_view column)
{
    if (failed())
        return {};
    const auto* found = sqlite::textOf(*value(column));
    if (found == nullptr) {
        failKind(column, "text");
        return {};
    }
    return *found;
}

std::optional<std::string> RowReader::optionalText(std::string_view column)
{
    if (failed())
        return std::nullopt;
    const sqlite::Value& stored = *value(column);
    if (sqlite::isNull(stored))
        return std::nullopt;
    const auto* found = sqlite::textOf(stored);
    if (found == nullptr) {
        failKind(column, "text or null");
        return std::nullopt;
    }
    return *found;
}

std::optional<std::int64_t> RowReader::optionalInteger(std::string_view column)
{
    if (failed())
        return std::nullopt;
    const sqlite::Value& stored = *value(column);
    if (sqlite::isNull(stored))
        return std::nullopt;
    const auto found = sqlite::integerOf(stored);
    // An integer outside the safe range is refused with the same message as a value that is no
    // integer at all.
    if (!found || !isSafeInteger(*found)) {
        failKind(column, "integer");
        return std::nullopt;
    }
    return found;
}

std::int64_t RowReader::integer(std::string_view column)
{
    if (failed())
        return 0;
    const auto found = sqlite::integerOf(*value(column));
    if (!found || !isSafeInteger(*found)) {
        failKind(column, "integer");
        return 0;
    }
    return *found;
}

std::optional<std::int64_t> RowReader::optionalNonNegative(std::string_view column)
{
    if (failed())
        return std::nullopt;
    const sqlite::Value& stored = *value(column);
    if (sqlite::isNull(stored))
        return std::nullopt;
    const auto found = sqlite::integerOf(stored);
    if (!found || !isSafeNonNegative(*found)) {
        failKind(column, "non-negative integer");
        return std::nullopt;
    }
    return found;
}

std::int64_t RowReader::nonNegative(std::string_view column)
{
    if (failed())
        return 0;
    const auto found = sqlite::integerOf(*value(column));
    if (!found || !isSafeNonNegative(*found)) {
        failKind(column, "non-negative integer");
        return 0;
    }
    return *found;
}

bool RowReader::flag(std::string_view column)
{
    if (failed())
        return false;
    const auto found = sqlite::integerOf(*value(column));
    // Exactly 0 and 1 pass. A stored 2 is recorded as a failure instead of being read as true.
    if (!found || (*found != 0 && *found != 1)) {
        failKind(column, "0 or 1");
        return false;
    }
    return *found == 1;
}

std::string RowReader::identifier(std::string_view column, std::string_view kind)
{
    // The id comes back exactly as stored, surrounding blanks included, because trimming would
    // produce a key that no longer matches the row. The failed() test keeps the blank check from
    // judging the empty default of a failed read.
    std::string id = text(column);
    if (!failed() && domain::isBlank(id))
        failWith(std::string(kind) + " id must not be blank.");
    return id;
}

std::string RowReader::name(std::string_view column, std::string_view subject)
{
    const std::string stored = text(column);
    if (failed())
        return {};
    // Unlike identifier(), this returns the trimmed form: "  Ann " is read as "Ann", and a text of
    // spaces alone becomes empty and fails.
    std::string trimmed = domain::trim(stored);
    if (trimmed.empty())
        failWith(std::string(subject) + " must not be blank.");
    return trimmed;
}

Json RowReader::parseObject(const std::string& text, std::string_view what)
{
    // With exceptions switched off by the last argument, malformed text yields a discarded value,
    // which has to be tested before the result is used.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        failWith("Invalid persisted " + std::string(what) + " JSON.");
        return Json::object();
    }
    // Text such as "[1]" or "null" is valid JSON and gets past the parse check, so the type needs
    // its own test.
    if (!parsed.is_object()) {
        failWith("Invalid persisted " + std::string(what) + ": expected object.");
        return Json::object();
    }
    return parsed;
}

Json RowReader::jsonObject(std::string_view column, std::string_view what)
{
    const std::string stored = text(column);
    if (failed())
        return Json::object();
    return parseObject(stored, what);
}

std::optional<Json> RowReader::optionalJsonObject(std::string_view column, std::string_view what)
{
    const auto stored = optionalText(column);
    if (failed() || !stored)
        return std::nullopt;
    Json parsed = parseObject(*stored, what);
    // parseObject() answers an empty object on failure; without this check it would look like a
    // stored "{}".
    if (failed())
        return std::nullopt;
    return parsed;
}

} // namespace qv::persistence
