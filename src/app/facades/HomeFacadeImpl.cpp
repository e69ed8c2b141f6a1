/*
 * Gathers what the home screen needs and starts a new night, both on the window's service session.
 * Loading reads the home state, the templates, the default template and the courts in turn and
 * stops at the first failure, so the screen gets either complete data or an error; the outcome is
 * logged either way. Starting copies the operator's choices into a start request and, once the
 * night exists, stores its matching emphasis and opens it in this window. The helpers work only on
 * the session they are given, and the facade itself keeps nothing but the controller reference.
 */
#include "facades/HomeFacadeImpl.h"

#include "runtime/ClubEventHome.h"
#include "runtime/EventCommand.h"
#include "runtime/StartClubEvent.h"
#include "runtime/matching/MatchingEmphasis.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "window/WindowController.h"

#include <algorithm>

namespace qv::app {
namespace {

ui::TemplateResolution resolutionOf(services::DefaultProfileOutcome outcome)
{
    switch (outcome) {
    case services::DefaultProfileOutcome::SELECTED:
        return ui::TemplateResolution::SELECTED;
    case services::DefaultProfileOutcome::AMBIGUOUS:
        return ui::TemplateResolution::AMBIGUOUS;
    case services::DefaultProfileOutcome::NONE:
        return ui::TemplateResolution::NONE;
    }
    // Reached only when the value matches none of the cases. Leaving out a default label lets a
    // compiler point out an enumerator that the switch misses.
    return ui::TemplateResolution::NONE;
}

// These names go into the log as the reason code, so renaming one changes what log readers have to
// search for.
const char* resolutionName(ui::TemplateResolution resolution)
{
    switch (resolution) {
    case ui::TemplateResolution::SELECTED:
        return "SELECTED";
    case ui::TemplateResolution::AMBIGUOUS:
        return "AMBIGUOUS";
    case ui::TemplateResolution::NONE:
        return "NONE";
    }
    return "NONE";
}

Result<ui::HomeData> readHome(ServiceSession& session)
{
    const auto& environment = session.services.environment();
    ui::HomeData data;
    auto home = runtime::ClubEventHome(environment).getState();
    if (!home)
        return home.error();
    // data.running stays empty for every other action, and loadHome relies on that to tell a night
    // to resume from one to set up or start.
    if (home->action == runtime::HomeAction::RESUME)
        data.running = ui::RunningClubNight{
            home->eventId, home->eventName, home->roundNumber, home->playerCount, home->courtCount};

    const services::ClubEventProfileAdministration profiles(environment);
    auto all = profiles.list(session.actorUserId);
    if (!all)
        return all.error();
    for (const auto& profile : *all)
        if (profile.active)
            data.activeTemplates.push_back(profile);
    // The default comes from a lookup of its own, not from the list filtered above. The selected
    // id stays unset when the lookup names no profile.
    auto resolution = profiles.resolveDefault(session.actorUserId);
    if (!resolution)
        return resolution.error();
    data.resolution = resolutionOf(resolution->outcome);
    if (resolution->profile)
        data.selectedTemplateId = resolution->profile->id;

    auto courts = services::CourtAdministration(environment).listCourts();
    if (!courts)
        return courts.error();
    for (const auto& court : *courts)
        if (court.active)
            data.activeCourts.push_back(court);
    return data;
}

// What Home offers (resume the running night, start one, or set up a template first), and why.
Result<ui::HomeData> loadHome(ServiceSession& session)
{
    const runtime::CommandLog log(session.services.environment(), "club-event");
    auto home = readHome(session);
    if (!home) {
        // The log gets a fixed reason code whichever read failed; the error itself goes back to
        // the caller unchanged.
        log.log(diagnostics::LogLevel::ERROR,
                "club_event.home_resolved",
                {{"outcome", "ERROR"},
                 {"reasonCode", "LOAD_FAILED"},
                 {"durationMs", log.durationMs()}});
        return home;
    }
    Json context{{"durationMs", log.durationMs()}};
    auto level = diagnostics::LogLevel::INFO;
    if (home->running) {
        context["outcome"] = "RESUME";
        context["eventId"] = home->running->eventId;
        context["roundNumber"] = home->running->roundNumber;
        context["playerCount"] = home->running->playerCount;
        context["courtCount"] = home->running->courtCount;
    } else {
        // With no night running, an empty list of active templates is logged as SETUP, and one or
        // more as START. Two templates with an ambiguous default give START with reason AMBIGUOUS,
        // logged as a warning.
        context["outcome"] = home->activeTemplates.empty() ? "SETUP" : "START";
        context["reasonCode"] = resolutionName(home->resolution);
        if (home->selectedTemplateId)
            context["profileId"] = *home->selectedTemplateId;
        // Several templates claim to be the default: worth a look, though the operator can choose.
        if (home->resolution == ui::TemplateResolution::AMBIGUOUS)
            level = diagnostics::LogLevel::WARN;
    }
    log.log(level, "club_event.home_resolved", std::move(context));
    return home;
}

Result<ui::StartedClubNight> startNight(ServiceSession& session, const ui::ClubEventStart& request)
{
    const auto& environment = session.services.environment();
    runtime::StartClubEventRequest start;
    start.actorUserId = session.actorUserId;
    start.profileId = request.openedTemplate.id;
    // The template goes along as the operator opened it, not just its id, so the start has the
    // reviewed content at hand. The operator's changes travel separately in the overrides.
    start.reviewedProfile = request.openedTemplate;
    auto& overrides = start.overrides;
    overrides.playingDurationSeconds = request.playingDurationSeconds;
    overrides.changeoverDurationSeconds = request.changeoverDurationSeconds;
    overrides.nextRoundPreparationLeadSeconds = request.nextRoundPreparationLeadSeconds;
    overrides.upcomingRoundLockLeadSeconds = request.upcomingRoundLockLeadSeconds;
    overrides.autoStartNextRound = request.autoStartNextRound;
    overrides.enabledCourtIds = request.enabledCourtIds;
    overrides.defaultFeeMinor = request.defaultFeeMinor;
    overrides.matchingPolicy = request.matchingPolicy;
    auto started = runtime::StartClubEvent(environment).start(start);
    // Leaving here on a refusal means that no emphasis is stored and the window keeps the event it
    // had open.
    if (!started)
        return started.error();
    // The night keeps the template's emphasis even when the template changes later.
    runtime::MatchingEmphasis emphasis(session.services.preferences());
    // This has to follow the start, because the emphasis is stored under the id of the new event.
    emphasis.setForEvent(started->event.id, emphasis.forTemplate(request.openedTemplate.id));
    // The new night becomes this window's open event, so this window controls it.
    if (session.eventSession)
        session.eventSession->open(started->event.id);
    // The night has started even if the window has no event session to open it in, so the id is
    // answered in both cases.
    return ui::StartedClubNight{started->event.id};
}

} // namespace

HomeFacadeImpl::HomeFacadeImpl(WindowController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{}

// loadHome already has the shape of a session task, so it is passed directly; the text is for the
// case that no session is available.
void HomeFacadeImpl::load(std::function<void(Result<ui::HomeData>)> done)
{
    m_controller.withSession<ui::HomeData>(
        this, tr("Club Event configuration is unavailable."), loadHome, std::move(done));
}

// The request is copied into the task because the caller's reference may be gone by the time the
// task runs.
void HomeFacadeImpl::start(const ui::ClubEventStart& request,
                           std::function<void(Result<ui::StartedClubNight>)> done)
{
    m_controller.withSession<ui::StartedClubNight>(
        this,
        tr("Club Event start is unavailable."),
        [request](ServiceSession& session) { return startNight(session, request); },
        std::move(done));
}

} // namespace qv::app
