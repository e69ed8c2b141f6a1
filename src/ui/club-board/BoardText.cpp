/*
 * Puts the values of the runtime's board view into the translated words the board shows.
 * roundStatusText builds on phaseLabel, and summaryText on moneyText, so a change to the smaller
 * function shows in the longer line as well. Decisions such as which auto start note applies, and
 * the countdown's arithmetic, are made in the runtime layer and only worded or converted here.
 */
#include "club-board/BoardText.h"

#include "domain/Money.h"
#include "domain/SkillLevel.h"
#include "runtime/views/Countdown.h"

#include <QCoreApplication>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The context keeps the translations made when these words lived in the board's model.
QString tr(const char* text)
{
    return QCoreApplication::translate("qv::ui::board::BoardModel", text);
}

} // namespace

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new state. The empty string is reached only by a value outside the enum.
QString stateLabel(domain::BoardPlayerStatus state)
{
    switch (state) {
    case domain::BoardPlayerStatus::AWAY:
        return tr("Away");
    case domain::BoardPlayerStatus::LEAVING:
        return tr("Leaving");
    case domain::BoardPlayerStatus::LEFT:
        return tr("Left");
    case domain::BoardPlayerStatus::PLAYING:
        return tr("Playing");
    case domain::BoardPlayerStatus::WAITING:
        return tr("Waiting");
    }
    return {};
}

QString listName(PlayerList list)
{
    switch (list) {
    case PlayerList::WAITING:
        return tr("Waiting list");
    case PlayerList::PLAYING:
        return tr("Playing list");
    case PlayerList::NEXT_UP:
        return tr("Next Up list");
    case PlayerList::AWAY:
        return tr("Away list");
    case PlayerList::ALL:
        return tr("All list");
    }
    return {};
}

// The count sits inside the translated text as a placeholder, so a translation may move it.
QString listLabel(PlayerList list, int count)
{
    switch (list) {
    case PlayerList::WAITING:
        return tr("Waiting %1").arg(count);
    case PlayerList::PLAYING:
        return tr("Playing %1").arg(count);
    case PlayerList::NEXT_UP:
        return tr("Next Up %1").arg(count);
    case PlayerList::AWAY:
        return tr("Away %1").arg(count);
    case PlayerList::ALL:
        return tr("All %1").arg(count);
    }
    return {};
}

QString phaseLabel(domain::RuntimePhase phase)
{
    switch (phase) {
    case domain::RuntimePhase::READY:
        return tr("Ready");
    case domain::RuntimePhase::ROUND_PLAYING:
        return tr("Playing");
    case domain::RuntimePhase::CHANGEOVER:
        return tr("Changeover");
    case domain::RuntimePhase::PAUSED:
        return tr("Paused");
    case domain::RuntimePhase::HOLD:
        return tr("Needs attention");
    }
    return {};
}

QString roundStatusText(const BoardView& view)
{
    // A view without a phase reads as Ready: round 0 with no phase gives "Round 0 · Ready".
    QString text = tr("Round %1 · %2")
                       .arg(view.roundNumber)
                       .arg(phaseLabel(view.phase.value_or(domain::RuntimePhase::READY)));
    // The view carries a single note, so at most one suffix is added, and NONE leaves the text as
    // it is.
    switch (view.autoStart) {
    case runtime::AutoStartNote::MANUAL_START:
        text += tr(" · Manual start");
        break;
    case runtime::AutoStartNote::AUTO_START_PAUSED:
        text += tr(" · Auto start paused");
        break;
    case runtime::AutoStartNote::NONE:
        break;
    }
    return text;
}

QString moneyText(std::int64_t amountMinor)
{
    auto text = domain::formatMoney(amountMinor);
    // Falls back to the plain number of minor units when formatMoney gives no text.
    return text ? fromStd(*text) : QString::number(amountMinor);
}

QString summaryText(const runtime::BoardCounts& counts)
{
    QString text = tr("%1 checked in · %2 playing · %3 waiting")
                       .arg(counts.checkedIn)
                       .arg(counts.playing)
                       .arg(counts.waiting);
    // Only the next up part disappears at zero; unpaid and collected are always shown.
    if (counts.nextUp > 0)
        text += tr(" · %1 next up").arg(counts.nextUp);
    text +=
        tr(" · %1 unpaid · %2 collected").arg(counts.unpaid).arg(moneyText(counts.collectedMinor));
    return text;
}

QString bandLetter(int skillLevel)
{
    // Levels rejected here become "?" and never reach skillBand.
    if (!domain::isValidSkillLevel(skillLevel))
        return QStringLiteral("?");
    return fromStd(std::string(domain::enumName(domain::skillBand(skillLevel))));
}

QString courtPlayerName(const CourtPlayerView& player)
{
    // The `known` flag decides, not the name, so whatever the name holds for an unknown player is
    // not shown.
    return player.known ? fromStd(player.name) : tr("Unknown player");
}

QString countdownText(std::optional<std::int64_t> deadline, std::int64_t nowMs)
{
    return fromStd(runtime::countdownText(deadline, nowMs));
}

} // namespace qv::ui::board
