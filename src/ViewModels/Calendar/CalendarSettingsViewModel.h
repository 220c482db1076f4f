#pragma once

#include "Platform/EventStore/CalendarAccount.h"
#include "Stores/LogUndoPayload.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class BotConfigStore;
class CalendarSyncService;
class Clock;
class LogStore;
class Sleeper;

// The Calendar page's accounts, account change and delete-all. Each operation writes its own
// activity entry and result line; the page shows them. Main thread only. An operation that changes
// calendars runs to its end even when the page goes away: its caller keeps the model alive.
class CalendarSettingsViewModel : public QObject
{
    Q_OBJECT
public:
    // An account change waiting for the member's yes.
    struct PendingMove
    {
        CalendarAccount account;
        // Program events now in program calendars of other accounts; 1 or more.
        int eventCount = 0;

        bool operator==(const PendingMove &) const = default;
    };

    CalendarSettingsViewModel(CalendarSyncService &calendarSyncService, LogStore &logStore,
                              const Clock &clock, Sleeper &sleeper, QObject *parent = nullptr);

    bool isClearing() const { return m_isClearing; }
    const std::optional<QString> &clearResult() const { return m_clearResult; }
    const QList<CalendarAccount> &accounts() const { return m_accounts; }
    const std::optional<QString> &currentAccountId() const { return m_currentAccountId; }
    const std::optional<PendingMove> &pendingMove() const { return m_pendingMove; }
    bool isMoving() const { return m_isMoving; }
    const std::optional<QString> &moveResult() const { return m_moveResult; }

    // The page drops a pending move the member declined.
    void setPendingMove(std::optional<PendingMove> pendingMove);
    // A press of the delete button hides the last result at once, even when the member then
    // cancels.
    void dismissClearResult() { setClearResult(std::nullopt); }

    // The page's one plain setting; the next save of the settings writes it.
    static void setRemovePastEvents(BotConfigStore &config, bool remove);

    QCoro::Task<> loadAccounts(std::optional<QString> preferredId);
    QCoro::Task<> requestAccount(QString accountId, QPointer<BotConfigStore> config);
    QCoro::Task<> confirmMove(PendingMove pendingMove, QPointer<BotConfigStore> config);
    QCoro::Task<> clearAllEvents(bool includePast);

Q_SIGNALS:
    void isClearingChanged();
    void clearResultChanged();
    void accountsChanged();
    void currentAccountIdChanged();
    void pendingMoveChanged();
    void isMovingChanged();
    void moveResultChanged();

private:
    QCoro::Task<> move(CalendarAccount account, QPointer<BotConfigStore> config);
    void applyAccount(const CalendarAccount &account, BotConfigStore &config);
    void addEntry(const QString &summary, const QString &output, bool success,
                  std::optional<LogUndoPayload> undoPayload = std::nullopt);
    // Lets the page show its busy line before the store work holds the main thread.
    QCoro::Task<> yieldToPage();

    void setIsClearing(bool value);
    void setClearResult(std::optional<QString> value);
    void setCurrentAccountId(std::optional<QString> value);
    void setIsMoving(bool value);
    void setMoveResult(std::optional<QString> value);

    CalendarSyncService &m_calendarSyncService;
    LogStore &m_logStore;
    const Clock &m_clock;
    Sleeper &m_sleeper;
    bool m_isClearing = false;
    std::optional<QString> m_clearResult;
    QList<CalendarAccount> m_accounts;
    std::optional<QString> m_currentAccountId;
    std::optional<PendingMove> m_pendingMove;
    bool m_isMoving = false;
    std::optional<QString> m_moveResult;
};
