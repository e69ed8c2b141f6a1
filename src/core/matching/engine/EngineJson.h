#pragma once

#include "foundation/Json.h"
#include "matching/engine/EngineResults.h"

namespace qv::matching {

// The engine's answers as JSON objects with the field names the system uses everywhere (for
// the worker's messages, logs and diagnostics). Unset counters are left out.
Json toJson(const CandidateScore& score);
Json toJson(const ScoreReason& reason);
Json toJson(const Violation& violation);
Json toJson(const ValidationResult& validation);
Json toJson(const MatchProposal& proposal);
Json toJson(const RoundPlan& plan);
Json toJson(const MatchAnswer& answer);
Json toJson(const RoundAnswer& answer);
Json toJson(const MatchExplanation& explanation);
Json toJson(const DiagnosticSummary& summary);

} // namespace qv::matching
