#pragma once

#include "Platform/Clock.h"
#include "Stores/LogEntry.h"
#include "ViewModels/Logs/SyncSummary.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class BotConfigStore;
class CalendarSyncService;
class LogStore;
class ReminderSyncService;

// The Logs page's state: selection, applied find text, select mode and ticks, plus the entries
// that pass the find text grouped by day. Nothing derived is cached; the log is read on every
// call. Main thread only.
class LogsSettingsViewModel final : public QObject
{
    Q_OBJECT
public:
    struct DayGroup
    {
        QString label;
        QList<LogEntry> entries;

        bool operator==(const DayGroup &) const = default;
    };

    enum class PaletteRole
    {
        orange,
        green,
        red,
        secondaryText
    };

    struct ResultIcon
    {
        QString name;
        PaletteRole role = PaletteRole::green;

        bool operator==(const ResultIcon &) const = default;
    };

    // An empty zone or locale id means the system's.
    LogsSettingsViewModel(LogStore &logStore, CalendarSyncService &calendarSyncService,
                          ReminderSyncService &reminderSyncService, const Clock &clock,
                          QString zoneId = {}, QString localeId = {}, QObject *parent = nullptr);

    LogStore &logStore() const { return m_logStore; }

    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid> &id);
    const QString &findQuery() const { return m_findQuery; }
    bool isSelectMode() const { return m_isSelectMode; }
    void setSelectMode(bool on);
    const QSet<QUuid> &checkedIDs() const { return m_checkedIDs; }
    void setCheckedIDs(const QSet<QUuid> &ids);

    std::optional<LogEntry> selectedEntry() const;
    QList<LogEntry> visibleEntries() const;
    QList<DayGroup> groupedEntries() const;

    // Keeps a still-visible selection, else selects the newest visible entry.
    void applyFind(const QString &query);
    // The log's entry count changed: a selection that was on the newest entry moves to the entry
    // that is now the newest when that one is finished (the outcome of the run the member was
    // waiting for); a selection further down, or a run still writing, leaves it where it is. The
    // find text is applied afterwards, as on every count change.
    void entryCountChanged();

    static QString baseTitle(const QString &title);
    static ResultIcon resultIcon(const LogEntry &entry);
    static QString revertLabel(const LogEntry &entry);
    static QString entryShareText(const LogEntry &entry, const QString &localeId = {},
                                  const QString &zoneId = {});
    static SyncSummary parseSummary(const QString &output);
    // The texts of the detail pane's summary pills and problem count.
    static QString calendarValue(const SyncSummary &summary);
    static QString remindersValue(const SyncSummary &summary);
    static QString issueCount(const SyncSummary &summary);

    // An entry the undo menus and button offer: undo data left, not undone, no undo running.
    bool isRevertible(const LogEntry &entry) const;

    // Replays an entry's undo data and logs the undo as an entry of its own. Every step runs; a
    // failed step is reported in that entry, which then counts as failed, and the undone entry
    // keeps just the failed parts. Entries whose undo runs already are left alone. The caller
    // keeps the model alive until the task ends.
    QCoro::Task<> performRevert(QUuid id, QPointer<BotConfigStore> botConfig);
    // The same for several entries, newest first, logged as one entry; ends select mode.
    QCoro::Task<> performBatchRevert(QList<QUuid> ids, QPointer<BotConfigStore> botConfig);

Q_SIGNALS:
    // Before every redraw-worthy change: the model's own fields or anything in the log.
    void changed();

private:
    struct Replay;

    QCoro::Task<Replay> replay(LogUndoPayload payload, QPointer<BotConfigStore> botConfig);
    QString recordedDate(const QDateTime &date) const;
    // `todayNumber` is the day number of `now`; day labels already formatted in this evaluation are
    // looked up in `formatted`.
    QString dayLabel(const QDateTime &date, const QDateTime &now, qint64 todayNumber,
                     QHash<qint64, QString> &formatted) const;

    LogStore &m_logStore;
    CalendarSyncService &m_calendarSyncService;
    ReminderSyncService &m_reminderSyncService;
    const Clock &m_clock;
    QString m_zoneId;
    QString m_localeId;
    std::optional<QUuid> m_selectedID;
    // The newest entry when the count last changed, or when the model was made.
    std::optional<QUuid> m_newestID;
    QString m_findQuery;
    bool m_isSelectMode = false;
    QSet<QUuid> m_checkedIDs;
};
