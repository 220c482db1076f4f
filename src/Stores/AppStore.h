/*
 * Declares the store that holds the app's run state and settings navigation for the user
 * interface. The state is private and exposed as properties with change signals, so views can bind
 * to it. Properties without a WRITE part change only through methods of the class, such as
 * recordSync for the last sync or settingsGoBack for the stacks. A few public members, such as the
 * cancellation tokens and find targets, are plain data that callers set directly and that announce
 * nothing by themselves.
 */
#pragma once

#include "Models/SettingsTab.h"
#include "Models/TextFind.h"
#include "Platform/CancellationToken.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// Forward declarations suffice, because the class only holds references to these two.
class Clock;
class UserDefaults;

// The app-wide run and navigation state: what runs and how far it got, the last sync and Book Now
// times, the missed-sessions summary and the settings window's page history and find state.
class AppStore : public QObject
{
    Q_OBJECT
public:
    // What the settings window must point at.
    enum class SettingsHighlight
    {
        velocourCredentials,
        calendarPermission,
        remindersPermission,
        homeClub
    };
    using FindTargets = QMap<QString, TextFind::Target>;
    using OptionalDate = std::optional<QDateTime>;
    using OptionalText = std::optional<QString>;
    using OptionalHighlight = std::optional<SettingsHighlight>;
    using Tabs = QList<SettingsTab>;

private:
    Q_PROPERTY(bool isSyncing READ isSyncing WRITE setIsSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isBooking READ isBooking WRITE setIsBooking NOTIFY isBookingChanged)
    Q_PROPERTY(bool isBookingMissed READ isBookingMissed WRITE setIsBookingMissed NOTIFY
                   isBookingMissedChanged)
    Q_PROPERTY(OptionalDate lastSyncDate READ lastSyncDate NOTIFY lastSyncDateChanged)
    Q_PROPERTY(OptionalDate lastBookDate READ lastBookDate NOTIFY lastBookDateChanged)
    Q_PROPERTY(OptionalText syncPhaseLabel READ syncPhaseLabel WRITE setSyncPhaseLabel NOTIFY
                   syncPhaseLabelChanged)
    Q_PROPERTY(
        double syncProgress READ syncProgress WRITE setSyncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(OptionalText bookNowCountdown READ bookNowCountdown WRITE setBookNowCountdown NOTIFY
                   bookNowCountdownChanged)
    Q_PROPERTY(bool hasMissedSessions READ hasMissedSessions WRITE setHasMissedSessions NOTIFY
                   hasMissedSessionsChanged)
    Q_PROPERTY(OptionalText missedSessionsNextETA READ missedSessionsNextETA WRITE
                   setMissedSessionsNextETA NOTIFY missedSessionsNextETAChanged)
    Q_PROPERTY(SettingsTab settingsSelectedTab READ settingsSelectedTab WRITE setSettingsSelectedTab
                   NOTIFY settingsSelectedTabChanged)
    Q_PROPERTY(Tabs settingsBackStack READ settingsBackStack NOTIFY settingsBackStackChanged)
    Q_PROPERTY(
        Tabs settingsForwardStack READ settingsForwardStack NOTIFY settingsForwardStackChanged)
    Q_PROPERTY(bool settingsFindVisible READ settingsFindVisible WRITE setSettingsFindVisible NOTIFY
                   settingsFindVisibleChanged)
    Q_PROPERTY(QString settingsFindQuery READ settingsFindQuery WRITE setSettingsFindQuery NOTIFY
                   settingsFindQueryChanged)
    Q_PROPERTY(OptionalText settingsFindCurrentId READ settingsFindCurrentId WRITE
                   setSettingsFindCurrentId NOTIFY settingsFindCurrentIdChanged)
    Q_PROPERTY(OptionalHighlight settingsHighlight READ settingsHighlight WRITE setSettingsHighlight
                   NOTIFY settingsHighlightChanged)

public:
    // The names under which the times are kept in the defaults. Changing one makes values stored
    // under the former name unreachable.
    static inline const QString lastSyncDateKey = QStringLiteral("lastSyncDate");
    static inline const QString lastBookDateKey = QStringLiteral("lastBookDate");
    static inline const QString recentSyncDatesKey = QStringLiteral("recentSyncDates");

    // Both references are kept for the life of the store, so the defaults and the clock must
    // outlive it.
    AppStore(UserDefaults &defaults, Clock &clock, QObject *parent = nullptr);

    bool isSyncing() const { return m_isSyncing; }
    void setIsSyncing(bool value);
    bool isBooking() const { return m_isBooking; }
    void setIsBooking(bool value);
    bool isBookingMissed() const { return m_isBookingMissed; }
    void setIsBookingMissed(bool value);
    const OptionalDate &lastSyncDate() const { return m_lastSyncDate; }
    const OptionalDate &lastBookDate() const { return m_lastBookDate; }
    const OptionalText &syncPhaseLabel() const { return m_syncPhaseLabel; }
    // The text shows through activityLabel only while a sync runs; without one the label is a
    // general "Syncing…".
    void setSyncPhaseLabel(const OptionalText &value);
    double syncProgress() const { return m_syncProgress; }
    // The value is stored as given, without a range check, and stopSync sets it back to 0.
    void setSyncProgress(double value);
    const OptionalText &bookNowCountdown() const { return m_bookNowCountdown; }
    void setBookNowCountdown(const OptionalText &value);
    // What the last sync could not write to the calendars, and why; nothing after a sync that
    // wrote everything.
    const OptionalText &syncWriteProblem() const { return m_syncWriteProblem; }
    void setSyncWriteProblem(const OptionalText &value);
    // Why the program's own files (settings, activity log) could not be saved, once that happened
    // in this session.
    const OptionalText &storageProblem() const { return m_storageProblem; }

    // The cancellation of the running sync and Book Now, kept by whoever starts them.
    std::optional<CancellationToken> syncTask;
    // cancelBookNow cancels and drops this token; an empty one means there is nothing to cancel,
    // and the call then only resets the shown state.
    std::optional<CancellationToken> bookNowTask;
    // Plain flag for callers; changing it emits no signal.
    bool hasLaunchSynced = false;

    // Oldest first as recordSync appends them. The list has no change signal of its own, but
    // recordSync also sets the last sync date, which has one.
    const QList<QDateTime> &recentSyncDates() const { return m_recentSyncDates; }

    bool hasMissedSessions() const { return m_hasMissedSessions; }
    void setHasMissedSessions(bool value);
    const OptionalText &missedSessionsNextETA() const { return m_missedSessionsNextETA; }
    void setMissedSessionsNextETA(const OptionalText &value);

    SettingsTab settingsSelectedTab() const { return m_settingsSelectedTab; }
    // Records the page left in the back history unless the history itself is being stepped.
    void setSettingsSelectedTab(SettingsTab tab);
    const Tabs &settingsBackStack() const { return m_settingsBackStack; }
    const Tabs &settingsForwardStack() const { return m_settingsForwardStack; }

    bool settingsFindVisible() const { return m_settingsFindVisible; }
    void setSettingsFindVisible(bool value);
    const QString &settingsFindQuery() const { return m_settingsFindQuery; }
    void setSettingsFindQuery(const QString &value);
    const OptionalText &settingsFindCurrentId() const { return m_settingsFindCurrentId; }
    void setSettingsFindCurrentId(const OptionalText &value);
    // Searched with the query by settingsFindMatches unless a page supplies its own order. Being a
    // plain member, it can change without a signal, so callers use
    // announceSettingsFindTargetsChanged.
    FindTargets settingsFindTargets;
    // A page added or removed a find target or changed its texts (not merely moved it): the
    // count and the current match follow.
    void announceSettingsFindTargetsChanged();
    // A page that orders its own matches sets this while it is shown.
    std::optional<QStringList> settingsFindOrderedMatches;
    const OptionalHighlight &settingsHighlight() const { return m_settingsHighlight; }
    void setSettingsHighlight(const OptionalHighlight &value);

    // The text for the activity under way, or nothing when neither a sync nor a booking runs.
    std::optional<QString> activityLabel() const;
    int syncsInPastHour(const QDateTime &now) const;
    // True while fewer than maxPerHour syncs fall in the hour before now; a limit below 1 counts
    // as 1.
    bool canRunLaunchSync(int maxPerHour, const QDateTime &now) const;
    void settingsGoBack();
    void settingsGoForward();
    // Moves by step within the given page order and stops at its ends. Nothing happens when the
    // current page is not in the list.
    void settingsSelectAdjacent(int step, const Tabs &tabs);
    QStringList settingsFindMatches() const;
    // Moves the current match by step and wraps around at both ends; with no matches the current
    // match is cleared.
    void stepFind(int step);

    // Takes the time from the clock, updates the last sync and the hourly list, and writes both to
    // the defaults.
    void recordSync();
    void recordBookNowRan();
    // Cancels the running sync, if there is one, and resets the phase, progress and running flag.
    // It does not touch the time of the last sync or the write problem.
    void stopSync();
    // Does the same for Book Now, and leaves m_isBookingMissed as it is.
    void cancelBookNow();

Q_SIGNALS:
    void syncWriteProblemChanged();
    void storageProblemChanged();
    void isSyncingChanged();
    void isBookingChanged();
    void isBookingMissedChanged();
    void lastSyncDateChanged();
    void lastBookDateChanged();
    void syncPhaseLabelChanged();
    void syncProgressChanged();
    void bookNowCountdownChanged();
    void hasMissedSessionsChanged();
    void missedSessionsNextETAChanged();
    void settingsSelectedTabChanged();
    void settingsBackStackChanged();
    void settingsForwardStackChanged();
    void settingsFindVisibleChanged();
    void settingsFindQueryChanged();
    void settingsFindCurrentIdChanged();
    void settingsFindTargetsChanged();
    void settingsHighlightChanged();

private:
    // Stores and announces a value that differs from the current one; true when it did.
    template<typename T>
    bool assign(T &member, const T &value, void (AppStore::*changed)())
    {
        // Leaving on an equal value prevents needless updates and stops two-way bindings from
        // echoing the same value forever.
        if (member == value)
            return false;
        // The member changes before the signal, so a directly connected slot that reads the getter
        // sees the new value.
        member = value;
        Q_EMIT(this->*changed)();
        return true;
    }

    // Shared by the counting and the pruning of recent syncs, so both draw the line at the same
    // age.
    static bool isWithinHour(const QDateTime &date, const QDateTime &now);
    OptionalDate storedDate(const QString &key) const;
    void loadRecentSyncDates();
    // Private because the date and its stored copy must change together, which recordSync takes
    // care of.
    void setLastSyncDate(const OptionalDate &value);
    void setLastBookDate(const OptionalDate &value);
    void setSettingsBackStack(const Tabs &value);
    void setSettingsForwardStack(const Tabs &value);

    UserDefaults &m_defaults;
    Clock &m_clock;

    bool m_isSyncing = false;
    bool m_isBooking = false;
    bool m_isBookingMissed = false;
    OptionalDate m_lastSyncDate;
    OptionalDate m_lastBookDate;
    OptionalText m_syncPhaseLabel;
    OptionalText m_syncWriteProblem;
    OptionalText m_storageProblem;
    double m_syncProgress = 0;
    OptionalText m_bookNowCountdown;
    // Holds what was loaded at start until the next recordSync prunes it, so older entries may
    // still be in it; syncsInPastHour filters them out.
    QList<QDateTime> m_recentSyncDates;
    bool m_hasMissedSessions = false;
    OptionalText m_missedSessionsNextETA;
    SettingsTab m_settingsSelectedTab = SettingsTab::general;
    Tabs m_settingsBackStack;
    Tabs m_settingsForwardStack;
    // True only while settingsGoBack or settingsGoForward switches the page, which keeps that
    // switch out of the history.
    bool m_isSteppingSettingsHistory = false;
    bool m_settingsFindVisible = false;
    QString m_settingsFindQuery;
    // An id rather than an index, so the current match survives a change in the order of the
    // matches.
    OptionalText m_settingsFindCurrentId;
    OptionalHighlight m_settingsHighlight;
};
