/*
 * Carries out the account change and the delete-all as coroutines over the sync service, and turns
 * their outcomes into log entries and result lines. A requested account either goes straight to
 * the move or is parked as a pending move, which a later confirmation carries out. Both operations
 * raise a busy flag, give way once to the page, then do the store work in one stretch and lower
 * the flag on each way out. The private setters hold the state that the page reads and signal real
 * changes only.
 */
#include "ViewModels/Calendar/CalendarSettingsViewModel.h"

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/LocalizedError.h"
#include "Platform/Sleeper.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogEntry.h"
#include "Stores/LogStore.h"

#include <chrono>
#include <exception>

namespace {

// Adds an "s" for every count but 1, so 0 reads "0 pickleball events" and 1 reads "1 pickleball
// event". It suits only nouns with a regular plural.
QString plural(int count, const QString &singular)
{
    return QString::number(count) + QLatin1Char(' ') + singular +
           (count == 1 ? QString() : QStringLiteral("s"));
}

// With 3 moved and 2 left the text is "Moved 3 pickleball events to <account>. 2 could not be
// moved and stayed where they were." With nothing moved, the first sentence only names the new
// home.
QString moveText(int moved, int left, const QString &accountName)
{
    QString text;
    if (moved > 0) {
        text = QStringLiteral("Moved ") + plural(moved, QStringLiteral("pickleball event")) +
               QStringLiteral(" to ") + accountName + QLatin1Char('.');
    } else {
        text = QStringLiteral("Pickleball calendars now live in ") + accountName + QLatin1Char('.');
    }
    if (left > 0) {
        text += QLatin1Char(' ') + QString::number(left) +
                QStringLiteral(" could not be moved and stayed where they were.");
    }
    return text;
}

QString clearText(int removed, bool includePast)
{
    if (removed == 0)
        return QStringLiteral("No pickleball events found.");
    return QStringLiteral("Deleted ") +
           plural(removed, QStringLiteral("pickleball calendar event")) + QStringLiteral(" (") +
           (includePast ? QStringLiteral("past + upcoming") : QStringLiteral("upcoming")) +
           QStringLiteral(").");
}

QString describe(const std::exception &error)
{
    // The cast finds the localized side of an exception by its runtime type; an exception without
    // one falls back to what(), read as UTF-8.
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->description();
    return QString::fromUtf8(error.what());
}

std::optional<LogUndoPayload> snapshotsPayload(const QList<CalendarEventSnapshot> &snapshots)
{
    // No snapshots means no payload at all, so the log entry does not carry an empty undo.
    if (snapshots.isEmpty())
        return std::nullopt;
    LogUndoPayload payload;
    payload.calendarSnapshots = snapshots;
    return payload;
}

} // namespace

// The four services are kept as references, so they must outlive this model and its running
// operations.
CalendarSettingsViewModel::CalendarSettingsViewModel(CalendarSyncService &calendarSyncService,
                                                     LogStore &logStore, const Clock &clock,
                                                     Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_calendarSyncService(calendarSyncService)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_sleeper(sleeper)
{}

void CalendarSettingsViewModel::setPendingMove(std::optional<PendingMove> pendingMove)
{
    if (m_pendingMove == pendingMove)
        return;
    m_pendingMove = std::move(pendingMove);
    Q_EMIT pendingMoveChanged();
}

QCoro::Task<> CalendarSettingsViewModel::loadAccounts(std::optional<QString> preferredId)
{
    // The preference goes in before the service is asked for its accounts and target, so that both
    // answers can take it into account.
    m_calendarSyncService.setPreferredAccountId(preferredId);
    QList<CalendarAccount> accounts = m_calendarSyncService.availableAccounts();
    if (accounts != m_accounts) {
        m_accounts = std::move(accounts);
        Q_EMIT accountsChanged();
    }
    // The current account is the one the service names as its target, not preferredId itself.
    setCurrentAccountId(m_calendarSyncService.targetAccountId());
    co_return;
}

QCoro::Task<> CalendarSettingsViewModel::requestAccount(QString accountId,
                                                        QPointer<BotConfigStore> config)
{
    // Choosing the current account again leaves the pending move and the last result as they are.
    // An unset current id equals no account id, so a first choice passes.
    if (m_currentAccountId == accountId)
        co_return;
    // Only an account the page listed is ever handed to the store.
    const auto found =
        std::find_if(m_accounts.cbegin(), m_accounts.cend(),
                     [&](const CalendarAccount &account) { return account.id == accountId; });
    if (found == m_accounts.cend())
        co_return;
    // A copy, not a reference into m_accounts: loadAccounts can replace that list while the move
    // below is suspended.
    const CalendarAccount account = *found;
    setMoveResult(std::nullopt);
    // With 4 events outside, the change waits as a pending move with count 4 and nothing is
    // written yet. With 0 there is nothing to ask about, but the change still runs through move(),
    // which stores the account and logs it.
    const int outside = m_calendarSyncService.countEventsOutside(account.id);
    if (outside > 0) {
        setPendingMove(PendingMove{account, outside});
        co_return;
    }
    co_await move(account, config);
}

QCoro::Task<> CalendarSettingsViewModel::confirmMove(PendingMove pendingMove,
                                                     QPointer<BotConfigStore> config)
{
    // The parameter is a copy of its own, so clearing the member here does not touch the account
    // used below.
    setPendingMove(std::nullopt);
    co_await move(pendingMove.account, config);
}

QCoro::Task<> CalendarSettingsViewModel::move(CalendarAccount account,
                                              QPointer<BotConfigStore> config)
{
    setIsMoving(true);
    // The flag must be up before the yield; the work after it holds the thread, and the page could
    // not show the busy state in time.
    co_await yieldToPage();
    const QString name = account.displayName();
    // The settings store can be destroyed during the yield. There is no further suspension after
    // this check, so the uses below rely on it.
    if (!config) {
        setIsMoving(false);
        co_return;
    }
    try {
        // Events move first and the account is stored afterwards: when the move throws,
        // applyAccount is skipped and the settings keep the old account.
        const int moved = m_calendarSyncService.moveEvents(
            account.id, config->groupCalendarsByLocation(), config->homeLocation());
        applyAccount(account, *config);
        // Counted again after the move. Anything left marks the entry as unsuccessful and the line
        // with "✗", although the new account is already in force.
        const int left = m_calendarSyncService.countEventsOutside(account.id);
        const QString text = moveText(moved, left, name);
        addEntry(moved > 0 ? LogSummary::calendarAccountMoved(moved, name)
                           : LogSummary::calendarAccountChanged(name),
                 text, left == 0);
        setMoveResult((left > 0 ? QStringLiteral("✗ ") : QStringLiteral("✓ ")) + text);
    } catch (const CancellationError &) {
        // A cancellation goes on to the caller without an entry or result line. The rethrow skips
        // the end of the method, so the flag has to be lowered here.
        setIsMoving(false);
        throw;
    } catch (const std::exception &error) {
        const QString text = describe(error);
        addEntry(LogSummary::calendarAccountMoveFailed, text, false);
        setMoveResult(QStringLiteral("✗ ") + text);
    }
    setIsMoving(false);
}

void CalendarSettingsViewModel::setRemovePastEvents(BotConfigStore &config, bool remove)
{
    config.setRemovePastCalendarEvents(remove);
}

// Keeps the settings, the sync service and the page's current id on the same account. The settings
// are saved at once here, unlike the plain setting above.
void CalendarSettingsViewModel::applyAccount(const CalendarAccount &account, BotConfigStore &config)
{
    config.setCalendarAccountId(account.id);
    config.save(true);
    m_calendarSyncService.setPreferredAccountId(account.id);
    setCurrentAccountId(account.id);
}

QCoro::Task<> CalendarSettingsViewModel::clearAllEvents(bool includePast)
{
    setIsClearing(true);
    // Clearing the old line before the yield keeps it from standing beside the busy state. It also
    // means that an identical outcome signals again, because the value passes through empty.
    setClearResult(std::nullopt);
    co_await yieldToPage();
    try {
        const int removed = m_calendarSyncService.clearAllPickleballEvents(includePast);
        const QString text = clearText(removed, includePast);
        // Set on success, with 0 when nothing was found; the failure path leaves the count alone.
        m_logStore.setPendingCalendarUndoCount(removed);
        addEntry(removed > 0 ? LogSummary::deleteCalendarEventsCleared(removed)
                             : LogSummary::deleteCalendarEventsNothingToDelete,
                 text, true, snapshotsPayload(m_calendarSyncService.recentlyDeletedPastEvents()));
        setClearResult(QStringLiteral("✓ ") + text);
    } catch (const CancellationError &) {
        setIsClearing(false);
        throw;
    } catch (const std::exception &error) {
        // What the store wrote before the failure can still be undone.
        const QString text = describe(error);
        addEntry(LogSummary::deleteCalendarEventsFailed, text, false,
                 snapshotsPayload(m_calendarSyncService.recentlyDeletedPastEvents()));
        setClearResult(QStringLiteral("✗ ") + text);
    }
    setIsClearing(false);
}

void CalendarSettingsViewModel::addEntry(const QString &summary, const QString &output,
                                         bool success, std::optional<LogUndoPayload> undoPayload)
{
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::sync, summary, output, success,
                                  std::move(undoPayload)));
}

// Both locals live in the coroutine frame until the sleep ends. Nothing here cancels the token, so
// the wait has no cancellation source of its own.
QCoro::Task<> CalendarSettingsViewModel::yieldToPage()
{
    const std::chrono::milliseconds noTime(0);
    const CancellationToken never;
    co_await m_sleeper.sleep(noTime, never);
}

// This setter and those below store the value before they emit, so a slot that calls the getter
// reads the new state. An equal value sends no signal.
void CalendarSettingsViewModel::setIsClearing(bool value)
{
    if (m_isClearing == value)
        return;
    m_isClearing = value;
    Q_EMIT isClearingChanged();
}

void CalendarSettingsViewModel::setClearResult(std::optional<QString> value)
{
    if (m_clearResult == value)
        return;
    m_clearResult = std::move(value);
    Q_EMIT clearResultChanged();
}

void CalendarSettingsViewModel::setCurrentAccountId(std::optional<QString> value)
{
    if (m_currentAccountId == value)
        return;
    m_currentAccountId = std::move(value);
    Q_EMIT currentAccountIdChanged();
}

void CalendarSettingsViewModel::setIsMoving(bool value)
{
    if (m_isMoving == value)
        return;
    m_isMoving = value;
    Q_EMIT isMovingChanged();
}

void CalendarSettingsViewModel::setMoveResult(std::optional<QString> value)
{
    if (m_moveResult == value)
        return;
    m_moveResult = std::move(value);
    Q_EMIT moveResultChanged();
}
