// A check-in during a timed round while the next round is prepared but not locked, end to end
// as the Club Board runs it: the check-in command, then the follow-up completion that fills the
// court the prepared round left empty (a one-court search on the real matching worker, the draft
// validated assignment by assignment, stored in a second transaction). The night has 60 players
// present in a five-year club history, opened through the real storage worker.
//
// Before each repetition (not timed) the prepared round gives up its last court again, so every
// check-in meets one empty court; afterwards the new player leaves, so every check-in meets the
// same 60 players present. The history is generated once per run (about half a minute).

#include "ClubGenerator.h"
#include "SharedFixture.h"
#include "application/LocalStorage.h"
#include "diagnostics/Logger.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundCompletion.h"
#include "services/ServiceEnvironment.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using bench::check;

// Times a player's check-in together with the follow-up that may complete the prepared round. One
// Night is shared by the repetitions: its constructor generates the club, opens storage, builds
// the services and has a round prepared. Each repetition then shrinks that round, reads the
// event's revision, times the two steps and lets the player leave. The stored night carries over
// from one repetition to the next, so these steps must keep their order and pass on the latest
// revision. A failure in the loop ends the program through stop().
constexpr int kPresent = 60;
// Ids are used once and not returned. The registered run takes 200 and prepare() at most 60, so
// raise this along with the repetitions if they come near it.
constexpr int kFreshPlayers = 1200;

// Owns the scratch profile and the objects built on it, each layer holding on to the one below:
// storage, then repositories, then services. Construction and teardown both depend on that order.
class Night
{
public:
    static Night* instance(std::string& failure)
    {
        // The constructor is private, so std::make_unique could not call it; the lambda, being
        // inside the class, can.
        return bench::sharedFixture<Night>([] { return std::unique_ptr<Night>(new Night()); },
                                           failure);
    }

    ~Night()
    {
        // Users go before what they use: the services were built over the repositories, and those
        // over the storage's client. Storage is closed before its files are removed, and the
        // error_code overload keeps a failed removal from throwing out of the destructor.
        m_executor.reset();
        m_services.reset();
        m_persistence.reset();
        if (m_storage)
            (void)m_storage->close();
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }

    services::ServiceEnvironment& services() { return *m_services; }
    runtime::MatchingExecutor& executor() { return *m_executor; }
    const std::string& id() const { return m_nightId; }
    const std::string& actor() const { return m_actorId; }
    std::string freshPlayer()
    {
        // Prepared check-ins and timed ones draw from the same pool, so a timed check-in gets a
        // player who has no earlier attendance from this benchmark.
        if (m_nextFresh >= m_fresh.size())
            throw std::runtime_error("the pool of new players ran out");
        return m_fresh[m_nextFresh++];
    }

    // The prepared next round loses its last assignment, as if that court had been left empty.
    Result<void> emptyOneCourt()
    {
        auto& store = *m_persistence;
        // The shortened round and the new event revision are written in one transaction, so they
        // belong to the same change.
        return store.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<void> {
                auto pending = store.pendingProposals.findRound(m_nightId, tx);
                if (!pending)
                    return pending.error();
                // The lookup can succeed and still find no round. That is an error here, because
                // there would be no court to empty.
                if (!pending->has_value())
                    return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND);
                domain::PendingProposal proposal = **pending;
                auto round = *proposal.round();
                // back() and pop_back() on an empty vector are undefined, so this check has to
                // come first.
                if (round.assignments.empty())
                    return Error::of(ErrorCode::INVALID_ARGUMENT, "the prepared round is empty");
                // A copy, not a reference: pop_back() destroys the assignment that holds the id.
                const std::string court = round.assignments.back().courtId;
                round.assignments.pop_back();
                // The court moves from one list to the other instead of vanishing, so the round
                // still names it as a court without players.
                round.unassignedCourtIds.push_back(court);
                proposal.proposal = round;
                // The removed assignment's policy goes too; otherwise the proposal would keep a
                // policy for a court that has no assignment.
                if (proposal.assignmentPolicies)
                    std::erase_if(*proposal.assignmentPolicies,
                                  [&](const auto& policy) { return policy.courtId == court; });
                auto revision = store.events.getRevision(m_nightId, tx);
                if (!revision)
                    return revision.error();
                // The proposal is based on the revision read before the increment: if the event
                // stands at 41, the round is saved with base 41 and the event then moves on.
                proposal.baseRevision = *revision;
                if (auto saved = store.pendingProposals.save(proposal, tx); !saved)
                    return saved;
                auto next = store.events.incrementRevision(m_nightId, *revision, tx);
                if (!next)
                    return next.error();
                return success();
            });
    }

private:
    Night()
    {
        // The process id keeps two runs at the same time in separate directories; the removal
        // below clears what an earlier process with the same id may have left.
        m_scratch =
            fs::temp_directory_path() / ("quorvel-bench-rounds-" + std::to_string(::getpid()));
        fs::remove_all(m_scratch);
        auto club = bench::generateClubDatabase(m_scratch, bench::ClubShape{});
        if (!club)
            throw std::runtime_error(club.error().describe());
        m_nightId = club->runningNightId;
        // Set before storage and services receive the clock, so new check-ins are made at the
        // generated club's present and not at today's date.
        m_clock.setNowMs(club->nowMs);
        m_storage = std::make_unique<application::LocalStorage>(
            application::LocalStorage::Options{m_scratch, nullptr, &m_clock, &m_steady, {}});
        check(m_storage->open(), "the club database did not open");
        m_persistence = std::make_unique<persistence::PersistenceBundle>(
            persistence::PersistenceServices{m_storage->client(),
                                             diagnostics::NullLogger::instance(),
                                             m_clock,
                                             m_steady,
                                             &m_crypto});
        m_services = std::make_unique<services::ServiceEnvironment>(services::ServiceEnvironment{
            *m_persistence, m_clock, m_steady, m_crypto, diagnostics::NullLogger::instance()});
        m_executor = std::make_unique<runtime::MatchingExecutor>(runtime::MatchingExecutor::Options{
            &diagnostics::NullLogger::instance(), &m_steady, &m_clock, &m_crypto, {}});
        prepare();
    }

    // The steps build on each other: the check-ins need the operator and the pool of new players,
    // and the round is generated last so that it is made for the players then present.
    void prepare()
    {
        auto& store = *m_persistence;
        auto owner = store.organisations.getOwnerOrganisationId();
        if (!owner || !owner->has_value())
            throw std::runtime_error("the club has no owner organisation");
        auto users = store.users.listByOrganisation(**owner);
        if (!users)
            throw std::runtime_error(users.error().describe());
        // There is no break, so the last active operator in the list becomes the actor for the
        // commands that follow.
        for (const domain::User& user : *users)
            if (user.active && user.role == domain::Role::OPERATOR)
                m_actorId = user.id;
        // One transaction for the whole pool avoids 1200 separate commits. Skill levels cycle from
        // 1 to 10, so successive check-ins bring players of different strength.
        check(store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            for (int n = 0; n < kFreshPlayers; ++n) {
                domain::Player player{"bench-player-" + std::to_string(n),
                                      "Bench",
                                      "Player" + std::to_string(n),
                                      1 + n % 10,
                                      domain::Gender::UNSPECIFIED,
                                      true,
                                      {},
                                      {}};
                if (auto saved = store.players.save(player, tx); !saved)
                    return saved;
                m_fresh.push_back(player.id);
            }
            return success();
        }),
              "new players");

        auto attendance = store.attendance.listByEvent(m_nightId);
        if (!attendance)
            throw std::runtime_error(attendance.error().describe());
        // Every status except LEFT counts as present. With 57 such records the loop below checks
        // in three more; with 60 or more it does nothing and sends nobody away.
        std::int64_t present =
            std::count_if(attendance->begin(), attendance->end(), [](const auto& record) {
                return record.status != domain::AttendanceStatus::LEFT;
            });
        runtime::AttendanceService service(*m_services);
        while (present < kPresent) {
            // Read again on each pass, because the check-in before it has moved the event on.
            auto revision = store.events.getRevision(m_nightId);
            if (!revision)
                throw std::runtime_error(revision.error().describe());
            auto done = service.checkInPlayer(
                {{m_actorId, m_nightId, freshPlayer(), *revision}, std::nullopt, 800});
            if (!done)
                throw std::runtime_error(done.error().describe());
            ++present;
        }
        // The prepared round as matching makes it for these 60 players.
        auto revision = store.events.getRevision(m_nightId);
        if (!revision)
            throw std::runtime_error(revision.error().describe());
        // Generated once for the whole run. emptyOneCourt() relies on this stored round and
        // returns PENDING_PROPOSAL_NOT_FOUND when there is none.
        auto generated =
            runtime::ProposalGeneration(*m_services, *m_executor)
                .generateRound({m_actorId, m_nightId, *revision, {}, std::nullopt, nullptr});
        if (!generated)
            throw std::runtime_error(generated.error().describe());
    }

    fs::path m_scratch;
    // The clocks and crypto are declared before the pointers below because those objects are given
    // their addresses. Members are destroyed in reverse order, so these outlive them.
    platform::FakeClock m_clock;
    platform::SteadyClock m_steady;
    platform::OpenSslCrypto m_crypto;
    std::unique_ptr<application::LocalStorage> m_storage;
    std::unique_ptr<persistence::PersistenceBundle> m_persistence;
    std::unique_ptr<services::ServiceEnvironment> m_services;
    std::unique_ptr<runtime::MatchingExecutor> m_executor;
    std::string m_nightId;
    std::string m_actorId;
    std::vector<std::string> m_fresh;
    // Index of the next unused id in m_fresh; it only moves forward.
    std::size_t m_nextFresh = 0;
};

// Reports why a repetition stopped; the library's statistics cannot cope with skipped runs, so
// the program ends here rather than printing figures for a run that did not happen.
[[noreturn]] void stop(const std::string& why)
{
    std::fprintf(stderr, "benchmark stopped: %s\n", why.c_str());
    std::exit(1);
}

// Takes the nearest rank without interpolation: 200 samples give rank 190, which is index 189 of
// the sorted copy. The lower bound of 1 stops the unsigned subtraction from wrapping at rank 0; an
// empty list then makes at() throw.
double percentile95(const std::vector<double>& samples)
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    return sorted.at(std::max<std::size_t>(rank, 1) - 1);
}

void checkInWithFollowUpCompletion(benchmark::State& state)
{
    std::string failure;
    Night* night = Night::instance(failure);
    if (night == nullptr) {
        stop(failure.c_str());
    }
    auto& env = night->services();
    runtime::AttendanceService attendance(env);
    runtime::ProposalFollowUp followUp(env, night->executor());
    std::int64_t filled = 0;
    for (auto _ : state) {
        if (auto emptied = night->emptyOneCourt(); !emptied) {
            stop(emptied.error().describe().c_str());
        }
        // Must follow emptyOneCourt(), which raised the revision; the check-in is given the
        // revision as it stands now.
        auto revision = env.persistence.events.getRevision(night->id());
        if (!revision) {
            stop(revision.error().describe().c_str());
        }
        const std::string player = night->freshPlayer();
        const auto start = std::chrono::steady_clock::now();
        auto checkedIn = attendance.checkInPlayer(
            {{night->actor(), night->id(), player, *revision}, std::nullopt, 800});
        // The follow-up needs the revision the check-in produced, so it runs only on success. It
        // works on the same result object, whose revision and warnings are read below.
        if (checkedIn)
            runtime::runFollowUp(followUp.completion(),
                                 {night->actor(),
                                  night->id(),
                                  checkedIn->revision,
                                  runtime::FollowUpTrigger::CHECK_IN},
                                 *checkedIn,
                                 "Player checked in");
        // The time is taken before the result checks and the leave, so neither is part of the
        // figure.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!checkedIn) {
            stop(checkedIn.error().describe().c_str());
        }
        // A warning ends the run as an error does, so a check-in that reported trouble does not
        // enter the statistics.
        if (!checkedIn->warnings.empty()) {
            stop(checkedIn->warnings.front().message.c_str());
        }
        // The check-in accounts for one revision and a stored completion for a second: starting at
        // 42, 44 means the court was filled and 43 that it was not.
        if (checkedIn->revision == *revision + 2)
            ++filled;
        // Uses the revision left after the follow-up, not the one read before the check-in, since
        // the event has moved on in between.
        auto left =
            attendance.leavePlayer({night->actor(), night->id(), player, checkedIn->revision});
        if (!left) {
            stop(left.error().describe().c_str());
        }
    }
    // With one iteration per repetition this is 0 or 1, so its mean is the share of check-ins that
    // filled the court.
    state.counters["filled"] = static_cast<double>(filled);
}

// One iteration per repetition makes each sample a single check-in, so the p95 is not taken over
// averages. Manual time makes the library use the value from SetIterationTime, leaving out the
// emptying and the leaving.
BENCHMARK(checkInWithFollowUpCompletion)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(200)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

} // namespace
