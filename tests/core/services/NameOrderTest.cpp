/*
 * Checks how names are folded to a plain form and how a collator orders them, in both cases
 * without regard to case or accents.
 */
#include "services/text/NameOrder.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(NameOrder, folding_drops_case_accents_compatibility_forms_and_outer_blanks)
{
    EXPECT_EQ(services::foldText("  Zoë "), "zoe");
    EXPECT_EQ(services::foldText("ÉMILE"), "emile");
    EXPECT_EQ(services::foldText("Ｊｏｎ"), "jon"); // full-width letters
    EXPECT_EQ(services::foldText("ﬁona"), "fiona"); // ligature
    // The bytes are a UTF-8 no-break space. The literal is split because the A of "Ana" would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(services::foldText("\xc2\xa0"
                                 "Ana María"
                                 "\xc2\xa0"),
              "ana maria");
    EXPECT_EQ(services::foldText(""), "");
}

TEST(NameOrder, names_compare_ignoring_case_and_accents)
{
    for (const char* locale : {"en_NZ", "en_US_POSIX", ""}) {
        SCOPED_TRACE(locale);
        services::NameCollator collator{std::string(locale)};
        EXPECT_EQ(collator.compare("émile", "Emile"), 0);
        EXPECT_EQ(collator.compare("Zoë", "zoe"), 0);
        // Plain byte order would put this pair the other way round.
        EXPECT_LT(collator.compare("Émile", "Eve"), 0);
        EXPECT_LT(collator.compare("adam", "Bea"), 0);
        EXPECT_GT(collator.compare("Ōtaki", "Napier"), 0);
    }
}
