/*
 * Parses JSON text and then reads the values step by step, returning an Error where the input does
 * not fit. Text passes a depth count before it reaches the parser. From a JsonInput, member,
 * optionalMember and elements hand back new readers with longer paths, and the typed readers test
 * the JSON type before converting, because nlohmann's get throws on a mismatch. Readers point into
 * the parsed document, which must stay in place while they are used.
 */
#include "JsonInput.h"

#include "foundation/JsonNumber.h"

#include <string>

namespace qv {
namespace {

// The deepest nesting of arrays and objects in JSON text, strings skipped. Only counts; the
// parser decides whether the text is JSON at all.
std::size_t nestingDepth(std::string_view text, std::size_t stopAbove)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so the inner quote in "a\"[" does not
            // end the string and the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level too many settles the answer, so the rest of the text is not scanned.
            if (deepest > stopAbove)
                break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above keeps a stray closing bracket from wrapping the unsigned count.
            --depth;
        }
    }
    return deepest;
}

} // namespace

Result<Json> parseJsonInput(std::string_view text, std::size_t maximumDepth)
{
    if (nestingDepth(text, maximumDepth) > maximumDepth)
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "The input nests deeper than " + std::to_string(maximumDepth)
                             + " levels.");
    // The false turns off exceptions: bad text yields a discarded value, which is tested next.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return Error::of(ErrorCode::INVALID_ARGUMENT, "The input is not valid JSON.");
    return json;
}

Error JsonInput::error(std::string_view problem) const
{
    return Error::of(ErrorCode::INVALID_ARGUMENT, m_path + " " + std::string(problem));
}

Result<void> JsonInput::expectObject() const
{
    if (!m_value->is_object())
        return error("must be an object");
    return success();
}

Result<JsonInput> JsonInput::member(std::string_view key) const
{
    if (auto object = expectObject(); !object)
        return object.error();
    const auto found = m_value->find(key);
    // The path is extended before the check so that the refusal names the missing member, not its
    // parent.
    const std::string path = m_path + "." + std::string(key);
    if (found == m_value->end() || found->is_null())
        return Error::of(ErrorCode::INVALID_ARGUMENT, path + " is required");
    return JsonInput(*found, path);
}

Result<std::optional<JsonInput>> JsonInput::optionalMember(std::string_view key) const
{
    if (auto object = expectObject(); !object)
        return object.error();
    const auto found = m_value->find(key);
    if (found == m_value->end() || found->is_null())
        return std::optional<JsonInput>();
    return std::optional<JsonInput>(JsonInput(*found, m_path + "." + std::string(key)));
}

Result<std::vector<JsonInput>> JsonInput::elements() const
{
    if (!m_value->is_array())
        return error("must be an array");
    std::vector<JsonInput> elements;
    elements.reserve(m_value->size());
    for (std::size_t index = 0; index < m_value->size(); ++index)
        elements.emplace_back((*m_value)[index], m_path + "[" + std::to_string(index) + "]");
    return elements;
}

Result<std::string> JsonInput::string() const
{
    if (!m_value->is_string())
        return error("must be a string");
    return m_value->get<std::string>();
}

Result<bool> JsonInput::boolean() const
{
    if (!m_value->is_boolean())
        return error("must be true or false");
    return m_value->get<bool>();
}

Result<std::int64_t> JsonInput::wholeNumber(std::int64_t notWhole) const
{
    if (!m_value->is_number())
        return error("must be a number");
    // 1000.0 reads as 1000, while 1.5 gives notWhole; a value that is no number at all has already
    // been refused above.
    return jsonSafeInteger(*m_value).value_or(notWhole);
}

Result<std::vector<std::string>> JsonInput::strings() const
{
    auto items = elements();
    if (!items)
        return items.error();
    std::vector<std::string> values;
    values.reserve(items->size());
    for (const auto& item : *items) {
        // The first element that is not a string ends the read, and the error carries that
        // element's indexed path.
        auto text = item.string();
        if (!text)
            return text.error();
        values.push_back(std::move(text).value());
    }
    return values;
}

} // namespace qv
