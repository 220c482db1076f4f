/*
 * Keeps a bot's settings in one plain struct and describes each of them by a row holding its key,
 * default, file coding, change signal and side rules. The inline setters go through set(), which
 * stores a differing value, emits the signals and then runs the row's follow-up rule. Reading,
 * writing, resetting and copying see the rows through an untyped base class. Rows enter the table
 * as they are constructed, so the list and the fields have to be declared ahead of them. Their
 * order matters as well, because taking one value can run a rule that alters another.
 */
#pragma once

#include "Models/DUPRSource.h"
#include "Models/DayScheduleEntry.h"
#include "Models/PriorityItem.h"
#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/ConflictReminderAction.h"
#include "SessionClassifier/TitleFormatConfig.h"
#include "Stores/SettingCodings.h"
#include "Stores/SettingValues.h"
#include "Stores/SettingsSnapshot.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Forward declarations are enough here because these types appear only as references in signatures
// and members. Code that calls into them needs their full headers.
class Clock;
class KeychainService;
class LogStore;
class Sleeper;
class UserDefaults;

// Every user setting, kept in config.json, with the member's club login in the secret store. The
// table's rows hold the settings' values in one set of fields, which a run takes a copy of.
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

    // Every setting's value, by the name of its reader. The table's rows give each its default.
    struct Fields
    {
        // The empty initialisers are placeholders, not the defaults. A store's rows overwrite them
        // as it is constructed, but a Fields made on its own keeps the zero values:
        // maxSyncsPerHour is 0 there and 2 in a fresh store.
        bool isWoman{};
        OptionalInt homeClubId{};
        QString homeLocation{};
        QString homeTimezone{};
        // Two different states: no value means no list is held, while an engaged empty list means
        // a list with no clubs in it. Code that tests only for emptiness would merge them.
        OptionalIntList availableClubIds{};
        ClubIds otherClubIds{};
        bool groupCalendarsByLocation{};
        int maxBookingsPerWeek{};
        QString duprDoubles{};
        QString duprSingles{};
        OptionalDate duprRatingsLookedUpAt{};
        bool rememberDUPRId{};
        QString duprPlayerInput{};
        QString duprPlayerName{};
        // Value-initialised to the enumerator numbered zero, which need not be the default; the
        // row for this setting supplies that.
        DUPRSource duprSource{};
        int reminderLookAheadDays{};
        int reminderOffsetMinutes{};
        bool removePastCalendarEvents{};
        OptionalText calendarAccountId{};
        bool autoResolveConflicts{};
        bool syncOnLaunch{};
        int maxSyncsPerHour{};
        bool backgroundSyncEnabled{};
        int backgroundSyncInterval{};
        int bookNowThreshold{};
        bool bookNowPrevRespectSchedule{};
        bool bookNowNextRespectSchedule{};
        bool bookNowBookAllPrevious{};
        bool bookNowConflictAllowBackToBack{};
        bool bookMissedRespectSchedule{};
        bool bookMissedAllowBackToBack{};
        int bookMissedMinBreakMinutes{};
        int bookMissedMaxPerRun{};
        BookedReminderAction bookedReminderAction{};
        ConflictReminderAction conflictReminderAction{};
        TitleFormatConfig titleFormat{};
        WeekdaySchedule weekdaySchedule{};
        QStringList locationPriorityKeys{};
        // The list holds shared pointers, so a plain copy of Fields still points at the same rows.
        // Code that needs an independent copy has to detach the rows, as share() of a row does.
        PriorityList priorityItems{};
        ClubIds otherClubUseSeparatePriorities{};
        // Keyed by club id. Copying the map copies pointers too, so the rows inside are shared
        // until they are detached.
        ClubPriorityLists otherClubPriorityItems{};
        QString velocourEmail{};
        // The login travels with a copy of the fields, so whoever holds such a copy also holds the
        // password. It stays out of the settings file because the two login rows have no file
        // coding.
        QString velocourPassword{};
    };

private:
    // A new setting needs a member in Fields, a property, a reader, a setter, a signal and a row
    // in the table. The row is what makes it take part in reading, writing, resetting and lookup
    // by key; the property alone does none of this.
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
    // Starting value of homeTimezone, written as an IANA zone name, which is the form QTimeZone
    // takes for an id.
    static inline const QString defaultTimezone = QStringLiteral("America/New_York");
    // Serves twice: as the account in the secret store and as the key of the e-mail row, so it is
    // also the text that changed() carries and that value() looks up. With another text here, a
    // login kept under the present account would no longer be found.
    static inline const QString emailAccount = QStringLiteral("cred_velocourEmail");
    static inline const QString passwordAccount = QStringLiteral("cred_velocourPassword");
    // Passed to the coding of backgroundSyncInterval while a store is being constructed. It is
    // defined outside the class, so it has to be initialised before the first store is made; a
    // store built during static initialisation could meet an empty list.
    static const QList<int> backgroundSyncIntervalChoices;

    // The settings page whose Cancel and dirty state take a setting in.
    enum class Page
    {
        // The value a row gets when its rules name no page, as homeLocation and the book-now
        // settings do.
        none,
        general,
        reminders
    };

    // Reads the file at configPath and the login from the secret store.
    BotConfigStore(QString configPath, UserDefaults &defaults, KeychainService &keychain,
                   LogStore &logStore, Clock &clock, Sleeper &sleeper, QObject *parent = nullptr);

    // A reference to the store's own string, valid as long as the store lives.
    const QString &configPath() const { return m_configPath; }
    // A copy of every setting that later edits of the store leave alone.
    Fields fields() const;
    // Carries the live value of these keys into a copy.
    void share(const QStringList &keys, Fields &into) const;

    // Reads the row's value, which is a reference into m_fields, so this reader and m_fields never
    // disagree.
    bool isWoman() const { return m_isWoman.value; }
    // Like the other inline setters, this hands the value to set(): an equal value does nothing, a
    // different one is stored and announced. No file is written by that.
    void setIsWoman(bool value) { set(m_isWoman, value); }
    // Returns a reference to the live value, not a copy. A caller that keeps it across an edit
    // sees the new value, so take a copy where the old one is still needed.
    const OptionalInt &homeClubId() const { return m_homeClubId.value; }
    void setHomeClubId(const OptionalInt &value) { set(m_homeClubId, value); }
    const QString &homeLocation() const { return m_homeLocation.value; }
    void setHomeLocation(const QString &value) { set(m_homeLocation, value); }
    const QString &homeTimezone() const { return m_homeTimezone.value; }
    void setHomeTimezone(const QString &value) { set(m_homeTimezone, value); }
    const OptionalIntList &availableClubIds() const { return m_availableClubIds.value; }
    // Passing an engaged empty list is not the same as passing no value. The two compare unequal,
    // so going from one to the other counts as a change and is announced.
    void setAvailableClubIds(const OptionalIntList &value) { set(m_availableClubIds, value); }
    const ClubIds &otherClubIds() const { return m_otherClubIds.value; }
    void setOtherClubIds(const ClubIds &value) { set(m_otherClubIds, value); }
    bool groupCalendarsByLocation() const { return m_groupCalendarsByLocation.value; }
    void setGroupCalendarsByLocation(bool value) { set(m_groupCalendarsByLocation, value); }
    int maxBookingsPerWeek() const { return m_maxBookingsPerWeek.value; }
    void setMaxBookingsPerWeek(int value) { set(m_maxBookingsPerWeek, value); }
    const WeekdaySchedule &weekdaySchedule() const { return m_weekdaySchedule.value; }
    void setWeekdaySchedule(const WeekdaySchedule &value) { set(m_weekdaySchedule, value); }
    // The rows can be modified through the shared pointers in this list. Such an edit reaches the
    // live setting without passing through set(), so neither priorityItemsChanged nor changed() is
    // emitted for it.
    const PriorityList &priorityItems() const { return m_priorityItems.value; }
    // Lists are compared by the addresses of their rows, not by content. A new list of fresh rows
    // with the same content counts as a change and is announced, while handing back the same row
    // pointers after editing a row in place counts as no change.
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
    // The comparison goes down to the row pointers inside each club's list, so the rule of
    // setPriorityItems holds here: fresh rows announce a change, rows edited in place do not.
    void setOtherClubPriorityItems(const ClubPriorityLists &value)
    {
        set(m_otherClubPriorityItems, value);
    }
    const QStringList &locationPriorityKeys() const { return m_locationPriorityKeys.value; }
    void setLocationPriorityKeys(const QStringList &value) { set(m_locationPriorityKeys, value); }
    const TitleFormatConfig &titleFormat() const { return m_titleFormat.value; }
    // Changes the live format only. The saved format stays as it was, which is what lets a later
    // change entry show the two side by side.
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
    // Replacing "3.9" with "4.1" first stores the text, then emits duprDoublesChanged and
    // changed("duprDoubles"), and only then runs forgetRatingsLookUp. A slot connected directly to
    // either signal therefore runs before that rule.
    void setDuprDoubles(const QString &value) { set(m_duprDoubles, value); }
    const QString &duprSingles() const { return m_duprSingles.value; }
    void setDuprSingles(const QString &value) { set(m_duprSingles, value); }
    const OptionalDate &duprRatingsLookedUpAt() const { return m_duprRatingsLookedUpAt.value; }
    // To keep a date together with new ratings, assign the ratings first: a rating assigned
    // afterwards runs its follow-up rule and the date is lost.
    void setDuprRatingsLookedUpAt(const OptionalDate &value)
    {
        set(m_duprRatingsLookedUpAt, value);
    }
    DUPRSource duprSource() const { return m_duprSource.value; }
    void setDuprSource(DUPRSource value) { set(m_duprSource, value); }
    // Stored as typed; a different text forgets the player's name.
    const QString &duprPlayerInput() const { return m_duprPlayerInput.value; }
    // Assign this before the player's name. A changed input runs forgetPlayerName, so a name set
    // earlier would not survive.
    void setDuprPlayerInput(const QString &value) { set(m_duprPlayerInput, value); }
    const QString &duprPlayerName() const { return m_duprPlayerName.value; }
    void setDuprPlayerName(const QString &value) { set(m_duprPlayerName, value); }
    bool rememberDUPRId() const { return m_rememberDUPRId.value; }
    // Has no follow-up rule, so switching it off leaves the ID and name in memory as they are. Its
    // effect lies in the file codings of those two settings, which consult it.
    void setRememberDUPRId(bool value) { set(m_rememberDUPRId, value); }
    // Applies the static rule to the live fields. A run applies the same rule to its own copy, so
    // both decide alike.
    std::optional<QString> syncedDUPRId() const { return syncedDUPRIdOf(m_fields); }
    // The DUPR ID the sync looks ratings up for: only a remembered one entered as an ID.
    static std::optional<QString> syncedDUPRIdOf(const Fields &fields);
    // Either rating may be absent. Ratings normally drop the look-up date when they change, so the
    // date given here has to hold against the rule attached to both rating rows.
    void applyLookedUpRatings(std::optional<double> doubles, std::optional<double> singles,
                              const QDateTime &at);
    // Trimmed of spaces and tabs, then written to the secret store, on every assignment.
    const QString &velocourEmail() const { return m_velocourEmail.value; }
    // Also registered as the assigner of the e-mail row, so setValue() and restore() pass through
    // it and the trimming and keyring write apply there too. For example, " abc" followed by a tab
    // is kept as "abc".
    void setVelocourEmail(const QString &value);
    const QString &velocourPassword() const { return m_velocourPassword.value; }
    // The password row uses this as its assigner in the same way, so assigning by key has the same
    // effects as calling it directly. Spaces inside the text are not at its ends and stay.
    void setVelocourPassword(const QString &value);
    // A login value as the store keeps it.
    static QString storedLoginForm(const QString &value);
    // For the member: which part of the login the keyring refused at its last write, and why;
    // nothing once every part was written.
    std::optional<QString> loginSaveError() const;
    // Whether the keyring, read back, holds the e-mail and password the store holds.
    bool keyringHoldsLogin();
    // Has no public setter; it is backed by a row over state outside Fields, so copies of the
    // settings do not contain it.
    const QString &saveStatus() const { return m_saveStatus.value; }
    bool saveIsError() const { return m_saveIsError.value; }
    bool isLoaded() const { return m_isLoaded.value; }

    // A setting by its key (the secret store's account for the login); for a key two settings
    // share, the first in the table. Nothing for an unknown key.
    QVariant value(const QString &key) const;
    // Assigns through the setting's ordinary rules; false when no setting of that key takes a
    // value of that type.
    bool setValue(const QString &key, const QVariant &value);
    // The keys of the settings a page edits, in table order.
    QStringList keysOn(Page page) const;
    // Goes by key, so the two settings stored under "otherClubPriorities" cannot be told apart
    // here. Both are on the reminders page, which keeps the answer the same for either.
    bool isOn(Page page, const QString &key) const;
    // Holds detached copies, so priority rows edited after the snapshot do not change it. That is
    // what makes both the comparison and a later restore meaningful.
    SettingsSnapshot snapshot(Page page) const;
    // Whether a compared setting of the snapshot now holds something else.
    bool differsFrom(const SettingsSnapshot &snapshot) const;
    // Writes every value of the snapshot back in table order; does not save.
    void restore(const SettingsSnapshot &snapshot);

    // Reading assigns through set(), so the usual change signals go out for settings whose value
    // differs from the one held before.
    void load();
    // A full reading: every key with a fallback resets its setting when missing.
    void apply(const QJsonObject &config);
    // The setters leave the settings file alone, so edits stay in memory until a save. The login
    // is the exception, as its setters write to the secret store themselves.
    void save(bool silent);
    // Built from the live values. Rows without a file coding add nothing, which keeps the login,
    // the status text and the loaded flag out of the result.
    QJsonObject configDictionary() const;
    // The file's form of a copy taken by fields().
    QJsonObject configDictionary(const Fields &values) const;
    void applyTitleFormatSilently(const TitleFormatConfig &format);
    // Leaves the rows marked keptByReset as they are: the available clubs, the rating look-up
    // date, the DUPR ID and player name, the calendar account, the login and the store's own
    // state. A reset value still goes through set(), so its signals and follow-up rule run as for
    // an ordinary edit.
    void resetToDefaults();

    void togglePriorityEnabled(const PriorityRow &item);
    void moveVisiblePriority(const QStringList &visible, const QList<int> &from, int to);
    void moveVisibleOtherClubPriority(const QStringList &visible, const QList<int> &from, int to,
                                      int clubId);
    // Takes in the club-specific keys of a schedule; saves when something changed.
    void registerLocationKeys(const QStringList &keys);
    // The same selection is available for a copied set of fields through the static form, so a run
    // that works on its copy is not affected by edits made meanwhile.
    QList<int> syncedOtherClubIds() const { return syncedOtherClubIdsOf(m_fields); }
    // The other clubs whose schedules the sync reads, by short label, at most ten.
    static QList<int> syncedOtherClubIdsOf(const Fields &fields);
    void setUseSeparatePriorities(bool useSeparate, int clubId);
    void toggleOtherClubPriorityEnabled(const PriorityRow &item, int clubId);

    // Forwards to the shared builder in SettingCodings, so callers of the store need not name that
    // class.
    static PriorityList buildPriorityItems(const QStringList &enabled, const QStringList &extraKeys)
    {
        return SettingCodings::buildPriorityItems(enabled, extraKeys);
    }
    // Serves as the default maker of the priorityItems row and is called again at each reset. It
    // has to return new rows every time; handing out the same ones would let edits after one reset
    // show up in the next.
    static PriorityList defaultPriorityItems();
    static QStringList sessionTypeKeys() { return SettingCodings::sessionTypeKeys(); }
    // Moves rows among the shown ones (visible keys, offsets within them); hidden rows keep their
    // slots and enabled rows stay first.
    static PriorityList reorderVisible(const PriorityList &items, const QStringList &visible,
                                       const QList<int> &from, int to);
    // Static, with both stores passed in, so it can run without a BotConfigStore having been made.
    static void forgetDUPRLogin(KeychainService &keychain, UserDefaults &defaults);

Q_SIGNALS:
    // After each real change of any setting, besides the setting's own signal.
    void changed(const QString &key);
    // The setting signals take no arguments because the table keeps them as pointers of the type
    // Signal. A signal with a parameter would not fit a row; slots fetch the new value through the
    // reader.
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
    // Belongs to no row and no property, and changed() does not go with it. Whoever shows the
    // login error has to connect to this signal itself.
    void loginSaveErrorChanged();
    void saveStatusChanged();
    void saveIsErrorChanged();
    void isLoadedChanged();

private:
    using Signal = void (BotConfigStore::*)();

    // What a setting does besides its plain assignment.
    struct Rules
    {
        // Runs after each real change.
        Signal afterChange = nullptr;
        // Runs after a value was taken from a settings file.
        Signal afterReading = nullptr;
        // Restore Defaults leaves the value alone.
        bool keptByReset = false;
        // The table fills these rules with designated initialisers, which C++ requires in
        // declaration order. Moving a member of this struct breaks rows such as the one that gives
        // afterChange, keptByReset and page together.
        Page page = Page::none;
        // Changed only as a consequence of other edits: its page's Cancel puts it back, but its
        // page's dirty state ignores it.
        bool followsEdits = false;
    };

    // A row of the settings table as the reading, the writing and Restore Defaults see it.
    class SettingRow
    {
    public:
        // The rows are members of the store and are destroyed with it. The table's pointers own
        // nothing, so nobody may delete a row through this class.
        virtual ~SettingRow() = default;
        // Not unique: two club settings answer with the same key. A search that has to find one
        // particular row needs the value's type as well.
        virtual const QString &settingKey() const = 0;
        virtual const Rules &settingRules() const = 0;
        // Can change the value even when the file says nothing about it, since a missing key may
        // bring back the default.
        virtual void read(const QJsonObject &config) = 0;
        virtual void write(QJsonObject &config) const = 0;
        // Writes the setting as a copy of the fields holds it.
        virtual void write(const Fields &values, QJsonObject &config) const = 0;
        // Carries the live value into a copy of the fields.
        virtual void share(Fields &values) const = 0;
        // Returns the setting to its default. It is unrelated to the store's restore(), which puts
        // a snapshot back by way of assign().
        virtual void restore() = 0;
        // The value as a copy that later edits of the live value leave alone.
        virtual QVariant copy() const = 0;
        // Tests for the row's exact type and accepts no convertible one. An int is refused by
        // homeClubId, whose type is an optional int.
        virtual bool takes(const QVariant &value) const = 0;
        // Whether the value has the content of a copy this row's type takes.
        virtual bool holds(const QVariant &copy) const = 0;
        // Ask takes() first. For a variant of another type, QVariant::value() yields a converted
        // or default-constructed value, which would then be stored as if it had been meant.
        virtual void assign(const QVariant &value) = 0;
    };

    // One setting: where its value is held, its key, its default, its coding in the settings file
    // (none for a setting kept in the secret store or for this run only), its change signal and
    // its rules. The default is made afresh at each use, so a restored priority list never shares
    // rows with an earlier one. A row joins its store's table as it is made, so the table follows
    // the declaration order.
    template<typename T>
    class Setting : public SettingRow
    {
    public:
        // A setter that does more than the plain assignment.
        using Assign = void (BotConfigStore::*)(const T &);
        using Field = T Fields::*;

        // A field of the settings, or state of the store's own outside them.
        struct Place
        {
            // Not explicit on purpose of use: the table passes a bare member pointer such as
            // &Fields::isWoman and it turns into a Place. The other constructor does the same for
            // a plain member of the store.
            Place(Field settingField)
                : field(settingField)
            {}
            Place(T &storeState)
                : own(&storeState)
            {}

            // Exactly one of the two pointers is set. This one being null marks a row over the
            // store's own state, and the constructor, share() and the writing of a copy branch on
            // it.
            Field field = nullptr;
            T *own = nullptr;
        };

        // Chosen when the default is given as something callable, such as a function or lambda.
        // The constraint keeps plain values like false or QString() out, so those reach the value
        // form below, which wraps them and delegates here.
        template<typename MakeDefault>
        requires std::is_invocable_r_v<T, MakeDefault>
        Setting(BotConfigStore *owner, Place place, QString settingKey, MakeDefault makeDefault,
                SettingCoding<T> fileCoding, Signal notify, Rules settingRules = {},
                Assign assigner = nullptr)
            : store(*owner)
            , key(std::move(settingKey))
            , initial(std::move(makeDefault))
            , coding(std::move(fileCoding))
            , changed(notify)
            , rules(settingRules)
            , assignment(assigner)
            , field(place.field)
            , value(field ? store.m_fields.*field : *place.own)
        {
            // Assigned directly instead of through set(): the store is still under construction,
            // so no signal goes out and no rule runs against members that do not exist yet.
            value = initial();
            store.m_settings.append(this);
        }
        // Each call of the stored lambda returns a copy of the given value. That is enough for
        // plain values and for empty containers, but a default list that holds priority rows would
        // share them between copies, so such a setting must pass a maker function instead.
        Setting(BotConfigStore *owner, Place place, QString settingKey, T defaultValue,
                SettingCoding<T> fileCoding, Signal notify, Rules settingRules = {})
            : Setting(
                  owner, place, std::move(settingKey), [defaultValue] { return defaultValue; },
                  std::move(fileCoding), notify, settingRules)
        {}
        // Kept apart from the value form: copying an empty optional upsets the compiler's
        // uninitialised-use check.
        Setting(BotConfigStore *owner, Place place, QString settingKey, std::nullopt_t,
                SettingCoding<T> fileCoding, Signal notify, Rules settingRules = {})
            : Setting(
                  owner, place, std::move(settingKey), [] { return T(); }, std::move(fileCoding),
                  notify, settingRules)
        {}
        // Outside the settings file, and so outside Restore Defaults too.
        Setting(BotConfigStore *owner, Place place, QString settingKey, T defaultValue,
                Signal notify, Page settingPage = Page::none, Assign assigner = nullptr)
            : Setting(
                  owner, place, std::move(settingKey), [defaultValue] { return defaultValue; },
                  SettingCoding<T>(), notify, {.keptByReset = true, .page = settingPage}, assigner)
        {}

        // Reads as its value wherever a value is expected.
        operator const T &() const { return value; }

        // Works through set() and not through the row's assigner. A value from the file therefore
        // announces itself and runs afterChange like an edit, and the table order decides whether
        // a later row can put right what that rule cleared.
        void read(const QJsonObject &config) override
        {
            // Rows with an empty coding ignore the file entirely, not even falling back to their
            // default, so a reading cannot wipe the login or the status.
            if (!coding.read)
                return;
            // An engaged result means the coding had a value to give. For an optional setting this
            // is one optional inside another: an engaged outer with an empty inner sets the
            // setting to "no value", while an empty outer leads to the branch below.
            if (auto taken = coding.read(config, key)) {
                // afterReading runs after this whether or not the value differed. With afterChange
                // alone, reading a value equal to the current one would go unnoticed.
                store.set(*this, *taken);
                if (rules.afterReading)
                    (store.*rules.afterReading)();
            } else if (!coding.missingKeepsValue) {
                // Goes back to the default unless the coding asks to keep the value. If
                // maxSyncsPerHour stands at 6 and its coding gives nothing here, it returns to 2.
                // The keptByReset rule has no say in this; it guards restore() alone.
                store.set(*this, initial());
            }
        }

        void write(QJsonObject &config) const override
        {
            if (coding.write)
                coding.write(config, key, value);
        }

        // Takes the value from the given copy instead of the live fields. Rows over the store's
        // own state have no place in a copy and write nothing.
        void write(const Fields &values, QJsonObject &config) const override
        {
            if (coding.write && field)
                coding.write(config, key, values.*field);
        }

        void share(Fields &values) const override
        {
            // Detached, because assigning the value as it is would leave the copy pointing at the
            // live priority rows, and later edits would reach into a run that had already started.
            if (field)
                values.*field = SettingValues::detached(value);
        }

        void restore() override
        {
            // Calls initial() anew and passes the result through set(), so a setting already at
            // its default stays silent, apart from priority lists, whose fresh rows compare as
            // different.
            if (!rules.keptByReset)
                store.set(*this, initial());
        }

        const QString &settingKey() const override { return key; }
        const Rules &settingRules() const override { return rules; }

        QVariant copy() const override
        {
            // fromValue() gives the variant the exact type T, the one that takes() asks for, so a
            // copy made here can be handed back to assign() on the same row.
            return QVariant::fromValue(SettingValues::detached(value));
        }

        bool takes(const QVariant &taken) const override
        {
            // Compares types without trying a conversion. This is also what separates the two rows
            // under "otherClubPriorities": a set of ids fits one, a map of lists fits the other.
            return taken.metaType() == QMetaType::fromType<T>();
        }

        bool holds(const QVariant &taken) const override
        {
            // Compares content, unlike the == in set(). A copy has rows of its own at other
            // addresses, so comparing pointers would report an untouched priority list as edited.
            return SettingValues::same(value, taken.value<T>());
        }

        void assign(const QVariant &taken) override
        {
            // Detached once more on the way in. Otherwise the snapshot's own rows would become the
            // live ones, edits after a Cancel would alter the snapshot, and a second Cancel would
            // bring back the edited values.
            const T detached = SettingValues::detached(taken.value<T>());
            if (assignment)
                (store.*assignment)(detached);
            else
                store.set(*this, detached);
        }

        BotConfigStore &store;
        // Used both as the key in the file and as the argument of changed(). Later rows read it
        // from the location keys row while they are being constructed.
        const QString key;
        // Kept as a function rather than a value so that the default can be produced again at any
        // time, with new priority rows where the setting has them.
        const std::function<T()> initial;
        const SettingCoding<T> coding;
        // The setting's own signal. Within set() it is reached as setting.changed, while the bare
        // name changed there means the store's signal that carries the key.
        const Signal changed;
        const Rules rules;
        // Null for most purposes: when set, assign() calls it instead of set(). Reading from a
        // file and resetting do not consult it.
        const Assign assignment;
        // Declared before the value reference below, which is bound by looking at it. Members are
        // initialised in declaration order, so swapping the two would read it before it is set.
        const Field field;
        // Refers to the slot in m_fields, or to the store's own member, and holds no value itself.
        // An assignment to m_fields would thus change what the row reports, but without signals or
        // rules.
        T &value;
    };

    // Stores and announces a value that differs from the current one; true when it did.
    template<typename T>
    bool set(Setting<T> &setting, const T &value)
    {
        // Equal values end here with no signal, which also stops two objects bound to each other
        // from echoing a change back and forth. For priority lists, equality means the same row
        // pointers in the same order.
        if (setting.value == value)
            return false;
        // Stored before anything is announced, so a slot that calls the reader during the signals
        // gets the new value.
        setting.value = value;
        Q_EMIT(this->*setting.changed)();
        Q_EMIT changed(setting.key);
        // Last, after both signals. The rule may set other settings, which then announce
        // themselves in turn, so one edit can produce several changed() emissions with different
        // keys.
        if (setting.rules.afterChange)
            (this->*setting.rules.afterChange)();
        return true;
    }

    void readFile();
    void loadCredentials();
    // Takes the row as an argument so that the e-mail and the password can share one way of being
    // kept; the row's key names the account.
    void saveLogin(Setting<QString> &login, const QString &value);
    // Attached as afterChange to both rating rows, so it runs for edits, readings and resets
    // alike. It has to stay without parameters and return nothing to fit the Signal type.
    void forgetRatingsLookUp();
    // Attached as afterChange to the player input row, and so runs whenever that text really
    // changes, including while a file is being read.
    void forgetPlayerName();
    // Called from the coding of duprSource. Its row follows the rating and player rows, so during
    // a reading this sees what the same file gave for them.
    DUPRSource inferredDUPRSource() const;
    // Attached as afterReading to the title format row, so a format taken from the file is
    // recorded even when it equals the one already held.
    void takeTitleFormatAsSaved();
    void showStatus(const QString &text, bool isError);
    void warnIfUnresolvedClubIds();
    void logTitleFormatChange(const TitleFormatConfig &from, const TitleFormatConfig &to);
    QStringList trackedSlugs() const;
    // Needs the value besides the key, because the key alone can fit two rows; the type of the
    // value then decides between them.
    SettingRow *row(const QString &key, const QVariant &value) const;

    QString m_configPath;
    // These services are held by reference and not owned, so they have to outlive the store.
    UserDefaults &m_defaults;
    KeychainService &m_keychain;
    LogStore &m_logStore;
    Clock &m_clock;
    Sleeper &m_sleeper;

    // Has to be declared before the rows, which append themselves to it from their constructors.
    // As members are destroyed in reverse, it also outlives them.
    QList<SettingRow *> m_settings;
    // Declared ahead of the rows for the same reason: a row binds a reference into it and writes
    // its default there while the store is being constructed.
    Fields m_fields;
    // The store's own state, outside the settings.
    QString m_statusText;
    // This and the loaded flag get their value again from their rows, so a changed starting value
    // has to be given there to have an effect.
    bool m_statusIsError = false;
    bool m_loaded = false;

    // The settings table, in the order a reading takes the keys: a rating comes before its look-up
    // date and the DUPR ID before the player's name, whose write rules the later reading undoes,
    // and the club-specific priority keys before the lists that know them.
    Setting<bool> m_isWoman{this,
                            &Fields::isWoman,
                            QStringLiteral("isWoman"),
                            false,
                            SettingCodings::flag(),
                            &BotConfigStore::isWomanChanged,
                            {.page = Page::reminders}};
    // The empty default goes to the constructor that takes std::nullopt. No value stands for no
    // home club, so no club id has to be set aside for that meaning.
    Setting<OptionalInt> m_homeClubId{this,
                                      &Fields::homeClubId,
                                      QStringLiteral("homeClubId"),
                                      std::nullopt,
                                      SettingCodings::optionalOf(SettingCodings::integer()),
                                      &BotConfigStore::homeClubIdChanged,
                                      {.page = Page::general}};
    // Names no page, so it is not part of what a page's Cancel puts back. Restore Defaults does
    // empty it.
    Setting<QString> m_homeLocation{
        this,      &Fields::homeLocation,  QStringLiteral("homeLocation"),
        QString(), SettingCodings::text(), &BotConfigStore::homeLocationChanged};
    Setting<QString> m_homeTimezone{this,
                                    &Fields::homeTimezone,
                                    QStringLiteral("homeTimezone"),
                                    defaultTimezone,
                                    SettingCodings::text(),
                                    &BotConfigStore::homeTimezoneChanged};
    // Kept by Restore Defaults, unlike the choice of other clubs in the next row, which is
    // emptied.
    Setting<OptionalIntList> m_availableClubIds{
        this,
        &Fields::availableClubIds,
        QStringLiteral("availableClubIds"),
        std::nullopt,
        SettingCodings::optionalOf(SettingCodings::integerList()),
        &BotConfigStore::availableClubIdsChanged,
        {.keptByReset = true}};
    Setting<ClubIds> m_otherClubIds{this,
                                    &Fields::otherClubIds,
                                    QStringLiteral("otherClubIds"),
                                    ClubIds(),
                                    SettingCodings::integerSet(),
                                    &BotConfigStore::otherClubIdsChanged,
                                    {.page = Page::general}};
    Setting<bool> m_groupCalendarsByLocation{this,
                                             &Fields::groupCalendarsByLocation,
                                             QStringLiteral("groupCalendarsByLocation"),
                                             true,
                                             SettingCodings::flag(),
                                             &BotConfigStore::groupCalendarsByLocationChanged,
                                             {.page = Page::general}};
    // A file without the key gives 3, while a store without a file starts at 20.
    Setting<int> m_maxBookingsPerWeek{this,
                                      &Fields::maxBookingsPerWeek,
                                      QStringLiteral("maxBookingsPerWeek"),
                                      20,
                                      SettingCodings::integerMissingAs(3),
                                      &BotConfigStore::maxBookingsPerWeekChanged,
                                      {.page = Page::reminders}};
    Setting<QString> m_duprDoubles{
        this,
        &Fields::duprDoubles,
        QStringLiteral("duprDoubles"),
        QString(),
        SettingCodings::text(),
        &BotConfigStore::duprDoublesChanged,
        {.afterChange = &BotConfigStore::forgetRatingsLookUp, .page = Page::general}};
    Setting<QString> m_duprSingles{
        this,
        &Fields::duprSingles,
        QStringLiteral("duprSingles"),
        QString(),
        SettingCodings::text(),
        &BotConfigStore::duprSinglesChanged,
        {.afterChange = &BotConfigStore::forgetRatingsLookUp, .page = Page::general}};
    // Exempt from Restore Defaults itself, yet resetting a rating that was not empty runs the rule
    // attached to the rating and so affects this date. On Cancel the order helps: the ratings are
    // put back first, and this row then restores the date their rule dropped.
    Setting<OptionalDate> m_duprRatingsLookedUpAt{
        this,
        &Fields::duprRatingsLookedUpAt,
        QStringLiteral("duprRatingsLookedUpAt"),
        std::nullopt,
        SettingCodings::optionalOf(SettingCodings::date()),
        &BotConfigStore::duprRatingsLookedUpAtChanged,
        {.keptByReset = true, .page = Page::general, .followsEdits = true}};
    // Stands above the two player rows, whose codings look this flag up. During a reading it
    // already holds the file's value when they are reached.
    Setting<bool> m_rememberDUPRId{this,
                                   &Fields::rememberDUPRId,
                                   QStringLiteral("rememberDUPRId"),
                                   true,
                                   SettingCodings::flag(),
                                   &BotConfigStore::rememberDUPRIdChanged,
                                   {.page = Page::general}};
    // The lambda reads the flag each time it is called, not once when the row is made, so a later
    // change of the flag counts at the next save. It captures the store, which owns the row and so
    // lives as long as it does.
    Setting<QString> m_duprPlayerInput{
        this,
        &Fields::duprPlayerInput,
        QStringLiteral("duprPlayerInput"),
        QString(),
        SettingCodings::writtenWhile(SettingCodings::text(),
                                     [this] { return m_rememberDUPRId.value; }),
        &BotConfigStore::duprPlayerInputChanged,
        {.afterChange = &BotConfigStore::forgetPlayerName,
         .keptByReset = true,
         .page = Page::general}};
    // Must follow the input row. Suppose a snapshot holds input A with name N and the input is
    // then edited to B, which forgets N. Cancel assigns A, which runs forgetPlayerName once more,
    // and only then does this row bring N back.
    Setting<QString> m_duprPlayerName{
        this,
        &Fields::duprPlayerName,
        QStringLiteral("duprPlayerName"),
        QString(),
        SettingCodings::writtenWhile(SettingCodings::text(),
                                     [this] { return m_rememberDUPRId.value; }),
        &BotConfigStore::duprPlayerNameChanged,
        {.keptByReset = true, .page = Page::general, .followsEdits = true}};
    // The coding gets a callback into the store instead of a fixed fallback, as the source can
    // depend on other settings. A fresh store does not use it and starts from duprId.
    Setting<DUPRSource> m_duprSource{
        this,
        &Fields::duprSource,
        QStringLiteral("duprSource"),
        DUPRSource::duprId,
        SettingCodings::caseText<DUPRSource>([this] { return inferredDUPRSource(); }),
        &BotConfigStore::duprSourceChanged,
        {.page = Page::general}};
    // The bounds 7 and 90 belong to the file coding. The setter knows nothing of them:
    // setReminderLookAheadDays(200) stores and announces 200, so callers have to keep to the
    // range.
    Setting<int> m_reminderLookAheadDays{this,
                                         &Fields::reminderLookAheadDays,
                                         QStringLiteral("reminderLookAheadDays"),
                                         14,
                                         SettingCodings::integerWithin(7, 90),
                                         &BotConfigStore::reminderLookAheadDaysChanged,
                                         {.page = Page::reminders}};
    // Zero lies within the range and is a real offset, not a sign that none is set.
    Setting<int> m_reminderOffsetMinutes{this,
                                         &Fields::reminderOffsetMinutes,
                                         QStringLiteral("reminderOffsetMinutes"),
                                         1,
                                         SettingCodings::integerWithin(0, 15),
                                         &BotConfigStore::reminderOffsetMinutesChanged,
                                         {.page = Page::reminders}};
    Setting<bool> m_removePastCalendarEvents{this,
                                             &Fields::removePastCalendarEvents,
                                             QStringLiteral("removePastCalendarEvents"),
                                             false,
                                             SettingCodings::flag(),
                                             &BotConfigStore::removePastCalendarEventsChanged};
    // Kept by Restore Defaults, so a reset of the preferences does not drop the chosen account. No
    // value and an empty text are different states here too.
    Setting<OptionalText> m_calendarAccountId{this,
                                              &Fields::calendarAccountId,
                                              QStringLiteral("calendarAccountId"),
                                              std::nullopt,
                                              SettingCodings::optionalOf(SettingCodings::text()),
                                              &BotConfigStore::calendarAccountIdChanged,
                                              {.keptByReset = true}};
    Setting<bool> m_autoResolveConflicts{this,
                                         &Fields::autoResolveConflicts,
                                         QStringLiteral("autoResolveConflicts"),
                                         false,
                                         SettingCodings::flag(),
                                         &BotConfigStore::autoResolveConflictsChanged,
                                         {.page = Page::reminders}};
    Setting<bool> m_syncOnLaunch{this,
                                 &Fields::syncOnLaunch,
                                 QStringLiteral("syncOnLaunch"),
                                 false,
                                 SettingCodings::flag(),
                                 &BotConfigStore::syncOnLaunchChanged,
                                 {.page = Page::general}};
    // Uses the plain integer coding, with no range stated in this row, in contrast to the reminder
    // settings above.
    Setting<int> m_maxSyncsPerHour{this,
                                   &Fields::maxSyncsPerHour,
                                   QStringLiteral("maxSyncsPerHour"),
                                   2,
                                   SettingCodings::integer(),
                                   &BotConfigStore::maxSyncsPerHourChanged,
                                   {.page = Page::general}};
    Setting<bool> m_backgroundSyncEnabled{this,
                                          &Fields::backgroundSyncEnabled,
                                          QStringLiteral("backgroundSyncEnabled"),
                                          false,
                                          SettingCodings::flag(),
                                          &BotConfigStore::backgroundSyncEnabledChanged,
                                          {.page = Page::general}};
    // A file value is matched against the list of choices, whereas the default of 60 is assigned
    // without that check. When the choices change, the default has to be kept among them by hand.
    Setting<int> m_backgroundSyncInterval{
        this,
        &Fields::backgroundSyncInterval,
        QStringLiteral("backgroundSyncInterval"),
        60,
        SettingCodings::integerAmong(backgroundSyncIntervalChoices),
        &BotConfigStore::backgroundSyncIntervalChanged,
        {.page = Page::general}};
    // This row and the book-now and book-missed rows after it name no page. They take no part in a
    // page's Cancel or dirty state, but Restore Defaults does reset them.
    Setting<int> m_bookNowThreshold{this,
                                    &Fields::bookNowThreshold,
                                    QStringLiteral("bookNowThreshold"),
                                    5,
                                    SettingCodings::integerWithin(1, 120),
                                    &BotConfigStore::bookNowThresholdChanged};
    Setting<bool> m_bookNowPrevRespectSchedule{this,
                                               &Fields::bookNowPrevRespectSchedule,
                                               QStringLiteral("bookNowPrevRespectSchedule"),
                                               true,
                                               SettingCodings::flag(),
                                               &BotConfigStore::bookNowPrevRespectScheduleChanged};
    Setting<bool> m_bookNowNextRespectSchedule{this,
                                               &Fields::bookNowNextRespectSchedule,
                                               QStringLiteral("bookNowNextRespectSchedule"),
                                               true,
                                               SettingCodings::flag(),
                                               &BotConfigStore::bookNowNextRespectScheduleChanged};
    Setting<bool> m_bookNowBookAllPrevious{
        this,  &Fields::bookNowBookAllPrevious, QStringLiteral("bookNowBookAllPrevious"),
        false, SettingCodings::flag(),          &BotConfigStore::bookNowBookAllPreviousChanged};
    Setting<bool> m_bookNowConflictAllowBackToBack{
        this,
        &Fields::bookNowConflictAllowBackToBack,
        QStringLiteral("bookNowConflictAllowBackToBack"),
        true,
        SettingCodings::flag(),
        &BotConfigStore::bookNowConflictAllowBackToBackChanged};
    Setting<bool> m_bookMissedRespectSchedule{this,
                                              &Fields::bookMissedRespectSchedule,
                                              QStringLiteral("bookMissedRespectSchedule"),
                                              true,
                                              SettingCodings::flag(),
                                              &BotConfigStore::bookMissedRespectScheduleChanged};
    Setting<bool> m_bookMissedAllowBackToBack{this,
                                              &Fields::bookMissedAllowBackToBack,
                                              QStringLiteral("bookMissedAllowBackToBack"),
                                              true,
                                              SettingCodings::flag(),
                                              &BotConfigStore::bookMissedAllowBackToBackChanged};
    // The lowest value the range names is 1, so a break of zero minutes is outside it; whether
    // sessions may follow directly is a separate flag, bookMissedAllowBackToBack.
    Setting<int> m_bookMissedMinBreakMinutes{this,
                                             &Fields::bookMissedMinBreakMinutes,
                                             QStringLiteral("bookMissedMinBreakMinutes"),
                                             30,
                                             SettingCodings::integerWithin(1, 120),
                                             &BotConfigStore::bookMissedMinBreakMinutesChanged};
    Setting<int> m_bookMissedMaxPerRun{
        this, &Fields::bookMissedMaxPerRun, QStringLiteral("bookMissedMaxPerRun"),
        5,    SettingCodings::integer(),    &BotConfigStore::bookMissedMaxPerRunChanged};
    Setting<BookedReminderAction> m_bookedReminderAction{
        this,
        &Fields::bookedReminderAction,
        QStringLiteral("bookedReminderAction"),
        BookedReminderAction::markComplete,
        SettingCodings::bookedReminderAction(),
        &BotConfigStore::bookedReminderActionChanged,
        {.page = Page::reminders}};
    // Uses the generic enum coding without a callback, while the booked action in the row before
    // has a coding of its own.
    Setting<ConflictReminderAction> m_conflictReminderAction{
        this,
        &Fields::conflictReminderAction,
        QStringLiteral("conflictReminderAction"),
        ConflictReminderAction::deleteReminder,
        SettingCodings::caseText<ConflictReminderAction>(),
        &BotConfigStore::conflictReminderActionChanged,
        {.page = Page::reminders}};
    // The default is a function, called at each use. afterReading is needed here because a file
    // holding the format already in place makes set() return early, and the saved format would
    // otherwise miss that it had been read.
    Setting<TitleFormatConfig> m_titleFormat{
        this,
        &Fields::titleFormat,
        QStringLiteral("titleFormat"),
        &TitleFormatConfig::defaultFormat,
        SettingCodings::titleFormat(),
        &BotConfigStore::titleFormatChanged,
        {.afterReading = &BotConfigStore::takeTitleFormatAsSaved, .page = Page::general}};
    // The default comes from a function too, so a reset asks for a schedule anew instead of
    // copying one captured when the store was made.
    Setting<WeekdaySchedule> m_weekdaySchedule{this,
                                               &Fields::weekdaySchedule,
                                               QStringLiteral("weekdaySchedule"),
                                               &DayScheduleEntry::defaultWeekdaySchedule,
                                               SettingCodings::weekdaySchedule(),
                                               &BotConfigStore::weekdayScheduleChanged,
                                               {.page = Page::reminders}};
    // The two list rows below read this row's key in their own initialisers, so it has to be
    // constructed before them, quite apart from the order of reading.
    Setting<QStringList> m_locationPriorityKeys{this,
                                                &Fields::locationPriorityKeys,
                                                QStringLiteral("locationPriorityKeys"),
                                                QStringList(),
                                                SettingCodings::locationPriorityKeys(),
                                                &BotConfigStore::locationPriorityKeysChanged};
    // The key is "priorities", not the name of the reader. value("priorityItems") finds nothing,
    // and listeners of changed() have to compare with the key as well.
    Setting<PriorityList> m_priorityItems{this,
                                          &Fields::priorityItems,
                                          QStringLiteral("priorities"),
                                          &BotConfigStore::defaultPriorityItems,
                                          SettingCodings::priorityItems(m_locationPriorityKeys.key),
                                          &BotConfigStore::priorityItemsChanged,
                                          {.page = Page::reminders}};
    // Both club settings share one key; the lists' entries say which clubs use their own list.
    Setting<ClubIds> m_otherClubUseSeparatePriorities{
        this,
        &Fields::otherClubUseSeparatePriorities,
        QStringLiteral("otherClubPriorities"),
        ClubIds(),
        SettingCodings::clubsUsingOwnList(),
        &BotConfigStore::otherClubUseSeparatePrioritiesChanged,
        {.page = Page::reminders}};
    // value("otherClubPriorities") returns the set of club ids from the row above, since that
    // comes first; setValue() reaches this row when given a map of lists. The coding asks for the
    // set through a lambda, so that row has to be read before this one.
    Setting<ClubPriorityLists> m_otherClubPriorityItems{
        this,
        &Fields::otherClubPriorityItems,
        QStringLiteral("otherClubPriorities"),
        ClubPriorityLists(),
        SettingCodings::clubPriorityLists(
            m_locationPriorityKeys.key, [this] { return m_otherClubUseSeparatePriorities.value; }),
        &BotConfigStore::otherClubPriorityItemsChanged,
        {.page = Page::reminders}};
    // The login, with its account in the secret store as key.
    Setting<QString> m_velocourEmail{this,
                                     &Fields::velocourEmail,
                                     emailAccount,
                                     QString(),
                                     &BotConfigStore::velocourEmailChanged,
                                     Page::general,
                                     &BotConfigStore::setVelocourEmail};
    // The last argument routes assignments by key through the setter. Without it, setValue() and
    // restore() would change the password in memory and leave the keyring with the old one.
    Setting<QString> m_velocourPassword{this,
                                        &Fields::velocourPassword,
                                        passwordAccount,
                                        QString(),
                                        &BotConfigStore::velocourPasswordChanged,
                                        Page::general,
                                        &BotConfigStore::setVelocourPassword};
    // Gives a plain member of the store the same equality check and signals as a setting. It has
    // no file coding and no slot in Fields, so it is neither saved nor copied into a run.
    Setting<QString> m_saveStatus{this, m_statusText, QStringLiteral("saveStatus"), QString(),
                                  &BotConfigStore::saveStatusChanged};
    Setting<bool> m_saveIsError{this, m_statusIsError, QStringLiteral("saveIsError"), false,
                                &BotConfigStore::saveIsErrorChanged};
    // Announced only when the flag flips; setting it to true a second time emits nothing.
    Setting<bool> m_isLoaded{this, m_loaded, QStringLiteral("isLoaded"), false,
                             &BotConfigStore::isLoadedChanged};

    // Empty until a format has been read or written, so a reader has to allow for there being no
    // earlier format to compare with.
    std::optional<TitleFormatConfig> m_savedTitleFormat;
    // Plain state without a row, and so without a key, a change signal or a place in copies and
    // snapshots.
    bool m_isApplyingLookedUpRatings = false;
    // By the login's account: the member-facing text of its failed write.
    QMap<QString, QString> m_loginSaveFailures;
};
