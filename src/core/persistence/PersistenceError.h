#pragma once

#include "foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::persistence {

// Every failure of the transaction manager and the repositories reaches services as
// PERSISTENCE_ERROR: a storage fault, a refused row, or a record this layer will not write.
// Messages are fixed texts and never carry SQL or bound values; what caused the failure, where
// there is a cause, sits in details.cause.

inline constexpr std::string_view kStorageFaultMessage = "SQLite request failed.";

// A persistence error with `message`, and `cause` (when given) in its details.
Error persistenceError(std::string message, const std::optional<Error>& cause = std::nullopt);

// A storage engine or worker failure. The engine's own text may quote SQL, so it is dropped:
// the message is `message`, except for a trigger's abort, whose text is one of the schema's
// fixed rule messages (such as "player already belongs to an active event pairing") and is
// kept. The cause keeps the code and the engine's result code only. An error that already is a
// persistence error is returned unchanged.
Error storageFault(const Error& error, std::string_view message = kStorageFaultMessage);

// A rule of this layer refused a record: the same message as a persistence error.
Error asPersistenceError(const Error& error);

// A stored row that the record's own rules refuse: "Invalid persisted row." with the rule's
// error as cause. A persistence error is returned unchanged.
Error invalidPersistedRow(const Error& error);

// The cause as it is kept in details: code, and the message unless it is the engine's.
Json describeCause(const Error& error);

} // namespace qv::persistence
