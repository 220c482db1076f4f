/*
 * Writes and reads reminder notes made of generated lines followed by the member's own text.
 * Rebuilding the notes drops the old generated lines, recognised by their labels, and puts fresh
 * ones on top. The id is read back from the marker, so writer and readers must share the same
 * prefix.
 */
#include "SessionClassifier/ReminderNotes.h"

#include "SessionClassifier/RuleText.h"

#include <QStringList>

namespace {

const QString sessionLabel = QStringLiteral("Session: ");
const QString opensLabel = QStringLiteral("Opens: ");

} // namespace

QString ReminderNotes::makeNotes(const QString &sessionTime, const QString &opensTime,
                                 const QString &sessionId)
{
    return sessionLabel + sessionTime + QLatin1Char('\n') + opensLabel + opensTime +
           QLatin1Char('\n') + prefix + sessionId;
}

QString ReminderNotes::makeNotes(const QString &sessionTime, const QString &opensTime,
                                 const QString &sessionId,
                                 const std::optional<QString> &keepingUserTextFrom)
{
    const QString machineLines = makeNotes(sessionTime, opensTime, sessionId);
    QStringList userLines;
    // Absent notes count as empty text, which leaves no user text below.
    for (const QString &line : keepingUserTextFrom.value_or(QString()).split(QLatin1Char('\n'))) {
        if (!isMachineLine(line))
            userLines.append(line);
    }
    // Trimming removes the blank line that separated the old parts; without it, each rebuild would
    // add more blank lines. Blank lines inside the member's text stay.
    const QString userText = userLines.join(QLatin1Char('\n')).trimmed();
    if (userText.isEmpty())
        return machineLines;
    return machineLines + QStringLiteral("\n\n") + userText;
}

std::optional<QString> ReminderNotes::extractId(const QString &from)
{
    const std::optional<QStringView> id = idIn(from);
    // Copies the id, so the result does not depend on the lifetime of `from`.
    return id ? std::optional(id->toString()) : std::nullopt;
}

std::optional<QStringView> ReminderNotes::idIn(QStringView from)
{
    // The first marker counts, wherever it stands in the text.
    const qsizetype marker = from.indexOf(prefix);
    if (marker < 0)
        return std::nullopt;
    const qsizetype start = marker + prefix.size();
    const qsizetype lineEnd = from.indexOf(QLatin1Char('\n'), start);
    // A length of -1 takes everything up to the end, for a marker on the last line. Trimming also
    // removes a carriage return before the line break.
    const QStringView id = from.mid(start, lineEnd < 0 ? -1 : lineEnd - start).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

bool ReminderNotes::isMachineLine(const QString &line)
{
    // Blanks before a label are ignored, so an indented generated line is still replaced.
    const QString trimmed = RuleText::trimmedBlanks(line);
    return trimmed.startsWith(sessionLabel) || trimmed.startsWith(opensLabel) ||
           trimmed.startsWith(prefix);
}
