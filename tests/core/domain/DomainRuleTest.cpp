/*
 * Tests the small rules that other domain checks build on: trimming and blankness of text,
 * required identifiers, instants and names, plus the labels shown for a person. The rules return a
 * Result with either the accepted value or a fixed message. The text helpers return plain values
 * and cannot refuse.
 */
#include "domain/DomainRule.h"

#include "RuleAssertions.h"
#include "domain/Person.h"
#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;

TEST(Text, trims_ascii_and_unicode_white_space_but_not_other_text)
{
    EXPECT_EQ(trim("  Court 1\t\n"), "Court 1");
    // A no-break space in front and an ideographic space behind are removed, while the two-byte
    // letter at the end of the name survives. Trimming therefore has to work on whole characters,
    // not on single bytes.
    EXPECT_EQ(trim("\u00A0Zo\u00EB\u3000"), "Zo\u00EB");
    EXPECT_EQ(trim("\uFEFF\u2003Ana\u2028"), "Ana");
    EXPECT_EQ(trim("a  b"), "a  b");
    // Malformed UTF-8 is kept rather than trimmed away.
    EXPECT_EQ(trim(" \xC2 "), "\xC2");
    // Text is blank when nothing is left after trimming, which includes the empty string.
    EXPECT_TRUE(isBlank(" \u00A0\r\n"));
    EXPECT_TRUE(isBlank(""));
    EXPECT_FALSE(isBlank(" x "));
}

TEST(DomainRule, identifiers_must_not_be_blank_after_trimming)
{
    struct Row
    {
        IdentifierKind kind;
        const char* message;
    };
    const Row rows[] = {
        {IdentifierKind::Player, "player id must not be blank"},
        {IdentifierKind::Court, "court id must not be blank"},
        {IdentifierKind::Event, "event id must not be blank"},
        {IdentifierKind::Game, "game id must not be blank"},
        {IdentifierKind::EventPlayerPairing, "event player pairing id must not be blank"},
        {IdentifierKind::ClubEventProfile, "club event profile id must not be blank"},
        {IdentifierKind::PendingProposal, "pending proposal id must not be blank"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_TRUE(failsWith(requireId(row.kind, "  "), row.message));
        EXPECT_TRUE(failsWith(requireId(row.kind, ""), row.message));
        // Surrounding spaces do not make an identifier invalid as long as something remains
        // between them.
        EXPECT_TRUE(requireId(row.kind, " p-1 ").ok());
    }
}

TEST(DomainRule, instants_are_safe_non_negative_milliseconds)
{
    const char* message = "timestamp must be a finite, non-negative integer in milliseconds";
    // Both ends of the range are allowed: 0 and kMaxSafeInteger pass, and one step beyond either
    // end is refused.
    EXPECT_EQ(*requireInstant(0), 0);
    EXPECT_EQ(*requireInstant(kMaxSafeInteger), kMaxSafeInteger);
    EXPECT_TRUE(failsWith(requireInstant(-1), message));
    EXPECT_TRUE(failsWith(requireInstant(kMaxSafeInteger + 1), message));
    // An absent optional instant is valid, but one that is present must meet the same rule as a
    // required instant.
    EXPECT_TRUE(requireOptionalInstant(std::nullopt).ok());
    EXPECT_TRUE(failsWith(requireOptionalInstant(-5), message));
}

TEST(DomainRule, names_are_trimmed_and_refused_when_blank)
{
    // The caller supplies the refusal message, so each kind of record can name its own field.
    EXPECT_EQ(*requireName("  Ana  ", "name must not be blank"), "Ana");
    EXPECT_TRUE(failsWith(requireName(" \t ", "name must not be blank"), "name must not be blank"));
}

TEST(Person, display_name_and_gender_labels)
{
    EXPECT_EQ(displayName("Ana", "Mar"), "Ana Mar");
    EXPECT_EQ(genderLabel(Gender::FEMALE), "Female");
    EXPECT_EQ(genderLabel(Gender::MALE), "Male");
    // Other and unspecified are shown alike.
    EXPECT_EQ(genderLabel(Gender::OTHER), "Other / not specified");
    EXPECT_EQ(genderLabel(Gender::UNSPECIFIED), "Other / not specified");
}
