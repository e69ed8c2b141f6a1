/*
 * Checks the engine from its options to its JSON answers, with weight on one property: a faster
 * way of comparing ids must not change any choice. One test compares packed keys with string keys
 * directly, pair by pair. Another runs a whole round twice, the second time with ids that cannot
 * use the packed form, and expects the same matches and scores. The remaining tests cover which
 * options are refused and which field names the JSON carries.
 */
#include "NightBuilder.h"
#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateSet.h"
#include "matching/engine/EngineJson.h"
#include "matching/engine/MatchingEngine.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::matching;
using namespace qv::matching::testing;

TEST(MatchingEngine, refuses_bad_options_naming_the_first)
{
    struct Row
    {
        EngineOptions options;
        const char* message;
    };
    // Values are minimum pool, maximum pool, candidates per court, beam width and half-life. The
    // row with -1 is also below the minimum of 8, so it shows that the positive check comes before
    // the comparison of the two. Infinity is greater than zero, so the last row passes only with a
    // separate check for finite values.
    const Row rows[] = {
        {{0, 24, 50, 100, 1800}, "minimumPoolSize must be a finite positive integer"},
        {{8, -1, 50, 100, 1800}, "maximumPoolSize must be a finite positive integer"},
        {{8, 7, 50, 100, 1800}, "maximumPoolSize must be greater than or equal to minimumPoolSize"},
        {{8, 65, 50, 100, 1800}, "maximumPoolSize must be at most 64"},
        {{8, 24, 0, 100, 1800}, "candidatesPerCourt must be a finite positive integer"},
        {{8, 24, 50, 0, 1800}, "beamWidth must be a finite positive integer"},
        {{8, 24, 50, 100, 0}, "historyHalfLifeSeconds must be finite and positive"},
        {{8, 24, 50, 100, std::numeric_limits<double>::infinity()},
         "historyHalfLifeSeconds must be finite and positive"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        auto engine = MatchingEngine::create(row.options);
        ASSERT_FALSE(engine.ok());
        EXPECT_EQ(engine.error().code, ErrorCode::INVALID_ENGINE_OPTIONS);
        EXPECT_EQ(engine.error().message, row.message);
    }
    const auto defaults = MatchingEngine::create();
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->options().maximumPoolSize, 24);
    EXPECT_EQ(defaults->options().historyHalfLifeSeconds, 1800);
}

// Keys of uniform ids are compared through packed ranks; they must order exactly like the
// key strings.
TEST(CandidateSet, packed_keys_order_like_key_strings)
{
    NightBuilder night;
    night.players(7);
    const auto snapshot = night.build();
    const EngineContext context(snapshot, 1800);
    // Shuffled so that pool positions do not follow player order. Keys packed from bare positions
    // would then sort differently from the strings.
    std::vector<std::size_t> pool{3, 0, 6, 1, 5, 2, 4};
    CandidateSet candidates(context, pool, MatchFormat::DOUBLES);
    // Required first, because the loop would say nothing about packed keys if the set had none.
    ASSERT_TRUE(candidates.hasPackedKeys());
    // Seven players give 35 groups and 105 candidates, so 11,025 ordered pairs are compared,
    // including each candidate with itself. Only the signs must agree, as the two functions may
    // return different magnitudes.
    for (std::size_t a = 0; a < candidates.size(); ++a) {
        for (std::size_t b = 0; b < candidates.size(); ++b) {
            const int strings = compareUtf16(candidates.key(a), candidates.key(b));
            const int packed = candidates.compareKeys(a, b);
            ASSERT_EQ(strings < 0, packed < 0) << a << " " << b;
            ASSERT_EQ(strings == 0, packed == 0) << a << " " << b;
        }
    }
}

// Ids with a non-ASCII letter take the string paths of every comparison; with the same
// letter added to every id the orders are unchanged, so the round must be the same.
TEST(MatchingEngine, string_and_packed_comparisons_choose_the_same_round)
{
    NightBuilder night;
    night.players({9, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 2, 8, 5}).courts(3).at(kEvening + 40 * kMinute);
    night.game("c1", {"p01", "p05"}, {"p02", "p06"}, kEvening, kEvening + 15 * kMinute);
    night.game("c2", {"p03", "p07"}, {"p04", "p08"}, kEvening, kEvening + 15 * kMinute);
    night.game(
        "c3", {"p09", "p11"}, {"p10", "p12"}, kEvening + 15 * kMinute, kEvening + 30 * kMinute);
    const auto engine = MatchingEngine::create().value();
    const auto plain = engine.generateRound(night.build());
    ASSERT_TRUE(plain.found());

    const std::string accent = "\xC3\xA9";
    auto snapshot = night.build();
    const auto rename = [&](std::string& id) { id += accent; };
    // Ids also occur inside map keys, so these need the accent too. A key left unchanged would no
    // longer match its player or court, and that part of the history would be lost to the second
    // round.
    for (auto& player : snapshot.event.players) {
        rename(player.id);
        for (auto* tallies :
             {&player.session.partners, &player.session.opponents, &player.session.groups}) {
            // The keys of a map cannot be changed in place, so a new map is filled and moved over
            // the old one.
            TallyMap renamedTallies;
            for (auto [key, tally] : *tallies) {
                std::string renamedKey;
                // For "p01:p05" the first turn ends at the colon at 3. The second ends at 7,
                // because min turns a failed find into the size of the key. start then becomes 8,
                // past the size, and the loop stops. A key without a colon takes one turn.
                for (std::size_t start = 0; start <= key.size();) {
                    const auto end = std::min(key.find(':', start), key.size());
                    renamedKey += key.substr(start, end - start) + accent;
                    if (end < key.size())
                        renamedKey += ':';
                    start = end + 1;
                }
                renamedTallies.emplace(renamedKey, tally);
            }
            *tallies = std::move(renamedTallies);
        }
        std::map<std::string, std::int64_t, std::less<>> courts;
        for (const auto& [court, count] : player.session.courtHistory)
            courts.emplace(court + accent, count);
        player.session.courtHistory = std::move(courts);
    }
    for (auto& court : snapshot.event.courts)
        rename(court.id);
    const auto accented = engine.generateRound(snapshot);
    ASSERT_TRUE(accented.found());
    ASSERT_EQ(accented.plan.assignments.size(), plain.plan.assignments.size());
    for (std::size_t i = 0; i < plain.plan.assignments.size(); ++i) {
        const auto& a = plain.plan.assignments[i].match;
        const auto& b = accented.plan.assignments[i].match;
        EXPECT_EQ(a.courtId + accent, b.courtId);
        ASSERT_EQ(a.players.size(), b.players.size());
        for (std::size_t p = 0; p < a.players.size(); ++p)
            EXPECT_EQ(a.players[p] + accent, b.players[p]);
        // Scores must be equal exactly: the accent may change how ids are compared, not what is
        // computed from the history.
        EXPECT_EQ(a.score, b.score);
    }
}

TEST(EngineJson, writes_answers_with_the_system_field_names)
{
    NightBuilder night;
    // Four players fill one doubles court, so c2 is left over. Levels 10 and 1 in one match break
    // the spread limit, which forces a relaxation and so gives the JSON a violation to show.
    night.players({10, 1, 10, 1}).courts(2);
    DiagnosticSummary trace;
    const auto answer = MatchingEngine::create().value().generateRound(night.build(), &trace);
    const auto json = toJson(answer);
    EXPECT_EQ(json["type"], "ROUND");
    const auto& match = json["plan"]["assignments"][0]["match"];
    EXPECT_EQ(match["courtId"], "c1");
    EXPECT_EQ(match["format"], "DOUBLES");
    EXPECT_EQ(match["teams"]["team1"].size(), 2u);
    EXPECT_EQ(match["violations"][0]["code"], "SKILL_SPREAD");
    EXPECT_EQ(match["violations"][0]["relaxed"], true);
    EXPECT_EQ(json["plan"]["unassignedCourtIds"], Json::array({"c2"}));
    EXPECT_EQ(json["plan"]["relaxedPriorities"], Json::array({"PREFERENCE", "NORMAL"}));
    EXPECT_TRUE(match["score"]["fairness"].contains("spread"));

    const auto summary = toJson(trace);
    EXPECT_EQ(summary["passCount"], 4);
    // The second code comes from a split that was not chosen: p01 with p03 sums to 20 against 2.
    EXPECT_EQ(summary["rejectionCodes"], Json::array({"SKILL_SPREAD", "TEAM_SKILL_DIFFERENCE"}));
    // The field is left out altogether for this round, not written as null or zero.
    EXPECT_FALSE(summary.contains("validCandidateCount"));
}
