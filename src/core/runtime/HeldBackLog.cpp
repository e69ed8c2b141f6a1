/*
 * Queues log records in memory while a command runs and hands them to the logger once its outcome
 * is known. Either commit or discard ends a batch: both go through the same write step and then
 * empty the queue, so calling one after the other writes nothing twice.
 */
#include "HeldBackLog.h"

namespace qv::runtime {

void HeldBackLog::add(diagnostics::LogLevel level,
                      std::string category,
                      std::string event,
                      Json context)
{
    m_records.push_back(
        {level, std::move(category), std::move(event), std::move(context), std::nullopt});
}

void HeldBackLog::add(diagnostics::LogLevel level,
                      std::string category,
                      std::string event,
                      Json context,
                      const diagnostics::OperationContext& operation)
{
    m_records.push_back(
        {level, std::move(category), std::move(event), std::move(context), operation});
}

// Moves the strings and the context out of the record, so a record can be written only once; both
// callers clear the list right afterwards.
void HeldBackLog::write(Record& record) const
{
    // A record added without an operation takes the one given at construction, which is held by
    // reference and must outlive this object.
    m_environment.logger.log(
        diagnostics::LogRequest{record.level,
                                std::move(record.category),
                                std::move(record.event),
                                record.operation ? *record.operation : m_operation,
                                [context = std::move(record.context)] { return context; }});
}

void HeldBackLog::commit()
{
    for (auto& record : m_records)
        write(record);
    m_records.clear();
}

void HeldBackLog::discard()
{
    for (auto& record : m_records) {
        if (record.level != diagnostics::LogLevel::INFO)
            write(record);
    }
    m_records.clear();
}

} // namespace qv::runtime
