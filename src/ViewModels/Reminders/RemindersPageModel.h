#pragma once

#include "Models/DayScheduleEntry.h"
#include "ViewModels/ConfirmationRequest.h"
#include "ViewModels/Reminders/RemindersAccessModel.h"
#include "ViewModels/Reminders/RemindersSnap.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>

class AppStore;
class BotConfigStore;
class ConfirmationPreferenceStore;
class EventStoreAccess;
class RemindersSettingsViewModel;
class Sleeper;

// The Reminders page without its widgets: the snapshot behind Cancel, the weekly schedule's
// edits, the clearing with its confirmation and reminders access. Main thread only.
class RemindersPageModel final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        BotConfigStore &config;
        AppStore &appState;
        ConfirmationPreferenceStore &confirmations;
        EventStoreAccess &access;
        Sleeper &sleeper;
        std::shared_ptr<RemindersSettingsViewModel> clearing;
    };

    explicit RemindersPageModel(Services services, QObject *parent = nullptr);

    BotConfigStore &config() const { return m_config; }
    AppStore &appState() const { return m_appState; }
    RemindersSettingsViewModel &clearing() const { return *m_clearing; }
    RemindersAccessModel &access() { return m_access; }

    const RemindersSnap &snap() const { return m_snap; }
    void captureSnap();
    bool isDirty() const;
    // After the page's own schedule loads registered club-specific keys.
    void adoptLocationKeys();
    // Puts the snapshot back in memory; the next save writes it.
    void cancel();

    // Writes a setting the page edits, by its key; any other key is refused.
    void setValue(const QString &key, const QVariant &value);

    DayScheduleEntry dayEntry(const QString &day) const;
    // Stores a full entry for the day and keeps the rest of the map.
    void setDayEntry(const QString &day, const DayScheduleEntry &entry);
    void setDayEnabled(const QString &day, bool enabled);
    void setDayStart(const QString &day, const QTime &time);
    void setDayEnd(const QString &day, const QTime &time);
    void setDayMaxPerDay(const QString &day, int maxPerDay);

    bool clearIncludeCompleted() const { return m_clearIncludeCompleted; }
    void setClearIncludeCompleted(bool include);
    bool canClear() const;
    QString clearButtonTitle() const;
    ConfirmationRequest clearRemindersRequest(bool includeCompleted) const;
    // Starts the clearing at once when the member chose not to be asked; otherwise gives the
    // request for the sheet. The include choice is the one at the call.
    std::optional<ConfirmationRequest> confirmClearReminders();

Q_SIGNALS:
    // After any change of the settings the page edits, a priority row's flag included.
    void settingsChanged();
    void clearIncludeCompletedChanged();

private:
    void watchSettings();
    void watchRows();

    BotConfigStore &m_config;
    AppStore &m_appState;
    ConfirmationPreferenceStore &m_confirmations;
    std::shared_ptr<RemindersSettingsViewModel> m_clearing;
    RemindersAccessModel m_access;
    RemindersSnap m_snap;
    bool m_clearIncludeCompleted = false;
    QList<QMetaObject::Connection> m_rowConnections;
};
