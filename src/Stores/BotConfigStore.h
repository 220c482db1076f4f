#pragma once

#include "Models/DUPRSource.h"
#include "Models/DayScheduleEntry.h"
#include "Models/PriorityItem.h"
#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/ConflictReminderAction.h"
#include "SessionClassifier/TitleFormatConfig.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Clock;
class KeychainService;
class LogStore;
class Sleeper;
class UserDefaults;

// Every user setting, kept in config.json, with the member's club login in the secret store.
// Assignments check no ranges; the pages limit what can be entered and the reader bounds what it
// takes from a file.
class BotConfigStore : public QObject
{
    Q_OBJECT
public:
    using OptionalInt = std::optional<int>;
    using OptionalIntList = std::optional<QList<int>>;
    using OptionalText = std::optional<QString>;
    using OptionalDate = std::optional<QDateTime>;
    using ClubIds = QSet<int>;
    using WeekdaySchedule = QMap<QString, DayScheduleEntry>;
    using PriorityRow = std::shared_ptr<PriorityItem>;
    using PriorityList = QList<PriorityRow>;
    using ClubPriorityLists = QMap<int, PriorityList>;

private:
    Q_PROPERTY(bool isWoman READ isWoman WRITE setIsWoman NOTIFY isWomanChanged)
    Q_PROPERTY(OptionalInt homeClubId READ homeClubId WRITE setHomeClubId NOTIFY homeClubIdChanged)
    Q_PROPERTY(
        QString homeLocation READ homeLocation WRITE setHomeLocation NOTIFY homeLocationChanged)
    Q_PROPERTY(
        QString homeTimezone READ homeTimezone WRITE setHomeTimezone NOTIFY homeTimezoneChanged)
    Q_PROPERTY(OptionalIntList availableClubIds READ availableClubIds WRITE setAvailableClubIds
                   NOTIFY availableClubIdsChanged)
    Q_PROPERTY(
        ClubIds otherClubIds READ otherClubIds WRITE setOtherClubIds NOTIFY otherClubIdsChanged)
    Q_PROPERTY(bool groupCalendarsByLocation READ groupCalendarsByLocation WRITE
                   setGroupCalendarsByLocation NOTIFY groupCalendarsByLocationChanged)
    Q_PROPERTY(int maxBookingsPerWeek READ maxBookingsPerWeek WRITE setMaxBookingsPerWeek NOTIFY
                   maxBookingsPerWeekChanged)
    Q_PROPERTY(WeekdaySchedule weekdaySchedule READ weekdaySchedule WRITE setWeekdaySchedule NOTIFY
                   weekdayScheduleChanged)
    Q_PROPERTY(PriorityList priorityItems READ priorityItems WRITE setPriorityItems NOTIFY
                   priorityItemsChanged)
    Q_PROPERTY(ClubIds otherClubUseSeparatePriorities READ otherClubUseSeparatePriorities WRITE
                   setOtherClubUseSeparatePriorities NOTIFY otherClubUseSeparatePrioritiesChanged)
    Q_PROPERTY(ClubPriorityLists otherClubPriorityItems READ otherClubPriorityItems WRITE
                   setOtherClubPriorityItems NOTIFY otherClubPriorityItemsChanged)
    Q_PROPERTY(QStringList locationPriorityKeys READ locationPriorityKeys WRITE
                   setLocationPriorityKeys NOTIFY locationPriorityKeysChanged)
    Q_PROPERTY(TitleFormatConfig titleFormat READ titleFormat WRITE setTitleFormat NOTIFY
                   titleFormatChanged)
    Q_PROPERTY(int reminderLookAheadDays READ reminderLookAheadDays WRITE setReminderLookAheadDays
                   NOTIFY reminderLookAheadDaysChanged)
    Q_PROPERTY(int reminderOffsetMinutes READ reminderOffsetMinutes WRITE setReminderOffsetMinutes
                   NOTIFY reminderOffsetMinutesChanged)
    Q_PROPERTY(BookedReminderAction bookedReminderAction READ bookedReminderAction WRITE
                   setBookedReminderAction NOTIFY bookedReminderActionChanged)
    Q_PROPERTY(ConflictReminderAction conflictReminderAction READ conflictReminderAction WRITE
                   setConflictReminderAction NOTIFY conflictReminderActionChanged)
    Q_PROPERTY(bool removePastCalendarEvents READ removePastCalendarEvents WRITE
                   setRemovePastCalendarEvents NOTIFY removePastCalendarEventsChanged)
    Q_PROPERTY(OptionalText calendarAccountId READ calendarAccountId WRITE setCalendarAccountId
                   NOTIFY calendarAccountIdChanged)
    Q_PROPERTY(bool autoResolveConflicts READ autoResolveConflicts WRITE setAutoResolveConflicts
                   NOTIFY autoResolveConflictsChanged)
    Q_PROPERTY(bool syncOnLaunch READ syncOnLaunch WRITE setSyncOnLaunch NOTIFY syncOnLaunchChanged)
    Q_PROPERTY(int maxSyncsPerHour READ maxSyncsPerHour WRITE setMaxSyncsPerHour NOTIFY
                   maxSyncsPerHourChanged)
    Q_PROPERTY(bool backgroundSyncEnabled READ backgroundSyncEnabled WRITE setBackgroundSyncEnabled
                   NOTIFY backgroundSyncEnabledChanged)
    Q_PROPERTY(int backgroundSyncInterval READ backgroundSyncInterval WRITE
                   setBackgroundSyncInterval NOTIFY backgroundSyncIntervalChanged)
    Q_PROPERTY(int bookNowThreshold READ bookNowThreshold WRITE setBookNowThreshold NOTIFY
                   bookNowThresholdChanged)
    Q_PROPERTY(bool bookNowPrevRespectSchedule READ bookNowPrevRespectSchedule WRITE
                   setBookNowPrevRespectSchedule NOTIFY bookNowPrevRespectScheduleChanged)
    Q_PROPERTY(bool bookNowNextRespectSchedule READ bookNowNextRespectSchedule WRITE
                   setBookNowNextRespectSchedule NOTIFY bookNowNextRespectScheduleChanged)
    Q_PROPERTY(bool bookNowBookAllPrevious READ bookNowBookAllPrevious WRITE
                   setBookNowBookAllPrevious NOTIFY bookNowBookAllPreviousChanged)
    Q_PROPERTY(bool bookNowConflictAllowBackToBack READ bookNowConflictAllowBackToBack WRITE
                   setBookNowConflictAllowBackToBack NOTIFY bookNowConflictAllowBackToBackChanged)
    Q_PROPERTY(bool bookMissedRespectSchedule READ bookMissedRespectSchedule WRITE
                   setBookMissedRespectSchedule NOTIFY bookMissedRespectScheduleChanged)
    Q_PROPERTY(bool bookMissedAllowBackToBack READ bookMissedAllowBackToBack WRITE
                   setBookMissedAllowBackToBack NOTIFY bookMissedAllowBackToBackChanged)
    Q_PROPERTY(int bookMissedMinBreakMinutes READ bookMissedMinBreakMinutes WRITE
                   setBookMissedMinBreakMinutes NOTIFY bookMissedMinBreakMinutesChanged)
    Q_PROPERTY(int bookMissedMaxPerRun READ bookMissedMaxPerRun WRITE setBookMissedMaxPerRun NOTIFY
                   bookMissedMaxPerRunChanged)
    Q_PROPERTY(QString duprDoubles READ duprDoubles WRITE setDuprDoubles NOTIFY duprDoublesChanged)
    Q_PROPERTY(QString duprSingles READ duprSingles WRITE setDuprSingles NOTIFY duprSinglesChanged)
    Q_PROPERTY(OptionalDate duprRatingsLookedUpAt READ duprRatingsLookedUpAt WRITE
                   setDuprRatingsLookedUpAt NOTIFY duprRatingsLookedUpAtChanged)
    Q_PROPERTY(DUPRSource duprSource READ duprSource WRITE setDuprSource NOTIFY duprSourceChanged)
    Q_PROPERTY(QString duprPlayerInput READ duprPlayerInput WRITE setDuprPlayerInput NOTIFY
                   duprPlayerInputChanged)
    Q_PROPERTY(QString duprPlayerName READ duprPlayerName WRITE setDuprPlayerName NOTIFY
                   duprPlayerNameChanged)
    Q_PROPERTY(bool rememberDUPRId READ rememberDUPRId WRITE setRememberDUPRId NOTIFY
                   rememberDUPRIdChanged)
    Q_PROPERTY(
        QString velocourEmail READ velocourEmail WRITE setVelocourEmail NOTIFY velocourEmailChanged)
    Q_PROPERTY(QString velocourPassword READ velocourPassword WRITE setVelocourPassword NOTIFY
                   velocourPasswordChanged)
    Q_PROPERTY(QString saveStatus READ saveStatus NOTIFY saveStatusChanged)
    Q_PROPERTY(bool saveIsError READ saveIsError NOTIFY saveIsErrorChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)

public:
    static inline const QString defaultTimezone = QStringLiteral("America/New_York");
    static inline const QString emailAccount = QStringLiteral("cred_velocourEmail");
    static inline const QString passwordAccount = QStringLiteral("cred_velocourPassword");
    static const QList<int> backgroundSyncIntervalChoices;

    // Reads the file at configPath and the login from the secret store.
    BotConfigStore(QString configPath, UserDefaults &defaults, KeychainService &keychain,
                   LogStore &logStore, Clock &clock, Sleeper &sleeper, QObject *parent = nullptr);

    // Over config.json in the config folder, the standard user defaults, the desktop's secret
    // store and the shared activity log.
    static BotConfigStore &shared();

    const QString &configPath() const { return m_configPath; }

    bool isWoman() const { return m_isWoman.value; }
    void setIsWoman(bool value) { set(m_isWoman, value); }
    const OptionalInt &homeClubId() const { return m_homeClubId.value; }
    void setHomeClubId(const OptionalInt &value) { set(m_homeClubId, value); }
    const QString &homeLocation() const { return m_homeLocation.value; }
    void setHomeLocation(const QString &value) { set(m_homeLocation, value); }
    const QString &homeTimezone() const { return m_homeTimezone.value; }
    void setHomeTimezone(const QString &value) { set(m_homeTimezone, value); }
    const OptionalIntList &availableClubIds() const { return m_availableClubIds.value; }
    void setAvailableClubIds(const OptionalIntList &value) { set(m_availableClubIds, value); }
    const ClubIds &otherClubIds() const { return m_otherClubIds.value; }
    void setOtherClubIds(const ClubIds &value) { set(m_otherClubIds, value); }
    bool groupCalendarsByLocation() const { return m_groupCalendarsByLocation.value; }
    void setGroupCalendarsByLocation(bool value) { set(m_groupCalendarsByLocation, value); }
    int maxBookingsPerWeek() const { return m_maxBookingsPerWeek.value; }
    void setMaxBookingsPerWeek(int value) { set(m_maxBookingsPerWeek, value); }
    const WeekdaySchedule &weekdaySchedule() const { return m_weekdaySchedule.value; }
    void setWeekdaySchedule(const WeekdaySchedule &value) { set(m_weekdaySchedule, value); }
    const PriorityList &priorityItems() const { return m_priorityItems.value; }
    void setPriorityItems(const PriorityList &value) { set(m_priorityItems, value); }
    const ClubIds &otherClubUseSeparatePriorities() const
    {
        return m_otherClubUseSeparatePriorities.value;
    }
    void setOtherClubUseSeparatePriorities(const ClubIds &value)
    {
        set(m_otherClubUseSeparatePriorities, value);
    }
    const ClubPriorityLists &otherClubPriorityItems() const
    {
        return m_otherClubPriorityItems.value;
    }
    void setOtherClubPriorityItems(const ClubPriorityLists &value)
    {
        set(m_otherClubPriorityItems, value);
    }
    const QStringList &locationPriorityKeys() const { return m_locationPriorityKeys.value; }
    void setLocationPriorityKeys(const QStringList &value) { set(m_locationPriorityKeys, value); }
    const TitleFormatConfig &titleFormat() const { return m_titleFormat.value; }
    void setTitleFormat(const TitleFormatConfig &value) { set(m_titleFormat, value); }
    // The format as last read from the file or last written; the "before" of a change entry.
    const std::optional<TitleFormatConfig> &savedTitleFormat() const { return m_savedTitleFormat; }
    int reminderLookAheadDays() const { return m_reminderLookAheadDays.value; }
    void setReminderLookAheadDays(int value) { set(m_reminderLookAheadDays, value); }
    int reminderOffsetMinutes() const { return m_reminderOffsetMinutes.value; }
    void setReminderOffsetMinutes(int value) { set(m_reminderOffsetMinutes, value); }
    BookedReminderAction bookedReminderAction() const { return m_bookedReminderAction.value; }
    void setBookedReminderAction(BookedReminderAction value) { set(m_bookedReminderAction, value); }
    ConflictReminderAction conflictReminderAction() const { return m_conflictReminderAction.value; }
    void setConflictReminderAction(ConflictReminderAction value)
    {
        set(m_conflictReminderAction, value);
    }
    bool removePastCalendarEvents() const { return m_removePastCalendarEvents.value; }
    void setRemovePastCalendarEvents(bool value) { set(m_removePastCalendarEvents, value); }
    const OptionalText &calendarAccountId() const { return m_calendarAccountId.value; }
    void setCalendarAccountId(const OptionalText &value) { set(m_calendarAccountId, value); }
    bool autoResolveConflicts() const { return m_autoResolveConflicts.value; }
    void setAutoResolveConflicts(bool value) { set(m_autoResolveConflicts, value); }
    bool syncOnLaunch() const { return m_syncOnLaunch.value; }
    void setSyncOnLaunch(bool value) { set(m_syncOnLaunch, value); }
    int maxSyncsPerHour() const { return m_maxSyncsPerHour.value; }
    void setMaxSyncsPerHour(int value) { set(m_maxSyncsPerHour, value); }
    bool backgroundSyncEnabled() const { return m_backgroundSyncEnabled.value; }
    void setBackgroundSyncEnabled(bool value) { set(m_backgroundSyncEnabled, value); }
    int backgroundSyncInterval() const { return m_backgroundSyncInterval.value; }
    void setBackgroundSyncInterval(int value) { set(m_backgroundSyncInterval, value); }
    int bookNowThreshold() const { return m_bookNowThreshold.value; }
    void setBookNowThreshold(int value) { set(m_bookNowThreshold, value); }
    bool bookNowPrevRespectSchedule() const { return m_bookNowPrevRespectSchedule.value; }
    void setBookNowPrevRespectSchedule(bool value) { set(m_bookNowPrevRespectSchedule, value); }
    bool bookNowNextRespectSchedule() const { return m_bookNowNextRespectSchedule.value; }
    void setBookNowNextRespectSchedule(bool value) { set(m_bookNowNextRespectSchedule, value); }
    bool bookNowBookAllPrevious() const { return m_bookNowBookAllPrevious.value; }
    void setBookNowBookAllPrevious(bool value) { set(m_bookNowBookAllPrevious, value); }
    bool bookNowConflictAllowBackToBack() const { return m_bookNowConflictAllowBackToBack.value; }
    void setBookNowConflictAllowBackToBack(bool value)
    {
        set(m_bookNowConflictAllowBackToBack, value);
    }
    bool bookMissedRespectSchedule() const { return m_bookMissedRespectSchedule.value; }
    void setBookMissedRespectSchedule(bool value) { set(m_bookMissedRespectSchedule, value); }
    bool bookMissedAllowBackToBack() const { return m_bookMissedAllowBackToBack.value; }
    void setBookMissedAllowBackToBack(bool value) { set(m_bookMissedAllowBackToBack, value); }
    int bookMissedMinBreakMinutes() const { return m_bookMissedMinBreakMinutes.value; }
    void setBookMissedMinBreakMinutes(int value) { set(m_bookMissedMinBreakMinutes, value); }
    int bookMissedMaxPerRun() const { return m_bookMissedMaxPerRun.value; }
    void setBookMissedMaxPerRun(int value) { set(m_bookMissedMaxPerRun, value); }
    // A rating typed by hand clears the look-up date.
    const QString &duprDoubles() const { return m_duprDoubles.value; }
    void setDuprDoubles(const QString &value) { set(m_duprDoubles, value); }
    const QString &duprSingles() const { return m_duprSingles.value; }
    void setDuprSingles(const QString &value) { set(m_duprSingles, value); }
    const OptionalDate &duprRatingsLookedUpAt() const { return m_duprRatingsLookedUpAt.value; }
    void setDuprRatingsLookedUpAt(const OptionalDate &value)
    {
        set(m_duprRatingsLookedUpAt, value);
    }
    DUPRSource duprSource() const { return m_duprSource.value; }
    void setDuprSource(DUPRSource value) { set(m_duprSource, value); }
    // Stored as typed; a different text forgets the player's name.
    const QString &duprPlayerInput() const { return m_duprPlayerInput.value; }
    void setDuprPlayerInput(const QString &value) { set(m_duprPlayerInput, value); }
    const QString &duprPlayerName() const { return m_duprPlayerName.value; }
    void setDuprPlayerName(const QString &value) { set(m_duprPlayerName, value); }
    bool rememberDUPRId() const { return m_rememberDUPRId.value; }
    void setRememberDUPRId(bool value) { set(m_rememberDUPRId, value); }
    std::optional<QString> syncedDUPRId() const;
    void applyLookedUpRatings(std::optional<double> doubles, std::optional<double> singles,
                              const QDateTime &at);
    // Trimmed of spaces and tabs, then written to the secret store, on every assignment.
    const QString &velocourEmail() const { return m_velocourEmail.value; }
    void setVelocourEmail(const QString &value);
    const QString &velocourPassword() const { return m_velocourPassword.value; }
    void setVelocourPassword(const QString &value);
    const QString &saveStatus() const { return m_saveStatus.value; }
    bool saveIsError() const { return m_saveIsError.value; }
    bool isLoaded() const { return m_isLoaded.value; }

    void load();
    // A full reading: every key with a fallback resets its setting when missing.
    void apply(const QJsonObject &config);
    void save(bool silent);
    QJsonObject configDictionary() const;
    void applyTitleFormatSilently(const TitleFormatConfig &format);
    void resetToDefaults();

    void togglePriorityEnabled(const PriorityRow &item);
    void moveVisiblePriority(const QStringList &visible, const QList<int> &from, int to);
    void moveVisibleOtherClubPriority(const QStringList &visible, const QList<int> &from, int to,
                                      int clubId);
    // Takes in the club-specific keys of a schedule; saves when something changed.
    void registerLocationKeys(const QStringList &keys);
    QList<int> syncedOtherClubIds() const;
    void setUseSeparatePriorities(bool useSeparate, int clubId);
    void toggleOtherClubPriorityEnabled(const PriorityRow &item, int clubId);

    static PriorityList buildPriorityItems(const QStringList &enabled,
                                           const QStringList &extraKeys);
    static PriorityList defaultPriorityItems();
    // Moves rows among the shown ones (visible keys, offsets within them); hidden rows keep their
    // slots and enabled rows stay first.
    static PriorityList reorderVisible(const PriorityList &items, const QStringList &visible,
                                       const QList<int> &from, int to);
    static void forgetDUPRLogin(KeychainService &keychain, UserDefaults &defaults);

Q_SIGNALS:
    void isWomanChanged();
    void homeClubIdChanged();
    void homeLocationChanged();
    void homeTimezoneChanged();
    void availableClubIdsChanged();
    void otherClubIdsChanged();
    void groupCalendarsByLocationChanged();
    void maxBookingsPerWeekChanged();
    void weekdayScheduleChanged();
    void priorityItemsChanged();
    void otherClubUseSeparatePrioritiesChanged();
    void otherClubPriorityItemsChanged();
    void locationPriorityKeysChanged();
    void titleFormatChanged();
    void reminderLookAheadDaysChanged();
    void reminderOffsetMinutesChanged();
    void bookedReminderActionChanged();
    void conflictReminderActionChanged();
    void removePastCalendarEventsChanged();
    void calendarAccountIdChanged();
    void autoResolveConflictsChanged();
    void syncOnLaunchChanged();
    void maxSyncsPerHourChanged();
    void backgroundSyncEnabledChanged();
    void backgroundSyncIntervalChanged();
    void bookNowThresholdChanged();
    void bookNowPrevRespectScheduleChanged();
    void bookNowNextRespectScheduleChanged();
    void bookNowBookAllPreviousChanged();
    void bookNowConflictAllowBackToBackChanged();
    void bookMissedRespectScheduleChanged();
    void bookMissedAllowBackToBackChanged();
    void bookMissedMinBreakMinutesChanged();
    void bookMissedMaxPerRunChanged();
    void duprDoublesChanged();
    void duprSinglesChanged();
    void duprRatingsLookedUpAtChanged();
    void duprSourceChanged();
    void duprPlayerInputChanged();
    void duprPlayerNameChanged();
    void rememberDUPRIdChanged();
    void velocourEmailChanged();
    void velocourPasswordChanged();
    void saveStatusChanged();
    void saveIsErrorChanged();
    void isLoadedChanged();

private:
    // Where a setting survives a restart.
    enum class Storage
    {
        file,        // config.json, in the form the settings file gives it
        secretStore, // the desktop's secret store, with the key as account
        none         // this run only
    };

    // One row of the settings table, holding the current value. The initial value is made afresh
    // at each use, so a restored priority list never shares rows with an earlier one. The write
    // rule, when there is one, runs after each real change.
    template<typename T>
    struct Setting
    {
        using Signal = void (BotConfigStore::*)();

        template<typename MakeInitial>
        requires std::is_invocable_r_v<T, MakeInitial>
        Setting(QString settingKey, MakeInitial makeInitial, Storage kept, Signal notify,
                Signal rule = nullptr)
            : key(std::move(settingKey))
            , initial(std::move(makeInitial))
            , storage(kept)
            , changed(notify)
            , writeRule(rule)
        {}
        Setting(QString settingKey, T initialValue, Storage kept, Signal notify,
                Signal rule = nullptr)
            : Setting(
                  std::move(settingKey), [initialValue] { return initialValue; }, kept, notify,
                  rule)
        {}
        // Kept apart from the value form: copying an empty optional upsets the compiler's
        // uninitialised-use check.
        Setting(QString settingKey, std::nullopt_t, Storage kept, Signal notify)
            : Setting(
                  std::move(settingKey), [] { return T(); }, kept, notify)
        {}

        // Reads as its value wherever a value is expected.
        operator const T &() const { return value; }

        const QString key;
        const std::function<T()> initial;
        const Storage storage;
        const Signal changed;
        const Signal writeRule;
        T value = initial();
    };

    // Stores and announces a value that differs from the current one; true when it did.
    template<typename T>
    bool set(Setting<T> &setting, const T &value)
    {
        if (setting.value == value)
            return false;
        setting.value = value;
        Q_EMIT(this->*setting.changed)();
        if (setting.writeRule)
            (this->*setting.writeRule)();
        return true;
    }

    template<typename T>
    void restore(Setting<T> &setting)
    {
        set(setting, setting.initial());
    }

    // Puts a setting whose JSON form is its plain value into the settings file's object; a row
    // kept elsewhere (the login above all) never reaches the file.
    template<typename T>
    static void insert(QJsonObject &config, const Setting<T> &setting)
    {
        if (setting.storage == Storage::file)
            config.insert(setting.key, setting.value);
    }

    void readFile();
    void loadCredentials();
    void saveLogin(Setting<QString> &login, const QString &value);
    void forgetRatingsLookUp();
    void forgetPlayerName();
    void applyDUPR(const QJsonObject &config);
    void applyNumbers(const QJsonObject &config);
    void applyReminderActions(const QJsonObject &config);
    void applyTitleFormat(const QJsonObject &config);
    void applySchedule(const QJsonObject &config);
    void applyPriorities(const QJsonObject &config);
    QJsonObject buildScheduleDict() const;
    QJsonObject buildOtherClubPrioritiesDict() const;
    void showStatus(const QString &text, bool isError);
    void warnIfUnresolvedClubIds();
    void logTitleFormatChange(const TitleFormatConfig &from, const TitleFormatConfig &to);
    QStringList trackedSlugs() const;

    QString m_configPath;
    UserDefaults &m_defaults;
    KeychainService &m_keychain;
    LogStore &m_logStore;
    Clock &m_clock;
    Sleeper &m_sleeper;

    // The settings table: key, type, initial value (also what Restore Defaults brings back), where
    // the value is kept, its change signal and its write rule.
    Setting<bool> m_isWoman{QStringLiteral("isWoman"), false, Storage::file,
                            &BotConfigStore::isWomanChanged};
    Setting<OptionalInt> m_homeClubId{QStringLiteral("homeClubId"), std::nullopt, Storage::file,
                                      &BotConfigStore::homeClubIdChanged};
    Setting<QString> m_homeLocation{QStringLiteral("homeLocation"), QString(), Storage::file,
                                    &BotConfigStore::homeLocationChanged};
    Setting<QString> m_homeTimezone{QStringLiteral("homeTimezone"), defaultTimezone, Storage::file,
                                    &BotConfigStore::homeTimezoneChanged};
    Setting<OptionalIntList> m_availableClubIds{QStringLiteral("availableClubIds"), std::nullopt,
                                                Storage::file,
                                                &BotConfigStore::availableClubIdsChanged};
    Setting<ClubIds> m_otherClubIds{QStringLiteral("otherClubIds"), ClubIds(), Storage::file,
                                    &BotConfigStore::otherClubIdsChanged};
    Setting<bool> m_groupCalendarsByLocation{QStringLiteral("groupCalendarsByLocation"), true,
                                             Storage::file,
                                             &BotConfigStore::groupCalendarsByLocationChanged};
    Setting<int> m_maxBookingsPerWeek{QStringLiteral("maxBookingsPerWeek"), 20, Storage::file,
                                      &BotConfigStore::maxBookingsPerWeekChanged};
    Setting<WeekdaySchedule> m_weekdaySchedule{
        QStringLiteral("weekdaySchedule"), &DayScheduleEntry::defaultWeekdaySchedule, Storage::file,
        &BotConfigStore::weekdayScheduleChanged};
    Setting<PriorityList> m_priorityItems{QStringLiteral("priorities"),
                                          &BotConfigStore::defaultPriorityItems, Storage::file,
                                          &BotConfigStore::priorityItemsChanged};
    Setting<ClubIds> m_otherClubUseSeparatePriorities{
        QStringLiteral("otherClubPriorities"), ClubIds(), Storage::file,
        &BotConfigStore::otherClubUseSeparatePrioritiesChanged};
    Setting<ClubPriorityLists> m_otherClubPriorityItems{
        QStringLiteral("otherClubPriorities"), ClubPriorityLists(), Storage::file,
        &BotConfigStore::otherClubPriorityItemsChanged};
    Setting<QStringList> m_locationPriorityKeys{QStringLiteral("locationPriorityKeys"),
                                                QStringList(), Storage::file,
                                                &BotConfigStore::locationPriorityKeysChanged};
    Setting<TitleFormatConfig> m_titleFormat{QStringLiteral("titleFormat"),
                                             &TitleFormatConfig::defaultFormat, Storage::file,
                                             &BotConfigStore::titleFormatChanged};
    Setting<int> m_reminderLookAheadDays{QStringLiteral("reminderLookAheadDays"), 14, Storage::file,
                                         &BotConfigStore::reminderLookAheadDaysChanged};
    Setting<int> m_reminderOffsetMinutes{QStringLiteral("reminderOffsetMinutes"), 1, Storage::file,
                                         &BotConfigStore::reminderOffsetMinutesChanged};
    Setting<BookedReminderAction> m_bookedReminderAction{
        QStringLiteral("bookedReminderAction"), BookedReminderAction::markComplete, Storage::file,
        &BotConfigStore::bookedReminderActionChanged};
    Setting<ConflictReminderAction> m_conflictReminderAction{
        QStringLiteral("conflictReminderAction"), ConflictReminderAction::deleteReminder,
        Storage::file, &BotConfigStore::conflictReminderActionChanged};
    Setting<bool> m_removePastCalendarEvents{QStringLiteral("removePastCalendarEvents"), false,
                                             Storage::file,
                                             &BotConfigStore::removePastCalendarEventsChanged};
    Setting<OptionalText> m_calendarAccountId{QStringLiteral("calendarAccountId"), std::nullopt,
                                              Storage::file,
                                              &BotConfigStore::calendarAccountIdChanged};
    Setting<bool> m_autoResolveConflicts{QStringLiteral("autoResolveConflicts"), false,
                                         Storage::file,
                                         &BotConfigStore::autoResolveConflictsChanged};
    Setting<bool> m_syncOnLaunch{QStringLiteral("syncOnLaunch"), false, Storage::file,
                                 &BotConfigStore::syncOnLaunchChanged};
    Setting<int> m_maxSyncsPerHour{QStringLiteral("maxSyncsPerHour"), 2, Storage::file,
                                   &BotConfigStore::maxSyncsPerHourChanged};
    Setting<bool> m_backgroundSyncEnabled{QStringLiteral("backgroundSyncEnabled"), false,
                                          Storage::file,
                                          &BotConfigStore::backgroundSyncEnabledChanged};
    Setting<int> m_backgroundSyncInterval{QStringLiteral("backgroundSyncInterval"), 60,
                                          Storage::file,
                                          &BotConfigStore::backgroundSyncIntervalChanged};
    Setting<int> m_bookNowThreshold{QStringLiteral("bookNowThreshold"), 5, Storage::file,
                                    &BotConfigStore::bookNowThresholdChanged};
    Setting<bool> m_bookNowPrevRespectSchedule{QStringLiteral("bookNowPrevRespectSchedule"), true,
                                               Storage::file,
                                               &BotConfigStore::bookNowPrevRespectScheduleChanged};
    Setting<bool> m_bookNowNextRespectSchedule{QStringLiteral("bookNowNextRespectSchedule"), true,
                                               Storage::file,
                                               &BotConfigStore::bookNowNextRespectScheduleChanged};
    Setting<bool> m_bookNowBookAllPrevious{QStringLiteral("bookNowBookAllPrevious"), false,
                                           Storage::file,
                                           &BotConfigStore::bookNowBookAllPreviousChanged};
    Setting<bool> m_bookNowConflictAllowBackToBack{
        QStringLiteral("bookNowConflictAllowBackToBack"), true, Storage::file,
        &BotConfigStore::bookNowConflictAllowBackToBackChanged};
    Setting<bool> m_bookMissedRespectSchedule{QStringLiteral("bookMissedRespectSchedule"), true,
                                              Storage::file,
                                              &BotConfigStore::bookMissedRespectScheduleChanged};
    Setting<bool> m_bookMissedAllowBackToBack{QStringLiteral("bookMissedAllowBackToBack"), true,
                                              Storage::file,
                                              &BotConfigStore::bookMissedAllowBackToBackChanged};
    Setting<int> m_bookMissedMinBreakMinutes{QStringLiteral("bookMissedMinBreakMinutes"), 30,
                                             Storage::file,
                                             &BotConfigStore::bookMissedMinBreakMinutesChanged};
    Setting<int> m_bookMissedMaxPerRun{QStringLiteral("bookMissedMaxPerRun"), 5, Storage::file,
                                       &BotConfigStore::bookMissedMaxPerRunChanged};
    Setting<QString> m_duprDoubles{QStringLiteral("duprDoubles"), QString(), Storage::file,
                                   &BotConfigStore::duprDoublesChanged,
                                   &BotConfigStore::forgetRatingsLookUp};
    Setting<QString> m_duprSingles{QStringLiteral("duprSingles"), QString(), Storage::file,
                                   &BotConfigStore::duprSinglesChanged,
                                   &BotConfigStore::forgetRatingsLookUp};
    Setting<OptionalDate> m_duprRatingsLookedUpAt{QStringLiteral("duprRatingsLookedUpAt"),
                                                  std::nullopt, Storage::file,
                                                  &BotConfigStore::duprRatingsLookedUpAtChanged};
    Setting<DUPRSource> m_duprSource{QStringLiteral("duprSource"), DUPRSource::duprId,
                                     Storage::file, &BotConfigStore::duprSourceChanged};
    Setting<QString> m_duprPlayerInput{QStringLiteral("duprPlayerInput"), QString(), Storage::file,
                                       &BotConfigStore::duprPlayerInputChanged,
                                       &BotConfigStore::forgetPlayerName};
    Setting<QString> m_duprPlayerName{QStringLiteral("duprPlayerName"), QString(), Storage::file,
                                      &BotConfigStore::duprPlayerNameChanged};
    Setting<bool> m_rememberDUPRId{QStringLiteral("rememberDUPRId"), true, Storage::file,
                                   &BotConfigStore::rememberDUPRIdChanged};
    Setting<QString> m_velocourEmail{emailAccount, QString(), Storage::secretStore,
                                     &BotConfigStore::velocourEmailChanged};
    Setting<QString> m_velocourPassword{passwordAccount, QString(), Storage::secretStore,
                                        &BotConfigStore::velocourPasswordChanged};
    Setting<QString> m_saveStatus{QStringLiteral("saveStatus"), QString(), Storage::none,
                                  &BotConfigStore::saveStatusChanged};
    Setting<bool> m_saveIsError{QStringLiteral("saveIsError"), false, Storage::none,
                                &BotConfigStore::saveIsErrorChanged};
    Setting<bool> m_isLoaded{QStringLiteral("isLoaded"), false, Storage::none,
                             &BotConfigStore::isLoadedChanged};

    std::optional<TitleFormatConfig> m_savedTitleFormat;
    bool m_isApplyingLookedUpRatings = false;
};
