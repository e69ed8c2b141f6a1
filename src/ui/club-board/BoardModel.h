#pragma once

#include "domain/BoardPlayerState.h"
#include "domain/EventPayment.h"
#include "domain/Person.h"
#include "domain/RuntimeCheckpoint.h"
#include "domain/SkillLevel.h"
#include "domain/Team.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/EventState.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui::board {

// One checked-in player as the board shows it.
struct BoardPlayer
{
    std::string id;
    // First and last name; the id when the club has no such player.
    QString name;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    int skillLevel = 0;
    bool known = false;
    bool clubActive = false;
    domain::BoardPlayerStatus state = domain::BoardPlayerStatus::WAITING;
    // In the pending proposal of the next round.
    bool proposed = false;
    // Playing now and not in the pending proposal.
    bool sitsOutNext = false;
    std::optional<domain::FutureDisposition> disposition;
    // The player's active keep-together pairing, and the partner's name.
    std::optional<std::string> pairingId;
    QString partnerName;
    std::optional<domain::EventPayment> payment;
};

enum class PlayerTab
{
    WAITING,
    PLAYING,
    NEXT_UP,
    AWAY,
    ALL
};
inline constexpr std::array kPlayerTabs{
    PlayerTab::WAITING, PlayerTab::PLAYING, PlayerTab::NEXT_UP, PlayerTab::AWAY, PlayerTab::ALL};

enum class CourtState
{
    DISABLED,
    PLAYING,
    READY,
    AVAILABLE
};

// A court name and player names ready to show; "Unknown player" for a player the club lacks.
struct CourtPlayer
{
    std::string id;
    QString name;
    QString firstName;
    QString lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
};
using CourtTeams = std::vector<std::vector<CourtPlayer>>;

struct BoardCourt
{
    std::string courtId;
    QString name;
    bool enabled = true;
    bool clubActive = true;
    std::optional<CourtTeams> playing;
    std::optional<CourtTeams> proposed;

    [[nodiscard]] CourtState state() const;
};

struct BoardCounts
{
    int checkedIn = 0;
    int playing = 0;
    int waiting = 0;
    int nextUp = 0;
    int unpaid = 0;
    std::int64_t collectedMinor = 0;
};

// Everything the board draws, derived from the stored night. Nothing here outlives a refresh.
struct BoardModel
{
    // Attendance that is not LEFT, in attendance (player id) order.
    std::vector<BoardPlayer> players;
    // Per tab, indices into `players` in the tab's order.
    std::array<std::vector<std::size_t>, kPlayerTabs.size()> tabs;
    std::vector<BoardCourt> courts;
    BoardCounts counts;
    std::optional<domain::RuntimePhase> phase;
    std::int64_t roundNumber = 0;
    bool autoStartConfigured = true;
    bool autoStartPaused = false;
    bool hasPendingProposal = false;
    int checkedInEver = 0;
    int games = 0;
    int paymentsRecorded = 0;
    // Players checked in tonight (those who left included) whose payment is still UNPAID, and
    // what they owe: the money the night would close without.
    int unpaidEver = 0;
    std::int64_t outstandingMinor = 0;

    [[nodiscard]] const std::vector<std::size_t>& tab(PlayerTab tab) const
    {
        return tabs[static_cast<std::size_t>(tab)];
    }
    [[nodiscard]] const BoardPlayer* findPlayer(const std::string& playerId) const;
};

BoardModel buildBoardModel(const runtime::EventState& state);

// The night's live settings as the settings drawer starts from them.
runtime::LiveSettings currentLiveSettings(const runtime::EventState& state);

QString stateLabel(domain::BoardPlayerStatus state);
QString tabLabel(PlayerTab tab, int count);
// "Waiting list", "Next Up list", ...
QString tabListName(PlayerTab tab);
QString phaseLabel(domain::RuntimePhase phase);
QString roundStatusText(const BoardModel& model);
QString summaryText(const BoardCounts& counts);
QString moneyText(std::int64_t amountMinor);
QString bandLetter(int skillLevel);

// The deadline the countdown runs to: the end of play while a round plays, the next start during
// the changeover, nothing otherwise.
std::optional<std::int64_t> countdownDeadline(const runtime::EventState& state);
// Whole seconds left, rounded up, never below zero, as minutes and seconds ("75:00", "00:07");
// "--:--" without a deadline.
QString countdownText(std::optional<std::int64_t> deadline, std::int64_t nowMs);
// When the countdown text next changes: the next whole second before the deadline, or nothing
// once the deadline has passed.
std::optional<std::int64_t> nextCountdownTick(std::int64_t deadline, std::int64_t nowMs);

} // namespace qv::ui::board
