/*
 * Turns event data into the text shown on the recovery screens: times, player and court names,
 * team line-ups and a summary of saved play. The small formatters feed the larger ones, so a
 * missing record or time turns into a readable placeholder instead of breaking a line. Everything
 * is computed from the state passed in, and nothing is kept between calls.
 */
#include "recovery/RecoveryText.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>

namespace qv::ui::recovery {

// The instant is milliseconds since the epoch, shown in local time with the zone. Only an absent
// value gives the fallback; zero is a real time in 1970.
QString formatInstant(std::optional<std::int64_t> instant, const QString& fallback)
{
    if (!instant)
        return fallback;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*instant);
    return QLocale().toString(time, QStringLiteral("d MMM yyyy, h:mm:ss ap t"));
}

std::string formatInstantStd(std::int64_t instant)
{
    return formatInstant(instant).toStdString();
}

QString playerName(const runtime::EventState& state, const std::string& playerId)
{
    const domain::Player* player = state.findPlayer(playerId);
    return player ? QString::fromStdString(player->displayName()) : QObject::tr("Unknown player");
}

QString courtName(const runtime::EventState& state, const std::string& courtId)
{
    const domain::Court* court = state.findCourt(courtId);
    return court ? QString::fromStdString(court->name) : QObject::tr("Unknown court");
}

// Joins players with a slash and teams with "vs": teams of Ann and Bo against Cy and Di read "Ann
// / Bo vs Cy / Di".
QString teamsText(const runtime::EventState& state, const domain::Teams& teams)
{
    QStringList sides;
    for (const auto& team : teams) {
        QStringList names;
        for (const auto& id : team.playerIds)
            names << playerName(state, id);
        sides << names.join(QStringLiteral(" / "));
    }
    return sides.join(QStringLiteral(" vs "));
}

// Lists games that are playing or finished first, then the proposed round, with a placeholder line
// for whichever part is absent.
QStringList savedRoundsLines(const runtime::EventState& state)
{
    QStringList lines;
    const auto& runtime = state.runtime;
    for (const auto& game : state.games) {
        if (game.status != domain::GameStatus::PLAYING
            && game.status != domain::GameStatus::FINISHED)
            continue;
        // A game belongs to the current round when its start equals the round's start exactly. The
        // round's start must be set first, otherwise a game without a start time would match a
        // round without one.
        const bool ofThisRound =
            runtime && runtime->roundStartedAt && game.startedAt == runtime->roundStartedAt;
        QString line = ofThisRound ? QObject::tr("Round %1").arg(runtime->roundNumber)
                                   : QObject::tr("Saved play");
        line += QStringLiteral(" · ") + courtName(state, game.courtId);
        line += QStringLiteral(" · ") + teamsText(state, game.teams);
        line +=
            QObject::tr(" · Started ") + formatInstant(game.startedAt, QObject::tr("Unknown time"));
        if (game.status == domain::GameStatus::PLAYING)
            line += QObject::tr(" · Recorded as playing");
        else
            line += QObject::tr(" · Finished ")
                    + formatInstant(game.finishedAt, QObject::tr("Unknown time"));
        lines << line;
    }
    // Tested before the proposal lines are added, so it speaks of saved games alone.
    if (lines.isEmpty())
        lines << QObject::tr("No saved games identify the current round.");
    const auto* round = state.pendingProposal
                            ? std::get_if<domain::ProposedRound>(&state.pendingProposal->proposal)
                            : nullptr;
    if (round) {
        // The proposal is numbered one after the current round: during round 3 it reads Round 4,
        // and without runtime data it reads Round 1.
        const std::int64_t next = (runtime ? runtime->roundNumber : 0) + 1;
        lines << QObject::tr("Proposal: Round %1 · Prepared %2")
                     .arg(next)
                     .arg(formatInstant(state.pendingProposal->createdAt));
        for (const auto& assignment : round->assignments)
            lines << courtName(state, assignment.courtId) + QStringLiteral(" · ")
                         + teamsText(state, assignment.teams);
    } else {
        lines << QObject::tr("No next-round assignments are saved.");
    }
    return lines;
}

} // namespace qv::ui::recovery
