#pragma once

#include "foundation/Result.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace qv::bench {

// Stops building a fixture with the failure's description.
inline void check(const Result<void>& result, const char* what)
{
    if (!result)
        throw std::runtime_error(std::string(what) + ": " + result.error().describe());
}

// The process's one fixture made by `make` (a generated club is costly), built on first use;
// nullptr, with the reason in `failure`, when building it threw. Each call site keeps its own.
template <typename Fixture, typename Make>
Fixture* sharedFixture(Make make, std::string& failure)
{
    static std::string reason;
    static std::unique_ptr<Fixture> fixture = [&]() -> std::unique_ptr<Fixture> {
        try {
            return make();
        } catch (const std::exception& error) {
            reason = error.what();
            return nullptr;
        }
    }();
    failure = reason;
    return fixture.get();
}

} // namespace qv::bench
