#pragma once

#include "foundation/Error.h"
#include "foundation/Result.h"
#include "foundation/SafeInteger.h"
#include "foundation/Utf16Compare.h"
#include "reports/ReportRecords.h"
#include "runtime/EventState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Shared by the report computations only.
namespace qv::reports::detail {

// Names of the players and courts of one snapshot, looked up by id.
class Names
{
public:
    explicit Names(const runtime::EventState& state);
    Names(const std::vector<domain::Player>& players, const std::vector<domain::Court>& courts);

    [[nodiscard]] const domain::Player* player(std::string_view id) const;
    [[nodiscard]] std::string playerName(std::string_view id) const;
    [[nodiscard]] std::string courtName(std::string_view id) const;
    // The court's place in the club's court list; past the end for an unknown court.
    [[nodiscard]] std::size_t courtPosition(std::string_view id) const;

private:
    std::unordered_map<std::string_view, const domain::Player*> m_players;
    std::unordered_map<std::string_view, std::pair<std::size_t, const domain::Court*>> m_courts;
};

// One player's statistics row (or every entry's row, without `playerId`) from an event's
// entries and games; fails when an entry's player is not among `names`.
Result<std::vector<reports::PlayerStatisticsRow>>
statisticsRows(const std::vector<domain::EventPlayerEntry>& entries,
               const std::vector<domain::Game>& games,
               const Names& names,
               const std::optional<std::string>& playerId);

// A player's history from the rows of the events they took part in: ordered, with totals and
// the partners, opponents and courts merged across events.
reports::PlayerHistory historyFromRows(std::string_view playerId,
                                       std::vector<reports::PlayerHistoryRow> rows);

// A running total of cents that fails instead of overflowing.
class MoneySum
{
public:
    void add(std::int64_t amountMinor)
    {
        if (!m_total)
            return;
        m_total = amountMinor < 0 ? std::nullopt : checkedAdd(*m_total, amountMinor);
    }
    [[nodiscard]] const std::optional<std::int64_t>& total() const { return m_total; }

private:
    std::optional<std::int64_t> m_total = 0;
};

Error moneyOutOfRange();

// Plain code-unit order, as every name and id tie-break of the reports uses.
inline bool textLess(std::string_view a, std::string_view b)
{
    return compareUtf16(a, b) < 0;
}

// The instant a game is placed by in the game history: its end, else its start, else creation.
domain::Instant gameInstant(const domain::Game& game);

} // namespace qv::reports::detail
