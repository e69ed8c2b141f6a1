#pragma once

#include "domain/EnumText.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>

namespace qv::runtime {

enum class HomeAction
{
    // A club night is running: Home offers to go back to it.
    RESUME,
    // No club night runs: Home offers to start one.
    START
};

struct ClubEventHomeState
{
    HomeAction action = HomeAction::START;
    // The rest only with RESUME.
    std::string eventId;
    std::string eventName;
    // 0 before the first round, or when the night has no clock.
    std::int64_t roundNumber = 0;
    // Players checked in who have not left.
    std::int64_t playerCount = 0;
    std::int64_t courtCount = 0;
};

// What Home offers: the running club night (the first by id, should there be more), or to
// start one. A running administered event is not a club night.
class ClubEventHome
{
public:
    explicit ClubEventHome(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Fails only on a storage fault.
    Result<ClubEventHomeState> getState() const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::HomeAction>
{
    static constexpr std::array values{
        std::pair{runtime::HomeAction::RESUME, std::string_view{"RESUME"}},
        std::pair{runtime::HomeAction::START, std::string_view{"START"}},
    };
};

} // namespace qv::domain
