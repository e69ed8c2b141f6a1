/*
 * Reduces the dispositions to distinct player ids in one pass.
 */
#include "ExclusionList.h"

#include <algorithm>

namespace qv::runtime {

std::vector<std::string>
exclusionList(const std::vector<domain::EventPlayerDisposition>& dispositions)
{
    std::vector<std::string> excluded;
    for (const auto& disposition : dispositions) {
        if (disposition.futureDisposition == domain::FutureDisposition::RETURN_TO_WAITING)
            continue;
        // Searching the result itself drops repeats while keeping first-seen order, which a set
        // would lose.
        if (std::find(excluded.begin(), excluded.end(), disposition.playerId) == excluded.end())
            excluded.push_back(disposition.playerId);
    }
    return excluded;
}

} // namespace qv::runtime
