#include "Stores/BotConfigStore.h"

#include "Models/Club.h"
#include "Models/DUPRId.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/System/KeychainService.h"
#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionType.h"
#include "Stores/ConfigFile.h"
#include "Stores/LogStore.h"
#include "Stores/SettingsChangeEntries.h"
#include "Stores/SettingsJson.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int statusClearDelayMs = 3000;
const QString defaultTimezone = QStringLiteral("America/New_York");

// Ranges the settings pages offer for the numbers that feed date computations; a file may hold
// anything.
struct Bounds
{
    int lowest;
    int highest;
};
constexpr Bounds lookAheadDaysBounds{7, 90};
constexpr Bounds reminderOffsetBounds{0, 15};
constexpr Bounds bookNowThresholdBounds{1, 120};
constexpr Bounds minBreakBounds{1, 120};

int readBounded(const QJsonObject &config, const QString &key, int fallback, Bounds bounds)
{
    const auto number = SettingsJson::integer(config.value(key));
    return number ? std::clamp(*number, bounds.lowest, bounds.highest) : fallback;
}

int readInteger(const QJsonObject &config, const QString &key, int fallback)
{
    return SettingsJson::integer(config.value(key)).value_or(fallback);
}

bool readBoolean(const QJsonObject &config, const QString &key, bool fallback)
{
    return SettingsJson::boolean(config.value(key)).value_or(fallback);
}

QString readText(const QJsonObject &config, const QString &key, const QString &fallback = {})
{
    return SettingsJson::text(config.value(key)).value_or(fallback);
}

QStringList sessionTypeKeys()
{
    QStringList keys;
    for (const SessionType type : allCases<SessionType>())
        keys.append(rawValue(type));
    return keys;
}

QString trimmedBlanks(const QString &value)
{
    const auto isBlank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isBlank(value.at(start)))
        ++start;
    while (end > start && isBlank(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

bool allValuesAreObjects(const QJsonObject &object)
{
    return std::all_of(object.begin(), object.end(),
                       [](const QJsonValueConstRef &value) { return value.isObject(); });
}

bool isListOfTextObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray list = value.toArray();
    return std::all_of(list.begin(), list.end(), [](const QJsonValueConstRef &element) {
        const QJsonObject object = element.toObject();
        return element.isObject() &&
               std::all_of(object.begin(), object.end(),
                           [](const QJsonValueConstRef &text) { return text.isString(); });
    });
}

std::optional<int> decimalClubId(const QString &key)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(key).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int id = key.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QStringList knownOnly(const QStringList &keys, const QStringList &known)
{
    QStringList result;
    for (const QString &key : keys) {
        if (known.contains(key))
            result.append(key);
    }
    return result;
}

BotConfigStore::PriorityList regrouped(const BotConfigStore::PriorityList &items)
{
    BotConfigStore::PriorityList result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const auto &item) { return item->enabled(); });
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const auto &item) { return !item->enabled(); });
    return result;
}

QStringList enabledKeys(const BotConfigStore::PriorityList &items)
{
    QStringList keys;
    for (const auto &item : items) {
        if (item->enabled())
            keys.append(item->key());
    }
    return keys;
}

QJsonArray intArray(QList<int> values)
{
    QJsonArray array;
    for (const int value : values)
        array.append(value);
    return array;
}

} // namespace

const QList<int> BotConfigStore::backgroundSyncIntervalChoices = {15,  30,  60,  120,
                                                                  240, 480, 720, 1440};

BotConfigStore::BotConfigStore(QString configPath, UserDefaults &defaults,
                               KeychainService &keychain, LogStore &logStore, Clock &clock,
                               QObject *parent)
    : QObject(parent)
    , m_configPath(std::move(configPath))
    , m_defaults(defaults)
    , m_keychain(keychain)
    , m_logStore(logStore)
    , m_clock(clock)
{
    readFile();
    loadCredentials();
    assign(m_isLoaded, true, &BotConfigStore::isLoadedChanged);
}

BotConfigStore &BotConfigStore::shared()
{
    static BotConfigStore store(ConfigFile::defaultPath(), UserDefaults::standard(),
                                KeychainService::shared(), LogStore::shared(),
                                SystemClock::shared());
    return store;
}

void BotConfigStore::setIsWoman(bool value)
{
    assign(m_isWoman, value, &BotConfigStore::isWomanChanged);
}

void BotConfigStore::setHomeClubId(const OptionalInt &value)
{
    assign(m_homeClubId, value, &BotConfigStore::homeClubIdChanged);
}

void BotConfigStore::setHomeLocation(const QString &value)
{
    assign(m_homeLocation, value, &BotConfigStore::homeLocationChanged);
}

void BotConfigStore::setHomeTimezone(const QString &value)
{
    assign(m_homeTimezone, value, &BotConfigStore::homeTimezoneChanged);
}

void BotConfigStore::setAvailableClubIds(const OptionalIntList &value)
{
    assign(m_availableClubIds, value, &BotConfigStore::availableClubIdsChanged);
}

void BotConfigStore::setOtherClubIds(const ClubIds &value)
{
    assign(m_otherClubIds, value, &BotConfigStore::otherClubIdsChanged);
}

void BotConfigStore::setGroupCalendarsByLocation(bool value)
{
    assign(m_groupCalendarsByLocation, value, &BotConfigStore::groupCalendarsByLocationChanged);
}

void BotConfigStore::setMaxBookingsPerWeek(int value)
{
    assign(m_maxBookingsPerWeek, value, &BotConfigStore::maxBookingsPerWeekChanged);
}

void BotConfigStore::setWeekdaySchedule(const WeekdaySchedule &value)
{
    assign(m_weekdaySchedule, value, &BotConfigStore::weekdayScheduleChanged);
}

void BotConfigStore::setPriorityItems(const PriorityList &value)
{
    assign(m_priorityItems, value, &BotConfigStore::priorityItemsChanged);
}

void BotConfigStore::setOtherClubUseSeparatePriorities(const ClubIds &value)
{
    assign(m_otherClubUseSeparatePriorities, value,
           &BotConfigStore::otherClubUseSeparatePrioritiesChanged);
}

void BotConfigStore::setOtherClubPriorityItems(const ClubPriorityLists &value)
{
    assign(m_otherClubPriorityItems, value, &BotConfigStore::otherClubPriorityItemsChanged);
}

void BotConfigStore::setLocationPriorityKeys(const QStringList &value)
{
    assign(m_locationPriorityKeys, value, &BotConfigStore::locationPriorityKeysChanged);
}

void BotConfigStore::setTitleFormat(const TitleFormatConfig &value)
{
    assign(m_titleFormat, value, &BotConfigStore::titleFormatChanged);
}

void BotConfigStore::setReminderLookAheadDays(int value)
{
    assign(m_reminderLookAheadDays, value, &BotConfigStore::reminderLookAheadDaysChanged);
}

void BotConfigStore::setReminderOffsetMinutes(int value)
{
    assign(m_reminderOffsetMinutes, value, &BotConfigStore::reminderOffsetMinutesChanged);
}

void BotConfigStore::setBookedReminderAction(BookedReminderAction value)
{
    assign(m_bookedReminderAction, value, &BotConfigStore::bookedReminderActionChanged);
}

void BotConfigStore::setConflictReminderAction(ConflictReminderAction value)
{
    assign(m_conflictReminderAction, value, &BotConfigStore::conflictReminderActionChanged);
}

void BotConfigStore::setRemovePastCalendarEvents(bool value)
{
    assign(m_removePastCalendarEvents, value, &BotConfigStore::removePastCalendarEventsChanged);
}

void BotConfigStore::setCalendarAccountId(const OptionalText &value)
{
    assign(m_calendarAccountId, value, &BotConfigStore::calendarAccountIdChanged);
}

void BotConfigStore::setAutoResolveConflicts(bool value)
{
    assign(m_autoResolveConflicts, value, &BotConfigStore::autoResolveConflictsChanged);
}

void BotConfigStore::setSyncOnLaunch(bool value)
{
    assign(m_syncOnLaunch, value, &BotConfigStore::syncOnLaunchChanged);
}

void BotConfigStore::setMaxSyncsPerHour(int value)
{
    assign(m_maxSyncsPerHour, value, &BotConfigStore::maxSyncsPerHourChanged);
}

void BotConfigStore::setBackgroundSyncEnabled(bool value)
{
    assign(m_backgroundSyncEnabled, value, &BotConfigStore::backgroundSyncEnabledChanged);
}

void BotConfigStore::setBackgroundSyncInterval(int value)
{
    assign(m_backgroundSyncInterval, value, &BotConfigStore::backgroundSyncIntervalChanged);
}

void BotConfigStore::setBookNowThreshold(int value)
{
    assign(m_bookNowThreshold, value, &BotConfigStore::bookNowThresholdChanged);
}

void BotConfigStore::setBookNowPrevRespectSchedule(bool value)
{
    assign(m_bookNowPrevRespectSchedule, value, &BotConfigStore::bookNowPrevRespectScheduleChanged);
}

void BotConfigStore::setBookNowNextRespectSchedule(bool value)
{
    assign(m_bookNowNextRespectSchedule, value, &BotConfigStore::bookNowNextRespectScheduleChanged);
}

void BotConfigStore::setBookNowBookAllPrevious(bool value)
{
    assign(m_bookNowBookAllPrevious, value, &BotConfigStore::bookNowBookAllPreviousChanged);
}

void BotConfigStore::setBookNowConflictAllowBackToBack(bool value)
{
    assign(m_bookNowConflictAllowBackToBack, value,
           &BotConfigStore::bookNowConflictAllowBackToBackChanged);
}

void BotConfigStore::setBookMissedRespectSchedule(bool value)
{
    assign(m_bookMissedRespectSchedule, value, &BotConfigStore::bookMissedRespectScheduleChanged);
}

void BotConfigStore::setBookMissedAllowBackToBack(bool value)
{
    assign(m_bookMissedAllowBackToBack, value, &BotConfigStore::bookMissedAllowBackToBackChanged);
}

void BotConfigStore::setBookMissedMinBreakMinutes(int value)
{
    assign(m_bookMissedMinBreakMinutes, value, &BotConfigStore::bookMissedMinBreakMinutesChanged);
}

void BotConfigStore::setBookMissedMaxPerRun(int value)
{
    assign(m_bookMissedMaxPerRun, value, &BotConfigStore::bookMissedMaxPerRunChanged);
}

void BotConfigStore::setDuprDoubles(const QString &value)
{
    const bool changed = value != m_duprDoubles;
    assign(m_duprDoubles, value, &BotConfigStore::duprDoublesChanged);
    if (changed && !m_isApplyingLookedUpRatings)
        setDuprRatingsLookedUpAt(std::nullopt);
}

void BotConfigStore::setDuprSingles(const QString &value)
{
    const bool changed = value != m_duprSingles;
    assign(m_duprSingles, value, &BotConfigStore::duprSinglesChanged);
    if (changed && !m_isApplyingLookedUpRatings)
        setDuprRatingsLookedUpAt(std::nullopt);
}

void BotConfigStore::setDuprRatingsLookedUpAt(const OptionalDate &value)
{
    assign(m_duprRatingsLookedUpAt, value, &BotConfigStore::duprRatingsLookedUpAtChanged);
}

void BotConfigStore::setDuprSource(DUPRSource value)
{
    assign(m_duprSource, value, &BotConfigStore::duprSourceChanged);
}

void BotConfigStore::setDuprPlayerInput(const QString &value)
{
    const bool changed = value != m_duprPlayerInput;
    assign(m_duprPlayerInput, value, &BotConfigStore::duprPlayerInputChanged);
    if (changed)
        setDuprPlayerName(QString());
}

void BotConfigStore::setDuprPlayerName(const QString &value)
{
    assign(m_duprPlayerName, value, &BotConfigStore::duprPlayerNameChanged);
}

void BotConfigStore::setRememberDUPRId(bool value)
{
    assign(m_rememberDUPRId, value, &BotConfigStore::rememberDUPRIdChanged);
}

std::optional<QString> BotConfigStore::syncedDUPRId() const
{
    if (m_duprSource != DUPRSource::duprId || !m_rememberDUPRId)
        return std::nullopt;
    return DUPRId::parse(m_duprPlayerInput);
}

void BotConfigStore::applyLookedUpRatings(std::optional<double> doubles,
                                          std::optional<double> singles, const QDateTime &at)
{
    m_isApplyingLookedUpRatings = true;
    if (doubles)
        setDuprDoubles(QString::asprintf("%.3f", *doubles));
    if (singles)
        setDuprSingles(QString::asprintf("%.3f", *singles));
    setDuprRatingsLookedUpAt(at);
    m_isApplyingLookedUpRatings = false;
}

void BotConfigStore::setVelocourEmail(const QString &value)
{
    saveLogin(m_velocourEmail, value, emailAccount, &BotConfigStore::velocourEmailChanged);
}

void BotConfigStore::setVelocourPassword(const QString &value)
{
    saveLogin(m_velocourPassword, value, passwordAccount, &BotConfigStore::velocourPasswordChanged);
}

// Every assignment ends in one secret-store write of the trimmed value, also an unchanged one.
void BotConfigStore::saveLogin(QString &member, const QString &value, const QString &account,
                               void (BotConfigStore::*changed)())
{
    const QString trimmed = trimmedBlanks(value);
    assign(member, trimmed, changed);
    m_keychain.save(trimmed, account);
}

void BotConfigStore::load()
{
    readFile();
    assign(m_isLoaded, true, &BotConfigStore::isLoadedChanged);
}

void BotConfigStore::readFile()
{
    if (const auto config = ConfigFile::read(m_configPath))
        apply(*config);
}

void BotConfigStore::loadCredentials()
{
    setVelocourEmail(
        m_keychain.loadMigrating(emailAccount, m_defaults, emailAccount).value_or(QString()));
    setVelocourPassword(
        m_keychain.loadMigrating(passwordAccount, m_defaults, passwordAccount).value_or(QString()));
    forgetDUPRLogin(m_keychain, m_defaults);
}

void BotConfigStore::forgetDUPRLogin(KeychainService &keychain, UserDefaults &defaults)
{
    for (const char *account :
         {"cred_duprEmail", "cred_duprPassword", "dupr_accessToken", "dupr_refreshToken"})
        keychain.remove(QString::fromLatin1(account));
    for (const char *key :
         {"dupr_userId", "dupr_accessTokenExpiresAt", "dupr_refreshTokenExpiresAt",
          "dupr_isCookieSession", "cred_duprEmail", "cred_duprPassword"})
        defaults.remove(QString::fromLatin1(key));
}

void BotConfigStore::apply(const QJsonObject &config)
{
    setIsWoman(readBoolean(config, QStringLiteral("isWoman"), false));
    setHomeClubId(SettingsJson::integer(config.value(QStringLiteral("homeClubId"))));
    setHomeLocation(readText(config, QStringLiteral("homeLocation")));
    setHomeTimezone(readText(config, QStringLiteral("homeTimezone"), defaultTimezone));
    setAvailableClubIds(
        SettingsJson::integerList(config.value(QStringLiteral("availableClubIds"))));
    const QList<int> otherIds =
        SettingsJson::integerList(config.value(QStringLiteral("otherClubIds")))
            .value_or(QList<int>());
    setOtherClubIds(ClubIds(otherIds.begin(), otherIds.end()));
    setGroupCalendarsByLocation(
        readBoolean(config, QStringLiteral("groupCalendarsByLocation"), true));
    setMaxBookingsPerWeek(readInteger(config, QStringLiteral("maxBookingsPerWeek"), 3));
    warnIfUnresolvedClubIds();
    applyDUPR(config);
    applyNumbers(config);
    applyReminderActions(config);
    applyTitleFormat(config);
    applySchedule(config);
    applyPriorities(config);
}

void BotConfigStore::applyDUPR(const QJsonObject &config)
{
    setDuprDoubles(readText(config, QStringLiteral("duprDoubles")));
    setDuprSingles(readText(config, QStringLiteral("duprSingles")));
    // After the ratings, whose write clears it.
    setDuprRatingsLookedUpAt(
        SettingsJson::date(config.value(QStringLiteral("duprRatingsLookedUpAt"))));
    setRememberDUPRId(readBoolean(config, QStringLiteral("rememberDUPRId"), true));
    setDuprPlayerInput(readText(config, QStringLiteral("duprPlayerInput")));
    // After the input, whose write empties it.
    setDuprPlayerName(readText(config, QStringLiteral("duprPlayerName")));

    const auto source = fromRawValue<DUPRSource>(readText(config, QStringLiteral("duprSource")));
    if (source)
        setDuprSource(*source);
    else if (!m_duprPlayerInput.isEmpty())
        setDuprSource(DUPRSource::duprId);
    else if (!m_duprDoubles.isEmpty() || !m_duprSingles.isEmpty())
        setDuprSource(DUPRSource::manual);
    else
        setDuprSource(DUPRSource::duprId);
}

void BotConfigStore::applyNumbers(const QJsonObject &config)
{
    setReminderLookAheadDays(
        readBounded(config, QStringLiteral("reminderLookAheadDays"), 14, lookAheadDaysBounds));
    setReminderOffsetMinutes(
        readBounded(config, QStringLiteral("reminderOffsetMinutes"), 1, reminderOffsetBounds));
    setRemovePastCalendarEvents(
        readBoolean(config, QStringLiteral("removePastCalendarEvents"), false));
    setCalendarAccountId(SettingsJson::text(config.value(QStringLiteral("calendarAccountId"))));
    setAutoResolveConflicts(readBoolean(config, QStringLiteral("autoResolveConflicts"), false));
    setSyncOnLaunch(readBoolean(config, QStringLiteral("syncOnLaunch"), false));
    setMaxSyncsPerHour(readInteger(config, QStringLiteral("maxSyncsPerHour"), 2));
    setBackgroundSyncEnabled(readBoolean(config, QStringLiteral("backgroundSyncEnabled"), false));
    const int interval = readInteger(config, QStringLiteral("backgroundSyncInterval"), 60);
    setBackgroundSyncInterval(backgroundSyncIntervalChoices.contains(interval) ? interval : 60);
    setBookNowThreshold(
        readBounded(config, QStringLiteral("bookNowThreshold"), 5, bookNowThresholdBounds));
    setBookNowPrevRespectSchedule(
        readBoolean(config, QStringLiteral("bookNowPrevRespectSchedule"), true));
    setBookNowNextRespectSchedule(
        readBoolean(config, QStringLiteral("bookNowNextRespectSchedule"), true));
    setBookNowBookAllPrevious(readBoolean(config, QStringLiteral("bookNowBookAllPrevious"), false));
    setBookNowConflictAllowBackToBack(
        readBoolean(config, QStringLiteral("bookNowConflictAllowBackToBack"), true));
    setBookMissedRespectSchedule(
        readBoolean(config, QStringLiteral("bookMissedRespectSchedule"), true));
    setBookMissedAllowBackToBack(
        readBoolean(config, QStringLiteral("bookMissedAllowBackToBack"), true));
    setBookMissedMinBreakMinutes(
        readBounded(config, QStringLiteral("bookMissedMinBreakMinutes"), 30, minBreakBounds));
    setBookMissedMaxPerRun(readInteger(config, QStringLiteral("bookMissedMaxPerRun"), 5));
}

void BotConfigStore::applyReminderActions(const QJsonObject &config)
{
    const QString booked = readText(config, QStringLiteral("bookedReminderAction"));
    const auto legacyDelete =
        SettingsJson::boolean(config.value(QStringLiteral("autoDeleteRemindersAfterBooking")));
    if (booked == QStringLiteral("complete"))
        setBookedReminderAction(BookedReminderAction::markComplete);
    else if (booked == QStringLiteral("delete"))
        setBookedReminderAction(BookedReminderAction::deleteReminder);
    else if (legacyDelete)
        setBookedReminderAction(*legacyDelete ? BookedReminderAction::deleteReminder
                                              : BookedReminderAction::markComplete);

    const QString conflict = readText(config, QStringLiteral("conflictReminderAction"));
    if (conflict == QStringLiteral("delete"))
        setConflictReminderAction(ConflictReminderAction::deleteReminder);
    else if (conflict == QStringLiteral("complete"))
        setConflictReminderAction(ConflictReminderAction::markComplete);
}

void BotConfigStore::applyTitleFormat(const QJsonObject &config)
{
    const QJsonValue stored = config.value(QStringLiteral("titleFormat"));
    if (!stored.isObject())
        return;
    const auto format = TitleFormatConfig::fromJson(stored.toObject());
    if (!format)
        return;
    m_savedTitleFormat = *format;
    setTitleFormat(*format);
}

void BotConfigStore::applySchedule(const QJsonObject &config)
{
    const QJsonValue current = config.value(QStringLiteral("weekdaySchedule"));
    if (current.isObject() && allValuesAreObjects(current.toObject())) {
        WeekdaySchedule schedule = DayScheduleEntry::defaultWeekdaySchedule();
        const QJsonObject days = current.toObject();
        for (auto it = days.begin(); it != days.end(); ++it) {
            const QJsonObject day = it.value().toObject();
            schedule.insert(it.key(),
                            DayScheduleEntry{
                                readBoolean(day, QStringLiteral("enabled"), false),
                                readText(day, QStringLiteral("startTime"), QStringLiteral("07:00")),
                                readText(day, QStringLiteral("endTime"), QStringLiteral("20:00")),
                                readInteger(day, QStringLiteral("maxPerDay"), 2)});
        }
        setWeekdaySchedule(schedule);
        return;
    }

    const QJsonValue older = config.value(QStringLiteral("preferredSchedule"));
    const QJsonObject olderDays = older.toObject();
    if (!older.isObject() || !std::all_of(olderDays.begin(), olderDays.end(), isListOfTextObjects))
        return;
    const int maxPerDay = readInteger(config, QStringLiteral("maxBookingsPerDay"), 2);
    WeekdaySchedule schedule = DayScheduleEntry::defaultWeekdaySchedule();
    for (auto it = olderDays.begin(); it != olderDays.end(); ++it) {
        const QJsonArray windows = it.value().toArray();
        if (windows.isEmpty())
            continue;
        const QJsonObject first = windows.first().toObject();
        schedule.insert(it.key(),
                        DayScheduleEntry{
                            true, readText(first, QStringLiteral("start"), QStringLiteral("07:00")),
                            readText(first, QStringLiteral("end"), QStringLiteral("20:00")),
                            maxPerDay});
    }
    setWeekdaySchedule(schedule);
}

void BotConfigStore::applyPriorities(const QJsonObject &config)
{
    const QStringList priorities =
        SettingsJson::textList(config.value(QStringLiteral("priorities"))).value_or(QStringList());
    QStringList locationKeys;
    for (const QString &key :
         SettingsJson::textList(config.value(QStringLiteral("locationPriorityKeys")))
             .value_or(QStringList())) {
        if (SessionFamily::isLocationSpecific(key))
            locationKeys.append(key);
    }
    setLocationPriorityKeys(locationKeys);

    const QStringList known = sessionTypeKeys() + locationKeys;
    QStringList enabled = knownOnly(priorities, known);
    if (enabled.isEmpty())
        enabled = sessionTypeKeys();
    setPriorityItems(buildPriorityItems(enabled, locationKeys));

    ClubIds useSeparate;
    ClubPriorityLists lists;
    const QJsonValue clubs = config.value(QStringLiteral("otherClubPriorities"));
    if (clubs.isObject() && allValuesAreObjects(clubs.toObject())) {
        const QJsonObject clubObjects = clubs.toObject();
        for (auto it = clubObjects.begin(); it != clubObjects.end(); ++it) {
            const auto clubId = decimalClubId(it.key());
            if (!clubId)
                continue;
            const QJsonObject club = it.value().toObject();
            const QStringList clubKeys =
                knownOnly(SettingsJson::textList(club.value(QStringLiteral("priorities")))
                              .value_or(QStringList()),
                          known);
            lists.insert(*clubId, buildPriorityItems(clubKeys, locationKeys));
            if (club.value(QStringLiteral("enabled")) == QJsonValue(true))
                useSeparate.insert(*clubId);
        }
    }
    setOtherClubUseSeparatePriorities(useSeparate);
    setOtherClubPriorityItems(lists);
}

QJsonObject BotConfigStore::configDictionary() const
{
    QJsonObject config;
    config.insert(QStringLiteral("isWoman"), m_isWoman);
    if (m_homeClubId)
        config.insert(QStringLiteral("homeClubId"), *m_homeClubId);
    config.insert(QStringLiteral("homeLocation"), m_homeLocation);
    config.insert(QStringLiteral("homeTimezone"), m_homeTimezone);
    if (m_availableClubIds)
        config.insert(QStringLiteral("availableClubIds"), intArray(*m_availableClubIds));
    QList<int> otherIds(m_otherClubIds.begin(), m_otherClubIds.end());
    std::sort(otherIds.begin(), otherIds.end());
    config.insert(QStringLiteral("otherClubIds"), intArray(otherIds));
    config.insert(QStringLiteral("groupCalendarsByLocation"), m_groupCalendarsByLocation);
    config.insert(QStringLiteral("maxBookingsPerWeek"), m_maxBookingsPerWeek);
    config.insert(QStringLiteral("duprDoubles"), m_duprDoubles);
    config.insert(QStringLiteral("duprSingles"), m_duprSingles);
    if (m_duprRatingsLookedUpAt)
        config.insert(QStringLiteral("duprRatingsLookedUpAt"),
                      SettingsJson::seconds(*m_duprRatingsLookedUpAt));
    config.insert(QStringLiteral("rememberDUPRId"), m_rememberDUPRId);
    if (m_rememberDUPRId) {
        config.insert(QStringLiteral("duprPlayerInput"), m_duprPlayerInput);
        config.insert(QStringLiteral("duprPlayerName"), m_duprPlayerName);
    }
    config.insert(QStringLiteral("duprSource"), rawValue(m_duprSource));
    config.insert(QStringLiteral("reminderLookAheadDays"), m_reminderLookAheadDays);
    config.insert(QStringLiteral("reminderOffsetMinutes"), m_reminderOffsetMinutes);
    config.insert(QStringLiteral("removePastCalendarEvents"), m_removePastCalendarEvents);
    if (m_calendarAccountId)
        config.insert(QStringLiteral("calendarAccountId"), *m_calendarAccountId);
    config.insert(QStringLiteral("autoResolveConflicts"), m_autoResolveConflicts);
    config.insert(QStringLiteral("syncOnLaunch"), m_syncOnLaunch);
    config.insert(QStringLiteral("maxSyncsPerHour"), m_maxSyncsPerHour);
    config.insert(QStringLiteral("backgroundSyncEnabled"), m_backgroundSyncEnabled);
    config.insert(QStringLiteral("backgroundSyncInterval"), m_backgroundSyncInterval);
    config.insert(QStringLiteral("bookNowThreshold"), m_bookNowThreshold);
    config.insert(QStringLiteral("bookNowPrevRespectSchedule"), m_bookNowPrevRespectSchedule);
    config.insert(QStringLiteral("bookNowNextRespectSchedule"), m_bookNowNextRespectSchedule);
    config.insert(QStringLiteral("bookNowBookAllPrevious"), m_bookNowBookAllPrevious);
    config.insert(QStringLiteral("bookNowConflictAllowBackToBack"),
                  m_bookNowConflictAllowBackToBack);
    config.insert(QStringLiteral("bookMissedRespectSchedule"), m_bookMissedRespectSchedule);
    config.insert(QStringLiteral("bookMissedAllowBackToBack"), m_bookMissedAllowBackToBack);
    config.insert(QStringLiteral("bookMissedMinBreakMinutes"), m_bookMissedMinBreakMinutes);
    config.insert(QStringLiteral("bookMissedMaxPerRun"), m_bookMissedMaxPerRun);
    config.insert(QStringLiteral("bookedReminderAction"),
                  m_bookedReminderAction == BookedReminderAction::deleteReminder
                      ? QStringLiteral("delete")
                      : QStringLiteral("complete"));
    config.insert(QStringLiteral("conflictReminderAction"),
                  m_conflictReminderAction == ConflictReminderAction::markComplete
                      ? QStringLiteral("complete")
                      : QStringLiteral("delete"));
    config.insert(QStringLiteral("titleFormat"), m_titleFormat.toJson());
    config.insert(QStringLiteral("weekdaySchedule"), buildScheduleDict());
    config.insert(QStringLiteral("priorities"),
                  QJsonArray::fromStringList(enabledKeys(m_priorityItems)));
    config.insert(QStringLiteral("locationPriorityKeys"),
                  QJsonArray::fromStringList(m_locationPriorityKeys));
    config.insert(QStringLiteral("otherClubPriorities"), buildOtherClubPrioritiesDict());
    int maxPerDay = m_weekdaySchedule.isEmpty() ? 2 : 0;
    for (const DayScheduleEntry &day : m_weekdaySchedule)
        maxPerDay = std::max(maxPerDay, day.maxPerDay);
    config.insert(QStringLiteral("maxBookingsPerDay"), maxPerDay);
    return config;
}

QJsonObject BotConfigStore::buildScheduleDict() const
{
    QJsonObject days;
    for (auto it = m_weekdaySchedule.begin(); it != m_weekdaySchedule.end(); ++it)
        days.insert(it.key(), it.value().toJson());
    return days;
}

QJsonObject BotConfigStore::buildOtherClubPrioritiesDict() const
{
    QJsonObject clubs;
    for (auto it = m_otherClubPriorityItems.begin(); it != m_otherClubPriorityItems.end(); ++it)
        clubs.insert(QString::number(it.key()),
                     QJsonObject{{QStringLiteral("enabled"),
                                  m_otherClubUseSeparatePriorities.contains(it.key())},
                                 {QStringLiteral("priorities"),
                                  QJsonArray::fromStringList(enabledKeys(it.value()))}});
    return clubs;
}

void BotConfigStore::save(bool silent)
{
    const std::optional<TitleFormatConfig> previous = m_savedTitleFormat;
    const QJsonObject base = ConfigFile::read(m_configPath).value_or(QJsonObject());
    if (const auto error =
            ConfigFile::write(m_configPath, ConfigFile::merged(base, configDictionary()))) {
        showStatus(QStringLiteral("Config save failed: ") + *error, true);
        return;
    }
    if (!silent)
        showStatus(QStringLiteral("Saved ✓"), false);
    if (previous && *previous != m_titleFormat)
        logTitleFormatChange(*previous, m_titleFormat);
    m_savedTitleFormat = m_titleFormat;
}

void BotConfigStore::showStatus(const QString &text, bool isError)
{
    assign(m_saveStatus, text, &BotConfigStore::saveStatusChanged);
    assign(m_saveIsError, isError, &BotConfigStore::saveIsErrorChanged);
    QTimer::singleShot(statusClearDelayMs, this, [this] {
        assign(m_saveStatus, QString(), &BotConfigStore::saveStatusChanged);
    });
}

void BotConfigStore::applyTitleFormatSilently(const TitleFormatConfig &format)
{
    m_savedTitleFormat = format;
    setTitleFormat(format);
}

void BotConfigStore::resetToDefaults()
{
    setHomeClubId(std::nullopt);
    setHomeLocation(QString());
    setHomeTimezone(defaultTimezone);
    setOtherClubIds({});
    setGroupCalendarsByLocation(true);
    setIsWoman(false);
    setMaxBookingsPerWeek(20);
    setWeekdaySchedule(DayScheduleEntry::defaultWeekdaySchedule());
    setPriorityItems(defaultPriorityItems());
    setOtherClubUseSeparatePriorities({});
    setOtherClubPriorityItems({});
    setLocationPriorityKeys({});
    setReminderLookAheadDays(14);
    setReminderOffsetMinutes(1);
    setBookedReminderAction(BookedReminderAction::markComplete);
    setConflictReminderAction(ConflictReminderAction::deleteReminder);
    setRemovePastCalendarEvents(false);
    setAutoResolveConflicts(false);
    setSyncOnLaunch(false);
    setMaxSyncsPerHour(2);
    setBackgroundSyncEnabled(false);
    setBackgroundSyncInterval(60);
    setBookNowThreshold(5);
    setBookNowPrevRespectSchedule(true);
    setBookNowNextRespectSchedule(true);
    setBookNowBookAllPrevious(false);
    setBookNowConflictAllowBackToBack(true);
    setBookMissedRespectSchedule(true);
    setBookMissedAllowBackToBack(true);
    setBookMissedMinBreakMinutes(30);
    setBookMissedMaxPerRun(5);
    setDuprDoubles(QString());
    setDuprSingles(QString());
    setRememberDUPRId(true);
    setDuprSource(DUPRSource::duprId);
    setTitleFormat(TitleFormatConfig::defaultFormat());
    save(true);
}

BotConfigStore::PriorityList BotConfigStore::buildPriorityItems(const QStringList &enabled,
                                                                const QStringList &extraKeys)
{
    PriorityList items;
    for (const QString &key : enabled)
        items.append(std::make_shared<PriorityItem>(key, true));
    for (const QString &key : sessionTypeKeys() + extraKeys) {
        if (!enabled.contains(key))
            items.append(std::make_shared<PriorityItem>(key, false));
    }
    return items;
}

BotConfigStore::PriorityList BotConfigStore::defaultPriorityItems()
{
    return buildPriorityItems(sessionTypeKeys(), {});
}

BotConfigStore::PriorityList BotConfigStore::reorderVisible(const PriorityList &items,
                                                            const QStringList &visible,
                                                            const QList<int> &from, int to)
{
    PriorityList shown;
    for (const QString &key : visible) {
        const auto row = std::find_if(items.begin(), items.end(), [&key](const PriorityRow &item) {
            return item->key() == key;
        });
        if (row != items.end())
            shown.append(*row);
    }

    PriorityList moved;
    PriorityList rest;
    qsizetype insertAt = 0;
    for (qsizetype offset = 0; offset < shown.size(); ++offset) {
        if (from.contains(offset)) {
            moved.append(shown.at(offset));
        } else {
            rest.append(shown.at(offset));
            if (offset < to)
                ++insertAt;
        }
    }
    PriorityList reordered = rest.mid(0, insertAt) + moved + rest.mid(insertAt);

    PriorityList result;
    qsizetype next = 0;
    for (const PriorityRow &item : items) {
        if (visible.contains(item->key()) && next < reordered.size())
            result.append(reordered.at(next++));
        else
            result.append(item);
    }
    return regrouped(result);
}

void BotConfigStore::togglePriorityEnabled(const PriorityRow &item)
{
    item->setEnabled(!item->enabled());
    setPriorityItems(regrouped(m_priorityItems));
}

void BotConfigStore::toggleOtherClubPriorityEnabled(const PriorityRow &item, int clubId)
{
    item->setEnabled(!item->enabled());
    if (!m_otherClubPriorityItems.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems;
    lists.insert(clubId, regrouped(lists.value(clubId)));
    setOtherClubPriorityItems(lists);
}

void BotConfigStore::setUseSeparatePriorities(bool useSeparate, int clubId)
{
    ClubIds clubs = m_otherClubUseSeparatePriorities;
    if (!useSeparate) {
        clubs.remove(clubId);
        setOtherClubUseSeparatePriorities(clubs);
        return;
    }
    clubs.insert(clubId);
    setOtherClubUseSeparatePriorities(clubs);
    if (m_otherClubPriorityItems.contains(clubId))
        return;
    PriorityList copy;
    for (const PriorityRow &item : m_priorityItems)
        copy.append(std::make_shared<PriorityItem>(item->key(), item->enabled()));
    ClubPriorityLists lists = m_otherClubPriorityItems;
    lists.insert(clubId, copy);
    setOtherClubPriorityItems(lists);
}

void BotConfigStore::moveVisiblePriority(const QStringList &visible, const QList<int> &from, int to)
{
    setPriorityItems(reorderVisible(m_priorityItems, visible, from, to));
}

void BotConfigStore::moveVisibleOtherClubPriority(const QStringList &visible,
                                                  const QList<int> &from, int to, int clubId)
{
    if (!m_otherClubPriorityItems.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems;
    lists.insert(clubId, reorderVisible(lists.value(clubId), visible, from, to));
    setOtherClubPriorityItems(lists);
}

QStringList BotConfigStore::trackedSlugs() const
{
    QList<int> tracked(m_otherClubIds.begin(), m_otherClubIds.end());
    if (m_homeClubId)
        tracked.prepend(*m_homeClubId);
    QStringList slugs;
    for (const int id : tracked) {
        if (const auto club = Club::known(id))
            slugs.append(SessionFamily::clubSlug(club->name));
    }
    slugs.append(SessionFamily::clubSlug(m_homeLocation));
    return slugs;
}

void BotConfigStore::registerLocationKeys(const QStringList &keys)
{
    const QStringList slugs = trackedSlugs();
    const auto isTracked = [&slugs](const QString &key) {
        const auto slug = SessionFamily::clubSlugOfKey(key);
        return slug && slugs.contains(*slug);
    };

    QStringList newKeys;
    for (const QString &key : keys) {
        if (SessionFamily::isLocationSpecific(key) && !m_locationPriorityKeys.contains(key) &&
            !newKeys.contains(key))
            newKeys.append(key);
    }
    QStringList candidates;
    for (const QString &key : m_locationPriorityKeys + newKeys) {
        if (isTracked(key))
            candidates.append(key);
    }
    if (candidates == m_locationPriorityKeys)
        return;

    setLocationPriorityKeys(candidates);
    QStringList added;
    std::copy_if(newKeys.begin(), newKeys.end(), std::back_inserter(added), isTracked);
    const auto pruned = [&](const PriorityList &items) {
        PriorityList result;
        std::copy_if(
            items.begin(), items.end(), std::back_inserter(result), [&](const PriorityRow &item) {
                return !SessionFamily::isLocationSpecific(item->key()) || isTracked(item->key());
            });
        for (const QString &key : added)
            result.append(std::make_shared<PriorityItem>(key, false));
        return result;
    };
    setPriorityItems(pruned(m_priorityItems));
    ClubPriorityLists lists;
    for (auto it = m_otherClubPriorityItems.begin(); it != m_otherClubPriorityItems.end(); ++it)
        lists.insert(it.key(), pruned(it.value()));
    setOtherClubPriorityItems(lists);
    save(true);
}

QList<int> BotConfigStore::syncedOtherClubIds() const
{
    QList<Club> clubs;
    for (const Club &club : Club::known()) {
        if (m_otherClubIds.contains(club.id))
            clubs.append(club);
    }
    std::stable_sort(clubs.begin(), clubs.end(), [](const Club &left, const Club &right) {
        return left.shortLabel() < right.shortLabel();
    });
    QList<int> ids;
    for (const Club &club : clubs.mid(0, 10))
        ids.append(club.id);
    return ids;
}

void BotConfigStore::warnIfUnresolvedClubIds()
{
    const auto entry =
        SettingsChangeEntries::unresolvedClubIds(m_homeClubId, m_otherClubIds, m_clock.now());
    if (!entry)
        return;
    LogStore *log = &m_logStore;
    QTimer::singleShot(0, log, [log, entry = *entry] { log->add(entry); });
}

void BotConfigStore::logTitleFormatChange(const TitleFormatConfig &from,
                                          const TitleFormatConfig &to)
{
    const auto entry = SettingsChangeEntries::titleFormatChanged(from, to, m_clock.now());
    if (!entry)
        return;
    LogStore *log = &m_logStore;
    QTimer::singleShot(0, log, [log, entry = *entry] { log->add(entry); });
}
