#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/SqlExecutor.h"
#include "portability/BackupFormat.h"
#include "services/ServiceEnvironment.h"

namespace qv::portability {

// `database` is the connection the environment's persistence runs on.
// Replaces every business row of the database with the records of an inspected backup, in one
// transaction of the transaction manager (so it never interleaves with another transaction on
// the shared connection): every table emptied, the sections inserted parents first, then the
// foreign-key check, the integrity check and a read of every restored row through the same
// strict readers the repositories and the event reader use at start-up. Any failure rolls
// everything back and answers the reason: "Restore record is missing {field}.", "Restore field
// {field} must be text." (an integer, boolean, an object), "Restored data contains invalid
// references." or "Restored database failed integrity validation.".
Result<void> replaceDatabase(services::ServiceEnvironment& environment,
                             persistence::SqlExecutor& database,
                             const Json& document,
                             const BackupProgress& progress = {});

} // namespace qv::portability
