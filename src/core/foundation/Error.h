#pragma once

#include "foundation/ErrorCode.h"
#include "foundation/Json.h"

#include <ostream>
#include <string>

namespace qv {

// A failure as the system reports it: a code callers branch on, a message shown to the
// operator unchanged, and optional details (ids, revisions) as a JSON object.
struct Error
{
    ErrorCode code = ErrorCode::UNEXPECTED_FAILURE;
    std::string message;
    Json details = Json::object();

    // An error with the code's standard message.
    static Error of(ErrorCode code);
    static Error of(ErrorCode code, std::string message, Json details = Json::object());

    [[nodiscard]] std::string_view codeName() const { return errorCodeName(code); }
    // "CODE: message", for logs and test output.
    [[nodiscard]] std::string describe() const;

    friend bool operator==(const Error&, const Error&) = default;
};

std::ostream& operator<<(std::ostream& stream, const Error& error);

} // namespace qv
