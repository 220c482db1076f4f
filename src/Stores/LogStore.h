#pragma once

#include "Platform/Clock.h"
#include "Stores/LogEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

class DebugLogService;
class UserDefaults;

// The activity log: newest first, at most 200 entries, stored under "activityLogs_v1" after
// every change and mirrored into the diagnostic log. Main thread only.
class LogStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pendingCalendarUndoCount READ pendingCalendarUndoCount WRITE
                   setPendingCalendarUndoCount NOTIFY pendingCalendarUndoCountChanged)
    Q_PROPERTY(int pendingReminderUndoCount READ pendingReminderUndoCount WRITE
                   setPendingReminderUndoCount NOTIFY pendingReminderUndoCountChanged)
public:
    static constexpr int maxEntries = 200;
    static inline const QString key = QStringLiteral("activityLogs_v1");

    LogStore(UserDefaults &defaults, DebugLogService &debugLog, const Clock &clock,
             QObject *parent = nullptr);

    const QList<LogEntry> &entries() const { return m_entries; }
    const QList<LogEntry> &recentlyDeleted() const { return m_recentlyDeleted; }
    int pendingCalendarUndoCount() const { return m_pendingCalendarUndoCount; }
    int pendingReminderUndoCount() const { return m_pendingReminderUndoCount; }
    std::optional<QUuid> pendingCalendarUndoEntryId() const { return m_pendingCalendarUndoEntryId; }
    std::optional<QUuid> pendingReminderUndoEntryId() const { return m_pendingReminderUndoEntryId; }
    void setPendingCalendarUndoCount(int count);
    void setPendingReminderUndoCount(int count);

    // The run id tags the diagnostic mirror with the run that wrote the entry.
    QUuid begin(LogCategory category, const QString &summary, const QString &output,
                const std::optional<QString> &homeClubLabel,
                const std::optional<QStringList> &otherClubLabels,
                const std::optional<QString> &runId = std::nullopt);
    void update(const QUuid &id, const QString &output,
                const std::optional<QString> &runId = std::nullopt);
    void finish(const QUuid &id, const QString &summary, const QString &output, bool success,
                const std::optional<LogUndoPayload> &undoPayload,
                const std::optional<QString> &runId = std::nullopt);
    void discard(const QUuid &id);
    void add(const LogEntry &entry, const std::optional<QString> &runId = std::nullopt);
    void markReverted(const QUuid &entryId, const QUuid &byEntryId);
    // After an undo that failed in part: the entry keeps only what is still to be undone.
    void keepUndoPayload(const QUuid &entryId, const std::optional<LogUndoPayload> &payload);
    void deleteEntry(const QUuid &id);
    void deleteMultiple(const QSet<QUuid> &ids);
    void restoreRecentlyDeleted();
    void clear();

    // Entries whose undo is running anywhere in the process; a second undo of them waits for
    // nothing and writes nothing. Not stored.
    const QSet<QUuid> &revertsInFlight() const { return m_revertsInFlight; }
    bool isRevertInFlight(const QUuid &id) const { return m_revertsInFlight.contains(id); }
    // Returns the ids that were not in flight yet and now are.
    QList<QUuid> claimReverts(const QList<QUuid> &ids);
    void releaseReverts(const QList<QUuid> &ids);

Q_SIGNALS:
    void entriesChanged();
    void recentlyDeletedChanged();
    void pendingCalendarUndoCountChanged();
    void pendingReminderUndoCountChanged();
    void pendingUndoEntryIdsChanged();
    void revertsInFlightChanged();

private:
    void load();
    void persist();
    void insertTrimmed(const LogEntry &entry);
    void mirror(const LogEntry &entry, const std::optional<QString> &runId);
    qsizetype indexOf(const QUuid &id) const;
    bool isRunning(const QUuid &id) const;
    void setRecentlyDeleted(QList<LogEntry> entries);

    UserDefaults &m_defaults;
    DebugLogService &m_debugLog;
    const Clock &m_clock;
    QList<LogEntry> m_entries;
    QList<LogEntry> m_recentlyDeleted;
    int m_pendingCalendarUndoCount = 0;
    int m_pendingReminderUndoCount = 0;
    std::optional<QUuid> m_pendingCalendarUndoEntryId;
    std::optional<QUuid> m_pendingReminderUndoEntryId;
    QSet<QUuid> m_revertsInFlight;
    // Each entry's text as last written, beside the entry it was written from: every progress
    // line rewrites the log, and all entries but the running one are as they were.
    struct WrittenEntry
    {
        LogEntry entry;
        QByteArray text;
    };
    QHash<QUuid, WrittenEntry> m_written;
};
