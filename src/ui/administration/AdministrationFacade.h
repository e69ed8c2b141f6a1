#pragma once

#include "domain/ClubEventProfile.h"
#include "domain/Court.h"
#include "domain/Event.h"
#include "domain/Organisation.h"
#include "domain/Person.h"
#include "domain/Player.h"
#include "domain/User.h"
#include "foundation/Result.h"
#include "matching/engine/EngineEnums.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

// What the player form sends (names are trimmed by the form).
struct PlayerDetails
{
    std::string firstName;
    std::string lastName;
    int skillLevel = 1;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
};

// What the user form sends; email and phone are absent when left blank.
struct UserDetails
{
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    domain::Role role = domain::Role::OPERATOR;
};

// One row of the user list: the user and whether a PIN is set (without one nobody can sign in
// as that user).
struct UserRow
{
    domain::User user;
    bool hasPin = false;
    // The user is the one signed in here (deactivating oneself is confirmed first).
    bool signedIn = false;
};

// What the template screen works on: the organisation's templates and every court in creation
// order (the screen offers the active ones).
struct TemplateCatalogue
{
    std::vector<domain::ClubEventProfile> templates;
    std::vector<domain::Court> courts;
    // The matching emphasis chosen on this computer, by template id; skill balance when absent.
    std::map<std::string, matching::MatchingPolicy> emphasis;
};

// What the event form sends.
struct EventDetails
{
    std::string name;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::EventConfiguration configuration;
    std::optional<std::int64_t> feeMinor;
};

// An event as stored, with the revision a change must be based on.
struct EventRecord
{
    domain::Event event;
    std::int64_t revision = 0;
};

// The club's permanent data as the administration screens change it. Every call adds the
// signed-in user as actor and answers later, on the GUI thread, with the service's result:
// a refusal carries the message to show. Without a signed-in user or running services each
// call fails with AUTHENTICATION_REQUIRED and the area's "... is unavailable." message.
class AdministrationFacade
{
public:
    template <typename T>
    using Done = std::function<void(Result<T>)>;

    virtual ~AdministrationFacade() = default;

    // The owner organisation (nothing before setup); its name and default event fee.
    virtual void getOwnerOrganisation(Done<std::optional<domain::Organisation>> done) = 0;
    virtual void updateOwnerName(const std::string& name, Done<domain::Organisation> done) = 0;
    virtual void updateDefaultEventFee(std::int64_t amountMinor,
                                       Done<domain::Organisation> done) = 0;

    // Club players, in creation order.
    virtual void listPlayers(Done<std::vector<domain::Player>> done) = 0;
    virtual void createPlayer(const PlayerDetails& details, Done<domain::Player> done) = 0;
    virtual void updatePlayer(const std::string& playerId,
                              const PlayerDetails& details,
                              Done<domain::Player> done) = 0;
    virtual void
    setPlayerActive(const std::string& playerId, bool active, Done<domain::Player> done) = 0;

    // Club courts, in creation order.
    virtual void listCourts(Done<std::vector<domain::Court>> done) = 0;
    virtual void createCourt(const std::string& name, Done<domain::Court> done) = 0;
    virtual void updateCourtName(const std::string& courtId,
                                 const std::string& name,
                                 Done<domain::Court> done) = 0;
    virtual void
    setCourtActive(const std::string& courtId, bool active, Done<domain::Court> done) = 0;

    // Users of the owner organisation, ordered by id.
    virtual void listUsers(Done<std::vector<UserRow>> done) = 0;
    virtual void createUser(const UserDetails& details, Done<domain::User> done) = 0;
    virtual void
    updateUser(const std::string& userId, const UserDetails& details, Done<domain::User> done) = 0;
    virtual void setUserActive(const std::string& userId, bool active, Done<domain::User> done) = 0;
    virtual void setPin(const std::string& userId, const std::string& pin, Done<void> done) = 0;

    // Event templates. A new template gets its id and organisation from the facade.
    virtual void loadTemplates(Done<TemplateCatalogue> done) = 0;
    // The emphasis is kept on this computer beside the stored template.
    virtual void createTemplate(const domain::ClubEventProfile& profile,
                                matching::MatchingPolicy emphasis,
                                Done<domain::ClubEventProfile> done) = 0;
    virtual void updateTemplate(const domain::ClubEventProfile& profile,
                                matching::MatchingPolicy emphasis,
                                Done<domain::ClubEventProfile> done) = 0;

    // Events administered directly, newest first.
    virtual void listEvents(Done<std::vector<domain::Event>> done) = 0;
    virtual void openEvent(const std::string& eventId, Done<EventRecord> done) = 0;
    virtual void createEvent(const EventDetails& details, Done<domain::Event> done) = 0;
    virtual void updateEvent(const std::string& eventId,
                             std::int64_t expectedRevision,
                             const EventDetails& details,
                             Done<EventRecord> done) = 0;
    virtual void startEvent(const std::string& eventId,
                            std::int64_t expectedRevision,
                            Done<EventRecord> done) = 0;
    virtual void finishEvent(const std::string& eventId,
                             std::int64_t expectedRevision,
                             Done<EventRecord> done) = 0;
    virtual void cancelEvent(const std::string& eventId,
                             std::int64_t expectedRevision,
                             Done<EventRecord> done) = 0;
};

} // namespace qv::ui
