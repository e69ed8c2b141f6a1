/*
 * Buffers log records in the order they were added and empties the buffer on either outcome, so
 * the object can collect again.
 */
#include "HeldBackLog.h"

namespace qv::runtime {

void HeldBackLog::add(diagnostics::LogLevel level, std::string event, Json context)
{
    m_records.push_back({level, std::move(event), std::move(context)});
}

void HeldBackLog::commit()
{
    for (auto& record : m_records)
        m_log.log(record.level, std::move(record.event), std::move(record.context));
    // Without this, a second commit would write the moved-from records again.
    m_records.clear();
}

void HeldBackLog::discard()
{
    for (auto& record : m_records) {
        if (record.level != diagnostics::LogLevel::INFO)
            m_log.log(record.level, std::move(record.event), std::move(record.context));
    }
    m_records.clear();
}

} // namespace qv::runtime
