/*
 * Looks up error names and messages in one table expanded from QV_ERROR_CODES, with entries in
 * enum order.
 */
#include "ErrorCode.h"

#include <array>

namespace qv {
namespace {

struct CodeEntry
{
    ErrorCode code;
    std::string_view name;
    std::string_view message;
};

constexpr std::array s_codes = {
#define QV_ERROR_CODE_ENTRY(name, message) CodeEntry{ErrorCode::name, #name, message},
    QV_ERROR_CODES(QV_ERROR_CODE_ENTRY)
#undef QV_ERROR_CODE_ENTRY
};

} // namespace

std::string_view errorCodeName(ErrorCode code)
{
    // The enum comes from the same list, so a code's value is its index: USER_INACTIVE is 1 and
    // reads the second entry.
    return s_codes.at(static_cast<std::size_t>(code)).name;
}

std::string_view defaultMessage(ErrorCode code)
{
    return s_codes.at(static_cast<std::size_t>(code)).message;
}

std::optional<ErrorCode> errorCodeFromName(std::string_view name)
{
    for (const auto& entry : s_codes) {
        if (entry.name == name)
            return entry.code;
    }
    return std::nullopt;
}

} // namespace qv
