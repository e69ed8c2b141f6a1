/*
 * Tests the reason code filter and the in-memory logger. reasonCodeOr returns a well-formed code
 * as it is and otherwise the caller's fallback. MemoryLogger keeps each request that passes its
 * threshold, with both the raw context and the record built from it, so that a test can see what
 * was asked for next to what would be logged.
 */
#include "diagnostics/Logger.h"

#include <gtest/gtest.h>

using namespace qv::diagnostics;
using qv::Json;

TEST(ReasonCode, only_upper_case_codes_of_at_most_64_characters_are_kept)
{
    struct Case
    {
        std::string code;
        std::string expected;
    };
    // A code starts with an upper case letter and goes on with upper case letters, digits or
    // underscores. "A" and 63 more letters make the full 64 characters; one more brings the
    // fallback.
    const Case cases[] = {
        {"STALE_REVISION", "STALE_REVISION"},
        {"A", "A"},
        {"E2E_FAILED_9", "E2E_FAILED_9"},
        {"A" + std::string(63, 'B'), "A" + std::string(63, 'B')},
        {"A" + std::string(64, 'B'), "UNEXPECTED_FAILURE"},
        {"", "UNEXPECTED_FAILURE"},
        {"_LEADING", "UNEXPECTED_FAILURE"},
        {"9LIVES", "UNEXPECTED_FAILURE"},
        {"stale_revision", "UNEXPECTED_FAILURE"},
        {"NO SUCH TABLE", "UNEXPECTED_FAILURE"},
        {"SQLITE-BUSY", "UNEXPECTED_FAILURE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reasonCodeOr(c.code, "UNEXPECTED_FAILURE"), c.expected) << c.code;
    EXPECT_EQ(reasonCodeOr("worker died", "RPC_REJECTED"), "RPC_REJECTED");
}

TEST(MemoryLogger, shows_the_record_the_structured_logger_would_build)
{
    MemoryLogger logger;
    logTo(&logger, {LogLevel::INFO, "player", "player.checked_in", {"op-1", {}, {}}, [] {
                        return Json{{"eventId", "e1"}, {"playerName", "Ann Smith"}};
                    }});
    logTo(&logger, {LogLevel::INFO, "player", "player.renamed", {}, {}});
    // A null logger is accepted and nothing happens, so just two names are expected below.
    logTo(nullptr, {LogLevel::INFO, "player", "player.checked_in", {}, {}});

    ASSERT_EQ(logger.eventNames(),
              (std::vector<std::string>{"player.checked_in", "player.renamed"}));
    const auto checkedIn = logger.find("player.checked_in");
    ASSERT_TRUE(checkedIn && checkedIn->record);
    // The raw context still holds the name that the record leaves out.
    EXPECT_EQ(checkedIn->context["playerName"], "Ann Smith");
    EXPECT_EQ(checkedIn->record->context(), (Json{{"eventId", "e1"}}));
    // A request outside the catalogue is listed all the same, but with an empty record.
    EXPECT_FALSE(logger.find("player.renamed")->record);
}

TEST(MemoryLogger, a_threshold_filters_requests_and_answers_enabled)
{
    MemoryLogger logger;
    EXPECT_TRUE(logger.enabled(LogLevel::TRACE, "matching"));
    logger.setThreshold(LogLevel::DEBUG);
    EXPECT_FALSE(logger.enabled(LogLevel::TRACE, "matching"));

    bool built = false;
    logger.log({LogLevel::TRACE, "matching", "matching.candidate_summary", {}, [&] {
                    built = true;
                    return Json::object();
                }});
    // The threshold is checked before the context function runs, so a filtered request costs no
    // context.
    EXPECT_FALSE(built);
    EXPECT_TRUE(logger.entries().empty());
    EXPECT_FALSE(NullLogger::instance().enabled(LogLevel::ERROR, "app"));
}
