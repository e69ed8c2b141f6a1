/*
 * Checks the event catalogue both as data and through its lookup. The first test walks the entries
 * for the rules that record building leans on: one entry per event name, a known category, a
 * bounded list of distinct fields, and a lookup that leads back to the same entry. The second pins
 * a few entries in detail and shows that a name without an entry gives a null pointer.
 */
#include "diagnostics/EventCatalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace qv::diagnostics;
using ::testing::ElementsAre;

TEST(EventCatalogue, every_entry_is_well_formed)
{
    std::set<std::string_view> events;
    std::set<std::string_view> usedCategories;
    for (const CatalogueEntry& entry : eventCatalogue()) {
        EXPECT_TRUE(events.insert(entry.event).second) << "duplicate " << entry.event;
        EXPECT_TRUE(isLogCategory(entry.category)) << entry.event;
        usedCategories.insert(entry.category);
        EXPECT_LE(entry.fields.size(), kMaxContextFields) << entry.event;
        // A set drops repeats, so a field listed twice makes it smaller than the list.
        const std::set<std::string_view> unique(entry.fields.begin(), entry.fields.end());
        EXPECT_EQ(unique.size(), entry.fields.size()) << "repeated field in " << entry.event;
        for (const auto field : entry.fields)
            EXPECT_FALSE(field.empty()) << entry.event;
        // Compares addresses, not contents: the lookup has to point into the catalogue itself, so
        // an equal copy would fail.
        EXPECT_EQ(findCatalogueEntry(entry.event), &entry);
    }
    // Adding or removing an event changes this number, so the two have to be updated together.
    EXPECT_EQ(events.size(), 148u);
    // Valid categories that no entry uses. Giving one of them its first event means taking it out
    // of this list.
    for (const auto empty : {"runtime", "performance", "ui"}) {
        EXPECT_TRUE(isLogCategory(empty));
        EXPECT_FALSE(usedCategories.contains(empty)) << empty;
    }
}

TEST(EventCatalogue, lookups_give_category_and_fields_in_order)
{
    const CatalogueEntry* finished = findCatalogueEntry("round.finished");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->category, "round");
    // ElementsAre checks order as well as content, so moving a field in the entry fails here too.
    EXPECT_THAT(finished->fields,
                ElementsAre("eventId",
                            "phase",
                            "roundNumber",
                            "revision",
                            "generationKey",
                            "gameCount",
                            "deadline",
                            "finishType",
                            "plannedEndsAt",
                            "finishedAt"));

    const CatalogueEntry* payment = findCatalogueEntry("payment.status_changed");
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->category, "player");

    const CatalogueEntry* started = findCatalogueEntry("app.started");
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->fields.empty());

    for (const auto event : {"proposal.editing_requested", "proposal.start_choice_resolved"}) {
        const CatalogueEntry* editing = findCatalogueEntry(event);
        ASSERT_NE(editing, nullptr) << event;
        EXPECT_EQ(editing->category, "matching");
        ASSERT_EQ(editing->fields.size(), 23u);
        EXPECT_EQ(editing->fields.front(), "eventId");
        EXPECT_EQ(editing->fields.back(), "action");
    }

    // Names match exactly and by case, and a miss is a null pointer rather than an error.
    EXPECT_EQ(findCatalogueEntry("round.renamed"), nullptr);
    EXPECT_EQ(findCatalogueEntry(""), nullptr);
    EXPECT_EQ(findCatalogueEntry("ROUND.FINISHED"), nullptr);
    // The part of an event name before the dot need not be a category: payment.status_changed
    // above belongs to player.
    EXPECT_FALSE(isLogCategory("club_event"));
}
