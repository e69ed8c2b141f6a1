#pragma once

#include "domain/ClubEventProfile.h"
#include "domain/Court.h"
#include "foundation/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

// The club night that is running, as Home offers to resume it.
struct RunningClubNight
{
    std::string eventId;
    std::string eventName;
    std::int64_t roundNumber = 0;
    std::int64_t playerCount = 0;
    std::int64_t courtCount = 0;
};

// Which template Home starts from: the selected default, or why there is none.
enum class TemplateResolution
{
    SELECTED,
    AMBIGUOUS,
    NONE
};

struct HomeData
{
    std::optional<RunningClubNight> running;
    TemplateResolution resolution = TemplateResolution::NONE;
    std::optional<std::string> selectedTemplateId;
    std::vector<domain::ClubEventProfile> activeTemplates;
    std::vector<domain::Court> activeCourts;
};

// What the Start Club Event dialog sends: the template as the dialog was opened with it (the
// start is refused when the stored template has changed since) and tonight's values.
struct ClubEventStart
{
    domain::ClubEventProfile openedTemplate;
    std::int64_t playingDurationSeconds = 0;
    std::int64_t changeoverDurationSeconds = 0;
    std::int64_t nextRoundPreparationLeadSeconds = 0;
    std::int64_t upcomingRoundLockLeadSeconds = 0;
    bool autoStartNextRound = true;
    std::vector<std::string> enabledCourtIds;
    std::int64_t defaultFeeMinor = 0;
    domain::MatchingPolicy matchingPolicy = domain::MatchingPolicy::BALANCED_CLUB_PLAY;
};

struct StartedClubNight
{
    std::string eventId;
};

// What Home asks of the application. Answers arrive later on the GUI thread; a failure with
// code UNEXPECTED_FAILURE stands for a fault the operator cannot act on.
class HomeFacade
{
public:
    virtual ~HomeFacade() = default;

    // The running night or the templates to start one from, and the active courts.
    virtual void load(std::function<void(Result<HomeData>)> done) = 0;
    // Starts a club night; the new night is opened in this window.
    virtual void start(const ClubEventStart& request,
                       std::function<void(Result<StartedClubNight>)> done) = 0;
};

} // namespace qv::ui
