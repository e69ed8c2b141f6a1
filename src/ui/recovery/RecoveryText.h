#pragma once

#include "domain/Team.h"
#include "runtime/EventState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// How the recovery screens show instants and the saved records an operator compares with the
// courts. The assessment texts themselves come from the core, shared with the command line.
namespace qv::ui::recovery {

// An instant in the local date and time with seconds and time zone; `fallback` when absent.
QString formatInstant(std::optional<std::int64_t> instant, const QString& fallback = QString());
std::string formatInstantStd(std::int64_t instant);

// One line per saved game ("Round 3 · Court 1 · Ana Lee / Ben Ng vs Cat Oh / Dan Poe · Started
// ... · Recorded as playing"), or the line saying there are none; then the saved next round.
QStringList savedRoundsLines(const runtime::EventState& state);
QString teamsText(const runtime::EventState& state, const domain::Teams& teams);
QString courtName(const runtime::EventState& state, const std::string& courtId);
QString playerName(const runtime::EventState& state, const std::string& playerId);

} // namespace qv::ui::recovery
