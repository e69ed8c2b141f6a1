/*
 * Finds players by approximate name and orders them. searchPlayers folds the query and splits it
 * into words, and each word is scored against the words of a player's name, lower being better. A
 * player stays in the result only if every query word matches something. Matches carry an index
 * into the caller's span rather than a copy, and the sort keys are looked up by that same index.
 * The sort takes relevance first when there is a query, then the chosen key, then the index.
 */
#include "PlayerSearch.h"

#include "services/text/TextFolding.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv::services {
namespace {

// Allowed edits for a query word of this many code units.
std::size_t editAllowance(std::size_t length)
{
    // tokenMatchScore turns away words under 3 units before asking, so in practice 3 to 4 units
    // allow one edit, 5 to 8 allow two, and longer words three.
    if (length <= 4)
        return 1;
    if (length <= 8)
        return 2;
    return 3;
}

std::vector<std::u16string> nameTokens(const domain::Player& player)
{
    // First and last names go into one pool, so the order in which the query gives them does not
    // matter.
    auto tokens = searchTokens(player.firstName);
    auto last = searchTokens(player.lastName);
    tokens.insert(
        tokens.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
    return tokens;
}

// The sum of each query word's best score, or nothing when a word matches no name word.
std::optional<double> relevanceOf(const std::vector<std::u16string>& queryTokens,
                                  const domain::Player& player)
{
    // Without query words every player matches equally, which leaves the order to the sort key.
    if (queryTokens.empty())
        return 0.0;
    const auto names = nameTokens(player);
    double total = 0;
    for (const auto& queryToken : queryTokens) {
        // The best score is the lowest one. One name word may serve several query words, since
        // matched words are not removed. For the name words "anna" and "smith", the query words
        // "ann" and "smi" score 1.0 each, 2.0 in total.
        std::optional<double> best;
        for (const auto& name : names) {
            const auto score = tokenMatchScore(queryToken, name);
            if (score && (!best || *score < *best))
                best = score;
        }
        if (!best)
            return std::nullopt;
        total += *best;
    }
    return total;
}

// Byte strings whose order is the locale's order of the display names. Without a collator
// the names compare by code point.
std::vector<std::string> nameSortKeys(std::span<const domain::Player> players,
                                      std::string_view localeName)
{
    UErrorCode localeStatus = U_ZERO_ERROR;
    icu::Locale locale =
        localeName.empty()
            ? icu::Locale::getDefault()
            : icu::Locale::forLanguageTag(
                icu::StringPiece(localeName.data(), static_cast<std::int32_t>(localeName.size())),
                localeStatus);
    // A language tag that cannot be parsed falls back to the default locale, as an empty name
    // does.
    if (U_FAILURE(localeStatus))
        locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status))
        collator.reset();
    std::vector<std::string> keys;
    // There is one key for each player, not for each match, because compareByKey looks keys up by
    // the player's index.
    keys.reserve(players.size());
    for (const auto& player : players) {
        const std::string name = player.displayName();
        if (!collator) {
            keys.push_back(name);
            continue;
        }
        const auto text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
        std::string key(64, '\0');
        auto length = collator->getSortKey(text,
                                           reinterpret_cast<std::uint8_t*>(key.data()),
                                           static_cast<std::int32_t>(key.size()));
        // getSortKey returns the length it needs even when the buffer is too small. The 64-byte
        // first try is then incomplete, so the key is built again at full size.
        if (length > static_cast<std::int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator->getSortKey(text,
                                          reinterpret_cast<std::uint8_t*>(key.data()),
                                          static_cast<std::int32_t>(key.size()));
        }
        // Cuts off the unused zero bytes of the buffer. A length of 0 gives an empty key, which
        // sorts first.
        key.resize(static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
        keys.push_back(std::move(key));
    }
    return keys;
}

// Negative, zero or positive as player a goes before, with, or after player b by the key.
int compareByKey(PlayerSortKey key,
                 const PlayerMatch& a,
                 const PlayerMatch& b,
                 std::span<const domain::Player> players,
                 const std::vector<std::string>& nameKeys)
{
    const auto& first = players[a.index];
    const auto& second = players[b.index];
    switch (key) {
    case PlayerSortKey::ADDED_ASC:
        // The index stands for the time of adding, so both ADDED orders rely on the span being in
        // creation order.
        return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);
    case PlayerSortKey::ADDED_DESC:
        return a.index > b.index ? -1 : (a.index < b.index ? 1 : 0);
    case PlayerSortKey::NAME_ASC:
        // String comparison treats bytes as unsigned, which the collation keys need in order to
        // sort correctly.
        return nameKeys[a.index].compare(nameKeys[b.index]);
    case PlayerSortKey::NAME_DESC:
        return nameKeys[b.index].compare(nameKeys[a.index]);
    case PlayerSortKey::SKILL_DESC:
        // The difference gives the sign directly: level 8 against level 3 gives 3 - 8 = -5, so the
        // stronger player goes first. Levels from 1 to 10 cannot overflow it.
        return second.skillLevel - first.skillLevel;
    case PlayerSortKey::SKILL_ASC:
        return first.skillLevel - second.skillLevel;
    case PlayerSortKey::STATUS_ACTIVE:
        return static_cast<int>(second.active) - static_cast<int>(first.active);
    }
    return 0;
}

} // namespace

std::string_view playerSortLabel(PlayerSortKey key)
{
    switch (key) {
    case PlayerSortKey::ADDED_ASC:
        return "Added: oldest first";
    case PlayerSortKey::ADDED_DESC:
        return "Added: newest first";
    case PlayerSortKey::NAME_ASC:
        return "Name: A\u2013Z";
    case PlayerSortKey::NAME_DESC:
        return "Name: Z\u2013A";
    case PlayerSortKey::SKILL_DESC:
        return "Skill: high to low";
    case PlayerSortKey::SKILL_ASC:
        return "Skill: low to high";
    case PlayerSortKey::STATUS_ACTIVE:
        return "Status: active first";
    }
    return {};
}

// Counts the insertions, deletions, substitutions and swaps of neighbours that turn a into b. Cell
// (i, j) holds the distance between the first i units of a and the first j of b, so the last cell
// is the answer. "jhon" to "john" costs 1 for the swap, where substitutions alone would cost 2. A
// swapped pair is not edited again.
std::size_t optimalStringAlignmentDistance(std::u16string_view a, std::u16string_view b)
{
    const std::size_t rows = a.size() + 1;
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> d(rows * columns);
    const auto at = [columns](std::size_t i, std::size_t j) { return i * columns + j; };
    // The borders are comparisons with an empty string: i units need i deletions, and likewise j
    // insertions.
    for (std::size_t i = 0; i < rows; ++i)
        d[at(i, 0)] = i;
    for (std::size_t j = 0; j < columns; ++j)
        d[at(0, j)] = j;
    for (std::size_t i = 1; i < rows; ++i) {
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best =
                std::min({d[at(i - 1, j)] + 1, d[at(i, j - 1)] + 1, d[at(i - 1, j - 1)] + cost});
            // A swap builds on the cell two rows and two columns back, so both prefixes need at
            // least two units.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[at(i - 2, j - 2)] + 1);
            d[at(i, j)] = best;
        }
    }
    return d[at(rows - 1, columns - 1)];
}

// The kinds of match have separate score ranges: 0 for equal words, from 1 to below 2 for a
// contained word, and 11 to 13 for a match with edits. For a single word, a contained match
// therefore beats any match with edits.
std::optional<double> tokenMatchScore(std::u16string_view queryToken, std::u16string_view nameToken)
{
    if (queryToken == nameToken)
        return 0.0;
    if (const auto position = nameToken.find(queryToken); position != std::u16string_view::npos) {
        const auto length = std::max<std::size_t>(nameToken.size(), 1);
        // Earlier positions score better: "hn" in "john" starts at 2 of 4, giving 1.5.
        return 1.0 + static_cast<double>(position) / static_cast<double>(length);
    }
    if (queryToken.size() < 3)
        return std::nullopt;

    const std::size_t allowance = editAllowance(queryToken.size());
    // The query is compared with stretches of the name about its own length, so a misspelt part of
    // a long name can match. For "jhon" and "johnson" the windows are 3 to 5 units, and "john" is
    // one edit away, giving 11.0.
    const std::size_t shortest = std::max<std::size_t>(1, queryToken.size() - allowance);
    const std::size_t longest = std::min(nameToken.size(), queryToken.size() + allowance);
    // Stays at the maximum when the name is shorter than the smallest window, so the test after
    // the loops rejects it. "jonathan" needs at least 6 units and finds no window in "jon".
    std::size_t best = std::numeric_limits<std::size_t>::max();
    for (std::size_t window = shortest; window <= longest; ++window) {
        for (std::size_t start = 0; start + window <= nameToken.size(); ++start) {
            best = std::min(
                best, optimalStringAlignmentDistance(queryToken, nameToken.substr(start, window)));
        }
    }
    if (best > allowance)
        return std::nullopt;
    return 10.0 + static_cast<double>(best);
}

std::vector<PlayerMatch> searchPlayers(std::span<const domain::Player> players,
                                       std::string_view query,
                                       PlayerSortKey sortKey,
                                       std::string_view collationLocale)
{
    const std::u16string folded = foldForSearch(query);
    const auto queryTokens = splitSearchTokens(folded);

    std::vector<PlayerMatch> matches;
    for (std::size_t index = 0; index < players.size(); ++index) {
        if (auto relevance = relevanceOf(queryTokens, players[index]))
            matches.push_back({index, *relevance});
    }

    const bool byName = sortKey == PlayerSortKey::NAME_ASC || sortKey == PlayerSortKey::NAME_DESC;
    // Collation keys are built only for the name orders; compareByKey does not touch the empty
    // vector for the others.
    const auto nameKeys =
        byName ? nameSortKeys(players, collationLocale) : std::vector<std::string>{};
    const bool byRelevance = !folded.empty();
    std::sort(matches.begin(), matches.end(), [&](const PlayerMatch& a, const PlayerMatch& b) {
        // The chosen sort key decides only between equal relevance while a query is present.
        if (byRelevance && a.relevance != b.relevance)
            return a.relevance < b.relevance;
        if (const int order = compareByKey(sortKey, a, b, players, nameKeys); order != 0)
            return order < 0;
        // Indexes are unique, so this last step gives a fixed order even though std::sort does not
        // keep equal elements in place.
        return a.index < b.index;
    });
    return matches;
}

std::vector<domain::Player> searchPlayerList(std::span<const domain::Player> players,
                                             std::string_view query,
                                             PlayerSortKey sortKey,
                                             std::string_view collationLocale)
{
    std::vector<domain::Player> found;
    // Copies the players out in match order, so the result does not depend on the span staying
    // alive.
    for (const auto& match : searchPlayers(players, query, sortKey, collationLocale))
        found.push_back(players[match.index]);
    return found;
}

} // namespace qv::services
