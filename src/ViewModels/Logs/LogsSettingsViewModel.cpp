/*
 * Serves a view of the log: it filters the LogStore's entries by a find query, groups them by
 * calendar day, reads counts and problems out of their text, and undoes what they recorded. The
 * entries stay in the store, whose signals are passed on as changed(); view state such as the
 * selection is held here. An undo claims its entries, replays their payloads through the calendar
 * and reminder services, logs the result as a new entry with an undo payload of its own, and then
 * marks the old entries reverted or keeps the parts that failed.
 */
#include "ViewModels/Logs/LogsSettingsViewModel.h"

#include "Models/TextFind.h"
#include "Platform/CancellationToken.h"
#include "Platform/IcuDateTime.h"
#include "Platform/LocalizedError.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogLines.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {

// This label and the next also steer sorting: groupedEntries compares group labels with them to
// put these two days first.
const QString today = QStringLiteral("Today");
const QString yesterday = QStringLiteral("Yesterday");
const QString titleSeparator = QStringLiteral(" — ");
const QString warningMark = QStringLiteral("⚠️");
const QString errorMark = QStringLiteral("❌");

using LogLines::isBlank;
using LogLines::isLineBreak;

QString trimmedBlanks(QStringView line)
{
    return LogLines::trimmedBlanks(line).toString();
}

QStringList outputLines(const QString &output)
{
    QStringList lines;
    qsizetype start = 0;
    // The index runs one past the end, so the last line is closed like the others. Lines left
    // empty by trimming are dropped, among them the one between "\r" and "\n".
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
    // Whatever stands between the keyword and the first digit is skipped. isDigit accepts the
    // digits of other scripts too, so a mixed run is taken whole and refused below rather than cut
    // short to a wrong number.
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
    // Walks back from the keyword over blanks and then digits: for "removed" in "3 added, 1
    // removed" it stops at the 1.
    qsizetype end = found;
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    qsizetype start = end;
    while (start > 0 && line.at(start - 1).isDigit())
        --start;
    // The line now starts with the digits, and an empty keyword is found at index 0, so
    // numberAfter parses them with its usual checks. With no digits before the word, the number
    // after it is sought instead.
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
    // A repeated line keeps its first place and is counted once by issueCount.
    if (!lines.contains(line))
        lines.append(line);
}

void readDuprLine(SyncSummary &summary, const QString &line)
{
    // Keeps the line from "Singles:" to its end. Without that word, ratings taken from an earlier
    // line stay as they are.
    const auto takeRatings = [&] {
        const qsizetype start = line.indexOf(QStringLiteral("Singles:"));
        if (start >= 0)
            summary.duprRatings = line.mid(start);
    };
    // The order of the tests decides: a line that speaks of updated or cached ratings is read as
    // ratings even if it carries a problem mark. Later lines overwrite the fresh flag of earlier
    // ones.
    if (line.contains(QStringLiteral("Updated"))) {
        summary.duprFresh = true;
        takeRatings();
    } else if (line.contains(QStringLiteral("Cached ratings")) ||
               line.contains(QStringLiteral("cached ratings"))) {
        summary.duprFresh = false;
        takeRatings();
    } else if (hasProblemMark(line)) {
        const QString problem = trimmedBlanks(QString(line).remove(QStringLiteral("[DUPR]")));
        // Several problems are gathered under one another, so a later line doesn't hide the first.
        summary.duprError =
            summary.duprError ? *summary.duprError + QLatin1Char('\n') + problem : problem;
    }
}

void readCalendarLine(SyncSummary &summary, const QString &line)
{
    if (line.contains(QStringLiteral("Done."))) {
        // A "Done." line sets the added count even when it holds no number, which clears an
        // earlier count. A "Removed" line without a number, in contrast, leaves the earlier count
        // alone.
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
        // The added count is the first number after "Done."; the other two are found by their own
        // words. "Done. 2 added, 1 removed, 4 skipped" gives 2, 1 and 4.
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

// Put before the summary of each undo and recognised again by withoutRevertedPrefix, which relies
// on the same text.
const QString revertedPrefix = QStringLiteral("Reverted: ");
const QString calendarEvent = QStringLiteral("calendar event");
const QString reminder = QStringLiteral("reminder");

QString withoutRevertedPrefix(const QString &summary)
{
    // Takes off one prefix, so that undoing an undo with performRevert gives "Reverted: X" again
    // and not "Reverted: Reverted: X".
    return summary.startsWith(revertedPrefix) ? summary.mid(revertedPrefix.size()) : summary;
}

QString errorText(const std::exception &error)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->description();
    return QString::fromUtf8(error.what());
}

std::optional<TitleFormatConfig> decodedTitleFormat(const QByteArray &data)
{
    // Data that doesn't parse gives a null document, which is no object either, so both cases end
    // without a format and replay leaves the setting alone.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    return TitleFormatConfig::fromJson(document.object());
}

// Releases the claimed entries however the undo ends.
class RevertClaim
{
public:
    RevertClaim(LogStore &store, QList<QUuid> ids)
        : m_store(store)
        , m_ids(std::move(ids))
    {}
    // Runs on normal return and when an exception unwinds the coroutine, so a cancelled undo
    // doesn't leave its entries claimed.
    ~RevertClaim() { m_store.releaseReverts(m_ids); }
    // A copy would release the same entries a second time.
    RevertClaim(const RevertClaim &) = delete;
    RevertClaim &operator=(const RevertClaim &) = delete;

private:
    LogStore &m_store;
    QList<QUuid> m_ids;
};

} // namespace

// What replaying one payload did: its lines, what undoing it again needs, and the parts that
// failed and so remain to be undone.
struct LogsSettingsViewModel::Replay
{
    QStringList lines;
    // Ids of what the replay brought back; undoing the replay deletes them.
    QStringList restoredEventIds;
    QStringList restoredReminderIds;
    // What the update steps handed back; undoing the replay sends these through the same steps.
    QList<CalendarEventSnapshot> earlierEvents;
    QList<ReminderSnapshot> earlierReminders;
    std::optional<QByteArray> earlierTitleFormat;
    // Holds just the lists whose step threw. The others stay empty, and attempt passes over empty
    // lists, so a retry doesn't repeat what worked.
    LogUndoPayload failed;
    bool anyFailed = false;

    // What undoing the replay again needs.
    LogUndoPayload undoing() const
    {
        // The roles swap: restored items become items to delete, and earlier values become update
        // snapshots. Items the replay deleted add nothing here, so undoing it won't bring them
        // back.
        LogUndoPayload payload;
        payload.calendarItemIdsToDelete = restoredEventIds;
        payload.reminderItemIdsToDelete = restoredReminderIds;
        payload.calendarUpdateSnapshots = earlierEvents;
        payload.reminderUpdateSnapshots = earlierReminders;
        payload.settingsData = earlierTitleFormat;
        return payload;
    }

    // Adds a later replay's lines and what undoing it needs; the failed parts stay apart.
    void append(const Replay &later)
    {
        lines.append(later.lines);
        restoredEventIds.append(later.restoredEventIds);
        restoredReminderIds.append(later.restoredReminderIds);
        earlierEvents.append(later.earlierEvents);
        earlierReminders.append(later.earlierReminders);
        // The first capture is the format in force before them all.
        if (!earlierTitleFormat)
            earlierTitleFormat = later.earlierTitleFormat;
    }

    void succeeded(qsizetype count, const QString &noun, const QString &verb)
    {
        lines.append(counted(count, noun) + QLatin1Char(' ') + verb);
    }

    void failedWith(qsizetype count, const QString &noun, const QString &verb,
                    const std::exception &error)
    {
        // Read at the end of an undo: it makes the new entry unsuccessful and has the old one keep
        // its failed parts instead of being marked reverted.
        anyFailed = true;
        lines.append(QStringLiteral("⚠️ ") + counted(count, noun) + QStringLiteral(" not ") +
                     verb + QStringLiteral(": ") + errorText(error));
    }

    // Runs one part of an undo when the payload has it. A failure other than cancellation is
    // reported and the part kept, so that undoing the entry again retries just that part. `step`
    // starts the part and gives the task to await.
    template<typename Items, typename Step>
    QCoro::Task<> attempt(Items items, Items LogUndoPayload::*part, QString noun, QString verb,
                          Step step)
    {
        // An empty list adds no line to the report and doesn't call the service.
        if (items.isEmpty())
            co_return;
        try {
            // The call itself belongs inside the try: the calendar steps do their work at once and
            // may throw before there is a task to await.
            co_await step();
            succeeded(items.size(), noun, verb);
        } catch (const CancellationError &) {
            // Stands before the general handler so that a cancellation isn't written up as a
            // failed part. It leaves the replay and the whole undo, so no new entry is logged.
            throw;
        } catch (const std::exception &error) {
            failedWith(items.size(), noun, verb, error);
            // Stores the items in the member the caller named, the same one they came from, so the
            // failed payload can be replayed like any other.
            failed.*part = items;
        }
    }
};

namespace {

// The task of an undo step that ended before it returned.
QCoro::Task<> ended()
{
    co_return;
}

// Awaits the step and adds its items to the target. Appending matters because restoring reminders
// and un-completing them both fill restoredReminderIds. The target is a bare pointer and must
// outlive the task.
template<typename T>
QCoro::Task<> appendTo(QList<T> *target, QCoro::Task<QList<T>> step)
{
    const QList<T> items = co_await std::move(step);
    target->append(items);
}

} // namespace

LogsSettingsViewModel::LogsSettingsViewModel(LogStore &logStore,
                                             CalendarSyncService &calendarSyncService,
                                             ReminderSyncService &reminderSyncService,
                                             const Clock &clock, QString zoneId, QString localeId,
                                             QObject *parent)
    : QObject(parent)
    , m_logStore(logStore)
    , m_calendarSyncService(calendarSyncService)
    , m_reminderSyncService(reminderSyncService)
    , m_clock(clock)
    , m_zoneId(std::move(zoneId))
    , m_localeId(std::move(localeId))
{
    // Several store signals end in the one changed(), so a view can watch a single signal for the
    // store's state and for this object's own.
    for (const auto signal :
         {&LogStore::entriesChanged, &LogStore::recentlyDeletedChanged,
          &LogStore::pendingCalendarUndoCountChanged, &LogStore::pendingReminderUndoCountChanged,
          &LogStore::pendingUndoEntryIdsChanged, &LogStore::revertsInFlightChanged}) {
        connect(&m_logStore, signal, this, &LogsSettingsViewModel::changed);
    }
    // The store's first entry is taken as the newest, here and below. Noting it now lets the first
    // entryCountChanged tell whether the selection was on it.
    if (!m_logStore.entries().isEmpty())
        m_newestID = m_logStore.entries().first().id;
}

void LogsSettingsViewModel::setSelectedID(const std::optional<QUuid> &id)
{
    // Setting the same value again emits nothing, here and in the two setters below.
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

namespace {

// Shared by visibleEntries and applyFind, so the entry that applyFind picks is one the filtered
// list shows.
bool passes(const TextFind::Query &find, const LogEntry &entry)
{
    return find.matches(entry.summary) || find.matches(entry.output);
}

} // namespace

std::optional<LogEntry> LogsSettingsViewModel::selectedEntry() const
{
    if (!m_selectedID)
        return std::nullopt;
    // The selected id may outlast its entry. An id that the store no longer holds gives the same
    // answer as no selection.
    const auto &entries = m_logStore.entries();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const LogEntry &entry) {
        return entry.id == *m_selectedID;
    });
    return found == entries.end() ? std::nullopt : std::optional<LogEntry>(*found);
}

QList<LogEntry> LogsSettingsViewModel::visibleEntries() const
{
    const TextFind::Query find(m_findQuery);
    if (find.isBlank())
        return m_logStore.entries();
    QList<LogEntry> visible;
    for (const LogEntry &entry : m_logStore.entries()) {
        if (passes(find, entry))
            visible.append(entry);
    }
    return visible;
}

namespace {

// The calendar day of an instant in the zone, counted from 1970; the zone's offsets are cached, so
// this stays cheap for a whole log.
qint64 localDay(const QDateTime &instant, const QString &zoneId)
{
    // The offset is added before dividing, so that days turn at local midnight and not at midnight
    // UTC.
    const qint64 local =
        instant.toSecsSinceEpoch() + IcuDateTime::utcOffsetSeconds(instant, zoneId);
    // Integer division rounds toward zero, so negative times are shifted first to round down: one
    // second before 1970 gives (-1 - 86,399) / 86,400 = -1, where plain division would give 0.
    return local >= 0 ? local / 86'400 : (local - 86'399) / 86'400;
}

} // namespace

QString LogsSettingsViewModel::dayLabel(const QDateTime &date, const QDateTime &now,
                                        qint64 todayNumber, QHash<qint64, QString> &formatted) const
{
    const qint64 day = localDay(date, m_zoneId);
    // An entry dated after today gives a negative number and so gets a weekday name.
    const qint64 daysBack = todayNumber - day;
    if (daysBack == 0)
        return today;
    if (daysBack == 1)
        return yesterday;
    // Whole days are the calendar days back, or one fewer when the entry is later in its day than
    // now is in today; only the day one week back needs the exact count.
    bool weekday = daysBack < 7;
    if (daysBack == 7) {
        // Seen at 09:00, an entry from 18:00 a week ago is six whole days old and shows its
        // weekday; one from 08:00 is seven and shows its date. Without a known age the date is
        // used.
        const auto age = IcuDateTime::wholeDaysBetween(date, now, m_zoneId);
        weekday = age && *age < 7;
    }
    // Weekday labels are kept as negative keys, so the same day can carry both forms.
    const qint64 key = weekday ? -day - 1 : day;
    // Day 20000 is kept under 20000 for its date and under -20001 for its weekday; the extra 1
    // keeps the two forms of day 0 apart. The caller owns this cache and makes a new one for each
    // grouping, so no label outlives the "now" it was made for.
    const auto known = formatted.constFind(key);
    if (known != formatted.cend())
        return *known;
    const QString label = IcuDateTime::formatSkeleton(
        date, weekday ? QStringLiteral("EEEE") : QStringLiteral("yMMMd"), m_localeId, m_zoneId);
    formatted.insert(key, label);
    return label;
}

QList<LogsSettingsViewModel::DayGroup> LogsSettingsViewModel::groupedEntries() const
{
    QList<DayGroup> groups;
    QHash<qint64, QString> formatted;
    // Read once, so that every label is measured from the same moment even if midnight passes
    // during the loop.
    const QDateTime now = m_clock.now();
    const qint64 todayNumber = localDay(now, m_zoneId);
    for (const LogEntry &entry : visibleEntries()) {
        const QString label = dayLabel(entry.date, now, todayNumber, formatted);
        // Groups are matched by label, not by day number, so the day one week back can give two
        // groups, one under its weekday and one under its date. Entries keep the store's order
        // within a group.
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
    // Today comes first, then Yesterday, then the rest by their first entry's date, newest first.
    // Reading first() is sound because a group is created together with its first entry. Two
    // groups of equal rank 0 or 1 compare as equal, which keeps the ordering strict.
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
    // Only the selected entry and, failing it, the newest passing one are put to the find text.
    const TextFind::Query find(m_findQuery);
    const auto &entries = m_logStore.entries();
    // A selection that still passes is kept, so refining the query doesn't move the reader away
    // from an entry that matches.
    if (m_selectedID && std::any_of(entries.begin(), entries.end(), [&](const LogEntry &entry) {
            return entry.id == *m_selectedID && passes(find, entry);
        })) {
        return;
    }
    const auto newest = std::find_if(entries.begin(), entries.end(),
                                     [&](const LogEntry &entry) { return passes(find, entry); });
    // When no entry passes, the selection is cleared.
    setSelectedID(newest == entries.end() ? std::nullopt : std::optional<QUuid>(newest->id));
}

void LogsSettingsViewModel::entryCountChanged()
{
    const auto &entries = m_logStore.entries();
    const std::optional<QUuid> newest =
        entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.first().id);
    // Must be worked out before m_newestID is overwritten on the next line. The selection follows
    // new entries only from the previous newest one, so a reader of an older entry isn't moved.
    const bool wasOnNewest = m_selectedID && m_selectedID == m_newestID;
    m_newestID = newest;
    // A run still writing its entry has no outcome to show yet.
    if (wasOnNewest && newest != m_selectedID && !entries.first().isRunning)
        setSelectedID(newest);
}

QString LogsSettingsViewModel::baseTitle(const QString &title)
{
    // Cuts at the first separator: "Sync — manual" gives "Sync". A title without one is returned
    // whole.
    const qsizetype separator = title.indexOf(titleSeparator);
    return separator < 0 ? title : title.left(separator);
}

LogsSettingsViewModel::ResultIcon LogsSettingsViewModel::resultIcon(const LogEntry &entry)
{
    const QString &summary = entry.summary;
    const QString problem = QStringLiteral("exclamationmark.circle.fill");
    const QString neutral = QStringLiteral("minus.circle.fill");
    // The wording is tested before the success flag, so a successful run whose summary ends in
    // "(warnings)" shows orange, not green. Problem words also win over the neutral ones below.
    if (summary.endsWith(QStringLiteral("(warnings)")) ||
        summary.contains(QStringLiteral("DUPR error")) ||
        summary.contains(QStringLiteral("Issues"))) {
        return {problem, PaletteRole::orange};
    }
    for (const auto *word : {"Nothing", "Stopped"}) {
        if (summary.contains(QLatin1String(word)))
            return {neutral, PaletteRole::secondaryText};
    }
    // A picker's Cancel writes "Book Now cancelled": a cancelled run all the same.
    if (summary.contains(QLatin1String("Cancelled"), Qt::CaseInsensitive))
        return {neutral, PaletteRole::secondaryText};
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
    // All calendar lists count together, whatever the undo does with them: two events to restore
    // and one to delete read "3 calendar events". Reminders are added up likewise, completed
    // sessions included.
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
    // A payload whose lists are all empty and that holds no settings reads the same as none.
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

QString LogsSettingsViewModel::calendarValue(const SyncSummary &summary)
{
    if (summary.calendarUpToDate && summary.calendarAdded.value_or(0) == 0)
        return QStringLiteral("Up to date");
    QStringList parts;
    if (summary.calendarAdded.value_or(0) > 0)
        parts.append(QLatin1Char('+') + QString::number(*summary.calendarAdded) +
                     QStringLiteral(" added"));
    // 0x2212 is the minus sign, not the ASCII hyphen.
    if (summary.calendarRemoved.value_or(0) > 0)
        parts.append(QChar(0x2212) + QString::number(*summary.calendarRemoved) +
                     QStringLiteral(" removed"));
    // Missing counts are treated as zero, so output without any calendar line ends here too.
    return parts.isEmpty() ? QStringLiteral("Up to date") : parts.join(QStringLiteral("  "));
}

QString LogsSettingsViewModel::remindersValue(const SyncSummary &summary)
{
    QStringList parts;
    if (summary.remindersAdded.value_or(0) >= 1)
        parts.append(QLatin1Char('+') + QString::number(*summary.remindersAdded) +
                     QStringLiteral(" added"));
    if (summary.remindersRemoved.value_or(0) > 0)
        parts.append(QChar(0x2212) + QString::number(*summary.remindersRemoved) +
                     QStringLiteral(" removed"));
    if (summary.remindersSkipped.value_or(0) > 0)
        parts.append(QString::number(*summary.remindersSkipped) + QStringLiteral(" skipped"));
    return parts.isEmpty() ? QStringLiteral("No changes") : parts.join(QStringLiteral("  "));
}

QString LogsSettingsViewModel::issueCount(const SyncSummary &summary)
{
    // The DUPR problems are kept apart in duprError and aren't part of this count.
    const qsizetype count = summary.warningLines.size() + summary.errorLines.size();
    return QString::number(count) + QStringLiteral(" issue") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

SyncSummary LogsSettingsViewModel::parseSummary(const QString &output)
{
    SyncSummary summary;
    for (const QString &line : outputLines(output)) {
        // The tag is tested before the marks, so each tagged line goes to its own reader. There a
        // calendar or reminders line with the error mark lands in warningLines; errorLines takes
        // untagged lines. An untagged line with both marks counts as an error.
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

bool LogsSettingsViewModel::isRevertible(const LogEntry &entry) const
{
    // An entry whose undo is still running is excluded, so that it isn't offered a second time
    // before the outcome is known.
    return entry.undoPayload && !entry.revertedByEntryId && !m_logStore.isRevertInFlight(entry.id);
}

QString LogsSettingsViewModel::recordedDate(const QDateTime &date) const
{
    return IcuDateTime::formatStyle(date, IcuDateTime::Style::Medium, IcuDateTime::Style::Short,
                                    m_localeId, m_zoneId);
}

QCoro::Task<LogsSettingsViewModel::Replay>
LogsSettingsViewModel::replay(LogUndoPayload payload, QPointer<BotConfigStore> botConfig)
{
    Replay done;
    const QString restored = QStringLiteral("restored");
    const QString reDeleted = QStringLiteral("re-deleted");
    const QString reverted = QStringLiteral("reverted to prior values");
    const QString unCompleted = QStringLiteral("un-completed");
    // The steps capture done and payload by reference. Both live in this coroutine's frame, and
    // each step is awaited before the next begins, so the references hold while a step is
    // suspended.
    const auto restoreEvents = [&] {
        done.restoredEventIds =
            m_calendarSyncService.restoreCalendarSnapshots(payload.calendarSnapshots);
        return ended();
    };
    const auto restoreReminders = [&] {
        return appendTo(&done.restoredReminderIds,
                        m_reminderSyncService.restoreReminderSnapshots(payload.reminderSnapshots));
    };
    // The ids handed back join those of the restored reminders, so undoing this replay deletes
    // these reminders as well.
    const auto uncomplete = [&] {
        return appendTo(&done.restoredReminderIds,
                        m_reminderSyncService.uncompleteReminders(payload.completedSessionIds));
    };
    const auto deleteEvents = [&] {
        m_calendarSyncService.deleteCalendarEvents(payload.calendarItemIdsToDelete);
        return ended();
    };
    const auto deleteReminders = [&] {
        return m_reminderSyncService.deleteReminders(payload.reminderItemIdsToDelete);
    };
    const auto revertEvents = [&] {
        done.earlierEvents =
            m_calendarSyncService.restoreCalendarUpdateSnapshots(payload.calendarUpdateSnapshots);
        return ended();
    };
    const auto revertReminders = [&] {
        return appendTo(
            &done.earlierReminders,
            m_reminderSyncService.restoreReminderUpdateSnapshots(payload.reminderUpdateSnapshots));
    };
    // The parts run one at a time in a fixed order: bring back, un-complete, delete, then return
    // to earlier values. A part that fails is recorded in done and doesn't stop those after it.
    co_await done.attempt(payload.calendarSnapshots, &LogUndoPayload::calendarSnapshots,
                          calendarEvent, restored, restoreEvents);
    co_await done.attempt(payload.reminderSnapshots, &LogUndoPayload::reminderSnapshots, reminder,
                          restored, restoreReminders);
    co_await done.attempt(payload.completedSessionIds, &LogUndoPayload::completedSessionIds,
                          reminder, unCompleted, uncomplete);
    co_await done.attempt(payload.calendarItemIdsToDelete, &LogUndoPayload::calendarItemIdsToDelete,
                          calendarEvent, reDeleted, deleteEvents);
    co_await done.attempt(payload.reminderItemIdsToDelete, &LogUndoPayload::reminderItemIdsToDelete,
                          reminder, reDeleted, deleteReminders);
    co_await done.attempt(payload.calendarUpdateSnapshots, &LogUndoPayload::calendarUpdateSnapshots,
                          calendarEvent, reverted, revertEvents);
    co_await done.attempt(payload.reminderUpdateSnapshots, &LogUndoPayload::reminderUpdateSnapshots,
                          reminder, reverted, revertReminders);
    // The QPointer is tested here, after the awaits, because the config may have been destroyed
    // while they were suspended. Without it the settings part is passed over.
    if (payload.settingsData && botConfig) {
        if (const auto format = decodedTitleFormat(*payload.settingsData)) {
            // Captured before the old format is applied. Taken afterwards, it would hold the
            // restored format, and undoing this undo would change nothing.
            done.earlierTitleFormat =
                QJsonDocument(botConfig->titleFormat().toJson()).toJson(QJsonDocument::Compact);
            botConfig->applyTitleFormatSilently(*format);
            botConfig->save(true);
            done.lines.append(QStringLiteral("Title format setting restored"));
        }
    }
    co_return done;
}

namespace {

QString bodyOf(const QStringList &lines)
{
    // There are no lines when no part ran, for example when a batch's entries have no payloads.
    return lines.isEmpty() ? QStringLiteral("No changes made.") : lines.join(QLatin1Char('\n'));
}

} // namespace

QCoro::Task<> LogsSettingsViewModel::performRevert(QUuid id, QPointer<BotConfigStore> botConfig)
{
    const auto &entries = m_logStore.entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const LogEntry &entry) { return entry.id == id; });
    if (found == entries.end() || !found->undoPayload)
        co_return;
    // A copy, because the store's list may change while the replay is suspended, which would leave
    // the iterator dangling.
    const LogEntry undone = *found;
    // Claimed before the first await, so a second request for the same entry finds it taken. An
    // empty answer means that nothing was claimed, and the undo stops here.
    if (m_logStore.claimReverts({id}).isEmpty())
        co_return;
    // Held to the end of the function, so the entry is released after the new one is logged and
    // the old one marked.
    const RevertClaim claim(m_logStore, {id});

    const Replay done = co_await replay(*undone.undoPayload, botConfig);

    const QString base = withoutRevertedPrefix(undone.summary);
    const QString output = QStringLiteral("↩ Reverted: ") + base +
                           QStringLiteral("\n   Recorded: ") + recordedDate(undone.date) +
                           QStringLiteral("\n\n") + bodyOf(done.lines);
    // The payload made from the replay lets this new entry be undone in turn. It counts as
    // successful only if no part failed.
    LogEntry entry = LogEntry::make(m_clock.now(), undone.category, revertedPrefix + base, output,
                                    !done.anyFailed, done.undoing());
    entry.revertsEntryIds = {id};
    m_logStore.add(entry);
    // After a partial failure the old entry keeps just the failed parts, so undoing it again
    // doesn't repeat the rest. markReverted needs the new entry's id, which links the two.
    if (done.anyFailed)
        m_logStore.keepUndoPayload(id, done.failed);
    else
        m_logStore.markReverted(id, entry.id);
}

QCoro::Task<> LogsSettingsViewModel::performBatchRevert(QList<QUuid> ids,
                                                        QPointer<BotConfigStore> botConfig)
{
    QList<QUuid> asked;
    QList<LogEntry> processed;
    for (const QUuid &id : ids) {
        // Entries that another undo is working on are left out altogether: they are neither listed
        // nor marked by this batch.
        if (m_logStore.isRevertInFlight(id))
            continue;
        // asked also takes ids that the store no longer holds, while processed holds copies of the
        // entries found. The copies stay valid when the store changes during the awaits below.
        asked.append(id);
        const auto &entries = m_logStore.entries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const LogEntry &entry) { return entry.id == id; });
        if (found != entries.end())
            processed.append(*found);
    }
    if (processed.isEmpty())
        co_return;
    QList<QUuid> processedIds;
    for (const LogEntry &entry : processed)
        processedIds.append(entry.id);
    // No await lies between the in-flight test above and this claim, so no other coroutine on the
    // same thread can take one of these entries in between.
    m_logStore.claimReverts(processedIds);
    const RevertClaim claim(m_logStore, processedIds);

    Replay all;
    QHash<QUuid, LogUndoPayload> failedParts;
    for (const LogEntry &entry : processed) {
        // An entry without a payload has nothing to replay, but it is still counted, listed and
        // marked reverted.
        if (!entry.undoPayload)
            continue;
        const Replay done = co_await replay(*entry.undoPayload, botConfig);
        // Entries are replayed in the order they were asked for, and append relies on that: the
        // first title format captured is the one that was in force before the batch.
        all.append(done);
        if (done.anyFailed)
            failedParts.insert(entry.id, done.failed);
    }

    const qsizetype count = processed.size();
    QStringList listing;
    bool hasSettings = false;
    for (const LogEntry &entry : processed) {
        listing.append(QStringLiteral("   • ") + withoutRevertedPrefix(entry.summary) +
                       QStringLiteral(" — ") + recordedDate(entry.date));
        // One settings entry is enough to file the whole batch under settings.
        hasSettings = hasSettings || entry.category == LogCategory::settings;
    }
    const QString title = count == 1 ? processed.first().summary
                                     : QString::number(count) + QStringLiteral(" log entries");
    const QString header =
        QStringLiteral("↩ Reverted ") + QString::number(count) + QStringLiteral(" log entr") +
        (count == 1 ? QStringLiteral("y") : QStringLiteral("ies")) + QLatin1Char(':');
    const QString output = header + QLatin1Char('\n') + listing.join(QLatin1Char('\n')) +
                           QStringLiteral("\n\n") + bodyOf(all.lines);
    LogEntry batch =
        LogEntry::make(m_clock.now(), hasSettings ? LogCategory::settings : LogCategory::sync,
                       revertedPrefix + title, output, failedParts.isEmpty(), all.undoing());
    // Names every id taken up by the batch, including those whose parts failed or whose entry
    // wasn't found.
    batch.revertsEntryIds = asked;
    m_logStore.add(batch);
    // Each entry is settled on its own: one with failed parts keeps those for another try, and the
    // others are tied to the batch entry, which is already in the store.
    for (const QUuid &id : asked) {
        if (failedParts.contains(id))
            m_logStore.keepUndoPayload(id, failedParts.value(id));
        else
            m_logStore.markReverted(id, batch.id);
    }
    // Reached once the replays have ended, with or without failed parts. A cancelled batch, or one
    // that found no entry, leaves the checks and select mode as they were.
    setCheckedIDs({});
    setSelectMode(false);
}
