#include "DiagnosticCounters.h"

namespace qv::matching {

void SearchCounters::startWith(const EngineOptions& options)
{
    if (!m_trace)
        return;
    m_trace->maximumPoolSize = options.maximumPoolSize;
    m_trace->candidatesPerCourt = options.candidatesPerCourt;
    m_trace->beamWidth = options.beamWidth;
}

void SearchCounters::set(Counter counter, std::size_t value)
{
    if (m_trace)
        m_trace->*counter = static_cast<std::int64_t>(value);
}

void SearchCounters::add(Counter counter, std::size_t value)
{
    if (m_trace)
        m_trace->*counter = (m_trace->*counter).value_or(0) + static_cast<std::int64_t>(value);
}

void SearchCounters::mergeCodes(std::span<const Violation> violations)
{
    if (!m_trace)
        return;
    const std::size_t before = m_codeNames.size();
    for (const auto& violation : violations)
        m_codeNames.insert(enumName(violation.code));
    if (m_codeNames.size() == before && m_trace->rejectionCodes)
        return;
    // Code names are ASCII, so byte order is code-unit order.
    std::vector<ViolationCode> codes;
    for (const auto name : m_codeNames) {
        if (codes.size() == kMaximumRejectionCodes)
            break;
        codes.push_back(*parseEnum<ViolationCode>(name));
    }
    m_trace->rejectionCodes = std::move(codes);
}

void RoundCounters::start(const EngineOptions& options)
{
    if (!m_trace)
        return;
    startWith(options);
    m_trace->acceptedValidationCount = 0;
    m_trace->rejectedValidationCount = 0;
    m_trace->rejectionCodes = std::vector<ViolationCode>{};
    m_trace->passCount = 0;
}

void RoundCounters::startPass()
{
    set(&DiagnosticSummary::passCount, ++m_passes);
}

void RoundCounters::rejected(std::span<const Violation> violations)
{
    add(&DiagnosticSummary::rejectedValidationCount, 1);
    mergeCodes(violations);
}

} // namespace qv::matching
