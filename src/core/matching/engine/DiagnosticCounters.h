#pragma once

#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qv::matching {

// Fills a DiagnosticSummary as a search goes, or does nothing when no trace was asked for.
class SearchCounters
{
public:
    explicit SearchCounters(DiagnosticSummary* trace)
        : m_trace(trace)
    {}

    using Counter = std::optional<std::int64_t> DiagnosticSummary::*;

    // Whether a trace was asked for.
    [[nodiscard]] bool active() const { return m_trace != nullptr; }

    // The options every trace starts with.
    void startWith(const EngineOptions& options);
    void set(Counter counter, std::size_t value);
    void add(Counter counter, std::size_t value);
    // Merges violation codes into rejectionCodes: distinct, sorted by name, at most 16.
    void mergeCodes(std::span<const Violation> violations);
    void mergeCodes(std::uint32_t codes);

protected:
    DiagnosticSummary* m_trace;
    std::uint32_t m_codes = 0; // one bit per violation code seen
};

// The counters of a round search: passes and every validation's outcome.
class RoundCounters : public SearchCounters
{
public:
    using SearchCounters::SearchCounters;

    void start(const EngineOptions& options);
    void startPass();
    // The outcome of validating many candidates: how many were accepted and rejected, and
    // the codes of the rejected ones (one bit per code).
    void validated(std::size_t accepted, std::size_t rejected, std::uint32_t rejectedCodes);

private:
    std::size_t m_passes = 0;
};

} // namespace qv::matching
