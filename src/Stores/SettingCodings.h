#pragma once

#include "Models/DayScheduleEntry.h"
#include "Models/PriorityItem.h"
#include "Platform/RawValue.h"
#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/TitleFormatConfig.h"
#include "Stores/SettingsJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// How one setting is kept in config.json. Reading gives nothing for a key that is missing or holds
// another form: the setting then takes its default, or keeps its value where an older key may have
// stood in for it. Writing may leave the key out.
template<typename T>
struct SettingCoding
{
    std::function<std::optional<T>(const QJsonObject &config, const QString &key)> read;
    std::function<void(QJsonObject &config, const QString &key, const T &value)> write;
    bool missingKeepsValue = false;
};

// The codings of the settings file's keys; each writes the form it reads back.
namespace SettingCodings {

using PriorityList = QList<std::shared_ptr<PriorityItem>>;
using ClubPriorityLists = QMap<int, PriorityList>;

// The enabled keys first, then every other session type's key and the extra keys, disabled.
PriorityList buildPriorityItems(const QStringList &enabled, const QStringList &extraKeys);
// Every session type's priority key, in table order.
QStringList sessionTypeKeys();

SettingCoding<bool> flag();
SettingCoding<int> integer();
// A missing key reads as this number instead of the setting's default.
SettingCoding<int> integerMissingAs(int number);
// Held to the range the settings pages offer, since a file may hold anything.
SettingCoding<int> integerWithin(int lowest, int highest);
// Any other number reads as missing.
SettingCoding<int> integerAmong(QList<int> choices);
SettingCoding<QString> text();
// In stored order.
SettingCoding<QList<int>> integerList();
// Written ascending; a repeated id counts once.
SettingCoding<QSet<int>> integerSet();
// Seconds since 1970, with fraction.
SettingCoding<QDateTime> date();
// Without its own key, the older flag "autoDeleteRemindersAfterBooking" decides.
SettingCoding<BookedReminderAction> bookedReminderAction();
SettingCoding<TitleFormatConfig> titleFormat();
// Without a usable key, the older "preferredSchedule" is read. The writing adds the largest daily
// cap as "maxBookingsPerDay", which only that older form reads.
SettingCoding<QMap<QString, DayScheduleEntry>> weekdaySchedule();
// Only club-specific keys are taken.
SettingCoding<QStringList> locationPriorityKeys();
// Written as the keys of the wanted rows in order; read back with every known key that is not
// wanted as a row after them. A file's club-specific keys, under locationKeysKey, are known too.
SettingCoding<PriorityList> priorityItems(QString locationKeysKey);
// Written inside each club's entry of the club lists.
SettingCoding<QSet<int>> clubsUsingOwnList();
SettingCoding<ClubPriorityLists> clubPriorityLists(QString locationKeysKey,
                                                   std::function<QSet<int>()> clubsUsingOwnList);

// The text of one of the cases; another text keeps the value, unless whenUnknown gives one.
template<typename Enum>
SettingCoding<Enum> caseText(std::function<Enum()> whenUnknown = nullptr)
{
    return {
        .read = [whenUnknown](const QJsonObject &config,
                              const QString &key) -> std::optional<Enum> {
            const auto known =
                fromRawValue<Enum>(SettingsJson::text(config.value(key)).value_or(QString()));
            if (known || !whenUnknown)
                return known;
            return whenUnknown();
        },
        .write = [](QJsonObject &config, const QString &key,
                    Enum value) { config.insert(key, rawValue(value)); },
        .missingKeepsValue = true,
    };
}

// None leaves the key out, and a missing key reads as none.
template<typename T>
SettingCoding<std::optional<T>> optionalOf(SettingCoding<T> coding)
{
    return {
        .read = [read = coding.read](const QJsonObject &config,
                                     const QString &key) -> std::optional<std::optional<T>> {
            if (auto value = read(config, key))
                return std::optional<T>(std::move(*value));
            return std::nullopt;
        },
        .write =
            [write = coding.write](QJsonObject &config, const QString &key,
                                   const std::optional<T> &value) {
                if (value)
                    write(config, key, *value);
            },
        .missingKeepsValue = false,
    };
}

// Left out of the file while the condition does not hold.
template<typename T>
SettingCoding<T> writtenWhile(SettingCoding<T> coding, std::function<bool()> condition)
{
    return {
        .read = coding.read,
        .write =
            [write = coding.write, condition](QJsonObject &config, const QString &key,
                                              const T &value) {
                if (condition())
                    write(config, key, value);
            },
        .missingKeepsValue = coding.missingKeepsValue,
    };
}

} // namespace SettingCodings
