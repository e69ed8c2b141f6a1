#pragma once

#include "diagnostics/LogLevel.h"
#include "diagnostics/OperationContext.h"
#include "foundation/Json.h"
#include "services/ServiceEnvironment.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// Log records of a command that are written only once its outcome is known, so that the
// records of a step that was rolled back never appear as if it had happened.
class HeldBackLog
{
public:
    HeldBackLog(const services::ServiceEnvironment& environment,
                const diagnostics::OperationContext& operation)
        : m_environment(environment)
        , m_operation(operation)
    {}

    void add(diagnostics::LogLevel level, std::string category, std::string event, Json context);
    // A record of a nested step that keeps its own operation.
    void add(diagnostics::LogLevel level,
             std::string category,
             std::string event,
             Json context,
             const diagnostics::OperationContext& operation);
    // The command committed: every record is written, in order.
    void commit();
    // The command failed: every record except those of level INFO is written, so the success
    // records of steps that were rolled back never appear.
    void discard();

private:
    struct Record
    {
        diagnostics::LogLevel level;
        std::string category;
        std::string event;
        Json context;
        std::optional<diagnostics::OperationContext> operation;
    };
    void write(Record& record) const;

    const services::ServiceEnvironment& m_environment;
    const diagnostics::OperationContext& m_operation;
    std::vector<Record> m_records;
};

} // namespace qv::runtime
