#pragma once

#include "foundation/Result.h"
#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"

#include <string_view>

namespace qv::matching {

// The matching engine: a deterministic, stateless function of its snapshot. The same players,
// courts, history, rules and instant always give the same answer; it reads no clock, draws no
// random numbers, does no I/O and keeps nothing between calls. It is built once with its
// options and never changes, so calls from several threads at once are safe.
class MatchingEngine final
{
public:
    // Fails with INVALID_ENGINE_OPTIONS naming the first bad option.
    static Result<MatchingEngine> create(const EngineOptions& options = {});

    [[nodiscard]] const EngineOptions& options() const { return m_options; }

    // The best match for one court. `trace`, when given, is filled with the search's counters.
    [[nodiscard]] MatchAnswer getNextMatch(const EngineSnapshot& snapshot,
                                           std::string_view courtId,
                                           DiagnosticSummary* trace = nullptr) const;

    // The best round for all free courts.
    [[nodiscard]] RoundAnswer generateRound(const EngineSnapshot& snapshot,
                                            DiagnosticSummary* trace = nullptr) const;

    // Whether a proposed match breaks a rule, on its court and under its own relaxed priorities.
    [[nodiscard]] ValidationResult validateMatch(const EngineSnapshot& snapshot,
                                                 const MatchProposal& proposal) const;

    // The proposal's own reasons, with its validation.
    [[nodiscard]] MatchExplanation explainMatch(const EngineSnapshot& snapshot,
                                                const MatchProposal& proposal) const;

private:
    explicit MatchingEngine(const EngineOptions& options)
        : m_options(options)
    {}

    EngineOptions m_options;
};

} // namespace qv::matching
