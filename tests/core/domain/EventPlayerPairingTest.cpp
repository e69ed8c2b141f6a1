/*
 * Tests pairings that keep two players together at an event: creating one, the rules that refuse
 * it, and ending it. The fixture holds the entered players and the existing pairings, and its
 * create method passes them along with a candidate. Creation returns the accepted pairing but does
 * not add it to the fixture's list, so a test that wants a different starting point edits that
 * list first.
 */
#include "domain/EventPlayerPairing.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// Builds a candidate as given, with no ordering or checks, and leaves the end instant empty so
// that it counts as active.
EventPlayerPairing
pairing(std::string id, std::string first, std::string second, Instant createdAt = 100)
{
    return {std::move(id),
            "e-1",
            std::move(first),
            std::move(second),
            PairingKind::KEEP_TOGETHER,
            createdAt,
            {}};
}

// Players a, b, c and d have entries in event e-1; a and b are already paired.
struct PairingFixture : ::testing::Test
{
    // GoogleTest builds a new fixture object for each test, so changes to these lists do not carry
    // over.
    std::vector<std::string> entries{"a", "b", "c", "d"};
    std::vector<EventPlayerPairing> existing{pairing("pair-ab", "a", "b")};

    Result<EventPlayerPairing> create(EventPlayerPairing candidate)
    {
        // Reads the lists at the time of the call, so edits made earlier in the test take effect.
        return createKeepTogetherPairing(std::move(candidate), {"e-1", entries, existing});
    }
};

} // namespace

TEST_F(PairingFixture, stores_the_pair_in_ascending_order)
{
    // Given as d and c, stored as c and d. A fixed order gives each pair one form, whichever
    // player is named first.
    auto created = create(pairing("pair-dc", "d", "c"));
    ASSERT_TRUE(succeeded(created));
    EXPECT_EQ(created->player1Id, "c");
    EXPECT_EQ(created->player2Id, "d");
    EXPECT_EQ(created->kind, PairingKind::KEEP_TOGETHER);
    EXPECT_TRUE(created->isActive());

    // Removes the active pairing of a and b, which would otherwise cause this candidate to be
    // refused as already active.
    existing.clear();
    auto reordered = create(pairing("pair-ba", "b", "a"));
    ASSERT_TRUE(succeeded(reordered));
    EXPECT_EQ(reordered->player1Id, "a");
    EXPECT_EQ(reordered->player2Id, "b");
}

// Checked in order: event, two different players, both entered, pair not active, players free.
TEST_F(PairingFixture, refuses_each_broken_rule_with_its_message)
{
    // Uses two free, entered players, so that the foreign event is the only thing wrong.
    EventPlayerPairing otherEvent = pairing("p-x", "c", "d");
    otherEvent.eventId = "e-2";
    struct Row
    {
        const char* name;
        EventPlayerPairing candidate;
        const char* message;
    };
    // The pair b and a is recognised as the existing a and b, so the order of the names does not
    // matter. With a and c just one player is taken, which gives a different message from
    // repeating the whole pair.
    const Row rows[] = {
        {"blank id", pairing(" ", "c", "d"), "event player pairing id must not be blank"},
        {"other event", otherEvent, "event player pairing must belong to the current event"},
        {"same player",
         pairing("p-x", "c", "c"),
         "event player pairing cannot contain the same player twice"},
        {"player without entry",
         pairing("p-x", "c", "z"),
         "event player pairing requires two valid players"},
        {"same pair again", pairing("p-x", "b", "a"), "event player pairing is already active"},
        {"one player already paired",
         pairing("p-x", "a", "c"),
         "player already belongs to an active pairing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(create(row.candidate), row.message));
    }
}

TEST_F(PairingFixture, ended_pairings_free_their_players)
{
    // Ending returns a new pairing, so the result must be written back for the list to change.
    existing.front() = *endPairing(existing.front(), 200);
    EXPECT_TRUE(succeeded(create(pairing("pair-ac", "a", "c"))));
    // This succeeds although a was just paired with c, because the earlier result was never added
    // to the existing pairings.
    EXPECT_TRUE(succeeded(create(pairing("pair-ab2", "a", "b"))));
}

TEST(EventPlayerPairing, ending_records_the_instant_once)
{
    const EventPlayerPairing active = pairing("pair-ab", "a", "b", 100);
    // Ending at the creation instant, 100, is the earliest allowed; 99 is refused below.
    auto ended = endPairing(active, 100);
    ASSERT_TRUE(succeeded(ended));
    EXPECT_EQ(ended->endedAt, 100);
    EXPECT_FALSE(ended->isActive());
    EXPECT_TRUE(active.isActive());

    // A second end is refused even though 300 is later, so the first recorded instant cannot be
    // overwritten.
    EXPECT_TRUE(failsWith(endPairing(*ended, 300), "event player pairing is already ended"));
    EXPECT_TRUE(
        failsWith(endPairing(active, 99), "event player pairing cannot end before creation"));
}
