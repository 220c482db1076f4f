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

#include <memory>
#include <optional>

class Clock;
class KeychainService;
class LogStore;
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
    static inline const QString emailAccount = QStringLiteral("cred_velocourEmail");
    static inline const QString passwordAccount = QStringLiteral("cred_velocourPassword");
    static const QList<int> backgroundSyncIntervalChoices;

    // Reads the file at configPath and the login from the secret store.
    BotConfigStore(QString configPath, UserDefaults &defaults, KeychainService &keychain,
                   LogStore &logStore, Clock &clock, QObject *parent = nullptr);

    // Over config.json in the config folder, the standard user defaults, the desktop's secret
    // store and the shared activity log.
    static BotConfigStore &shared();

    const QString &configPath() const { return m_configPath; }

    bool isWoman() const { return m_isWoman; }
    void setIsWoman(bool value);
    const OptionalInt &homeClubId() const { return m_homeClubId; }
    void setHomeClubId(const OptionalInt &value);
    const QString &homeLocation() const { return m_homeLocation; }
    void setHomeLocation(const QString &value);
    const QString &homeTimezone() const { return m_homeTimezone; }
    void setHomeTimezone(const QString &value);
    const OptionalIntList &availableClubIds() const { return m_availableClubIds; }
    void setAvailableClubIds(const OptionalIntList &value);
    const ClubIds &otherClubIds() const { return m_otherClubIds; }
    void setOtherClubIds(const ClubIds &value);
    bool groupCalendarsByLocation() const { return m_groupCalendarsByLocation; }
    void setGroupCalendarsByLocation(bool value);
    int maxBookingsPerWeek() const { return m_maxBookingsPerWeek; }
    void setMaxBookingsPerWeek(int value);
    const WeekdaySchedule &weekdaySchedule() const { return m_weekdaySchedule; }
    void setWeekdaySchedule(const WeekdaySchedule &value);
    const PriorityList &priorityItems() const { return m_priorityItems; }
    void setPriorityItems(const PriorityList &value);
    const ClubIds &otherClubUseSeparatePriorities() const
    {
        return m_otherClubUseSeparatePriorities;
    }
    void setOtherClubUseSeparatePriorities(const ClubIds &value);
    const ClubPriorityLists &otherClubPriorityItems() const { return m_otherClubPriorityItems; }
    void setOtherClubPriorityItems(const ClubPriorityLists &value);
    const QStringList &locationPriorityKeys() const { return m_locationPriorityKeys; }
    void setLocationPriorityKeys(const QStringList &value);
    const TitleFormatConfig &titleFormat() const { return m_titleFormat; }
    void setTitleFormat(const TitleFormatConfig &value);
    // The format as last read from the file or last written; the "before" of a change entry.
    const std::optional<TitleFormatConfig> &savedTitleFormat() const { return m_savedTitleFormat; }
    int reminderLookAheadDays() const { return m_reminderLookAheadDays; }
    void setReminderLookAheadDays(int value);
    int reminderOffsetMinutes() const { return m_reminderOffsetMinutes; }
    void setReminderOffsetMinutes(int value);
    BookedReminderAction bookedReminderAction() const { return m_bookedReminderAction; }
    void setBookedReminderAction(BookedReminderAction value);
    ConflictReminderAction conflictReminderAction() const { return m_conflictReminderAction; }
    void setConflictReminderAction(ConflictReminderAction value);
    bool removePastCalendarEvents() const { return m_removePastCalendarEvents; }
    void setRemovePastCalendarEvents(bool value);
    const OptionalText &calendarAccountId() const { return m_calendarAccountId; }
    void setCalendarAccountId(const OptionalText &value);
    bool autoResolveConflicts() const { return m_autoResolveConflicts; }
    void setAutoResolveConflicts(bool value);
    bool syncOnLaunch() const { return m_syncOnLaunch; }
    void setSyncOnLaunch(bool value);
    int maxSyncsPerHour() const { return m_maxSyncsPerHour; }
    void setMaxSyncsPerHour(int value);
    bool backgroundSyncEnabled() const { return m_backgroundSyncEnabled; }
    void setBackgroundSyncEnabled(bool value);
    int backgroundSyncInterval() const { return m_backgroundSyncInterval; }
    void setBackgroundSyncInterval(int value);
    int bookNowThreshold() const { return m_bookNowThreshold; }
    void setBookNowThreshold(int value);
    bool bookNowPrevRespectSchedule() const { return m_bookNowPrevRespectSchedule; }
    void setBookNowPrevRespectSchedule(bool value);
    bool bookNowNextRespectSchedule() const { return m_bookNowNextRespectSchedule; }
    void setBookNowNextRespectSchedule(bool value);
    bool bookNowBookAllPrevious() const { return m_bookNowBookAllPrevious; }
    void setBookNowBookAllPrevious(bool value);
    bool bookNowConflictAllowBackToBack() const { return m_bookNowConflictAllowBackToBack; }
    void setBookNowConflictAllowBackToBack(bool value);
    bool bookMissedRespectSchedule() const { return m_bookMissedRespectSchedule; }
    void setBookMissedRespectSchedule(bool value);
    bool bookMissedAllowBackToBack() const { return m_bookMissedAllowBackToBack; }
    void setBookMissedAllowBackToBack(bool value);
    int bookMissedMinBreakMinutes() const { return m_bookMissedMinBreakMinutes; }
    void setBookMissedMinBreakMinutes(int value);
    int bookMissedMaxPerRun() const { return m_bookMissedMaxPerRun; }
    void setBookMissedMaxPerRun(int value);
    // A rating typed by hand clears the look-up date.
    const QString &duprDoubles() const { return m_duprDoubles; }
    void setDuprDoubles(const QString &value);
    const QString &duprSingles() const { return m_duprSingles; }
    void setDuprSingles(const QString &value);
    const OptionalDate &duprRatingsLookedUpAt() const { return m_duprRatingsLookedUpAt; }
    void setDuprRatingsLookedUpAt(const OptionalDate &value);
    DUPRSource duprSource() const { return m_duprSource; }
    void setDuprSource(DUPRSource value);
    // Stored as typed; a different text forgets the player's name.
    const QString &duprPlayerInput() const { return m_duprPlayerInput; }
    void setDuprPlayerInput(const QString &value);
    const QString &duprPlayerName() const { return m_duprPlayerName; }
    void setDuprPlayerName(const QString &value);
    bool rememberDUPRId() const { return m_rememberDUPRId; }
    void setRememberDUPRId(bool value);
    std::optional<QString> syncedDUPRId() const;
    void applyLookedUpRatings(std::optional<double> doubles, std::optional<double> singles,
                              const QDateTime &at);
    // Trimmed of spaces and tabs, then written to the secret store, on every assignment.
    const QString &velocourEmail() const { return m_velocourEmail; }
    void setVelocourEmail(const QString &value);
    const QString &velocourPassword() const { return m_velocourPassword; }
    void setVelocourPassword(const QString &value);
    const QString &saveStatus() const { return m_saveStatus; }
    bool saveIsError() const { return m_saveIsError; }
    bool isLoaded() const { return m_isLoaded; }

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
    template<typename T>
    void assign(T &member, const T &value, void (BotConfigStore::*changed)())
    {
        member = value;
        Q_EMIT(this->*changed)();
    }

    void readFile();
    void loadCredentials();
    void saveLogin(QString &member, const QString &value, const QString &account,
                   void (BotConfigStore::*changed)());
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

    bool m_isWoman = false;
    OptionalInt m_homeClubId;
    QString m_homeLocation;
    QString m_homeTimezone = QStringLiteral("America/New_York");
    OptionalIntList m_availableClubIds;
    ClubIds m_otherClubIds;
    bool m_groupCalendarsByLocation = true;
    int m_maxBookingsPerWeek = 20;
    WeekdaySchedule m_weekdaySchedule = DayScheduleEntry::defaultWeekdaySchedule();
    PriorityList m_priorityItems = defaultPriorityItems();
    ClubIds m_otherClubUseSeparatePriorities;
    ClubPriorityLists m_otherClubPriorityItems;
    QStringList m_locationPriorityKeys;
    TitleFormatConfig m_titleFormat = TitleFormatConfig::defaultFormat();
    std::optional<TitleFormatConfig> m_savedTitleFormat;
    int m_reminderLookAheadDays = 14;
    int m_reminderOffsetMinutes = 1;
    BookedReminderAction m_bookedReminderAction = BookedReminderAction::markComplete;
    ConflictReminderAction m_conflictReminderAction = ConflictReminderAction::deleteReminder;
    bool m_removePastCalendarEvents = false;
    OptionalText m_calendarAccountId;
    bool m_autoResolveConflicts = false;
    bool m_syncOnLaunch = false;
    int m_maxSyncsPerHour = 2;
    bool m_backgroundSyncEnabled = false;
    int m_backgroundSyncInterval = 60;
    int m_bookNowThreshold = 5;
    bool m_bookNowPrevRespectSchedule = true;
    bool m_bookNowNextRespectSchedule = true;
    bool m_bookNowBookAllPrevious = false;
    bool m_bookNowConflictAllowBackToBack = true;
    bool m_bookMissedRespectSchedule = true;
    bool m_bookMissedAllowBackToBack = true;
    int m_bookMissedMinBreakMinutes = 30;
    int m_bookMissedMaxPerRun = 5;
    QString m_duprDoubles;
    QString m_duprSingles;
    OptionalDate m_duprRatingsLookedUpAt;
    bool m_isApplyingLookedUpRatings = false;
    DUPRSource m_duprSource = DUPRSource::duprId;
    QString m_duprPlayerInput;
    QString m_duprPlayerName;
    bool m_rememberDUPRId = true;
    QString m_velocourEmail;
    QString m_velocourPassword;
    QString m_saveStatus;
    bool m_saveIsError = false;
    bool m_isLoaded = false;
};
