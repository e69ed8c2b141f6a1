/*
 * Prints the failed expression, an optional message and the source location to stderr, then ends
 * the process.
 */
#include "Assert.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

void assertionFailed(const char* expression, const char* message, std::source_location location)
{
    std::fprintf(stderr,
                 "Quorvel assertion failed: %s%s%s at %s:%u (%s)\n",
                 expression,
                 message ? " - " : "",
                 message ? message : "",
                 location.file_name(),
                 static_cast<unsigned>(location.line()),
                 location.function_name());
    // abort need not flush open streams, so the report is flushed first.
    std::fflush(stderr);
    std::abort();
}

} // namespace qv
