#pragma once

#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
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

    // The options every trace starts with.
    void startWith(const EngineOptions& options);
    void set(Counter counter, std::size_t value);
    void add(Counter counter, std::size_t value);
    // Merges violation codes into rejectionCodes: distinct, sorted by name, at most 16.
    void mergeCodes(std::span<const Violation> violations);

protected:
    DiagnosticSummary* m_trace;
    std::set<std::string_view> m_codeNames;
};

// The counters of a round search: passes and every validation's outcome.
class RoundCounters : public SearchCounters
{
public:
    using SearchCounters::SearchCounters;

    void start(const EngineOptions& options);
    void startPass();
    void accepted() { add(&DiagnosticSummary::acceptedValidationCount, 1); }
    void rejected(std::span<const Violation> violations);

private:
    std::size_t m_passes = 0;
};

} // namespace qv::matching
