#include "ViewModels/Logs/LogsSettingsViewModel.h"

#include "Models/TextFind.h"
#include "Platform/IcuDateTime.h"
#include "Stores/LogStore.h"

#include <algorithm>

namespace {

const QString today = QStringLiteral("Today");
const QString yesterday = QStringLiteral("Yesterday");
const QString titleSeparator = QStringLiteral(" — ");
const QString warningMark = QStringLiteral("⚠️");
const QString errorMark = QStringLiteral("❌");

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar character)
{
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start).toString();
}

QStringList outputLines(const QString &output)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype index = 0; index <= output.size(); ++index) {
        if (index < output.size() && !isLineBreak(output.at(index)))
            continue;
        const QString line = trimmedBlanks(QStringView(output).mid(start, index - start));
        if (!line.isEmpty())
            lines.append(line);
        start = index + 1;
    }
    return lines;
}

// The first run of digits after the keyword, ASCII only and within range.
std::optional<int> numberAfter(const QString &line, const QString &keyword)
{
    const qsizetype found = line.indexOf(keyword);
    if (found < 0)
        return std::nullopt;
    qsizetype index = found + keyword.size();
    while (index < line.size() && !line.at(index).isDigit())
        ++index;
    qsizetype end = index;
    while (end < line.size() && line.at(end).isDigit())
        ++end;
    if (end == index)
        return std::nullopt;
    const QStringView digits = QStringView(line).mid(index, end - index);
    if (std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() > 0x7F; }))
        return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "1 removed" counts the word before it; "removed 1" the one after.
std::optional<int> countOf(const QString &line, const QString &keyword)
{
    const qsizetype found = line.indexOf(keyword);
    if (found < 0)
        return std::nullopt;
    qsizetype end = found;
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    qsizetype start = end;
    while (start > 0 && line.at(start - 1).isDigit())
        --start;
    if (start < end)
        return numberAfter(line.mid(start), QString());
    return numberAfter(line, keyword);
}

bool hasProblemMark(const QString &line)
{
    return line.contains(warningMark) || line.contains(errorMark);
}

void appendOnce(QStringList &lines, const QString &line)
{
    if (!lines.contains(line))
        lines.append(line);
}

void readDuprLine(SyncSummary &summary, const QString &line)
{
    const auto takeRatings = [&] {
        const qsizetype start = line.indexOf(QStringLiteral("Singles:"));
        if (start >= 0)
            summary.duprRatings = line.mid(start);
    };
    if (line.contains(QStringLiteral("Updated"))) {
        summary.duprFresh = true;
        takeRatings();
    } else if (line.contains(QStringLiteral("Cached ratings")) ||
               line.contains(QStringLiteral("cached ratings"))) {
        summary.duprFresh = false;
        takeRatings();
    } else if (hasProblemMark(line)) {
        const QString problem = trimmedBlanks(QString(line).remove(QStringLiteral("[DUPR]")));
        summary.duprError =
            summary.duprError ? *summary.duprError + QLatin1Char('\n') + problem : problem;
    }
}

void readCalendarLine(SyncSummary &summary, const QString &line)
{
    if (line.contains(QStringLiteral("Done."))) {
        summary.calendarAdded = numberAfter(line, QStringLiteral("Done."));
        if (line.contains(QStringLiteral("up to date")))
            summary.calendarUpToDate = true;
    } else if (line.contains(QStringLiteral("Calendar is up to date"))) {
        summary.calendarUpToDate = true;
    } else if (line.contains(QStringLiteral("Removed"))) {
        if (const auto removed = numberAfter(line, QStringLiteral("Removed")))
            summary.calendarRemoved = removed;
    } else if (hasProblemMark(line)) {
        appendOnce(summary.warningLines, line);
    }
}

void readRemindersLine(SyncSummary &summary, const QString &line)
{
    if (line.contains(QStringLiteral("Done."))) {
        summary.remindersAdded = numberAfter(line, QStringLiteral("Done."));
        summary.remindersRemoved = countOf(line, QStringLiteral("removed"));
        summary.remindersSkipped = countOf(line, QStringLiteral("skipped"));
    } else if (hasProblemMark(line)) {
        appendOnce(summary.warningLines, line);
    }
}

QString counted(qsizetype count, const QString &noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

LogsSettingsViewModel::LogsSettingsViewModel(LogStore &logStore, const Clock &clock, QString zoneId,
                                             QString localeId, QObject *parent)
    : QObject(parent)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_zoneId(std::move(zoneId))
    , m_localeId(std::move(localeId))
{
    for (const auto signal :
         {&LogStore::entriesChanged, &LogStore::recentlyDeletedChanged,
          &LogStore::pendingCalendarUndoCountChanged, &LogStore::pendingReminderUndoCountChanged,
          &LogStore::pendingUndoEntryIdsChanged}) {
        connect(&m_logStore, signal, this, &LogsSettingsViewModel::changed);
    }
}

void LogsSettingsViewModel::setSelectedID(const std::optional<QUuid> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    Q_EMIT changed();
}

void LogsSettingsViewModel::setSelectMode(bool on)
{
    if (on == m_isSelectMode)
        return;
    m_isSelectMode = on;
    Q_EMIT changed();
}

void LogsSettingsViewModel::setCheckedIDs(const QSet<QUuid> &ids)
{
    if (ids == m_checkedIDs)
        return;
    m_checkedIDs = ids;
    Q_EMIT changed();
}

std::optional<LogEntry> LogsSettingsViewModel::selectedEntry() const
{
    if (!m_selectedID)
        return std::nullopt;
    const auto &entries = m_logStore.entries();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const LogEntry &entry) {
        return entry.id == *m_selectedID;
    });
    return found == entries.end() ? std::nullopt : std::optional<LogEntry>(*found);
}

QList<LogEntry> LogsSettingsViewModel::visibleEntries() const
{
    QList<LogEntry> visible;
    for (const LogEntry &entry : m_logStore.entries()) {
        if (TextFind::matches(m_findQuery, {entry.summary, entry.output}))
            visible.append(entry);
    }
    return visible;
}

QString LogsSettingsViewModel::dayLabel(const QDateTime &date, const QDateTime &now) const
{
    const auto daysFromToday = IcuDateTime::wholeDaysBetween(
        IcuDateTime::startOfDay(now, m_zoneId), IcuDateTime::startOfDay(date, m_zoneId), m_zoneId);
    if (daysFromToday == 0)
        return today;
    if (daysFromToday == -1)
        return yesterday;
    const auto age = IcuDateTime::wholeDaysBetween(date, now, m_zoneId);
    if (age && *age < 7)
        return IcuDateTime::formatSkeleton(date, QStringLiteral("EEEE"), m_localeId, m_zoneId);
    return IcuDateTime::formatSkeleton(date, QStringLiteral("yMMMd"), m_localeId, m_zoneId);
}

QList<LogsSettingsViewModel::DayGroup> LogsSettingsViewModel::groupedEntries() const
{
    QList<DayGroup> groups;
    for (const LogEntry &entry : visibleEntries()) {
        const QString label = dayLabel(entry.date, m_clock.now());
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const DayGroup &g) { return g.label == label; });
        if (group == groups.end())
            groups.append({label, {entry}});
        else
            group->entries.append(entry);
    }
    const auto rank = [](const DayGroup &group) {
        return group.label == today ? 0 : group.label == yesterday ? 1 : 2;
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const DayGroup &a, const DayGroup &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return rank(a) == 2 && a.entries.first().date > b.entries.first().date;
    });
    return groups;
}

void LogsSettingsViewModel::applyFind(const QString &query)
{
    if (query != m_findQuery) {
        m_findQuery = query;
        Q_EMIT changed();
    }
    const QList<LogEntry> visible = visibleEntries();
    if (m_selectedID && std::any_of(visible.begin(), visible.end(), [&](const LogEntry &entry) {
            return entry.id == *m_selectedID;
        })) {
        return;
    }
    setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first().id));
}

QString LogsSettingsViewModel::baseTitle(const QString &title)
{
    const qsizetype separator = title.indexOf(titleSeparator);
    return separator < 0 ? title : title.left(separator);
}

LogsSettingsViewModel::ResultIcon LogsSettingsViewModel::resultIcon(const LogEntry &entry)
{
    const QString &summary = entry.summary;
    const QString problem = QStringLiteral("exclamationmark.circle.fill");
    const QString neutral = QStringLiteral("minus.circle.fill");
    if (summary.endsWith(QStringLiteral("(warnings)")) ||
        summary.contains(QStringLiteral("DUPR error")) ||
        summary.contains(QStringLiteral("Issues"))) {
        return {problem, PaletteRole::orange};
    }
    for (const auto *word : {"Nothing", "Cancelled", "Stopped"}) {
        if (summary.contains(QLatin1String(word)))
            return {neutral, PaletteRole::secondaryText};
    }
    if (entry.success)
        return {QStringLiteral("checkmark.circle.fill"), PaletteRole::green};
    return {QStringLiteral("xmark.circle.fill"), PaletteRole::red};
}

QString LogsSettingsViewModel::revertLabel(const LogEntry &entry)
{
    const QString plain = QStringLiteral("Revert Changes");
    if (!entry.undoPayload)
        return plain;
    const LogUndoPayload &payload = *entry.undoPayload;
    const qsizetype calendarCount = payload.calendarSnapshots.size() +
                                    payload.calendarItemIdsToDelete.size() +
                                    payload.calendarUpdateSnapshots.size();
    const qsizetype reminderCount =
        payload.reminderSnapshots.size() + payload.completedSessionIds.size() +
        payload.reminderItemIdsToDelete.size() + payload.reminderUpdateSnapshots.size();
    QStringList parts;
    if (calendarCount > 0)
        parts.append(counted(calendarCount, QStringLiteral("calendar event")));
    if (reminderCount > 0)
        parts.append(counted(reminderCount, QStringLiteral("reminder")));
    if (payload.settingsData)
        parts.append(QStringLiteral("title format setting"));
    if (parts.isEmpty())
        return plain;
    return QStringLiteral("Revert — ") + parts.join(QStringLiteral(", "));
}

QString LogsSettingsViewModel::entryShareText(const LogEntry &entry, const QString &localeId,
                                              const QString &zoneId)
{
    const QString date = IcuDateTime::formatStyle(entry.date, IcuDateTime::Style::Medium,
                                                  IcuDateTime::Style::Short, localeId, zoneId);
    return QLatin1Char('[') + date + QStringLiteral("] ") + entry.summary + QStringLiteral("\n\n") +
           entry.output;
}

SyncSummary LogsSettingsViewModel::parseSummary(const QString &output)
{
    SyncSummary summary;
    for (const QString &line : outputLines(output)) {
        if (line.contains(QStringLiteral("[DUPR]")))
            readDuprLine(summary, line);
        else if (line.contains(QStringLiteral("[Calendar]")))
            readCalendarLine(summary, line);
        else if (line.contains(QStringLiteral("[Reminders]")))
            readRemindersLine(summary, line);
        else if (line.contains(errorMark))
            appendOnce(summary.errorLines, line);
        else if (line.contains(warningMark))
            appendOnce(summary.warningLines, line);
    }
    return summary;
}
