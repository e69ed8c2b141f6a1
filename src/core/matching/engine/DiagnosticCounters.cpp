/*
 * Writes the progress of a search into the DiagnosticSummary behind m_trace, and leaves out every
 * write when that pointer is null. Violation codes are gathered as bits in m_codes, and the
 * readable rejectionCodes list is rebuilt from them. A round calls start first, because it sets
 * the validation and pass counts back to 0, then startPass and validated as it goes.
 */
#include "DiagnosticCounters.h"

#include <algorithm>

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
    // An unset counter counts as 0 here, so adding 0 still turns it from unset into a reported 0.
    if (m_trace)
        m_trace->*counter = (m_trace->*counter).value_or(0) + static_cast<std::int64_t>(value);
}

void SearchCounters::mergeCodes(std::span<const Violation> violations)
{
    std::uint32_t codes = 0;
    // The bit position is the enum's numeric value: KEEP_TOGETHER, the seventh code, sets bit 6. A
    // 32-bit mask holds the 13 codes.
    for (const auto& violation : violations)
        codes |= 1u << static_cast<unsigned>(violation.code);
    mergeCodes(codes);
}

void SearchCounters::mergeCodes(std::uint32_t codes)
{
    if (!m_trace)
        return;
    codes |= m_codes;
    // Skips the rebuild when no new code arrived. The second test lets a first call without codes
    // still publish an empty list.
    if (codes == m_codes && m_trace->rejectionCodes)
        return;
    m_codes = codes;
    std::vector<ViolationCode> sorted;
    for (std::size_t index = 0; index < EnumNames<ViolationCode>::values.size(); ++index) {
        if ((codes & (1u << index)) != 0)
            sorted.push_back(static_cast<ViolationCode>(index));
    }
    // Code names are ASCII, so byte order is code-unit order.
    std::sort(sorted.begin(), sorted.end(), [](ViolationCode a, ViolationCode b) {
        // Bits 0 and 6 come out as KEEP_TOGETHER, UNKNOWN_PLAYER: by name, not in enum order.
        return enumName(a) < enumName(b);
    });
    if (sorted.size() > kMaximumRejectionCodes)
        sorted.resize(kMaximumRejectionCodes);
    m_trace->rejectionCodes = std::move(sorted);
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

void RoundCounters::validated(std::size_t accepted,
                              std::size_t rejected,
                              std::uint32_t rejectedCodes)
{
    add(&DiagnosticSummary::acceptedValidationCount, accepted);
    add(&DiagnosticSummary::rejectedValidationCount, rejected);
    mergeCodes(rejectedCodes);
}

} // namespace qv::matching
