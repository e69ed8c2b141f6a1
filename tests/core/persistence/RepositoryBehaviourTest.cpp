/*
 * Exercises the repositories together with the transaction manager, mostly on a seeded database
 * that the fixture also lets tests query directly. Writes take the Transaction handed to the
 * callback: an ok result commits, and an error rolls back everything the callback did and is
 * returned to the caller. The tests pin down the rules around that, such as revisions, timestamps,
 * replacement of older rows, refusal of unreadable records and the wording of errors. The last
 * test repeats commit and rollback through the storage worker instead of the fixture's database.
 */
#include "RepositoryFixture.h"
#include "StorageHarness.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::test;
using namespace qv::domain;

namespace {

class Repositories : public RepositoryTest
{
protected:
    // Runs before each test. The tests use players from p-1 on, courts c-1 and c-2 and event e-1
    // at revision 0 without creating them.
    void SetUp() override { seedClub(); }

    std::int64_t count(const std::string& sqlText)
    {
        auto rows = database.query(sqlText);
        EXPECT_TRUE(rows.ok());
        return sqlite::integerOf(rows->front().at(0)).value_or(-1);
    }

    // Puts a and b in the first team and c and d in the second.
    ProposedGame
    doubles(const char* courtId, const char* a, const char* b, const char* c, const char* d)
    {
        return {
            courtId, EventFormat::DOUBLES, {{{a, b}}, {{c, d}}}, ProposalSource::MATCHING_ENGINE};
    }
};

} // namespace

TEST_F(Repositories, a_transaction_failing_half_way_leaves_nothing_behind)
{
    // Once on a refusal of the caller, once on a constraint the database enforces.
    const std::function<Result<void>(const Transaction&)> failures[] = {
        [&](const Transaction&) -> Result<void> { return Error::of(ErrorCode::STALE_REVISION); },
        [&](const Transaction& tx) -> Result<void> {
            // createGame() succeeds because the domain object only holds a court id and cannot
            // tell that the court does not exist. The refusal comes from the database when the
            // game is saved.
            return persistence.games.save(
                createGame(
                    {"g-x", "e-1", "c-missing", EventFormat::SINGLES, {{{"p-1"}}, {{"p-2"}}}, 1})
                    .value(),
                tx);
        },
    };
    // Both failures run against the same database. The second round can raise the revision from 0
    // again only because the first was rolled back, so the loop also proves that the rollback was
    // complete.
    for (const auto& fail : failures) {
        auto answer =
            persistence.transactionManager.run([&](const Transaction& tx) -> Result<void> {
                // The two writes must succeed before fail() is called, otherwise there would be
                // nothing to undo and the test would prove little.
                if (auto saved = persistence.players.save(player("p-new"), tx); !saved)
                    return saved;
                // incrementRevision() returns the new number, not Result<void>, so its error has
                // to be passed on by itself.
                if (auto bumped = persistence.events.incrementRevision("e-1", 0, tx); !bumped)
                    return bumped.error();
                return fail(tx);
            });
        ASSERT_FALSE(answer);
        EXPECT_EQ(persistence.players.findById("p-new").value(), std::nullopt);
        EXPECT_EQ(persistence.events.getRevision("e-1").value(), 0);
    }
}

TEST_F(Repositories, storage_faults_are_persistence_errors_without_sql_or_values)
{
    auto answer = persistence.transactionManager.run([&](const Transaction& tx) -> Result<void> {
        return persistence.games.save(
            createGame({"g-x", "e-1", "c-missing", EventFormat::SINGLES, {{{"p-1"}}, {{"p-2"}}}, 1})
                .value(),
            tx);
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(answer.error().message, "SQLite request failed.");
    EXPECT_EQ(answer.error().details.at("cause").at("code"), "STORAGE_FAILURE");
    // The main text and the details are searched together, so neither the statement nor the
    // offending court id can slip out through the nested cause.
    const std::string everything = answer.error().describe() + answer.error().details.dump();
    EXPECT_EQ(everything.find("INSERT"), std::string::npos);
    EXPECT_EQ(everything.find("c-missing"), std::string::npos);
}

TEST_F(Repositories, the_second_active_pairing_of_a_player_is_refused_with_the_database_rule)
{
    auto answer = persistence.transactionManager.run([&](const Transaction& tx) -> Result<void> {
        // pr-1 has no end time and is therefore active when pr-2 names p-1 a second time. The
        // first save succeeds and the second is the one refused.
        for (const auto& pairing :
             {EventPlayerPairing{
                  "pr-1", "e-1", "p-1", "p-2", PairingKind::KEEP_TOGETHER, 1, std::nullopt},
              EventPlayerPairing{
                  "pr-2", "e-1", "p-1", "p-3", PairingKind::KEEP_TOGETHER, 2, std::nullopt}}) {
            if (auto saved = persistence.eventPlayerPairings.save(pairing, tx); !saved)
                return saved;
        }
        return success();
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ErrorCode::PERSISTENCE_ERROR);
    // The text of the rule itself reaches the caller here, whereas a missing court only yields the
    // general "SQLite request failed."
    EXPECT_EQ(answer.error().message, "player already belongs to an active event pairing");
}

TEST_F(Repositories, writes_outside_a_transaction_are_refused)
{
    std::optional<Transaction> kept;
    write([&](const Transaction& tx) -> Result<void> {
        // Copies the handle out of the callback so that it outlives its transaction, which is
        // finished by the time write() returns.
        kept = tx;
        return success();
    });
    // Holding a Transaction object is not enough: the save is refused because the transaction
    // behind it has ended, and it does not fall back to a write of its own.
    const auto refused = persistence.players.save(player("p-late"), *kept);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(refused.error().message, "Repository writes require an open transaction.");
    EXPECT_EQ(persistence.players.findById("p-late").value(), std::nullopt);
}

TEST_F(Repositories, transactions_apply_in_order_and_each_sees_the_one_before)
{
    write([&](const Transaction& tx) { return persistence.players.save(player("p-9", 9), tx); });
    write([&](const Transaction& tx) -> Result<void> {
        // The read is given the transaction too, so it runs inside it and sees the player
        // committed by the previous one.
        auto found = persistence.players.findById("p-9", tx);
        if (!found)
            return found.error();
        EXPECT_TRUE(found->has_value());
        // The first dereference opens the Result and the second the optional, which is empty when
        // no such player exists. The outcome is a copy that can be changed and saved.
        Player changed = **found;
        changed.skillLevel = 3;
        return persistence.players.save(changed, tx);
    });
    EXPECT_EQ(persistence.players.findById("p-9").value()->skillLevel, 3);
}

TEST_F(Repositories, a_stale_revision_changes_nothing)
{
    write([&](const Transaction& tx) -> Result<void> {
        auto next = persistence.events.incrementRevision("e-1", 0, tx);
        if (!next)
            return next.error();
        EXPECT_EQ(*next, 1);
        return success();
    });
    // Passes 0 again as the revision it expects, although the stored one is now 1. The mismatch is
    // an error and leaves 1 in place, so a caller working from old state cannot overwrite newer
    // state.
    auto stale = persistence.transactionManager.run(
        [&](const Transaction& tx) { return persistence.events.incrementRevision("e-1", 0, tx); });
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(stale.error().message, "Event revision did not match persisted state.");
    EXPECT_EQ(persistence.events.getRevision("e-1").value(), 1);

    // An event that does not exist gives an error and not revision 0, which would look like an
    // event nobody has changed yet.
    const auto missing = persistence.events.getRevision("e-404");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Cannot read revision for missing Event e-404.");

    // Saving the event never touches its revision.
    write([&](const Transaction& tx) { return persistence.events.save(timedNight("e-1"), tx); });
    EXPECT_EQ(persistence.events.getRevision("e-1").value(), 1);
}

TEST_F(Repositories, saving_a_player_again_keeps_its_creation_instant)
{
    // Queries at the moment it is called, so it shows the columns as they are after both saves.
    const auto stamps = [&] {
        auto rows =
            database.query("SELECT created_at_ms, updated_at_ms FROM players WHERE id = 'p-9'");
        return std::pair{*sqlite::integerOf(rows->front().at(0)),
                         *sqlite::integerOf(rows->front().at(1))};
    };
    clock.setNowMs(1'000);
    write([&](const Transaction& tx) { return persistence.players.save(player("p-9"), tx); });
    // The second save of p-9 happens at 2000. It moves updated_at_ms to that instant while
    // created_at_ms stays at 1000.
    clock.setNowMs(2'000);
    write([&](const Transaction& tx) { return persistence.players.save(player("p-9", 8), tx); });
    EXPECT_EQ(stamps(), (std::pair<std::int64_t, std::int64_t>{1'000, 2'000}));
}

TEST_F(Repositories, a_write_timestamp_outside_the_safe_range_is_refused)
{
    // The repositories stamp rows with the time of this clock, so an instant before the epoch
    // makes an otherwise valid court impossible to save.
    clock.setNowMs(-1);
    auto refused = persistence.transactionManager.run([&](const Transaction& tx) {
        return persistence.courts.save({"c-9", "Court 9", true, {}, {}}, tx);
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Write timestamp must be a non-negative integer in milliseconds.");
}

TEST_F(Repositories, a_game_whose_team_order_changed_is_stored_with_fresh_places)
{
    auto game =
        createGame(
            {"g-1", "e-1", "c-1", EventFormat::DOUBLES, {{{"p-1", "p-2"}}, {{"p-3", "p-4"}}}, 1})
            .value();
    write([&](const Transaction& tx) { return persistence.games.save(game, tx); });
    // p-1 leaves, p-5 joins and the others change team or place. Rows of game_players are keyed by
    // game and player, so overwriting the matching ones alone would leave p-1 behind with its old
    // place.
    game.teams = {{{"p-4", "p-3"}}, {{"p-2", "p-5"}}};
    write([&](const Transaction& tx) { return persistence.games.save(game, tx); });

    // Teams and positions are counted from 1 in the table, so p-3, second in the first team, reads
    // 1:2:p-3.
    auto rows = database.query(
        "SELECT team_number || ':' || position || ':' || player_id FROM game_players "
        "WHERE game_id = 'g-1' ORDER BY team_number, position");
    EXPECT_EQ(firstColumn(*rows),
              (std::vector<std::string>{"1:1:p-4", "1:2:p-3", "2:1:p-2", "2:2:p-5"}));
    EXPECT_EQ(persistence.games.findById("g-1").value()->teams, game.teams);
}

TEST_F(Repositories, a_new_round_proposal_replaces_the_earlier_one_whatever_its_id)
{
    // Builds a round proposal, which covers the whole event and so leaves courtId unset. The id
    // doubles as generation key to keep the proposals distinct.
    const auto roundWith = [&](const char* id, const char* court) {
        PendingProposal proposal;
        proposal.id = id;
        proposal.eventId = "e-1";
        proposal.proposal =
            ProposedRound{"e-1", {doubles(court, "p-1", "p-2", "p-3", "p-4")}, {}, 10};
        proposal.createdAt = 10;
        proposal.generationKey = id;
        return proposal;
    };
    // Builds a proposal for a single game. Its courtId names the same court as the game inside it
    // and decides which earlier proposal it replaces.
    const auto gameOn = [&](const char* id, const char* court) {
        PendingProposal proposal;
        proposal.id = id;
        proposal.eventId = "e-1";
        proposal.courtId = court;
        proposal.proposal = doubles(court, "p-5", "p-6", "p-7", "p-8");
        proposal.createdAt = 20;
        proposal.generationKey = id;
        return proposal;
    };
    // "second" pushes out "first" although it uses another court, because an event holds one
    // round. "game-3" pushes out "game-1" on c-1, while "game-2" on c-2 is untouched.
    write([&](const Transaction& tx) -> Result<void> {
        for (const auto& proposal : {roundWith("first", "c-1"),
                                     roundWith("second", "c-2"),
                                     gameOn("game-1", "c-1"),
                                     gameOn("game-2", "c-2"),
                                     gameOn("game-3", "c-1")}) {
            if (auto saved = persistence.pendingProposals.save(proposal, tx); !saved)
                return saved;
        }
        return success();
    });
    const auto stored = persistence.pendingProposals.listByEvent("e-1");
    ASSERT_TRUE(stored.ok());
    std::vector<std::string> ids;
    for (const auto& proposal : *stored)
        ids.push_back(proposal.id);
    // One round per event, one game per court.
    EXPECT_EQ(ids, (std::vector<std::string>{"second", "game-2", "game-3"}));

    write([&](const Transaction& tx) { return persistence.pendingProposals.remove("second", tx); });
    // Had "first" been kept behind "second", it would turn up here once "second" is removed.
    EXPECT_EQ(persistence.pendingProposals.findRound("e-1").value(), std::nullopt);
}

TEST_F(Repositories, records_the_reader_would_refuse_are_not_written)
{
    // An unsafe fee, round duration or score, or a runtime that breaks its phase rules, would
    // leave a row that can never be read again; each is refused when it is saved instead.
    Organisation rich;
    rich.id = "org-9";
    rich.name = "Rich";
    // This is 2^53, one above the largest safe integer. It is refused with the message for
    // negative amounts, as one check covers the whole allowed range.
    rich.defaultEventFeeMinor = 9'007'199'254'740'992;
    Event endless = timedNight("e-9");
    endless.configuration =
        EventConfiguration::timerBased({9'007'199'254'740'992, 120, 60, true, true});
    // The phase keeps its default, which the expected message shows to be READY, and a round
    // number of 2 does not fit it.
    RuntimeCheckpoint ready;
    ready.eventId = "e-1";
    ready.roundNumber = 2;
    EventPayment negative{"e-1", "p-1", -1, PaymentStatus::UNPAID, std::nullopt};

    const std::pair<std::function<Result<void>(const Transaction&)>, const char*> refusals[] = {
        {[&](const Transaction& tx) { return persistence.organisations.save(rich, tx); },
         "The default Event fee must be a non-negative amount."},
        {[&](const Transaction& tx) { return persistence.events.save(endless, tx); },
         "round duration must be a positive integer"},
        {[&](const Transaction& tx) { return persistence.runtimeCheckpoints.save(ready, tx); },
         "Invalid persisted READY Runtime checkpoint."},
        {[&](const Transaction& tx) { return persistence.eventPayments.save(negative, tx); },
         "Payment amount must use non-negative integer minor units."},
        {[&](const Transaction& tx) {
             return persistence.pinCredentials.save(
                 {"u-404", "aA==", "aA==", "PBKDF2", Json::object(), 1}, tx);
         },
         "Cannot save PIN verifier for missing User u-404."},
        {[&](const Transaction& tx) {
             // The user is missing here as well, yet the complaint is about the null parameter:
             // the parameters are checked before the user is looked up.
             return persistence.pinCredentials.save(
                 {"u-404", "aA==", "aA==", "PBKDF2", Json{{"n", nullptr}}, 1}, tx);
         },
         "PIN verifier parameters must contain strings or finite numbers."},
    };
    for (const auto& [save, message] : refusals) {
        SCOPED_TRACE(message);
        // Every refusal gets its own transaction, so one failed save cannot affect the next.
        auto refused = persistence.transactionManager.run(save);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, ErrorCode::PERSISTENCE_ERROR);
        EXPECT_EQ(refused.error().message, message);
    }
}

TEST_F(Repositories, operations_are_traced_under_their_transaction)
{
    // Drops whatever seeding the club has logged, so that only the calls below are counted.
    logger.clear();
    (void)persistence.players.findById("p-1");
    const diagnostics::OperationContext operation{"op-5", std::nullopt, std::nullopt};
    std::string transactionId;
    write([&](const Transaction& tx) -> Result<void> {
        // The id can be read only inside the callback, where the handle exists, and is kept for
        // the comparison at the end.
        transactionId = tx.diagnostics().transactionId;
        return persistence.courts.save({"c-9", "Court 9", true, {}, {}}, tx);
    });
    (void)persistence.runtimeCheckpoints.findByEvent("e-1", operation);

    std::vector<std::string> traced;
    for (const auto& entry : logger.entries()) {
        // Entries of other kinds are skipped, since only the repository operations are under test.
        if (entry.event != "persistence.operation")
            continue;
        traced.push_back(entry.context.at("operation").get<std::string>());
        EXPECT_EQ(entry.category, "persistence");
        EXPECT_EQ(entry.level, diagnostics::LogLevel::DEBUG);
        EXPECT_TRUE(entry.record.has_value());
    }
    // A read without a transaction or an operation is not traced.
    EXPECT_EQ(traced, (std::vector<std::string>{"courts.save", "runtime.findByEvent"}));
    // The entry found is that of courts.save, the one traced call made inside a transaction. The
    // runtime read was traced because it was given an operation.
    EXPECT_EQ(logger.find("persistence.operation")->operation.transactionId, transactionId);
}

TEST(RepositoriesOnTheStorageWorker, a_bundle_commits_and_rolls_back_through_the_worker)
{
    // Declared first so that it is destroyed last, after the storage instance that keeps its files
    // in this directory.
    qv::test::TempDirectory root;
    StorageInstance instance(root / "webview");
    QV_ASSERT_OK(instance.open());
    platform::OpenSslCrypto crypto;
    PersistenceBundle persistence(
        {*instance.client, instance.logger, instance.clock, instance.clock, &crypto});

    const Court court{"c-1", "Court 1", true, std::nullopt, std::nullopt};
    QV_ASSERT_OK(persistence.transactionManager.run(
        [&](const Transaction& tx) { return persistence.courts.save(court, tx); }));
    auto failed = persistence.transactionManager.run([&](const Transaction& tx) -> Result<void> {
        // c-2 is written before the callback returns its error, so the list below would contain it
        // if the worker had not rolled back.
        if (auto saved = persistence.courts.save({"c-2", "Court 2", true, {}, {}}, tx); !saved)
            return saved;
        return Error::of(ErrorCode::STALE_REVISION);
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(persistence.courts.list().value(), (std::vector<Court>{court}));
    // The worker's requests carry the transaction's id.
    const auto rolledBack = instance.logger.find("sqlite.transaction_rolled_back");
    ASSERT_TRUE(rolledBack.has_value());
    // 36 characters is the length of a UUID written with hyphens. An entry without a transaction
    // id falls back to an empty string and fails with size 0.
    EXPECT_EQ(rolledBack->operation.transactionId.value_or("").size(), 36U);
    // Closing explicitly lets the test see a failure to shut down.
    QV_ASSERT_OK(instance.client->close());
}
