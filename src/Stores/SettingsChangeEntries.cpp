/*
 * Builds settings log entries for two cases: a title format that was edited, and club ids that the
 * club table does not know. For the first, titleFormatChanged asks titleFormatChangeLines for the
 * differences, which leaves both section lists to appendSectionLines; an empty list means no
 * entry. Nothing is kept between calls and nothing is written to a log here: the finished entry,
 * or none, goes back to the caller.
 */
#include "Stores/SettingsChangeEntries.h"

#include "Models/Club.h"
#include "SessionClassifier/LogSummary.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

QString visibility(bool visible)
{
    return visible ? QStringLiteral("visible") : QStringLiteral("hidden");
}

QString change(const QString &label, const QString &from, const QString &to)
{
    return label + QStringLiteral(": ") + from + QStringLiteral(" → ") + to;
}

// Drops the visible flags, so two lists compare equal when they hold the same sections in the same
// order, whatever is shown or hidden.
QList<TitleSection> kinds(const QList<TitleSectionConfig> &sections)
{
    QList<TitleSection> result;
    for (const TitleSectionConfig &section : sections)
        result.append(section.section);
    return result;
}

} // namespace

void SettingsChangeEntries::appendSectionLines(QStringList &lines,
                                               const QList<TitleSectionConfig> &from,
                                               const QList<TitleSectionConfig> &to,
                                               const QString &prefix)
{
    // A new order, or a section added or removed, gives this one line and ends the comparison, so
    // visibility flips made in the same edit are not listed. The check also guards the loop below:
    // past it, both lists have the same length and the same section at each index, which keeps
    // from.at(index) in range.
    if (kinds(from) != kinds(to)) {
        lines.append(prefix + QStringLiteral("section order changed"));
        return;
    }
    for (qsizetype index = 0; index < to.size(); ++index) {
        // With the prefix "reminder ", hiding a section displayed as X gives "reminder X: visible
        // → hidden".
        if (from.at(index).visible != to.at(index).visible)
            lines.append(change(prefix + displayName(to.at(index).section),
                                visibility(from.at(index).visible),
                                visibility(to.at(index).visible)));
    }
}

QStringList SettingsChangeEntries::titleFormatChangeLines(const TitleFormatConfig &from,
                                                          const TitleFormatConfig &to)
{
    QStringList lines;
    if (from.separator != to.separator)
        lines.append(change(QStringLiteral("separator"), displayName(from.separator),
                            displayName(to.separator)));
    if (from.dateFormat != to.dateFormat)
        lines.append(change(QStringLiteral("date format"), displayName(from.dateFormat),
                            displayName(to.dateFormat)));
    if (from.timeFormat != to.timeFormat)
        lines.append(change(QStringLiteral("time format"), displayName(from.timeFormat),
                            displayName(to.timeFormat)));
    // Only the new state is named, since the old one of a switch is its opposite.
    if (from.reminderMatchesCalendar != to.reminderMatchesCalendar)
        lines.append(QStringLiteral("reminder matches calendar: ") +
                     (to.reminderMatchesCalendar ? QStringLiteral("on") : QStringLiteral("off")));
    appendSectionLines(lines, from.calendarSections, to.calendarSections, QString());
    // The new format decides: while reminders match the calendar, differences in the reminder
    // sections give no line. An edit that touches only those sections then yields an empty list,
    // and titleFormatChanged makes no entry for it.
    if (!to.reminderMatchesCalendar)
        appendSectionLines(lines, from.reminderSections, to.reminderSections,
                           QStringLiteral("reminder "));
    return lines;
}

std::optional<LogEntry> SettingsChangeEntries::titleFormatChanged(const TitleFormatConfig &from,
                                                                  const TitleFormatConfig &to,
                                                                  const QDateTime &date)
{
    const QStringList lines = titleFormatChangeLines(from, to);
    if (lines.isEmpty())
        return std::nullopt;
    QStringList indented;
    for (const QString &line : lines)
        indented.append(QStringLiteral("   ") + line);
    // The payload takes the format from before the edit, because that is the state an undo has to
    // bring back.
    LogUndoPayload undo;
    undo.settingsData = QJsonDocument(from.toJson()).toJson(QJsonDocument::Compact);
    return LogEntry::make(date, LogCategory::settings, LogSummary::titleFormatChanged,
                          indented.join(QLatin1Char('\n')), true, undo);
}

// Both kinds of unknown id share one entry. With an unknown home club 999 and unknown others 12
// and 7, the text starts "Could not resolve: home club id 999, other club id(s) [7, 12]". A home
// club that is not set is not reported.
std::optional<LogEntry> SettingsChangeEntries::unresolvedClubIds(std::optional<int> homeClubId,
                                                                 const QSet<int> &otherClubIds,
                                                                 const QDateTime &date)
{
    QStringList parts;
    if (homeClubId && !Club::known(*homeClubId))
        parts.append(QStringLiteral("home club id ") + QString::number(*homeClubId));
    QList<int> unknown;
    for (const int id : otherClubIds) {
        if (!Club::known(id))
            unknown.append(id);
    }
    // QSet iterates in no defined order; sorting makes the same ids give the same text each time.
    std::sort(unknown.begin(), unknown.end());
    if (!unknown.isEmpty()) {
        QStringList ids;
        for (const int id : unknown)
            ids.append(QString::number(id));
        parts.append(QStringLiteral("other club id(s) [") + ids.join(QStringLiteral(", ")) +
                     QLatin1Char(']'));
    }
    if (parts.isEmpty())
        return std::nullopt;
    const QString output =
        QStringLiteral("Could not resolve: ") + parts.join(QStringLiteral(", ")) +
        QStringLiteral(". The club list may have changed -- re-select in Settings if needed.");
    // No undo payload goes along, as the entry reports ids that were not found and not an edit
    // that could be reversed.
    return LogEntry::make(date, LogCategory::settings, LogSummary::unresolvedClubIds, output,
                          false);
}
