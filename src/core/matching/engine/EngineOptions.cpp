/*
 * Checks search options one after another and returns either an unchanged copy or the error of the
 * first failed check, so a caller with several bad values learns of one at a time.
 */
#include "EngineOptions.h"

#include <cmath>
#include <string>

namespace qv::matching {
namespace {

Error optionError(std::string message)
{
    return Error::of(ErrorCode::INVALID_ENGINE_OPTIONS, std::move(message));
}

Error notPositive(const char* name)
{
    return optionError(std::string(name) + " must be a finite positive integer");
}

} // namespace

Result<EngineOptions> checkEngineOptions(const EngineOptions& options)
{
    if (options.minimumPoolSize <= 0)
        return notPositive("minimumPoolSize");
    if (options.maximumPoolSize <= 0)
        return notPositive("maximumPoolSize");
    if (options.maximumPoolSize < options.minimumPoolSize)
        return optionError("maximumPoolSize must be greater than or equal to minimumPoolSize");
    // The minimum is known not to exceed the maximum by now, so this cap bounds both: 64 passes
    // and 65 fails.
    if (options.maximumPoolSize > kMaximumSupportedPoolSize)
        return optionError("maximumPoolSize must be at most "
                           + std::to_string(kMaximumSupportedPoolSize));
    if (options.candidatesPerCourt <= 0)
        return notPositive("candidatesPerCourt");
    if (options.beamWidth <= 0)
        return notPositive("beamWidth");
    // The finiteness test is needed because NaN and positive infinity would both slip past a plain
    // comparison with 0.
    if (!std::isfinite(options.historyHalfLifeSeconds) || options.historyHalfLifeSeconds <= 0)
        return optionError("historyHalfLifeSeconds must be finite and positive");
    return options;
}

} // namespace qv::matching
