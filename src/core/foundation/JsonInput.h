#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The deepest nesting of arrays and objects accepted from outside input.
inline constexpr std::size_t kMaximumJsonDepth = 64;

// Parses JSON text from outside the program. Refuses, as INVALID_ARGUMENT, text that is not
// JSON (or not UTF-8) and text nested deeper than `maximumDepth`, before any value is built.
Result<Json> parseJsonInput(std::string_view text, std::size_t maximumDepth = kMaximumJsonDepth);

// One value of JSON input and where it sits ("arguments.snapshot.players[2]"), so that every
// refusal names the member at fault: "arguments.snapshot.players[2].skillLevel must be a
// number". Refusals are INVALID_ARGUMENT. The value must outlive the reader.
class JsonInput
{
public:
    JsonInput(const Json& value, std::string path)
        : m_value(&value)
        , m_path(std::move(path))
    {}

    [[nodiscard]] const Json& value() const { return *m_value; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] Error error(std::string_view problem) const;

    // A member of an object: required, or optional (absent and null both count as absent).
    [[nodiscard]] Result<JsonInput> member(std::string_view key) const;
    [[nodiscard]] Result<std::optional<JsonInput>> optionalMember(std::string_view key) const;
    [[nodiscard]] Result<std::vector<JsonInput>> elements() const;

    [[nodiscard]] Result<std::string> string() const;
    [[nodiscard]] Result<bool> boolean() const;
    // A number read as a whole number. A number that is not a safe integer (1.5, -1e300) reads
    // as `notWhole`, so that the rules checking the value refuse it in their own words.
    [[nodiscard]] Result<std::int64_t> wholeNumber(std::int64_t notWhole) const;
    [[nodiscard]] Result<std::vector<std::string>> strings() const;

    // Text that must be one of `names`, read with `parse` (nullopt for unknown text).
    template <typename E, typename Parse, typename Names>
    Result<E> enumeration(Parse parse, const Names& names) const
    {
        auto text = string();
        if (!text)
            return text.error();
        if (auto value = parse(*text))
            return *value;
        std::string allowed;
        for (const auto& name : names) {
            if (!allowed.empty())
                allowed += ", ";
            allowed += name;
        }
        return error("must be one of " + allowed);
    }

private:
    [[nodiscard]] Result<void> expectObject() const;

    const Json* m_value;
    std::string m_path;
};

} // namespace qv
