#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qv::matching {

// The closed value sets the engine works with. Each value is written in upper case exactly as
// it crosses the worker boundary and appears in logs; enumName() and parseEnum() convert.

enum class EventMode
{
    TIMER_BASED,
    GAME_BASED
};
enum class MatchFormat
{
    SINGLES,
    DOUBLES
};
enum class Gender
{
    MALE,
    FEMALE,
    OTHER,
    UNSPECIFIED
};
enum class PlayerStatus
{
    AVAILABLE,
    PLAYING,
    PAUSED,
    LEFT,
    UNAVAILABLE
};
enum class CourtStatus
{
    AVAILABLE,
    PLAYING,
    UNAVAILABLE
};
enum class RelationshipRequirement
{
    REQUIRED,
    AVOID,
    PREFERRED
};
enum class AvailabilityEventType
{
    ARRIVED,
    AVAILABLE,
    RESUMED,
    PAUSED,
    LEFT
};
enum class GenderMode
{
    DISABLED,
    OPTIONAL,
    REQUIRED
};

// How firmly a rule holds. ABSOLUTE rules are never relaxed; the others can be lifted, one
// priority at a time, when they would otherwise leave courts empty.
enum class RulePriority
{
    ABSOLUTE,
    HIGH,
    NORMAL,
    PREFERENCE
};

// In their fixed sort order: violations are listed in this order.
enum class ViolationCode
{
    UNKNOWN_PLAYER,
    PLAYER_UNAVAILABLE,
    DUPLICATE_PLAYER,
    FORMAT_MISMATCH,
    UNKNOWN_COURT,
    COURT_UNAVAILABLE,
    KEEP_TOGETHER,
    REQUIRED_RELATIONSHIP,
    AVOID_RELATIONSHIP,
    SKILL_SPREAD,
    TEAM_SKILL_DIFFERENCE,
    GENDER_RATIO,
    MAX_CONSECUTIVE_GAMES,
};

enum class ReasonCategory
{
    FAIRNESS,
    RELATIONSHIP,
    SKILL,
    PARTNER,
    OPPONENT,
    GROUP,
    RECENT_REPEAT,
    GENDER,
    WAITING,
    CONSECUTIVE_GAMES,
    COURT_VARIETY,
};

// Why a search returned no match or no round.
enum class NoResultReason
{
    COURT_NOT_FOUND,
    COURT_UNAVAILABLE,
    ALL_PLAYERS_UNAVAILABLE,
    INSUFFICIENT_PLAYERS,
    CONSTRAINTS_UNSATISFIABLE,
    NO_VALID_CANDIDATE,
};

enum class MatchAnswerType
{
    MATCH,
    NO_MATCH
};
// How a club night weighs its matches once fairness is settled: BALANCED_CLUB_PLAY puts skill
// balance before fresh partners and opponents; VARIED_CLUB_PLAY weighs them against each other.
enum class MatchingPolicy
{
    BALANCED_CLUB_PLAY,
    VARIED_CLUB_PLAY
};
enum class RoundAnswerType
{
    ROUND,
    NO_ROUND
};

template <typename E>
struct EnumNames;

template <typename... Names>
constexpr auto enumNameArray(Names... names)
{
    return std::array<std::string_view, sizeof...(Names)>{names...};
}

#define QV_MATCHING_ENUM_NAMES(Type, ...)                                                          \
    template <>                                                                                    \
    struct EnumNames<Type>                                                                         \
    {                                                                                              \
        static constexpr auto values = enumNameArray(__VA_ARGS__);                                 \
    };

QV_MATCHING_ENUM_NAMES(EventMode, "TIMER_BASED", "GAME_BASED")
QV_MATCHING_ENUM_NAMES(MatchFormat, "SINGLES", "DOUBLES")
QV_MATCHING_ENUM_NAMES(Gender, "MALE", "FEMALE", "OTHER", "UNSPECIFIED")
QV_MATCHING_ENUM_NAMES(PlayerStatus, "AVAILABLE", "PLAYING", "PAUSED", "LEFT", "UNAVAILABLE")
QV_MATCHING_ENUM_NAMES(CourtStatus, "AVAILABLE", "PLAYING", "UNAVAILABLE")
QV_MATCHING_ENUM_NAMES(RelationshipRequirement, "REQUIRED", "AVOID", "PREFERRED")
QV_MATCHING_ENUM_NAMES(AvailabilityEventType, "ARRIVED", "AVAILABLE", "RESUMED", "PAUSED", "LEFT")
QV_MATCHING_ENUM_NAMES(GenderMode, "DISABLED", "OPTIONAL", "REQUIRED")
QV_MATCHING_ENUM_NAMES(RulePriority, "ABSOLUTE", "HIGH", "NORMAL", "PREFERENCE")
QV_MATCHING_ENUM_NAMES(ViolationCode,
                       "UNKNOWN_PLAYER",
                       "PLAYER_UNAVAILABLE",
                       "DUPLICATE_PLAYER",
                       "FORMAT_MISMATCH",
                       "UNKNOWN_COURT",
                       "COURT_UNAVAILABLE",
                       "KEEP_TOGETHER",
                       "REQUIRED_RELATIONSHIP",
                       "AVOID_RELATIONSHIP",
                       "SKILL_SPREAD",
                       "TEAM_SKILL_DIFFERENCE",
                       "GENDER_RATIO",
                       "MAX_CONSECUTIVE_GAMES")
QV_MATCHING_ENUM_NAMES(ReasonCategory,
                       "FAIRNESS",
                       "RELATIONSHIP",
                       "SKILL",
                       "PARTNER",
                       "OPPONENT",
                       "GROUP",
                       "RECENT_REPEAT",
                       "GENDER",
                       "WAITING",
                       "CONSECUTIVE_GAMES",
                       "COURT_VARIETY")
QV_MATCHING_ENUM_NAMES(NoResultReason,
                       "COURT_NOT_FOUND",
                       "COURT_UNAVAILABLE",
                       "ALL_PLAYERS_UNAVAILABLE",
                       "INSUFFICIENT_PLAYERS",
                       "CONSTRAINTS_UNSATISFIABLE",
                       "NO_VALID_CANDIDATE")
QV_MATCHING_ENUM_NAMES(MatchAnswerType, "MATCH", "NO_MATCH")
QV_MATCHING_ENUM_NAMES(RoundAnswerType, "ROUND", "NO_ROUND")
QV_MATCHING_ENUM_NAMES(MatchingPolicy, "BALANCED_CLUB_PLAY", "VARIED_CLUB_PLAY")
#undef QV_MATCHING_ENUM_NAMES

template <typename E>
constexpr std::string_view enumName(E value)
{
    return EnumNames<E>::values.at(static_cast<std::size_t>(value));
}

template <typename E>
constexpr std::optional<E> parseEnum(std::string_view text)
{
    const auto& names = EnumNames<E>::values;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == text)
            return static_cast<E>(index);
    }
    return std::nullopt;
}

} // namespace qv::matching
