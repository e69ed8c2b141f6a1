/*
 * Manages an organisation's courts and attaches them to events, checking both the service's
 * answers and what is left in the store. Changing a court itself takes an admin, while an operator
 * may attach one to an event. Each change to an event's courts names the revision the caller last
 * saw; a match moves the revision on by one, and a mismatch is refused as stale. Requests in a
 * sequence must therefore carry the revision left by the one before.
 */
#include "AdministrationFixture.h"

using namespace qv;
using test::failsWith;

namespace {

class CourtAdministration : public test::AdministrationTest
{
protected:
    // Reads the revision from the store, so that it can be checked apart from the one a call
    // returns.
    std::int64_t revisionOf(const std::string& eventId)
    {
        return env.persistence.events.getRevision(eventId).value();
    }
};

TEST_F(CourtAdministration, keeps_courts_in_creation_order_with_trimmed_names)
{
    const auto one = addCourt(" Court 1 ");
    // Gives the two courts different creation times, so that their order in the list is certain.
    env.clock.advanceMs(10);
    const auto two = addCourt("Court 2");
    // The new name sorts after "Court 2", yet the court must stay first: the list follows
    // creation, not names.
    QV_ASSERT_OK(courts.updateCourtName("admin", one, "  Show court "));
    auto inactive = courts.setCourtActive("admin", two, false);
    QV_ASSERT_OK(inactive);
    EXPECT_FALSE(inactive->active);

    auto listed = courts.listCourts();
    QV_ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), 2U);
    EXPECT_EQ((*listed)[0].id, one);
    EXPECT_EQ((*listed)[0].name, "Show court");
    EXPECT_TRUE((*listed)[0].active);
    EXPECT_EQ((*listed)[1].id, two);
    EXPECT_FALSE((*listed)[1].active);
}

TEST_F(CourtAdministration, refuses_court_changes)
{
    const auto court = addCourt("Court 1");
    EXPECT_TRUE(failsWith(courts.createCourt("admin", {" \t"}),
                          ErrorCode::INVALID_RUNTIME_STATE,
                          "court name must not be blank"));
    EXPECT_TRUE(failsWith(courts.updateCourtName("admin", court, ""),
                          ErrorCode::INVALID_RUNTIME_STATE,
                          "court name must not be blank"));
    EXPECT_TRUE(failsWith(courts.updateCourtName("admin", "missing", "Court 9"),
                          ErrorCode::NOT_FOUND,
                          "The Court was not found."));
    EXPECT_TRUE(failsWith(courts.setCourtActive("admin", "missing", false),
                          ErrorCode::NOT_FOUND,
                          "The Court was not found."));
    // The actor is checked before the court is looked up.
    EXPECT_TRUE(failsWith(courts.setCourtActive("operator", "missing", false),
                          ErrorCode::UNAUTHORIZED,
                          "The User is not authorized to perform this operation."));
    // One court with its first name shows that the refused calls neither added a court nor renamed
    // this one.
    EXPECT_EQ(courts.listCourts().value().size(), 1U);
    EXPECT_EQ(courts.listCourts().value().front().name, "Court 1");
}

TEST_F(CourtAdministration, attaching_and_switching_courts_advances_the_event_revision)
{
    const auto event = addEvent();
    const auto court = addCourt("Court 1");
    // Operators run events, so they may attach courts; the court's own active flag is not
    // looked at (the screens offer only active courts).
    QV_ASSERT_OK(courts.setCourtActive("admin", court, false));

    auto attached = courts.assignCourtToEvent({"operator", event.id, court, 0});
    QV_ASSERT_OK(attached);
    // A new event is at revision 0, which the request names; attaching moves it to 1. The next
    // request must then name 1 and moves it to 2.
    EXPECT_EQ(attached->revision, 1);
    EXPECT_EQ(attached->eventCourt, (domain::EventCourt{event.id, court, true}));

    auto disabled = courts.setEventCourtEnabled({"operator", event.id, court, 1, false});
    QV_ASSERT_OK(disabled);
    EXPECT_EQ(disabled->revision, 2);
    EXPECT_FALSE(disabled->eventCourt.enabled);
    // Switching a court off keeps its attachment to the event, with the flag cleared.
    EXPECT_EQ(env.persistence.eventCourts.find(event.id, court).value(),
              (domain::EventCourt{event.id, court, false}));
    EXPECT_EQ(revisionOf(event.id), 2);
}

TEST_F(CourtAdministration, event_court_refusals_come_in_order_and_move_nothing)
{
    const auto event = addEvent();
    const auto attached = addCourt("Court 1");
    const auto loose = addCourt("Court 2");
    // This brings the event to revision 1, so in the rows below 1 is current and 0 is stale.
    QV_ASSERT_OK(courts.assignCourtToEvent({"admin", event.id, attached, 0}));

    const struct
    {
        const char* label;
        // One request type serves both calls. Rows that assign a court pass on everything but the
        // last field, the enabled flag.
        services::EventCourtEnabling request;
        bool assign;
        ErrorCode code;
        const char* message;
    } rows[] = {
        {"retired actor",
         {"retired", "missing", "missing", 0, true},
         true,
         ErrorCode::USER_INACTIVE,
         "Inactive Users cannot perform application operations."},
        {"event before court",
         {"admin", "missing", "missing", 1, true},
         true,
         ErrorCode::NOT_FOUND,
         "The Event was not found."},
        {"unknown court",
         {"admin", event.id, "missing", 1, true},
         true,
         ErrorCode::NOT_FOUND,
         "The Court was not found."},
        {"stale assign",
         {"admin", event.id, loose, 0, true},
         true,
         ErrorCode::STALE_REVISION,
         "The Event revision has changed."},
        {"stale before attachment",
         {"admin", event.id, loose, 0, false},
         false,
         ErrorCode::STALE_REVISION,
         "The Event revision has changed."},
        {"never attached",
         {"admin", event.id, loose, 1, false},
         false,
         ErrorCode::NOT_FOUND,
         "The EventCourt assignment was not found."},
    };
    // Several rows have more than one fault, to fix the order of the checks: the actor, then the
    // event, then the court, then the revision. The unattached court is reported as stale with
    // revision 0, and as not assigned only once the revision is right.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto& r = row.request;
        auto result = row.assign ? courts.assignCourtToEvent(
                          {r.actorUserId, r.eventId, r.courtId, r.expectedRevision})
                                 : courts.setEventCourtEnabled(r);
        EXPECT_TRUE(failsWith(result, row.code, row.message));
        // A stale answer also carries both revisions, so the caller can see how far behind it was:
        // 0 expected, 1 actual.
        if (row.code == ErrorCode::STALE_REVISION) {
            EXPECT_EQ(result.error().details["expectedRevision"], 0);
            EXPECT_EQ(result.error().details["actualRevision"], 1);
        }
    }
    // Still the 1 left by the setup, so no refusal moved the revision, and the loose court was
    // never attached.
    EXPECT_EQ(revisionOf(event.id), 1);
    EXPECT_FALSE(env.persistence.eventCourts.find(event.id, loose).value().has_value());
}

} // namespace
