#pragma once

#include "Platform/Clock.h"
#include "Stores/LogEntry.h"
#include "ViewModels/Logs/SyncSummary.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class LogStore;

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
    LogsSettingsViewModel(LogStore &logStore, const Clock &clock, QString zoneId = {},
                          QString localeId = {}, QObject *parent = nullptr);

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

    static QString baseTitle(const QString &title);
    static ResultIcon resultIcon(const LogEntry &entry);
    static QString revertLabel(const LogEntry &entry);
    static QString entryShareText(const LogEntry &entry, const QString &localeId = {},
                                  const QString &zoneId = {});
    static SyncSummary parseSummary(const QString &output);

Q_SIGNALS:
    // Before every redraw-worthy change: the model's own fields or anything in the log.
    void changed();

private:
    QString dayLabel(const QDateTime &date, const QDateTime &now) const;

    LogStore &m_logStore;
    const Clock &m_clock;
    QString m_zoneId;
    QString m_localeId;
    std::optional<QUuid> m_selectedID;
    QString m_findQuery;
    bool m_isSelectMode = false;
    QSet<QUuid> m_checkedIDs;
};
