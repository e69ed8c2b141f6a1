#pragma once

#include "domain/EventConfiguration.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"

#include <optional>

namespace qv::runtime {

using domain::Instant;

// The next instant at which the clock of a timed night has something to do: in ROUND_PLAYING
// the end of play while an editing session is open; once the next round is picked (or an
// approved full round is recorded) the lock point while it is still ahead of the end of play
// and not yet reached, else the end of play; before the pick the earlier of the pick and the
// end of play. In CHANGEOVER the next round's start unless editing is open. Nothing in the
// other phases. A playing round without its end of play is refused.
Result<std::optional<Instant>> nextDeadline(const domain::RuntimeCheckpoint& runtime);

// An operator approved the pending proposal as the full next round of the current one.
bool hasApprovedFullRound(const domain::RuntimeCheckpoint& runtime);

// The next round is blocked: the completeness of the current round records why, or the
// runtime holds because of its proposal.
bool isCompletenessBlocked(const domain::RuntimeCheckpoint& runtime);

// The upcoming round can no longer change at `at`: the changeover has begun, or the lock point
// (the end of play where there is none) has been reached.
bool isPastLockPoint(const domain::RuntimeCheckpoint& runtime, Instant at);

// Who asks whether a deadline was missed. The running driver allows for its own lateness; an
// operator's assessment and the opening of an event treat any passed deadline as missed.
enum class DeadlineAssessment
{
    LIVE,
    OPERATOR,
    REOPEN
};

// The round's end of play passed without the round being ended: LIVE only once it is later
// than the planned next start and at least a second after the end of play.
bool isMissedRoundEnd(const domain::RuntimeCheckpoint& runtime,
                      Instant at,
                      DeadlineAssessment mode);

// The next round was due to start by itself and did not: LIVE only when more than five seconds
// late. Never while the automatic start is held, editing is open, the next round is blocked or
// the event does not start rounds automatically.
bool isMissedRoundStart(const domain::RuntimeCheckpoint& runtime,
                        const domain::EventConfiguration& configuration,
                        Instant at,
                        DeadlineAssessment mode);

} // namespace qv::runtime
