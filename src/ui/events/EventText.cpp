/*
 * Turns domain and runtime values into the wording an operator reads: labels for enumeration
 * values, local times, team line-ups and messages for refused actions. The functions keep no state
 * between calls; apart from their arguments, the text depends on the translations, system locale
 * and time zone in force.
 */
#include "events/EventText.h"

#include "domain/EventConfiguration.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace qv::ui {

// Lower-cases the whole name, turns underscores into spaces and capitalises only the first letter:
// TEAM_1_WIN becomes "Team 1 win". The label does not pass through tr(), so it is not translated.
QString enumLabel(std::string_view name)
{
    // A string_view need not end in a null character, so its length is passed along.
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // An empty name has no first character to index.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString eventModeText(domain::EventMode mode)
{
    const auto label = domain::eventModeLabel(mode);
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

QString courtStateText(runtime::CourtState state)
{
    switch (state) {
    case runtime::CourtState::DISABLED:
        return QObject::tr("Disabled");
    case runtime::CourtState::PLAYING:
        return QObject::tr("Playing");
    case runtime::CourtState::CHANGEOVER:
        return QObject::tr("Changeover");
    // A proposed game outside the changeover does not take the court yet.
    case runtime::CourtState::READY:
    case runtime::CourtState::AVAILABLE:
        return QObject::tr("Available");
    }
    return {};
}

bool isLive(const runtime::EventState& state)
{
    return state.event.status == domain::EventStatus::RUNNING;
}

QString notRunningText(domain::EventStatus status)
{
    switch (status) {
    case domain::EventStatus::DRAFT:
        return QObject::tr("This Event has not started.");
    case domain::EventStatus::RUNNING:
        // A running event has no such reason to give, so the text is empty.
        return {};
    case domain::EventStatus::FINISHED:
        return QObject::tr("This Event has ended.");
    case domain::EventStatus::CANCELLED:
        return QObject::tr("This Event was cancelled.");
    }
    return {};
}

QString localTimeText(domain::Instant at)
{
    // The fixed pattern gives a 24-hour clock even where the system locale prefers AM and PM.
    return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(at).time(),
                                      QStringLiteral("HH:mm"));
}

QString localDateTimeText(domain::Instant at)
{
    const QLocale locale = QLocale::system();
    // Only the date part follows the system locale; the time keeps the 24-hour pattern of
    // localTimeText().
    return locale.toString(QDateTime::fromMSecsSinceEpoch(at),
                           locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
}

QString localDateTimeLines(domain::Instant at)
{
    const QLocale locale = QLocale::system();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(at);
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char('\n')
           + localTimeText(at);
}

QString teamsText(const runtime::GameView& game)
{
    QStringList teams;
    // A game without teams gives an empty string, and a team without players leaves its side of
    // "vs" blank.
    for (const auto& team : game.teams) {
        QStringList names;
        for (const auto& player : team)
            names << QString::fromStdString(player.name);
        teams << names.join(QStringLiteral(" / "));
    }
    return teams.join(QStringLiteral(" vs "));
}

QString liveBoardFailureText(ErrorCode code)
{
    if (code == ErrorCode::STALE_REVISION)
        return QObject::tr("The Event changed. The latest durable state has been loaded; review it "
                           "before trying again.");
    if (code == ErrorCode::NOT_EVENT_CONTROLLER)
        return QObject::tr("This tab is read-only.");
    if (code == ErrorCode::INVALID_RUNTIME_STATE)
        return QObject::tr("That action is not valid for the current Event state.");
    // Codes without wording of their own end here.
    return QObject::tr("The action could not be completed.");
}

} // namespace qv::ui
