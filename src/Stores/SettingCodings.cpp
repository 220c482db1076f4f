/*
 * Builds the pairs of functions that read a setting from the config object and write it back.
 * Simple kinds wrap one strict reading, while schedules and priority lists pass through helpers
 * that check the whole shape before taking anything from it. Some readers also consult a second
 * key: an older form of the setting, or the location keys that decide which priorities are known.
 * The club lists are read by two codings, one for the flags and one for the rows, but only the
 * second writes, fetching the flags through a callback.
 */
#include "Stores/SettingCodings.h"

#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionType.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Reads one key with a strict reading of SettingsJson and writes the value as it is.
template<typename T>
SettingCoding<T> plain(std::optional<T> (*strictRead)(const QJsonValue &))
{
    // A missing key gives an undefined JSON value, so strictRead alone decides about missing and
    // ill-formed values alike. The function pointer is captured by value, which leaves the coding
    // free of ties to its creator.
    return {
        .read = [strictRead](const QJsonObject &config,
                             const QString &key) { return strictRead(config.value(key)); },
        .write = [](QJsonObject &config, const QString &key,
                    const T &value) { config.insert(key, value); },
        .missingKeepsValue = false,
    };
}

// Missing and ill-formed values both end as the fallback, here and in the two readers below, so a
// caller cannot tell them from a stored value equal to it.
bool readBoolean(const QJsonObject &config, const QString &key, bool fallback)
{
    return SettingsJson::boolean(config.value(key)).value_or(fallback);
}

int readInteger(const QJsonObject &config, const QString &key, int fallback)
{
    return SettingsJson::integer(config.value(key)).value_or(fallback);
}

QString readText(const QJsonObject &config, const QString &key, const QString &fallback)
{
    return SettingsJson::text(config.value(key)).value_or(fallback);
}

QJsonArray intArray(const QList<int> &values)
{
    QJsonArray array;
    for (const int value : values)
        array.append(value);
    return array;
}

// The isObject test carries the weight: toObject turns any other kind of value into an empty
// object, for which all_of is true. A stored empty object passes.
bool allValuesAreObjects(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return value.isObject() &&
           std::all_of(object.begin(), object.end(),
                       [](const QJsonValueConstRef &member) { return member.isObject(); });
}

// One element of another form rejects the whole list, while an empty list passes. For example,
// [{"start": "07:00"}] is accepted and [{"start": 7}] is not.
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

using WeekdaySchedule = QMap<QString, DayScheduleEntry>;

// Days the file does not name keep their default entries; a named day's missing fields take fixed
// values, not that day's defaults.
std::optional<WeekdaySchedule> currentSchedule(const QJsonValue &stored)
{
    // A single day of another form rejects the whole value, and weekdaySchedule then tries the
    // older key. An empty object is accepted and gives the default week, so the older key is not
    // consulted.
    if (!allValuesAreObjects(stored))
        return std::nullopt;
    WeekdaySchedule schedule = DayScheduleEntry::defaultWeekdaySchedule();
    const QJsonObject days = stored.toObject();
    for (auto it = days.begin(); it != days.end(); ++it) {
        const QJsonObject day = it.value().toObject();
        // Replaces the default entry of that name, or adds one if the defaults have none. A day
        // stored as {"enabled": true} becomes enabled from 07:00 to 20:00 with a cap of 2.
        schedule.insert(
            it.key(),
            DayScheduleEntry{readBoolean(day, QStringLiteral("enabled"), false),
                             readText(day, QStringLiteral("startTime"), QStringLiteral("07:00")),
                             readText(day, QStringLiteral("endTime"), QStringLiteral("20:00")),
                             readInteger(day, QStringLiteral("maxPerDay"), 2)});
    }
    return schedule;
}

// Only the first window of a day counts; a day without one keeps its default entry.
std::optional<WeekdaySchedule> olderSchedule(const QJsonObject &config)
{
    const QJsonValue older = config.value(QStringLiteral("preferredSchedule"));
    const QJsonObject olderDays = older.toObject();
    if (!older.isObject() || !std::all_of(olderDays.begin(), olderDays.end(), isListOfTextObjects))
        return std::nullopt;
    // The older form has one cap for the whole week. It is copied into each day that has a window;
    // the other days keep the cap of their default entry.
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
    return schedule;
}

QStringList textList(const QJsonValue &value)
{
    return SettingsJson::textList(value).value_or(QStringList());
}

// Gives an empty list, never a failure, when the value is missing or is no list of texts. The
// stored order is kept.
QStringList locationKeysIn(const QJsonValue &value)
{
    QStringList keys;
    for (const QString &key : textList(value)) {
        if (SessionFamily::isLocationSpecific(key))
            keys.append(key);
    }
    return keys;
}

// The order of the keys is the order of priority, so the result follows keys, not known: B, X, A
// filtered by A, B gives B, A.
QStringList knownOnly(const QStringList &keys, const QStringList &known)
{
    QStringList result;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(result),
                 [&known](const QString &key) { return known.contains(key); });
    return result;
}

// Unwanted rows are not stored. buildPriorityItems makes them again on reading, in its own order,
// so only the order of the wanted rows lasts.
QJsonArray wantedKeys(const SettingCodings::PriorityList &items)
{
    QStringList keys;
    for (const auto &item : items) {
        if (item->enabled())
            keys.append(item->key());
    }
    return QJsonArray::fromStringList(keys);
}

// The pattern comes first because toInt also accepts surrounding spaces. The ok flag then catches
// digits too large for an int: "2147483648" matches but gives nothing. Both "+7" and "007" give 7.
std::optional<int> decimalClubId(const QString &key)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(key).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int id = key.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

// Pairs an entry with the id parsed from its key. Where two entries share an id, clubsUsingOwnList
// counts the club if either is enabled, while clubPriorityLists keeps the entry it meets last.
struct ClubEntry
{
    int clubId;
    QJsonObject entry;
};

// The entries of the club lists whose key is a club id in decimal, each one kept even where two
// spellings name one club.
QList<ClubEntry> clubEntries(const QJsonValue &stored)
{
    // One entry that is not an object empties the result for all clubs, whereas a key that is not
    // a decimal id loses only its own entry.
    QList<ClubEntry> entries;
    if (!allValuesAreObjects(stored))
        return entries;
    const QJsonObject clubs = stored.toObject();
    for (auto it = clubs.begin(); it != clubs.end(); ++it) {
        if (const auto clubId = decimalClubId(it.key()))
            entries.append({*clubId, it.value().toObject()});
    }
    return entries;
}

} // namespace

// Makes new row objects on each call, so no two results share a row. With enabled B, session types
// A, B, C and extra key X, the rows are B on, then A, C and X off.
SettingCodings::PriorityList SettingCodings::buildPriorityItems(const QStringList &enabled,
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

// The enum's raw texts double as stored keys. Changing one makes knownOnly drop that priority from
// files written with the old text.
QStringList SettingCodings::sessionTypeKeys()
{
    QStringList keys;
    for (const SessionType type : allCases<SessionType>())
        keys.append(rawValue(type));
    return keys;
}

SettingCoding<bool> SettingCodings::flag()
{
    return plain<bool>(&SettingsJson::boolean);
}

SettingCoding<int> SettingCodings::integer()
{
    return plain<int>(&SettingsJson::integer);
}

// Only the reading is replaced, and it never gives nothing: a value of the wrong form also reads
// as the given number. Writing stays that of integer.
SettingCoding<int> SettingCodings::integerMissingAs(int number)
{
    SettingCoding<int> coding = integer();
    coding.read = [number](const QJsonObject &config, const QString &key) {
        return std::optional<int>(readInteger(config, key, number));
    };
    return coding;
}

// Pulls a number outside the range to the nearer bound instead of discarding it: within 1 to 5, a
// stored 9 reads as 5 and 0 as 1. Writing does not clamp. std::clamp requires that lowest is not
// above highest.
SettingCoding<int> SettingCodings::integerWithin(int lowest, int highest)
{
    SettingCoding<int> coding = integer();
    coding.read = [lowest, highest](const QJsonObject &config,
                                    const QString &key) -> std::optional<int> {
        if (const auto number = SettingsJson::integer(config.value(key)))
            return std::clamp(*number, lowest, highest);
        return std::nullopt;
    };
    return coding;
}

// A number outside the choices is not moved to a near one: with 5, 10 and 15, a stored 12 reads as
// nothing. The choices are copied into the reader, so the caller's list need not live on.
SettingCoding<int> SettingCodings::integerAmong(QList<int> choices)
{
    SettingCoding<int> coding = integer();
    coding.read = [choices](const QJsonObject &config, const QString &key) -> std::optional<int> {
        const auto number = SettingsJson::integer(config.value(key));
        if (number && choices.contains(*number))
            return number;
        return std::nullopt;
    };
    return coding;
}

SettingCoding<QString> SettingCodings::text()
{
    return plain<QString>(&SettingsJson::text);
}

SettingCoding<QList<int>> SettingCodings::integerList()
{
    return {
        .read = [](const QJsonObject &config,
                   const QString &key) { return SettingsJson::integerList(config.value(key)); },
        .write = [](QJsonObject &config, const QString &key,
                    const QList<int> &values) { config.insert(key, intArray(values)); },
        .missingKeepsValue = false,
    };
}

SettingCoding<QSet<int>> SettingCodings::integerSet()
{
    return {
        .read = [](const QJsonObject &config, const QString &key) -> std::optional<QSet<int>> {
            const auto ids = SettingsJson::integerList(config.value(key));
            if (!ids)
                return std::nullopt;
            return QSet<int>(ids->begin(), ids->end());
        },
        .write =
            [](QJsonObject &config, const QString &key, const QSet<int> &values) {
                // A QSet has no dependable order; without the sort, the same ids could be written
                // differently from one save to the next.
                QList<int> ascending(values.begin(), values.end());
                std::sort(ascending.begin(), ascending.end());
                config.insert(key, intArray(ascending));
            },
        .missingKeepsValue = false,
    };
}

SettingCoding<QDateTime> SettingCodings::date()
{
    return {
        .read = [](const QJsonObject &config,
                   const QString &key) { return SettingsJson::date(config.value(key)); },
        .write = [](QJsonObject &config, const QString &key,
                    const QDateTime &value) { config.insert(key, SettingsJson::seconds(value)); },
        .missingKeepsValue = false,
    };
}

SettingCoding<BookedReminderAction> SettingCodings::bookedReminderAction()
{
    SettingCoding<BookedReminderAction> coding = caseText<BookedReminderAction>();
    // The capture copies the old reader before the assignment replaces it, so the new one can call
    // it without calling itself.
    coding.read = [readCase = coding.read](const QJsonObject &config, const QString &key) {
        if (const auto action = readCase(config, key))
            return action;
        // Reached when the setting's own key is missing or holds an unknown text. A true flag
        // means deleting and a false one marking complete; without the flag the result is nothing,
        // and missingKeepsValue, inherited from caseText, stays true.
        const auto deletes =
            SettingsJson::boolean(config.value(QStringLiteral("autoDeleteRemindersAfterBooking")));
        if (!deletes)
            return std::optional<BookedReminderAction>();
        return std::optional(*deletes ? BookedReminderAction::deleteReminder
                                      : BookedReminderAction::markComplete);
    };
    return coding;
}

SettingCoding<TitleFormatConfig> SettingCodings::titleFormat()
{
    return {
        .read = [](const QJsonObject &config,
                   const QString &key) -> std::optional<TitleFormatConfig> {
            const QJsonValue stored = config.value(key);
            // Without this test a value of another form would become an empty object and be read
            // as a title format, instead of counting as missing.
            if (!stored.isObject())
                return std::nullopt;
            return TitleFormatConfig::fromJson(stored.toObject());
        },
        .write = [](QJsonObject &config, const QString &key,
                    const TitleFormatConfig &value) { config.insert(key, value.toJson()); },
        .missingKeepsValue = true,
    };
}

SettingCoding<WeekdaySchedule> SettingCodings::weekdaySchedule()
{
    return {
        .read =
            [](const QJsonObject &config, const QString &key) {
                // The current form wins whenever it is usable as a whole; the two forms are never
                // mixed day by day.
                if (auto schedule = currentSchedule(config.value(key)))
                    return schedule;
                return olderSchedule(config);
            },
        .write =
            [](QJsonObject &config, const QString &key, const WeekdaySchedule &schedule) {
                QJsonObject days;
                // Starts at 0 so that the largest cap wins: caps of 1, 3 and 2 write 3. An empty
                // schedule writes 2, the number olderSchedule also assumes when the key is
                // missing.
                int maxPerDay = schedule.isEmpty() ? 2 : 0;
                for (auto it = schedule.begin(); it != schedule.end(); ++it) {
                    days.insert(it.key(), it.value().toJson());
                    maxPerDay = std::max(maxPerDay, it.value().maxPerDay);
                }
                config.insert(key, days);
                config.insert(QStringLiteral("maxBookingsPerDay"), maxPerDay);
            },
        .missingKeepsValue = true,
    };
}

// The reader always gives a list, so a missing key reads as empty rather than as nothing. Keys are
// filtered on reading only; writing stores them as given.
SettingCoding<QStringList> SettingCodings::locationPriorityKeys()
{
    return {
        .read = [](const QJsonObject &config,
                   const QString &key) { return std::optional(locationKeysIn(config.value(key))); },
        .write =
            [](QJsonObject &config, const QString &key, const QStringList &keys) {
                config.insert(key, QJsonArray::fromStringList(keys));
            },
        .missingKeepsValue = false,
    };
}

SettingCoding<SettingCodings::PriorityList> SettingCodings::priorityItems(QString locationKeysKey)
{
    return {
        .read =
            [locationKeysKey](const QJsonObject &config, const QString &key) {
                // Read from the same config object under the other key, before the filtering
                // below, which would otherwise drop every wanted club-specific key as unknown.
                const QStringList locationKeys = locationKeysIn(config.value(locationKeysKey));
                QStringList wanted =
                    knownOnly(textList(config.value(key)), sessionTypeKeys() + locationKeys);
                // A missing list and one without a known key both end here: every session type
                // becomes wanted, while the location keys are added as unwanted rows.
                if (wanted.isEmpty())
                    wanted = sessionTypeKeys();
                return std::optional(buildPriorityItems(wanted, locationKeys));
            },
        .write = [](QJsonObject &config, const QString &key,
                    const PriorityList &items) { config.insert(key, wantedKeys(items)); },
        .missingKeepsValue = false,
    };
}

SettingCoding<QSet<int>> SettingCodings::clubsUsingOwnList()
{
    // Writing is left empty because clubPriorityLists stores the flag in each club's entry. Both
    // codings therefore have to be used with the same key.
    return {
        .read =
            [](const QJsonObject &config, const QString &key) {
                QSet<int> clubs;
                for (const ClubEntry &club : clubEntries(config.value(key))) {
                    // Only a JSON true counts; the text "true" or the number 1 leaves the club
                    // out.
                    if (club.entry.value(QStringLiteral("enabled")) == QJsonValue(true))
                        clubs.insert(club.clubId);
                }
                return std::optional(clubs);
            },
        .write = [](QJsonObject &, const QString &, const QSet<int> &) {},
        .missingKeepsValue = false,
    };
}

// Unlike the home list, a club's list without a known wanted key has every row unwanted.
SettingCoding<SettingCodings::ClubPriorityLists>
SettingCodings::clubPriorityLists(QString locationKeysKey,
                                  std::function<QSet<int>()> clubsUsingOwnList)
{
    return {
        .read =
            [locationKeysKey](const QJsonObject &config, const QString &key) {
                const QStringList locationKeys = locationKeysIn(config.value(locationKeysKey));
                const QStringList known = sessionTypeKeys() + locationKeys;
                ClubPriorityLists lists;
                for (const ClubEntry &club : clubEntries(config.value(key))) {
                    const QStringList wanted =
                        knownOnly(textList(club.entry.value(QStringLiteral("priorities"))), known);
                    lists.insert(club.clubId, buildPriorityItems(wanted, locationKeys));
                }
                return std::optional(lists);
            },
        .write =
            [clubsUsingOwnList](QJsonObject &config, const QString &key,
                                const ClubPriorityLists &lists) {
                // Asked at the moment of writing, so the flags match the set as it then stands.
                // Whatever the callback refers to must live as long as this coding.
                const QSet<int> usingOwn = clubsUsingOwnList();
                QJsonObject clubs;
                // Only clubs with a list get an entry, so a club found only in the callback's set
                // is not stored. Ids are written in plain decimal: an entry read under "007" goes
                // back as "7".
                for (auto it = lists.begin(); it != lists.end(); ++it)
                    clubs.insert(
                        QString::number(it.key()),
                        QJsonObject{{QStringLiteral("enabled"), usingOwn.contains(it.key())},
                                    {QStringLiteral("priorities"), wantedKeys(it.value())}});
                config.insert(key, clubs);
            },
        .missingKeepsValue = false,
    };
}
