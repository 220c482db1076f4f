/*
 * Keeps the app's run state and the settings window's navigation, and persists the sync and Book
 * Now times. The constructor restores those times from the defaults, and recordSync and
 * recordBookNowRan write them back. Setters go through assign, so a signal follows only a real
 * change. Page changes feed a back and a forward stack, and the find methods step through an
 * ordered list of match ids.
 */
#include "Stores/AppStore.h"

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Stores/SettingsJson.h"

#include <QJsonArray>

#include <algorithm>

namespace {

constexpr qint64 hourMilliseconds = 3'600'000;

} // namespace

AppStore::AppStore(UserDefaults &defaults, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
{
    // This must come before loadRecentSyncDates, which falls back on m_lastSyncDate when no usable
    // list is stored.
    m_lastSyncDate = storedDate(lastSyncDateKey);
    loadRecentSyncDates();
    m_lastBookDate = storedDate(lastBookDateKey);
    connect(&defaults, &UserDefaults::storeFailed, this, [this](const QString &reason) {
        assign(m_storageProblem, OptionalText(reason), &AppStore::storageProblemChanged);
    });
}

AppStore::OptionalDate AppStore::storedDate(const QString &key) const
{
    const QJsonValue stored = m_defaults.value(key);
    // A missing value, another type, zero and negative numbers all count as no date. Writing the
    // test as a negated "greater than" also rejects NaN.
    if (!stored.isDouble() || !(stored.toDouble() > 0))
        return std::nullopt;
    return SettingsJson::date(stored);
}

void AppStore::loadRecentSyncDates()
{
    const QJsonValue stored = m_defaults.value(recentSyncDatesKey);
    QList<QDateTime> dates;
    bool allDates = stored.isArray();
    for (const QJsonValue &item : stored.toArray()) {
        const auto date = SettingsJson::date(item);
        if (!date) {
            // One unreadable entry discards the whole stored list rather than leaving a partial
            // count of recent syncs.
            allDates = false;
            break;
        }
        dates.append(*date);
    }
    // A stored empty array is valid and gives an empty list. Without a valid array the last sync,
    // if known, becomes the only entry, so that it still counts towards the hourly limit.
    if (allDates)
        m_recentSyncDates = dates;
    else if (m_lastSyncDate)
        m_recentSyncDates = {*m_lastSyncDate};
}

void AppStore::setIsSyncing(bool value)
{
    assign(m_isSyncing, value, &AppStore::isSyncingChanged);
}

void AppStore::setIsBooking(bool value)
{
    assign(m_isBooking, value, &AppStore::isBookingChanged);
}

void AppStore::setIsBookingMissed(bool value)
{
    assign(m_isBookingMissed, value, &AppStore::isBookingMissedChanged);
}

void AppStore::setLastSyncDate(const OptionalDate &value)
{
    assign(m_lastSyncDate, value, &AppStore::lastSyncDateChanged);
}

void AppStore::setLastBookDate(const OptionalDate &value)
{
    assign(m_lastBookDate, value, &AppStore::lastBookDateChanged);
}

void AppStore::setSyncPhaseLabel(const OptionalText &value)
{
    assign(m_syncPhaseLabel, value, &AppStore::syncPhaseLabelChanged);
}

void AppStore::setSyncWriteProblem(const OptionalText &value)
{
    assign(m_syncWriteProblem, value, &AppStore::syncWriteProblemChanged);
}

void AppStore::setSyncProgress(double value)
{
    assign(m_syncProgress, value, &AppStore::syncProgressChanged);
}

void AppStore::setBookNowCountdown(const OptionalText &value)
{
    assign(m_bookNowCountdown, value, &AppStore::bookNowCountdownChanged);
}

void AppStore::setHasMissedSessions(bool value)
{
    assign(m_hasMissedSessions, value, &AppStore::hasMissedSessionsChanged);
}

void AppStore::setMissedSessionsNextETA(const OptionalText &value)
{
    assign(m_missedSessionsNextETA, value, &AppStore::missedSessionsNextETAChanged);
}

void AppStore::setSettingsSelectedTab(SettingsTab tab)
{
    const SettingsTab previous = m_settingsSelectedTab;
    // Choosing the page already shown leaves the history alone. During settingsGoBack and
    // settingsGoForward the flag skips the recording below, because those methods have already
    // updated both stacks.
    if (!assign(m_settingsSelectedTab, tab, &AppStore::settingsSelectedTabChanged) ||
        m_isSteppingSettingsHistory)
        return;
    // A new choice of page ends the forward branch, as in a browser: going from A to B and back to
    // A, then choosing C, leaves A behind and nothing ahead.
    setSettingsBackStack(m_settingsBackStack + Tabs{previous});
    setSettingsForwardStack({});
}

void AppStore::setSettingsBackStack(const Tabs &value)
{
    assign(m_settingsBackStack, value, &AppStore::settingsBackStackChanged);
}

void AppStore::setSettingsForwardStack(const Tabs &value)
{
    assign(m_settingsForwardStack, value, &AppStore::settingsForwardStackChanged);
}

void AppStore::setSettingsFindVisible(bool value)
{
    assign(m_settingsFindVisible, value, &AppStore::settingsFindVisibleChanged);
}

void AppStore::setSettingsFindQuery(const QString &value)
{
    assign(m_settingsFindQuery, value, &AppStore::settingsFindQueryChanged);
}

void AppStore::setSettingsFindCurrentId(const OptionalText &value)
{
    assign(m_settingsFindCurrentId, value, &AppStore::settingsFindCurrentIdChanged);
}

void AppStore::setSettingsHighlight(const OptionalHighlight &value)
{
    assign(m_settingsHighlight, value, &AppStore::settingsHighlightChanged);
}

std::optional<QString> AppStore::activityLabel() const
{
    // The order sets the precedence when several flags are on: a sync hides both kinds of booking,
    // and booking missed sessions hides Book Now.
    if (m_isSyncing)
        return m_syncPhaseLabel.value_or(QStringLiteral("Syncing…"));
    if (m_isBookingMissed)
        return QStringLiteral("Booking missed sessions…");
    if (m_isBooking)
        return m_bookNowCountdown.value_or(QStringLiteral("Booking…"));
    return std::nullopt;
}

bool AppStore::isWithinHour(const QDateTime &date, const QDateTime &now)
{
    // A date exactly one hour old no longer counts. A date later than now gives a negative
    // difference and does count.
    return date.msecsTo(now) < hourMilliseconds;
}

int AppStore::syncsInPastHour(const QDateTime &now) const
{
    return static_cast<int>(
        std::count_if(m_recentSyncDates.begin(), m_recentSyncDates.end(),
                      [&now](const QDateTime &date) { return isWithinHour(date, now); }));
}

bool AppStore::canRunLaunchSync(int maxPerHour, const QDateTime &now) const
{
    // A limit of zero or less is treated as one, so a launch sync stays possible when the past
    // hour had none.
    return syncsInPastHour(now) < std::max(maxPerHour, 1);
}

void AppStore::settingsGoBack()
{
    if (m_settingsBackStack.isEmpty())
        return;
    // With back [A, B] and page C shown, this leaves back [A], forward [C] and page B. The end of
    // each list is its nearest step.
    Tabs back = m_settingsBackStack;
    const SettingsTab target = back.takeLast();
    setSettingsBackStack(back);
    setSettingsForwardStack(m_settingsForwardStack + Tabs{m_settingsSelectedTab});
    // Without the flag, setSettingsSelectedTab would push the page being left onto the back stack
    // and clear the forward stack just filled.
    m_isSteppingSettingsHistory = true;
    setSettingsSelectedTab(target);
    m_isSteppingSettingsHistory = false;
}

void AppStore::settingsGoForward()
{
    if (m_settingsForwardStack.isEmpty())
        return;
    Tabs forward = m_settingsForwardStack;
    const SettingsTab target = forward.takeLast();
    setSettingsForwardStack(forward);
    // The page being left is pushed while m_settingsSelectedTab still names it, before the switch
    // below.
    setSettingsBackStack(m_settingsBackStack + Tabs{m_settingsSelectedTab});
    m_isSteppingSettingsHistory = true;
    setSettingsSelectedTab(target);
    m_isSteppingSettingsHistory = false;
}

void AppStore::settingsSelectAdjacent(int step, const Tabs &tabs)
{
    const qsizetype current = tabs.indexOf(m_settingsSelectedTab);
    if (current < 0)
        return;
    // Steps past either end stop at the first or last page instead of wrapping around.
    const qsizetype target = std::clamp<qsizetype>(current + step, 0, tabs.size() - 1);
    setSettingsSelectedTab(tabs.at(target));
}

void AppStore::announceSettingsFindTargetsChanged()
{
    Q_EMIT settingsFindTargetsChanged();
}

QStringList AppStore::settingsFindMatches() const
{
    if (settingsFindOrderedMatches)
        return *settingsFindOrderedMatches;
    return TextFind::orderedMatches(m_settingsFindQuery, settingsFindTargets);
}

void AppStore::stepFind(int step)
{
    const QStringList matches = settingsFindMatches();
    const qsizetype count = matches.size();
    if (count == 0) {
        setSettingsFindCurrentId(std::nullopt);
        return;
    }
    const qsizetype current =
        m_settingsFindCurrentId ? matches.indexOf(*m_settingsFindCurrentId) : -1;
    qsizetype target = 0;
    // The second addition makes negative steps wrap, as C++ keeps the sign in a remainder: with 3
    // matches, from 0 by -1, -1 % 3 is -1, and (-1 + 3) % 3 is 2. Without a current match, a
    // forward step starts at the first and a backward step at the last.
    if (current >= 0)
        target = ((current + step) % count + count) % count;
    else if (step < 0)
        target = count - 1;
    setSettingsFindCurrentId(matches.at(target));
}

void AppStore::recordSync()
{
    const QDateTime now = m_clock.now();
    setLastSyncDate(now);
    m_defaults.setReal(lastSyncDateKey, SettingsJson::seconds(now));

    QList<QDateTime> kept;
    // Entries an hour old or more are dropped at each recording, which keeps the stored list short
    // without affecting syncsInPastHour.
    std::copy_if(m_recentSyncDates.begin(), m_recentSyncDates.end(), std::back_inserter(kept),
                 [&now](const QDateTime &date) { return isWithinHour(date, now); });
    kept.append(now);
    m_recentSyncDates = kept;

    QJsonArray stored;
    for (const QDateTime &date : m_recentSyncDates)
        stored.append(SettingsJson::seconds(date));
    m_defaults.setValue(recentSyncDatesKey, stored);
}

void AppStore::recordBookNowRan()
{
    const QDateTime now = m_clock.now();
    setLastBookDate(now);
    m_defaults.setReal(lastBookDateKey, SettingsJson::seconds(now));
}

void AppStore::stopSync()
{
    // The token has to be cancelled before it is dropped, since reset alone would only let go of
    // it.
    if (syncTask)
        syncTask->cancel();
    syncTask.reset();
    setSyncPhaseLabel(std::nullopt);
    setSyncProgress(0);
    setIsSyncing(false);
}

void AppStore::cancelBookNow()
{
    if (bookNowTask)
        bookNowTask->cancel();
    bookNowTask.reset();
    setIsBooking(false);
    setBookNowCountdown(std::nullopt);
}
