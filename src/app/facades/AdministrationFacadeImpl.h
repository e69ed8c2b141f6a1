/*
 * Declares the QObject that implements ui::AdministrationFacade on top of a WindowController. Each
 * public call takes a Done callback and returns nothing; its outcome, value or error, arrives
 * through that callback. Callers keep the revision from an EventRecord and send it back with the
 * next change to that event. Two private helpers add work between a service's answer and the
 * callback: one refreshes records held in the window's state, the other runs the three lifecycle
 * actions.
 */
#pragma once

#include "administration/AdministrationFacade.h"

#include <QObject>
#include <QString>

namespace qv::app {

class WindowController;

// The administration screens' calls, run on the window's service thread with the signed-in
// user as actor. It lives as long as the screen that uses it: answers that arrive after the
// screen closed are dropped.
class AdministrationFacadeImpl final : public QObject, public ui::AdministrationFacade
{
    Q_OBJECT

public:
    // The controller is held by reference and not owned. A parent, if given, deletes this object
    // with itself, following the usual QObject rule.
    explicit AdministrationFacadeImpl(WindowController& controller, QObject* parent = nullptr);

    void getOwnerOrganisation(Done<std::optional<domain::Organisation>> done) override;
    void updateOwnerName(const std::string& name, Done<domain::Organisation> done) override;
    void updateDefaultEventFee(std::int64_t amountMinor, Done<domain::Organisation> done) override;

    void listPlayers(Done<std::vector<domain::Player>> done) override;
    void createPlayer(const ui::PlayerDetails& details, Done<domain::Player> done) override;
    void updatePlayer(const std::string& playerId,
                      const ui::PlayerDetails& details,
                      Done<domain::Player> done) override;
    void
    setPlayerActive(const std::string& playerId, bool active, Done<domain::Player> done) override;

    void listCourts(Done<std::vector<domain::Court>> done) override;
    void createCourt(const std::string& name, Done<domain::Court> done) override;
    void updateCourtName(const std::string& courtId,
                         const std::string& name,
                         Done<domain::Court> done) override;
    void setCourtActive(const std::string& courtId, bool active, Done<domain::Court> done) override;

    void listUsers(Done<std::vector<ui::UserRow>> done) override;
    void createUser(const ui::UserDetails& details, Done<domain::User> done) override;
    void updateUser(const std::string& userId,
                    const ui::UserDetails& details,
                    Done<domain::User> done) override;
    void setUserActive(const std::string& userId, bool active, Done<domain::User> done) override;
    void setPin(const std::string& userId, const std::string& pin, Done<void> done) override;

    void loadTemplates(Done<ui::TemplateCatalogue> done) override;
    // The emphasis is a separate argument because it is stored apart from the profile, under the
    // saved template's id.
    void createTemplate(const domain::ClubEventProfile& profile,
                        matching::MatchingPolicy emphasis,
                        Done<domain::ClubEventProfile> done) override;
    void updateTemplate(const domain::ClubEventProfile& profile,
                        matching::MatchingPolicy emphasis,
                        Done<domain::ClubEventProfile> done) override;

    void listEvents(Done<std::vector<domain::Event>> done) override;
    void openEvent(const std::string& eventId, Done<ui::EventRecord> done) override;
    void createEvent(const ui::EventDetails& details, Done<domain::Event> done) override;
    // expectedRevision is the revision from the EventRecord the edit started from; the record in
    // the answer carries the one to use next.
    void updateEvent(const std::string& eventId,
                     std::int64_t expectedRevision,
                     const ui::EventDetails& details,
                     Done<ui::EventRecord> done) override;
    void startEvent(const std::string& eventId,
                    std::int64_t expectedRevision,
                    Done<ui::EventRecord> done) override;
    void finishEvent(const std::string& eventId,
                     std::int64_t expectedRevision,
                     Done<ui::EventRecord> done) override;
    void cancelEvent(const std::string& eventId,
                     std::int64_t expectedRevision,
                     Done<ui::EventRecord> done) override;

private:
    // Private to this class: the public start, finish and cancel methods each map to one value. A
    // new value needs its own case in changeLifecycle, both in the service call and in how the
    // active event is set or cleared.
    enum class Lifecycle
    {
        Start,
        Finish,
        Cancel
    };
    // Takes control of the event before changing it, and on success updates the window's active
    // event before done is called.
    void changeLifecycle(Lifecycle action,
                         const std::string& eventId,
                         std::int64_t expectedRevision,
                         Done<ui::EventRecord> done);
    // Keeps the window's copy of the owner organisation (shown in the header) and of the
    // signed-in user up to date after a change, then answers.
    template <typename T>
    Done<T> refreshingState(Done<T> done);

    // Not owned; it has to outlive this object, as each call goes through it.
    WindowController& m_controller;
};

} // namespace qv::app
