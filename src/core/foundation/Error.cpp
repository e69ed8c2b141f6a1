/*
 * Builds errors from a code, with either its standard or a given message, and formats them as text
 * for logs and streams.
 */
#include "Error.h"

namespace qv {

Error Error::of(ErrorCode code)
{
    return Error{code, std::string(defaultMessage(code)), Json::object()};
}

Error Error::of(ErrorCode code, std::string message, Json details)
{
    return Error{code, std::move(message), std::move(details)};
}

std::string Error::describe() const
{
    std::string text(codeName());
    text += ": ";
    text += message;
    // An empty details object is left out, so no trailing "{}" appears.
    if (!details.empty())
        text += " " + details.dump();
    return text;
}

std::ostream& operator<<(std::ostream& stream, const Error& error)
{
    return stream << error.describe();
}

} // namespace qv
