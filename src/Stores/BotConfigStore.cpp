#include "Stores/BotConfigStore.h"

#include "Models/Club.h"
#include "Models/DUPRId.h"
#include "Platform/KeychainService.h"
#include "Platform/Sleeper.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionType.h"
#include "Stores/ConfigFile.h"
#include "Stores/LogStore.h"
#include "Stores/SettingsChangeEntries.h"
#include "Stores/SettingsJson.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds statusClearDelay{3000};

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
                               Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_configPath(std::move(configPath))
    , m_defaults(defaults)
    , m_keychain(keychain)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_sleeper(sleeper)
{
    readFile();
    loadCredentials();
    set(m_isLoaded, true);
}

BotConfigStore &BotConfigStore::shared()
{
    static BotConfigStore store(ConfigFile::defaultPath(), UserDefaults::standard(),
                                KeychainService::shared(), LogStore::shared(),
                                SystemClock::shared(), SystemSleeper::shared());
    return store;
}

void BotConfigStore::forgetRatingsLookUp()
{
    if (!m_isApplyingLookedUpRatings)
        setDuprRatingsLookedUpAt(std::nullopt);
}

void BotConfigStore::forgetPlayerName()
{
    setDuprPlayerName(QString());
}

std::optional<QString> BotConfigStore::syncedDUPRId() const
{
    if (m_duprSource.value != DUPRSource::duprId || !m_rememberDUPRId.value)
        return std::nullopt;
    return DUPRId::parse(m_duprPlayerInput.value);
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
    saveLogin(m_velocourEmail, value);
}

void BotConfigStore::setVelocourPassword(const QString &value)
{
    saveLogin(m_velocourPassword, value);
}

// Every assignment ends in one secret-store write of the trimmed value, also an unchanged one.
void BotConfigStore::saveLogin(Setting<QString> &login, const QString &value)
{
    const QString trimmed = trimmedBlanks(value);
    set(login, trimmed);
    m_keychain.save(trimmed, login.key);
}

void BotConfigStore::load()
{
    readFile();
    set(m_isLoaded, true);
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
    else if (!m_duprPlayerInput.value.isEmpty())
        setDuprSource(DUPRSource::duprId);
    else if (!m_duprDoubles.value.isEmpty() || !m_duprSingles.value.isEmpty())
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
    insert(config, m_isWoman);
    if (m_homeClubId.value)
        config.insert(m_homeClubId.key, *m_homeClubId.value);
    insert(config, m_homeLocation);
    insert(config, m_homeTimezone);
    if (m_availableClubIds.value)
        config.insert(m_availableClubIds.key, intArray(*m_availableClubIds.value));
    QList<int> otherIds(m_otherClubIds.value.begin(), m_otherClubIds.value.end());
    std::sort(otherIds.begin(), otherIds.end());
    config.insert(m_otherClubIds.key, intArray(otherIds));
    insert(config, m_groupCalendarsByLocation);
    insert(config, m_maxBookingsPerWeek);
    insert(config, m_duprDoubles);
    insert(config, m_duprSingles);
    if (m_duprRatingsLookedUpAt.value)
        config.insert(m_duprRatingsLookedUpAt.key,
                      SettingsJson::seconds(*m_duprRatingsLookedUpAt.value));
    insert(config, m_rememberDUPRId);
    if (m_rememberDUPRId.value) {
        insert(config, m_duprPlayerInput);
        insert(config, m_duprPlayerName);
    }
    config.insert(m_duprSource.key, rawValue(m_duprSource.value));
    insert(config, m_reminderLookAheadDays);
    insert(config, m_reminderOffsetMinutes);
    insert(config, m_removePastCalendarEvents);
    if (m_calendarAccountId.value)
        config.insert(m_calendarAccountId.key, *m_calendarAccountId.value);
    insert(config, m_autoResolveConflicts);
    insert(config, m_syncOnLaunch);
    insert(config, m_maxSyncsPerHour);
    insert(config, m_backgroundSyncEnabled);
    insert(config, m_backgroundSyncInterval);
    insert(config, m_bookNowThreshold);
    insert(config, m_bookNowPrevRespectSchedule);
    insert(config, m_bookNowNextRespectSchedule);
    insert(config, m_bookNowBookAllPrevious);
    insert(config, m_bookNowConflictAllowBackToBack);
    insert(config, m_bookMissedRespectSchedule);
    insert(config, m_bookMissedAllowBackToBack);
    insert(config, m_bookMissedMinBreakMinutes);
    insert(config, m_bookMissedMaxPerRun);
    config.insert(m_bookedReminderAction.key,
                  m_bookedReminderAction.value == BookedReminderAction::deleteReminder
                      ? QStringLiteral("delete")
                      : QStringLiteral("complete"));
    config.insert(m_conflictReminderAction.key,
                  m_conflictReminderAction.value == ConflictReminderAction::markComplete
                      ? QStringLiteral("complete")
                      : QStringLiteral("delete"));
    config.insert(m_titleFormat.key, m_titleFormat.value.toJson());
    config.insert(m_weekdaySchedule.key, buildScheduleDict());
    config.insert(m_priorityItems.key,
                  QJsonArray::fromStringList(enabledKeys(m_priorityItems.value)));
    config.insert(m_locationPriorityKeys.key,
                  QJsonArray::fromStringList(m_locationPriorityKeys.value));
    config.insert(m_otherClubPriorityItems.key, buildOtherClubPrioritiesDict());
    int maxPerDay = m_weekdaySchedule.value.isEmpty() ? 2 : 0;
    for (const DayScheduleEntry &day : m_weekdaySchedule.value)
        maxPerDay = std::max(maxPerDay, day.maxPerDay);
    config.insert(QStringLiteral("maxBookingsPerDay"), maxPerDay);
    return config;
}

QJsonObject BotConfigStore::buildScheduleDict() const
{
    QJsonObject days;
    for (auto it = m_weekdaySchedule.value.begin(); it != m_weekdaySchedule.value.end(); ++it)
        days.insert(it.key(), it.value().toJson());
    return days;
}

QJsonObject BotConfigStore::buildOtherClubPrioritiesDict() const
{
    QJsonObject clubs;
    for (auto it = m_otherClubPriorityItems.value.begin();
         it != m_otherClubPriorityItems.value.end(); ++it)
        clubs.insert(QString::number(it.key()),
                     QJsonObject{{QStringLiteral("enabled"),
                                  m_otherClubUseSeparatePriorities.value.contains(it.key())},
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

// Each status gets its own clearing, which empties whatever text shows by then; a clearing whose
// store is gone is dropped.
void BotConfigStore::showStatus(const QString &text, bool isError)
{
    set(m_saveStatus, text);
    set(m_saveIsError, isError);
    QCoro::connect(m_sleeper.sleep(statusClearDelay, CancellationToken::none()), this,
                   [this] { set(m_saveStatus, QString()); });
}

void BotConfigStore::applyTitleFormatSilently(const TitleFormatConfig &format)
{
    m_savedTitleFormat = format;
    setTitleFormat(format);
}

void BotConfigStore::resetToDefaults()
{
    restore(m_homeClubId);
    restore(m_homeLocation);
    restore(m_homeTimezone);
    restore(m_otherClubIds);
    restore(m_groupCalendarsByLocation);
    restore(m_isWoman);
    restore(m_maxBookingsPerWeek);
    restore(m_weekdaySchedule);
    restore(m_priorityItems);
    restore(m_otherClubUseSeparatePriorities);
    restore(m_otherClubPriorityItems);
    restore(m_locationPriorityKeys);
    restore(m_reminderLookAheadDays);
    restore(m_reminderOffsetMinutes);
    restore(m_bookedReminderAction);
    restore(m_conflictReminderAction);
    restore(m_removePastCalendarEvents);
    restore(m_autoResolveConflicts);
    restore(m_syncOnLaunch);
    restore(m_maxSyncsPerHour);
    restore(m_backgroundSyncEnabled);
    restore(m_backgroundSyncInterval);
    restore(m_bookNowThreshold);
    restore(m_bookNowPrevRespectSchedule);
    restore(m_bookNowNextRespectSchedule);
    restore(m_bookNowBookAllPrevious);
    restore(m_bookNowConflictAllowBackToBack);
    restore(m_bookMissedRespectSchedule);
    restore(m_bookMissedAllowBackToBack);
    restore(m_bookMissedMinBreakMinutes);
    restore(m_bookMissedMaxPerRun);
    restore(m_duprDoubles);
    restore(m_duprSingles);
    restore(m_rememberDUPRId);
    restore(m_duprSource);
    restore(m_titleFormat);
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

// The row changes in place, so the list changed even when the rows keep their order.
void BotConfigStore::togglePriorityEnabled(const PriorityRow &item)
{
    item->setEnabled(!item->enabled());
    if (!set(m_priorityItems, regrouped(m_priorityItems.value)))
        Q_EMIT priorityItemsChanged();
}

void BotConfigStore::toggleOtherClubPriorityEnabled(const PriorityRow &item, int clubId)
{
    item->setEnabled(!item->enabled());
    if (!m_otherClubPriorityItems.value.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, regrouped(lists.value(clubId)));
    if (!set(m_otherClubPriorityItems, lists))
        Q_EMIT otherClubPriorityItemsChanged();
}

void BotConfigStore::setUseSeparatePriorities(bool useSeparate, int clubId)
{
    ClubIds clubs = m_otherClubUseSeparatePriorities.value;
    if (!useSeparate) {
        clubs.remove(clubId);
        setOtherClubUseSeparatePriorities(clubs);
        return;
    }
    clubs.insert(clubId);
    setOtherClubUseSeparatePriorities(clubs);
    if (m_otherClubPriorityItems.value.contains(clubId))
        return;
    PriorityList copy;
    for (const PriorityRow &item : m_priorityItems.value)
        copy.append(std::make_shared<PriorityItem>(item->key(), item->enabled()));
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, copy);
    setOtherClubPriorityItems(lists);
}

void BotConfigStore::moveVisiblePriority(const QStringList &visible, const QList<int> &from, int to)
{
    setPriorityItems(reorderVisible(m_priorityItems.value, visible, from, to));
}

void BotConfigStore::moveVisibleOtherClubPriority(const QStringList &visible,
                                                  const QList<int> &from, int to, int clubId)
{
    if (!m_otherClubPriorityItems.value.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, reorderVisible(lists.value(clubId), visible, from, to));
    setOtherClubPriorityItems(lists);
}

QStringList BotConfigStore::trackedSlugs() const
{
    QList<int> tracked(m_otherClubIds.value.begin(), m_otherClubIds.value.end());
    if (m_homeClubId.value)
        tracked.prepend(*m_homeClubId.value);
    QStringList slugs;
    for (const int id : tracked) {
        if (const auto club = Club::known(id))
            slugs.append(SessionFamily::clubSlug(club->name));
    }
    slugs.append(SessionFamily::clubSlug(m_homeLocation.value));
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
        if (SessionFamily::isLocationSpecific(key) && !m_locationPriorityKeys.value.contains(key) &&
            !newKeys.contains(key))
            newKeys.append(key);
    }
    QStringList candidates;
    for (const QString &key : m_locationPriorityKeys.value + newKeys) {
        if (isTracked(key))
            candidates.append(key);
    }
    if (candidates == m_locationPriorityKeys.value)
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
    setPriorityItems(pruned(m_priorityItems.value));
    ClubPriorityLists lists;
    for (auto it = m_otherClubPriorityItems.value.begin();
         it != m_otherClubPriorityItems.value.end(); ++it)
        lists.insert(it.key(), pruned(it.value()));
    setOtherClubPriorityItems(lists);
    save(true);
}

QList<int> BotConfigStore::syncedOtherClubIds() const
{
    QList<Club> clubs;
    for (const Club &club : Club::known()) {
        if (m_otherClubIds.value.contains(club.id))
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
    const auto entry = SettingsChangeEntries::unresolvedClubIds(
        m_homeClubId.value, m_otherClubIds.value, m_clock.now());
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
