/*
 * Checks that what the repositories store comes back equal, field by field, including absent
 * values, list order and repeated saves. Each test starts from the seeded club, builds records
 * with the domain types and functions, saves them in a committed transaction and reads them back
 * outside it. Most comparisons go through expectRoundTrip(), which takes the expected record
 * separately because some saves normalise text. Several tests save different records under one key
 * in turn, so the order of their cases matters: a later save must leave nothing behind from the
 * earlier one.
 */
#include "RepositoryFixture.h"
#include "domain/Attendance.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::test;
using namespace qv::domain;

namespace {

// Starts each test from the seeded club, so the records under test can refer to org-1, e-1 and the
// seeded courts and players without storing them first.
class RoundTrip : public RepositoryTest
{
protected:
    void SetUp() override { seedClub(); }

    // Saves `record` with `save` in a transaction, then reads it back outside one.
    template <typename Record, typename Save, typename Find>
    void expectRoundTrip(const Record& record, const Record& expected, Save save, Find find)
    {
        // If the save does not commit, the ASSERT in write() returns from write() alone, so the
        // lookup below still runs and may report a second failure.
        write([&](const Transaction& tx) { return save(record, tx); });
        const auto found = find(record);
        ASSERT_TRUE(found.ok()) << found.error();
        ASSERT_TRUE(found->has_value());
        // The first dereference opens the Result and the second the optional inside it, which is
        // why both are asserted first.
        EXPECT_EQ(**found, expected);
    }
};

// Takes the fee as an optional so that a test can store an organisation with no default fee, which
// must come back absent and not as zero.
Organisation organisation(const char* id, const char* name, std::optional<std::int64_t> fee)
{
    Organisation record;
    record.id = id;
    record.name = name;
    record.defaultEventFeeMinor = fee;
    record.createdAt = 1'700'000'000'000;
    return record;
}

} // namespace

TEST_F(RoundTrip, organisations_users_and_pins)
{
    auto trimmed = organisation("org-2", "  Hillside Club  ", 1'250);
    // The expected copy differs from the input in the name alone, so a save that altered another
    // field would fail the comparison.
    auto expectedTrimmed = trimmed;
    expectedTrimmed.name = "Hillside Club";
    auto tennis = organisation("org-3", "Court Kings", std::nullopt);
    tennis.sport = Sport::TENNIS;
    tennis.active = false;
    for (const auto& [record, expected] :
         {std::pair{trimmed, expectedTrimmed}, std::pair{tennis, tennis}}) {
        SCOPED_TRACE(record.id);
        expectRoundTrip(
            record,
            expected,
            [&](const Organisation& r, const Transaction& tx) {
                return persistence.organisations.save(r, tx);
            },
            [&](const Organisation& r) { return persistence.organisations.findById(r.id); });
    }

    // The name is stored trimmed, not only returned so.
    auto storedName = database.query("SELECT name FROM organisations WHERE id = 'org-2'");
    EXPECT_EQ(firstColumn(*storedName), (std::vector<std::string>{"Hillside Club"}));

    // Only the first name carries padding here. The expected record is this one with \" Ana \"
    // shortened to \"Ana\", so the email and phone must come back unchanged.
    User admin{"u-1",
               "org-1",
               " Ana ",
               "Ng",
               std::string("ana@example.org"),
               std::string("021 555"),
               Gender::FEMALE,
               Role::ADMIN,
               true,
               1'700'000'000'500,
               std::nullopt};
    User expectedAdmin = admin;
    expectedAdmin.firstName = "Ana";
    User operatorUser{"u-2",
                      "org-1",
                      "Ben",
                      "Ora",
                      std::string("  "),
                      std::nullopt,
                      Gender::UNSPECIFIED,
                      Role::OPERATOR,
                      false,
                      1'700'000'000'600,
                      std::nullopt};
    User expectedOperator = operatorUser;
    expectedOperator.email.reset(); // a blank address is no address
    for (const auto& [record, expected] :
         {std::pair{admin, expectedAdmin}, std::pair{operatorUser, expectedOperator}}) {
        SCOPED_TRACE(record.id);
        expectRoundTrip(
            record,
            expected,
            [&](const User& r, const Transaction& tx) { return persistence.users.save(r, tx); },
            [&](const User& r) { return persistence.users.findById(r.id); });
    }

    // A new user has no PIN; a saved verifier comes back whole, with its JSON parameters.
    EXPECT_EQ(persistence.pinCredentials.findByUserId("u-1").value(), std::nullopt);
    const PinVerifier verifier{
        "u-1",
        "aGFzaA==",
        "c2FsdA==",
        "PBKDF2",
        Json{{"hash", "SHA-256"}, {"iterations", 600000}, {"keyLength", 256}},
        1};
    // The verifier is saved after its user because it is kept in that user's row, as the query on
    // the users table below shows.
    expectRoundTrip(
        verifier,
        verifier,
        [&](const PinVerifier& r, const Transaction& tx) {
            return persistence.pinCredentials.save(r, tx);
        },
        [&](const PinVerifier& r) { return persistence.pinCredentials.findByUserId(r.userId); });
    // The algorithm and its parameters share one text column as JSON. The comparison is on exact
    // text, so a change of key order or spacing in the stored form fails here even if the verifier
    // still reads back equal.
    auto pinColumn = database.query("SELECT pin_algorithm FROM users WHERE id = 'u-1'");
    EXPECT_EQ(
        sqlite::describeValue(pinColumn->front().at(0)),
        R"({"algorithm":"PBKDF2","parameters":{"hash":"SHA-256","iterations":600000,"keyLength":256}})");

    // Saving the user's details again keeps the PIN.
    write([&](const Transaction& tx) { return persistence.users.save(admin, tx); });
    // User and PIN share a row, and a User record passes no PIN along. A save that rewrote the
    // whole row would therefore wipe the verifier.
    EXPECT_EQ(persistence.pinCredentials.findByUserId("u-1").value(), verifier);
}

TEST_F(RoundTrip, players_and_courts)
{
    // The leading character is a no-break space, which takes two bytes in UTF-8. Trimming that
    // knows only the ASCII space would leave it in place, so this case needs trimming that
    // recognises Unicode spaces.
    Player padded = player("p-20", 10);
    padded.firstName = "\u00a0Zoe ";
    padded.active = false;
    Player expected = padded;
    expected.firstName = "Zoe";
    expectRoundTrip(
        padded,
        expected,
        [&](const Player& r, const Transaction& tx) { return persistence.players.save(r, tx); },
        [&](const Player& r) { return persistence.players.findById(r.id); });

    const Court court{"c-20", " Hall B ", false, std::nullopt, std::nullopt};
    expectRoundTrip(
        court,
        Court{"c-20", "Hall B", false, std::nullopt, std::nullopt},
        [&](const Court& r, const Transaction& tx) { return persistence.courts.save(r, tx); },
        [&](const Court& r) { return persistence.courts.findById(r.id); });

    // Lists come in creation order.
    auto courts = persistence.courts.list();
    ASSERT_TRUE(courts.ok());
    std::vector<std::string> ids;
    for (const auto& c : *courts)
        ids.push_back(c.id);
    // The id c-20 tells creation order from text order: sorted by id the list would be c-1, c-2,
    // c-20, c-3. The seeded courts were saved 1, 2 and 3 ms after the clock's start and c-20 at 11
    // ms, so it comes last.
    EXPECT_EQ(ids, (std::vector<std::string>{"c-1", "c-2", "c-3", "c-20"}));
}

TEST_F(RoundTrip, events_in_every_lifecycle_state)
{
    // A draft has not started, so startedAt is cleared. The same record also covers the game-based
    // configuration, singles and an absent fee, which timedNight() alone would not reach.
    Event draft = timedNight("e-draft");
    draft.status = EventStatus::DRAFT;
    draft.startedAt.reset();
    draft.mode = EventMode::GAME_BASED;
    draft.format = EventFormat::SINGLES;
    draft.configuration = EventConfiguration::gameBased();
    draft.feeMinor.reset();
    Event finished = timedNight("e-finished");
    finished.status = EventStatus::FINISHED;
    // One hour after the start, in milliseconds.
    finished.finishedAt = *finished.startedAt + 3'600'000;
    // Copied from the draft, so this event is cancelled without ever having started: cancelledAt
    // is set while startedAt stays absent.
    Event cancelledDraft = draft;
    cancelledDraft.id = "e-cancelled-draft";
    cancelledDraft.status = EventStatus::CANCELLED;
    cancelledDraft.cancelledAt = draft.createdAt + 5;
    Event cancelledRunning = timedNight("e-cancelled-running");
    cancelledRunning.status = EventStatus::CANCELLED;
    // Cancelled at the very instant it started, the edge case in which the two times are equal.
    cancelledRunning.cancelledAt = *cancelledRunning.startedAt;
    Event padded = timedNight("e-padded");
    padded.name = "  Friday  ";
    Event expectedPadded = padded;
    expectedPadded.name = "Friday";

    for (const auto& [record, expected] :
         {std::pair{draft, draft},
          std::pair{timedNight("e-running"), timedNight("e-running")},
          std::pair{finished, finished},
          std::pair{cancelledDraft, cancelledDraft},
          std::pair{cancelledRunning, cancelledRunning},
          std::pair{padded, expectedPadded}}) {
        SCOPED_TRACE(record.id);
        expectRoundTrip(
            record,
            expected,
            [&](const Event& r, const Transaction& tx) { return persistence.events.save(r, tx); },
            [&](const Event& r) { return persistence.events.findById(r.id); });
    }
    auto running = persistence.events.listByStatus(EventStatus::RUNNING);
    ASSERT_TRUE(running.ok());
    // The seeded e-1 counts along with the two running events saved above. All three have the same
    // createdAt from timedNight(), so that time alone does not decide which comes first.
    ASSERT_EQ(running->size(), 3U); // e-1, e-padded, e-running
    EXPECT_EQ(running->at(0).id, "e-1");
}

TEST_F(RoundTrip, event_participation_pairings_and_payments)
{
    write([&](const Transaction& tx) -> Result<void> {
        // p-2 is saved before p-1 on purpose: the list read back below must start with p-1, which
        // order of saving would not give. The two entries also cover a present and an absent
        // organisation.
        for (const auto& entry : {EventPlayerEntry{"e-1", "p-2", std::string("org-1")},
                                  EventPlayerEntry{"e-1", "p-1", std::nullopt}}) {
            if (auto saved = persistence.eventPlayerEntries.save(entry, tx); !saved)
                return saved;
        }
        // seedClub() already linked c-2 to e-1 as enabled. This save must change that link and not
        // add another, so the event still lists three courts afterwards.
        if (auto saved = persistence.eventCourts.save({"e-1", "c-2", false}, tx); !saved)
            return saved;
        if (auto saved = persistence.eventPlayerDispositions.save(
                {"e-1", "p-3", FutureDisposition::LEAVE_EVENT}, tx);
            !saved)
            return saved;
        // p-1 is in both pairings, but the first ended at 200 and the second began at 300, so p-1
        // has just one open pairing. The missing end of pr-2 must come back absent.
        for (const auto& pairing :
             {EventPlayerPairing{"pr-1", "e-1", "p-1", "p-2", PairingKind::KEEP_TOGETHER, 100, 200},
              EventPlayerPairing{
                  "pr-2", "e-1", "p-1", "p-3", PairingKind::KEEP_TOGETHER, 300, std::nullopt}}) {
            if (auto saved = persistence.eventPlayerPairings.save(pairing, tx); !saved)
                return saved;
        }
        // An unpaid entry has an amount and no payment time. The paid one has an amount of 0,
        // which must be kept as a real value along with its time.
        for (const auto& payment :
             {EventPayment{"e-1", "p-1", 800, PaymentStatus::UNPAID, std::nullopt},
              EventPayment{"e-1", "p-2", 0, PaymentStatus::PAID, 1'710'000'000'000}}) {
            if (auto saved = persistence.eventPayments.save(payment, tx); !saved)
                return saved;
        }
        return success();
    });

    EXPECT_EQ(persistence.eventPlayerEntries.listByEvent("e-1").value(),
              (std::vector<EventPlayerEntry>{{"e-1", "p-1", std::nullopt},
                                             {"e-1", "p-2", std::string("org-1")}}));
    EXPECT_EQ(persistence.eventPlayerEntries.listByPlayer("p-2").value().size(), 1U);
    EXPECT_EQ(persistence.eventCourts.find("e-1", "c-2").value(),
              (EventCourt{"e-1", "c-2", false}));
    EXPECT_EQ(persistence.eventCourts.listByEvent("e-1").value().size(), 3U);
    EXPECT_EQ(persistence.eventPlayerDispositions.find("e-1", "p-3").value(),
              (EventPlayerDisposition{"e-1", "p-3", FutureDisposition::LEAVE_EVENT}));
    auto pairings = persistence.eventPlayerPairings.listByEvent("e-1").value();
    ASSERT_EQ(pairings.size(), 2U);
    EXPECT_EQ(pairings[0].endedAt, 200);
    EXPECT_EQ(pairings[1],
              (EventPlayerPairing{
                  "pr-2", "e-1", "p-1", "p-3", PairingKind::KEEP_TOGETHER, 300, std::nullopt}));
    EXPECT_EQ(
        persistence.eventPayments.listByEvent("e-1").value(),
        (std::vector<EventPayment>{{"e-1", "p-1", 800, PaymentStatus::UNPAID, std::nullopt},
                                   {"e-1", "p-2", 0, PaymentStatus::PAID, 1'710'000'000'000}}));

    // A pairing that exists changes only its end; a disposition can be removed.
    write([&](const Transaction& tx) -> Result<void> {
        // The save passes 350 as the creation time and 400 as the end. The checks below expect 300
        // and 400: the first creation time stays and the end is taken over.
        if (auto ended = persistence.eventPlayerPairings.save(
                {"pr-2", "e-1", "p-1", "p-3", PairingKind::KEEP_TOGETHER, 350, 400}, tx);
            !ended)
            return ended;
        return persistence.eventPlayerDispositions.remove("e-1", "p-3", tx);
    });
    EXPECT_EQ(persistence.eventPlayerPairings.findById("pr-2").value()->createdAt, 300);
    EXPECT_EQ(persistence.eventPlayerPairings.findById("pr-2").value()->endedAt, 400);
    // A removed disposition is not an error: the lookup succeeds and holds an empty optional.
    EXPECT_EQ(persistence.eventPlayerDispositions.find("e-1", "p-3").value(), std::nullopt);
}

namespace {

// Attendance as the transitions make it: each step appends one history element.
Attendance attendanceAfter(const char* playerId, std::initializer_list<AttendanceEventType> steps)
{
    Instant at = 1'710'000'000'000;
    // The first check-in already puts one element in the history, so the result has one element
    // more than there are steps. Each step is dated one minute after the previous one, and each
    // transition starts from the state the last one returned.
    auto attendance = firstCheckIn("e-1", playerId, at);
    for (const auto step : steps) {
        at += 60'000;
        switch (step) {
        case AttendanceEventType::CHECKED_IN:
            attendance = checkInAgain(*attendance, at);
            break;
        case AttendanceEventType::PAUSED:
            attendance = pauseAttendance(*attendance, at);
            break;
        case AttendanceEventType::RESUMED:
            attendance = resumeAttendance(*attendance, at);
            break;
        case AttendanceEventType::LEFT:
            attendance = leaveAttendance(*attendance, at);
            break;
        }
    }
    return attendance.value();
}

} // namespace

TEST_F(RoundTrip, attendance_is_rebuilt_from_its_history)
{
    using Type = AttendanceEventType;
    // The histories hold 1, 2, 3, 2 and 4 elements, 12 in all, which is the total checked at the
    // end. The cases stand in player order because the whole list is compared with this vector,
    // order included. A new case changes the total.
    const std::vector<Attendance> cases = {
        attendanceAfter("p-1", {}),
        attendanceAfter("p-2", {Type::PAUSED}),
        attendanceAfter("p-3", {Type::PAUSED, Type::RESUMED}),
        attendanceAfter("p-4", {Type::LEFT}),
        attendanceAfter("p-5", {Type::PAUSED, Type::LEFT, Type::CHECKED_IN}),
    };
    write([&](const Transaction& tx) -> Result<void> {
        for (const auto& attendance : cases) {
            // The save and the history are separate calls: the attendance goes in first, then its
            // elements one by one. Both are needed for find() to return a record whose events
            // equal the original.
            if (auto saved = persistence.attendance.save(attendance, tx); !saved)
                return saved;
            for (std::size_t i = 0; i < attendance.events.size(); ++i) {
                const auto& element = attendance.events[i];
                const AttendanceHistoryEntry entry{attendance.playerId + "-h"
                                                       + std::to_string(i + 1),
                                                   "e-1",
                                                   attendance.playerId,
                                                   element.type,
                                                   element.at,
                                                   static_cast<std::int64_t>(i + 1)};
                if (auto appended = persistence.attendance.appendEvent(entry, tx); !appended)
                    return appended;
            }
        }
        return success();
    });
    for (const auto& attendance : cases) {
        SCOPED_TRACE(attendance.playerId);
        EXPECT_EQ(persistence.attendance.find("e-1", attendance.playerId).value(), attendance);
    }
    EXPECT_EQ(persistence.attendance.listByEvent("e-1").value(), cases);
    EXPECT_EQ(persistence.attendance.listEvents("e-1", "p-5").value().size(), 4U);
    EXPECT_EQ(persistence.attendance.listEventsByEvent("e-1").value().size(), 12U);
}

namespace {

// Makes a newly created game through the domain function. Doubles use p-1 to p-4 and singles p-5
// and p-6, so a singles game shares no player with a doubles game.
Game gameOn(const char* id, const char* courtId, EventFormat format = EventFormat::DOUBLES)
{
    Teams teams = format == EventFormat::DOUBLES ? Teams{{{"p-1", "p-2"}}, {{"p-3", "p-4"}}}
                                                 : Teams{{{"p-5"}}, {{"p-6"}}};
    return createGame({id, "e-1", courtId, format, teams, 1'710'000'000'000}).value();
}

} // namespace

TEST_F(RoundTrip, games_in_every_status_with_their_teams_and_results)
{
    const Game created = gameOn("g-1", "c-1");
    // The finished games below all branch from this one value. It started 10 s after the base time
    // and they finish at 730 s, so each was played for 720 s.
    const Game playing = startGame(gameOn("g-2", "c-2"), 1'710'000'010'000).value();
    const Game scored = recordGameResult(finishGame(playing, 1'710'000'730'000).value(),
                                         {GameOutcome::TEAM_2_WIN, 18, 21})
                            .value();
    // A result may name the winner without points, so both scores are left empty here. The next
    // game is finished with no result at all, and the two must stay distinguishable after a read.
    const Game outcomeOnly = recordGameResult(finishGame(playing, 1'710'000'730'000).value(),
                                              {GameOutcome::TEAM_1_WIN, {}, {}})
                                 .value();
    const Game unscored = finishGame(playing, 1'710'000'730'000).value();
    const Game cancelled =
        cancelGame(startGame(gameOn("g-6", "c-3", EventFormat::SINGLES), 1'710'000'000'500).value(),
                   1'710'000'000'900)
            .value();
    int number = 0;
    for (Game game : {created, playing, scored, outcomeOnly, unscored, cancelled}) {
        // The games made from playing all share the id g-2, so without new ids the six cases would
        // be only three records: g-1, g-2 and g-6. The loop takes each game by value so that its
        // id can be replaced.
        game.id = "g-case-" + std::to_string(++number);
        SCOPED_TRACE(game.id);
        expectRoundTrip(
            game,
            game,
            [&](const Game& r, const Transaction& tx) { return persistence.games.save(r, tx); },
            [&](const Game& r) { return persistence.games.findById(r.id); });
    }
    EXPECT_EQ(persistence.games.listByEvent("e-1").value().size(), 6U);
}

namespace {

ProposedGame assignment(const char* courtId, Teams teams, ProposalSource source)
{
    return {courtId, EventFormat::DOUBLES, std::move(teams), source};
}

// A round for the seeded club: two doubles games take all eight players, which leaves c-3 listed
// without a game. The policy covers only c-1 and repeats the teams of that game, while the
// override names p-5 and p-7, who face each other on c-2.
PendingProposal roundProposal()
{
    PendingProposal proposal;
    proposal.id = "e-1:3:next-pick";
    proposal.eventId = "e-1";
    proposal.proposal = ProposedRound{
        "e-1",
        {assignment("c-1", {{{"p-1", "p-2"}}, {{"p-3", "p-4"}}}, ProposalSource::MATCHING_ENGINE),
         assignment("c-2", {{{"p-5", "p-6"}}, {{"p-7", "p-8"}}}, ProposalSource::MANUAL)},
        {"c-3"},
        1'710'000'500'000};
    proposal.assignmentPolicies = std::vector<AssignmentPolicy>{
        {"c-1", {{{"p-1", "p-2"}}, {{"p-3", "p-4"}}}, {RelaxationPriority::NORMAL}}};
    proposal.relationshipOverrides = std::vector<RelationshipOverride>{{"p-5", "p-7"}};
    proposal.createdAt = 1'710'000'500'100;
    proposal.generationKey = "e-1:3:next-pick";
    proposal.baseRevision = 12;
    return proposal;
}

} // namespace

TEST_F(RoundTrip, pending_round_and_game_proposals)
{
    // Differs from the full round in how its optional lists are empty: the policies are absent,
    // the overrides present with no elements. Storage that treated both alike would fail the
    // comparison.
    PendingProposal bare = roundProposal();
    bare.id = "bare";
    bare.assignmentPolicies.reset();
    bare.relationshipOverrides = std::vector<RelationshipOverride>{}; // empty, not absent
    PendingProposal game;
    game.id = "g-proposal";
    game.eventId = "e-1";
    game.courtId = "c-2";
    // The same field holds a single game here and a whole round above. This proposal also sets
    // courtId, because a game is looked up by event and court and a round by event alone.
    game.proposal = assignment(
        "c-2", {{{"p-1", "p-5"}}, {{"p-2", "p-6"}}}, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    game.createdAt = 1'710'000'000'000;
    game.generationKey = "e-1:4:operator-pick:1710000000000";

    // Both rounds belong to e-1 and are read back by event, not by id. The second lookup must
    // therefore return the bare round, although the full one was saved before it under another id.
    for (const auto& proposal : {roundProposal(), bare}) {
        SCOPED_TRACE(proposal.id);
        expectRoundTrip(
            proposal,
            proposal,
            [&](const PendingProposal& r, const Transaction& tx) {
                return persistence.pendingProposals.save(r, tx);
            },
            [&](const PendingProposal&) { return persistence.pendingProposals.findRound("e-1"); });
    }
    expectRoundTrip(
        game,
        game,
        [&](const PendingProposal& r, const Transaction& tx) {
            return persistence.pendingProposals.save(r, tx);
        },
        [&](const PendingProposal&) {
            return persistence.pendingProposals.findGame("e-1", "c-2");
        });
    // Three proposals were saved but two remain, one round and one game: the bare round took the
    // place of the full one, and the game on c-2 did not disturb it.
    EXPECT_EQ(persistence.pendingProposals.listByEvent("e-1").value().size(), 2U);
}

namespace {

// Gives a checkpoint with the fields its phase needs. READY returns early with no round data.
// Other phases get round 3 with times counted from its start: pick at 600 s, lock at 660 s, end of
// play at 720 s and next round at 780 s.
RuntimeCheckpoint runtimeIn(RuntimePhase phase)
{
    RuntimeCheckpoint runtime;
    runtime.eventId = "e-1";
    runtime.phase = phase;
    runtime.revision = 7;
    runtime.updatedAt = 1'710'000'000'000;
    if (phase == RuntimePhase::READY)
        return runtime;
    runtime.roundNumber = 3;
    runtime.roundStartedAt = 1'710'000'000'000;
    runtime.nextPickAt = 1'710'000'600'000;
    runtime.nextRoundLockAt = 1'710'000'660'000;
    runtime.playingEndsAt = 1'710'000'720'000;
    runtime.nextRoundStartsAt = 1'710'000'780'000;
    runtime.nextPickGenerationKey = "e-1:3:next-pick";
    return runtime;
}

} // namespace

TEST_F(RoundTrip, runtime_checkpoints_in_every_phase)
{
    RuntimeCheckpoint checked = runtimeIn(RuntimePhase::ROUND_PLAYING);
    // The pick finished 200 ms after it was due, while the lock happened exactly on time.
    // Different offsets show up a save that mixes up planned and actual times.
    checked.nextPickCompletedAt = 1'710'000'600'200;
    checked.nextRoundLockedAt = 1'710'000'660'000;
    RoundCompleteness completeness;
    completeness.generationKey = "e-1:3:next-pick";
    completeness.checkedRevision = 7;
    completeness.outcome = CompletenessOutcome::ALREADY_FULL;
    completeness.approvedProposalId = "e-1:3:next-pick";
    checked.completeness = completeness;

    RuntimeCheckpoint editing = runtimeIn(RuntimePhase::CHANGEOVER);
    editing.autoStartPaused = true;
    // Editing began 700 s into the round, after the lock at 660 s and before play was due to end
    // at 720 s.
    editing.proposalEditing = ProposalEditingState{"s-1",
                                                   "e-1:3:next-pick",
                                                   "u-1",
                                                   EditingEntrySource::FINISH_ROUND,
                                                   1'710'000'700'000,
                                                   ProposalEditingStatus::EDITING,
                                                   true};
    RuntimeCheckpoint paused = runtimeIn(RuntimePhase::PAUSED);
    paused.pausedAt = 1'710'000'300'000;
    paused.pausedFromPhase = RuntimePhase::ROUND_PLAYING;
    RuntimeCheckpoint held = runtimeIn(RuntimePhase::HOLD);
    held.holdReason = HoldReason::MISSED_ROUND_START;
    // The opposite of the completeness above: a reason for being blocked is given, and the
    // revision, outcome and approved proposal are left as they were constructed.
    RoundCompleteness blocked;
    blocked.generationKey = "e-1:3:next-pick";
    blocked.blockedReason = "player p-2 has left the event";
    held.completeness = blocked;

    // All five checkpoints belong to e-1, so each save replaces the one before. Fields set earlier
    // must disappear again: the completeness of the second case, for example, may not turn up in
    // the third. The revision is 7 each time, so a save has to work without a higher revision. The
    // phase labels failures because the event id is the same throughout.
    for (const auto& runtime : {runtimeIn(RuntimePhase::READY), checked, editing, paused, held}) {
        SCOPED_TRACE(enumName(runtime.phase));
        expectRoundTrip(
            runtime,
            runtime,
            [&](const RuntimeCheckpoint& r, const Transaction& tx) {
                return persistence.runtimeCheckpoints.save(r, tx);
            },
            [&](const RuntimeCheckpoint& r) {
                return persistence.runtimeCheckpoints.findByEvent(r.eventId);
            });
    }
    write([&](const Transaction& tx) { return persistence.runtimeCheckpoints.remove("e-1", tx); });
    EXPECT_EQ(persistence.runtimeCheckpoints.findByEvent("e-1").value(), std::nullopt);
}

TEST_F(RoundTrip, templates_and_snapshots_keep_their_courts_in_order)
{
    ClubEventProfile standard;
    standard.id = "t-1";
    standard.organisationId = "org-1";
    standard.name = " Standard night ";
    standard.isDefault = true;
    standard.timing = {900, 90, 150, 45, false};
    // The courts are deliberately out of id order. If only the set of courts were stored, they
    // could come back as c-1, c-3 and fail the comparison.
    standard.defaultCourtIds = {"c-3", "c-1"};
    standard.defaultFeeMinor = 1'000;
    ClubEventProfile expectedStandard = standard;
    expectedStandard.name = "Standard night";
    // Copied before any change to standard, then given its own id, name and court. It is neither
    // active nor default, so it must appear in the full list and be absent from the active one.
    ClubEventProfile retired = standard;
    retired.id = "t-2";
    retired.name = "Retired";
    retired.active = false;
    retired.isDefault = false;
    retired.defaultCourtIds = {"c-2"};
    for (const auto& [record, expected] :
         {std::pair{standard, expectedStandard}, std::pair{retired, retired}}) {
        SCOPED_TRACE(record.id);
        expectRoundTrip(
            record,
            expected,
            [&](const ClubEventProfile& r, const Transaction& tx) {
                return persistence.clubEventProfiles.save(r, tx);
            },
            [&](const ClubEventProfile& r) {
                return persistence.clubEventProfiles.findById(r.id);
            });
    }
    // The retired template comes first although t-1 was saved earlier and has the lower id. Order
    // by name gives this result, since \"Retired\" sorts before \"Standard night\".
    EXPECT_EQ(persistence.clubEventProfiles.listByOrganisation("org-1").value(),
              (std::vector{retired, expectedStandard}));
    EXPECT_EQ(persistence.clubEventProfiles.listActiveByOrganisation("org-1").value(),
              (std::vector{expectedStandard}));

    ClubEventSnapshot fromTemplate = snapshotFromProfile("e-1", expectedStandard);
    // Replaces the courts with three in an order that is neither ascending nor descending, so that
    // sorting on read cannot pass by chance.
    fromTemplate.enabledCourtIds = {"c-2", "c-3", "c-1"};
    ClubEventSnapshot adHoc = fromTemplate;
    adHoc.sourceProfileId.reset();
    adHoc.enabledCourtIds.clear();
    // Both snapshots are for e-1, so the second save replaces the first. It has no source template
    // and no courts, which means the three courts stored before must be gone when it is read back.
    for (const auto& snapshot : {fromTemplate, adHoc}) {
        expectRoundTrip(
            snapshot,
            snapshot,
            [&](const ClubEventSnapshot& r, const Transaction& tx) {
                return persistence.clubEventSnapshots.save(r, tx);
            },
            [&](const ClubEventSnapshot& r) {
                return persistence.clubEventSnapshots.findByEvent(r.eventId);
            });
    }
}
