#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/EventStore/AuthorizationStatus.h"
#include "Platform/OwnedTasks.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class AppStore;
class EventStoreAccess;
class Sleeper;

// Reminders access on the Reminders page: the status shown, the access request and the polling
// after a grant, and the highlight that points at the access row. Main thread only.
class RemindersAccessModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int pollLimit = 20;
    static constexpr std::chrono::milliseconds pollInterval{500};

    enum class AccessButton
    {
        none,
        openCalendarFolder,
        allowAccess
    };

    struct AccessRow
    {
        bool granted = false;
        QString symbol;
        QString detail;
        AccessButton button = AccessButton::none;
        QString buttonTitle;

        bool operator==(const AccessRow &) const = default;
    };

    RemindersAccessModel(EventStoreAccess &access, AppStore &appState, Sleeper &sleeper,
                         QObject *parent = nullptr);
    ~RemindersAccessModel() override;

    static AccessRow accessRow(AuthorizationStatus status);
    // The nearest folder that exists, from the calendar folder up.
    static QString folderToOpen(const QString &calendarFolder);

    AuthorizationStatus status() const { return m_status; }
    bool hasFullAccess() const { return m_status == AuthorizationStatus::fullAccess; }
    AccessRow accessRow() const { return accessRow(m_status); }
    bool isHighlighted() const;
    // The warning line and the scroll to the access row.
    bool needsAttention() const { return isHighlighted() && !hasFullAccess(); }

    void refresh();
    void requestAccess();
    bool isPolling() const { return m_polls.running() > 0; }

Q_SIGNALS:
    void statusChanged();
    void highlightChanged();

private:
    static QCoro::Task<> pollUntilAccessGranted(QPointer<RemindersAccessModel> model,
                                                Sleeper *sleeper, CancellationToken token);

    EventStoreAccess &m_access;
    AppStore &m_appState;
    Sleeper &m_sleeper;
    AuthorizationStatus m_status;
    CancellationToken m_token;
    OwnedTasks m_polls;
};
