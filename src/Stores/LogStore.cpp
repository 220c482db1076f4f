/*
 * Keeps the activity log in memory, with new entries at the front and at most maxEntries of them,
 * and saves it to the user defaults. A run goes through begin(), any number of update() calls and
 * then finish() or discard(), joined by the id that begin() returns; add() takes a complete entry
 * in one step. These changes edit m_entries, call persist() and then emit entriesChanged, so slots
 * see the saved state. Finished and added entries are also copied to the debug log.
 */
#include "Stores/LogStore.h"

#include "Models/CompactJsonWriter.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/UserDefaults.h"

#include <QJsonDocument>

#include <algorithm>

LogStore::LogStore(UserDefaults &defaults, DebugLogService &debugLog, const Clock &clock,
                   QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_debugLog(debugLog)
    , m_clock(clock)
{
    load();
}

void LogStore::load()
{
    const auto stored = m_defaults.data(key);
    if (!stored)
        return;
    // Text that is not JSON gives a null document, whose array is empty, so the log then starts
    // without entries.
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    // One entry that no longer decodes costs only that entry, not the whole log.
    for (const QJsonValue &item : document.array()) {
        auto entry = item.isObject() ? LogEntry::fromJson(item.toObject()) : std::nullopt;
        if (!entry)
            continue;
        // No run survives a restart, so an entry still flagged was cut off. The correction stays
        // in memory until the next persist().
        if (entry->isRunning == true) {
            entry->isRunning.reset();
            entry->success = false;
            entry->summary.replace(QStringLiteral("Running…"), QStringLiteral("Stopped"));
        }
        m_entries.append(*entry);
    }
}

// The text QJsonDocument writes for the array of all entries, assembled from each entry's own.
void LogStore::persist()
{
    // Built afresh rather than updated, so texts of entries that were trimmed or deleted are
    // forgotten when it replaces m_written.
    QHash<QUuid, WrittenEntry> written;
    written.reserve(m_entries.size());
    CompactJsonWriter writer;
    writer.beginArray();
    for (const LogEntry &entry : std::as_const(m_entries)) {
        const auto earlier = m_written.constFind(entry.id);
        // Encodes only what changed since the last save. If one of 50 saved entries got new
        // output, 49 texts are reused and one is made. The id alone is not enough for a match,
        // since a running entry changes under the same id.
        const QByteArray entryText =
            earlier != m_written.cend() && earlier->entry.sameContent(entry)
                ? earlier->text
                : QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact);
        writer.rawValue(entryText);
        written.insert(entry.id, {entry, entryText});
    }
    writer.endArray();
    m_written = std::move(written);
    m_defaults.setData(key, writer.text());
}

void LogStore::insertTrimmed(const LogEntry &entry)
{
    m_entries.prepend(entry);
    // New entries sit at the front, so the cut takes the one at the far end.
    if (m_entries.size() > maxEntries)
        m_entries.resize(maxEntries);
}

void LogStore::mirror(const LogEntry &entry, const std::optional<QString> &runId)
{
    QString message = entry.summary;
    if (!entry.output.isEmpty())
        message += QLatin1Char('\n') + entry.output;
    const auto level =
        entry.success ? DebugLogService::Level::info : DebugLogService::Level::warning;
    m_debugLog.log(level, mirrorCategory(entry.category), message, runId);
}

qsizetype LogStore::indexOf(const QUuid &id) const
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [&id](const LogEntry &entry) { return entry.id == id; });
    return found == m_entries.cend() ? -1 : std::distance(m_entries.cbegin(), found);
}

bool LogStore::isRunning(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    // The flag is optional: comparing with true makes both unset and false count as not running,
    // and an unknown id does too.
    return index >= 0 && m_entries.at(index).isRunning == true;
}

void LogStore::setRecentlyDeleted(QList<LogEntry> entries)
{
    m_recentlyDeleted = std::move(entries);
    Q_EMIT recentlyDeletedChanged();
}

void LogStore::setPendingCalendarUndoCount(int count)
{
    if (m_pendingCalendarUndoCount == count)
        return;
    m_pendingCalendarUndoCount = count;
    Q_EMIT pendingCalendarUndoCountChanged();
}

void LogStore::setPendingReminderUndoCount(int count)
{
    if (m_pendingReminderUndoCount == count)
        return;
    m_pendingReminderUndoCount = count;
    Q_EMIT pendingReminderUndoCountChanged();
}

QUuid LogStore::begin(LogCategory category, const QString &summary, const QString &output,
                      const std::optional<QString> &homeClubLabel,
                      const std::optional<QStringList> &otherClubLabels,
                      const std::optional<QString> &runId)
{
    // The start gets its own line here, as mirror() is used only once a result is known.
    m_debugLog.log(DebugLogService::Level::info, mirrorCategory(category),
                   QStringLiteral("started: ") + summary, runId);
    LogEntry entry = LogEntry::make(m_clock.now(), category, summary, output, true);
    entry.homeClubLabel = homeClubLabel;
    if (otherClubLabels && !otherClubLabels->isEmpty())
        entry.otherClubLabels = otherClubLabels;
    // Saved once, flag and all: a run killed at its start is read back as stopped.
    entry.isRunning = true;
    insertTrimmed(entry);
    persist();
    Q_EMIT entriesChanged();
    return entry.id;
}

void LogStore::update(const QUuid &id, const QString &output, const std::optional<QString> &runId)
{
    const qsizetype index = indexOf(id);
    // Unchanged output ends here, which spares a save and a signal when progress is reported
    // repeatedly.
    if (index < 0 || m_entries.at(index).output == output)
        return;
    // Only a last line that starts with the hourglass is logged. "A\n⏳ B\n" logs "⏳ B", because
    // empty parts are skipped, while "⏳ B\nA" logs nothing.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.last().startsWith(QStringLiteral("⏳"))) {
        m_debugLog.log(DebugLogService::Level::info, mirrorCategory(m_entries.at(index).category),
                       lines.last(), runId);
    }
    m_entries[index].output = output;
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::finish(const QUuid &id, const QString &summary, const QString &output, bool success,
                      const std::optional<LogUndoPayload> &undoPayload,
                      const std::optional<QString> &runId)
{
    const auto kept = undoPayload && !undoPayload->isEmpty() ? undoPayload : std::nullopt;
    const qsizetype index = indexOf(id);
    // The run's entry may have been trimmed or cleared in the meantime. The result is then added
    // as a new entry with a fresh id under sync, since the category and club labels went with the
    // old one. add() does the saving, mirroring and signalling.
    if (index < 0) {
        add(LogEntry::make(m_clock.now(), LogCategory::sync, summary, output, success, kept),
            runId);
        return;
    }
    LogEntry &entry = m_entries[index];
    entry.summary = summary;
    entry.output = output;
    entry.success = success;
    entry.undoPayload = kept;
    entry.isRunning.reset();
    persist();
    // Must come before the signal: `entry` refers into m_entries, and a slot that changes the list
    // could leave it dangling.
    mirror(entry, runId);
    Q_EMIT entriesChanged();
}

void LogStore::discard(const QUuid &id)
{
    m_entries.removeIf([&id](const LogEntry &entry) { return entry.id == id; });
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::add(const LogEntry &entry, const std::optional<QString> &runId)
{
    insertTrimmed(entry);
    persist();
    mirror(entry, runId);
    Q_EMIT entriesChanged();
}

void LogStore::markReverted(const QUuid &entryId, const QUuid &byEntryId)
{
    const qsizetype index = indexOf(entryId);
    if (index < 0)
        return;
    m_entries[index].revertedByEntryId = byEntryId;
    // Once reverted, the entry keeps no payload, so there is nothing left in it to undo a second
    // time.
    m_entries[index].undoPayload.reset();
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::keepUndoPayload(const QUuid &entryId, const std::optional<LogUndoPayload> &payload)
{
    const qsizetype index = indexOf(entryId);
    if (index < 0)
        return;
    m_entries[index].undoPayload =
        payload && !payload->isEmpty() ? payload : std::optional<LogUndoPayload>();
    persist();
    Q_EMIT entriesChanged();
}

QList<QUuid> LogStore::claimReverts(const QList<QUuid> &ids)
{
    // Returns just the ids this call has claimed; the others belong to an earlier claim, so a
    // caller should release only what it got back. With b already in flight, asking for a, a, b
    // returns one a.
    QList<QUuid> claimed;
    for (const QUuid &id : ids) {
        if (!m_revertsInFlight.contains(id)) {
            m_revertsInFlight.insert(id);
            claimed.append(id);
        }
    }
    if (!claimed.isEmpty())
        Q_EMIT revertsInFlightChanged();
    return claimed;
}

void LogStore::releaseReverts(const QList<QUuid> &ids)
{
    bool changed = false;
    // remove() has to stand left of the ||. The other way round, the first hit would short-circuit
    // the rest and leave those ids claimed.
    for (const QUuid &id : ids)
        changed = m_revertsInFlight.remove(id) || changed;
    if (changed)
        Q_EMIT revertsInFlightChanged();
}

void LogStore::deleteEntry(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    // A running entry stays, because update() and finish() still look it up by id.
    if (isRunning(id))
        return;
    if (index >= 0) {
        const LogEntry &entry = m_entries.at(index);
        // Copies the entry before removeIf() below invalidates the reference. Deleting an entry of
        // another category empties the restore list, so a restore cannot bring back an older
        // deletion.
        setRecentlyDeleted(entry.category == LogCategory::sync ? QList<LogEntry>{entry}
                                                               : QList<LogEntry>{});
    }
    m_entries.removeIf([&id](const LogEntry &entry) { return entry.id == id; });
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::deleteMultiple(const QSet<QUuid> &ids)
{
    QSet<QUuid> deletable = ids;
    // Running entries are taken out of the request, and the rest are still deleted.
    deletable.removeIf([this](const QUuid &id) { return isRunning(id); });

    QList<LogEntry> removedSyncEntries;
    for (const LogEntry &entry : std::as_const(m_entries)) {
        if (deletable.contains(entry.id) && entry.category == LogCategory::sync)
            removedSyncEntries.append(entry);
    }
    // Replaces the earlier restore list even when no sync entry was removed, as deleteEntry()
    // does.
    setRecentlyDeleted(removedSyncEntries);
    m_entries.removeIf(
        [&deletable](const LogEntry &entry) { return deletable.contains(entry.id); });
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::restoreRecentlyDeleted()
{
    if (m_recentlyDeleted.isEmpty())
        return;
    m_entries = m_recentlyDeleted + m_entries;
    // Puts restored entries back in their place by date, newest first. The sort is stable, so on
    // equal dates the restored ones, joined in front, stay ahead.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const LogEntry &a, const LogEntry &b) { return a.date > b.date; });
    // Trimmed after the sort, so the oldest go. With room for 3 and entries dated 9, 8 and 7, a
    // restored one dated 6 is dropped again.
    if (m_entries.size() > maxEntries)
        m_entries.resize(maxEntries);
    setRecentlyDeleted({});
    persist();
    Q_EMIT entriesChanged();
}

void LogStore::clear()
{
    m_entries.clear();
    setRecentlyDeleted({});
    setPendingCalendarUndoCount(0);
    setPendingReminderUndoCount(0);
    m_pendingCalendarUndoEntryId.reset();
    m_pendingReminderUndoEntryId.reset();
    Q_EMIT pendingUndoEntryIdsChanged();
    // Removes the key instead of saving an empty array; load() returns early when it is absent.
    m_defaults.remove(key);
    Q_EMIT entriesChanged();
}
