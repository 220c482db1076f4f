/*
 * Covers the settings that shape session titles: their defaults, their JSON form, the enums behind
 * them and the dates they produce. A format must survive the trip to JSON and back unchanged,
 * while incomplete or mistyped input is refused as a whole rather than patched with defaults. The
 * enum tests fix the stored names apart from the labels shown to users, since changing a stored
 * name would make saved settings unreadable. The date tests format one instant in many zones, so
 * that the day itself depends on the zone.
 */
#include "ClubTime.h"
#include "QtPrinting.h"

#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/ConflictReminderAction.h"
#include "SessionClassifier/TitleFormatConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Malformed JSON does not fail here: Qt returns a null document, and its object() is empty. A
// typing error in a test literal therefore surfaces later, as a failed comparison.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every field differs from the default, so a field that is lost on the way to JSON or back and
// replaced by its default makes the comparison fail.
TitleFormatConfig nonDefaultFormat()
{
    TitleFormatConfig config;
    config.separator = TitleSeparator::bullet;
    config.calendarSections = {{TitleSection::nameRating, true}, {TitleSection::time, false}};
    config.reminderMatchesCalendar = false;
    config.reminderSections = {{TitleSection::waitlist, true}};
    config.dateFormat = TitleDateFormat::mddyy;
    config.timeFormat = TitleTimeFormat::hour24Range;
    return config;
}

TEST(TitleFormatConfig, DefaultsAndEquality)
{
    const TitleFormatConfig standard = TitleFormatConfig::defaultFormat();
    // Spells out each default by position, so the order of the values must follow the order of the
    // fields in TitleFormatConfig.
    const TitleFormatConfig built{TitleSeparator::bar,
                                  TitleFormatConfig::defaultSections(),
                                  true,
                                  TitleFormatConfig::defaultSections(),
                                  TitleDateFormat::compactMonthDay,
                                  TitleTimeFormat::compact12Hour};
    EXPECT_EQ(standard, built);

    const QList<TitleSectionConfig> sections = TitleFormatConfig::defaultSections();
    ASSERT_EQ(sections.size(), 6);
    // The default order is the enum's own order, with every section visible. Reordering the enum
    // would thus break this check unless the default list moves with it.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections.at(i).section, allCases<TitleSection>().at(i));
        EXPECT_TRUE(sections.at(i).visible);
    }

    TitleFormatConfig otherTime = standard;
    otherTime.timeFormat = TitleTimeFormat::full12Hour;
    EXPECT_NE(otherTime, standard);

    TitleFormatConfig reordered = standard;
    // The same sections in another order make a different format, because the order decides the
    // title.
    reordered.calendarSections.swapItemsAt(1, 2);
    EXPECT_NE(reordered, standard);
}

TEST(TitleFormatConfig, JsonRoundTripsWithAllSixKeys)
{
    for (const TitleFormatConfig &config :
         {TitleFormatConfig::defaultFormat(), nonDefaultFormat()}) {
        const QJsonObject json = config.toJson();
        // QJsonObject returns its keys sorted, which is why the expected list is alphabetical and
        // not in field order. Comparing the whole list also catches an additional key.
        EXPECT_EQ(json.keys(),
                  (QStringList{QStringLiteral("calendarSections"), QStringLiteral("dateFormat"),
                               QStringLiteral("reminderMatchesCalendar"),
                               QStringLiteral("reminderSections"), QStringLiteral("separator"),
                               QStringLiteral("timeFormat")}));
        EXPECT_EQ(TitleFormatConfig::fromJson(json), config);
    }
    // A round trip would still succeed if both directions changed together, so the stored spelling
    // is checked on its own. Hidden sections are written out with visible set to false, not left
    // out.
    const QJsonObject json = nonDefaultFormat().toJson();
    EXPECT_EQ(json.value(QStringLiteral("separator")).toString(), QStringLiteral("bullet"));
    EXPECT_EQ(json.value(QStringLiteral("calendarSections")).toArray().at(1).toObject(),
              parse(R"({"section":"time","visible":false})"));
}

TEST(TitleFormatConfig, DecodingIsStrict)
{
    const QJsonObject valid = TitleFormatConfig::defaultFormat().toJson();
    // Removes one key at a time from a valid object, which shows that each of the six is required.
    for (const QString &key : valid.keys()) {
        QJsonObject missing = valid;
        missing.remove(key);
        EXPECT_FALSE(TitleFormatConfig::fromJson(missing)) << key.toStdString();
    }

    // Names must match exactly, including case, so "Bar" is refused although "bar" is valid.
    // Values are not converted either: neither 1 nor the text "true" passes as a boolean. One bad
    // section entry spoils the whole format.
    const std::pair<const char *, QJsonValue> badValues[] = {
        {"separator", QStringLiteral("pipe")},
        {"separator", QStringLiteral("Bar")},
        {"dateFormat", QStringLiteral("iso")},
        {"timeFormat", 1},
        {"reminderMatchesCalendar", QStringLiteral("true")},
        {"reminderMatchesCalendar", 1},
        {"calendarSections", QJsonArray{parse(R"({"section":"room","visible":true})")}},
        {"calendarSections", QJsonArray{parse(R"({"section":"date"})")}},
        {"calendarSections", QJsonArray{parse(R"({"section":"date","visible":"yes"})")}},
        {"reminderSections", QJsonArray{QStringLiteral("date")}},
        {"reminderSections", QJsonObject{}},
    };
    for (const auto &[key, value] : badValues) {
        QJsonObject broken = valid;
        broken.insert(QString::fromUtf8(key), value);
        EXPECT_FALSE(TitleFormatConfig::fromJson(broken)) << key;
    }

    // Unknown keys are ignored, so settings with additional entries still load.
    QJsonObject extra = valid;
    extra.insert(QStringLiteral("futureKey"), 3);
    EXPECT_EQ(TitleFormatConfig::fromJson(extra), TitleFormatConfig::defaultFormat());

    // An empty list is a valid choice and stays empty, unlike a missing one, which makes decoding
    // fail.
    QJsonObject emptyLists = valid;
    emptyLists.insert(QStringLiteral("calendarSections"), QJsonArray());
    const auto decoded = TitleFormatConfig::fromJson(emptyLists);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->calendarSections.isEmpty());
}

TEST(TitleFormatEnums, RawValuesLabelsAndOrder)
{
    EXPECT_EQ(allCases<TitleSeparator>(),
              (QList<TitleSeparator>{TitleSeparator::bar, TitleSeparator::bullet,
                                     TitleSeparator::comma, TitleSeparator::none}));
    EXPECT_EQ(string(TitleSeparator::bar), QStringLiteral(" | "));
    EXPECT_EQ(string(TitleSeparator::bullet), QStringLiteral(" • "));
    EXPECT_EQ(string(TitleSeparator::comma), QStringLiteral(", "));
    EXPECT_EQ(string(TitleSeparator::none), QStringLiteral(" "));
    EXPECT_EQ(displayName(TitleSeparator::none), QStringLiteral("space only"));

    // Only nameRating is locked; the loop checks the other sections too, so locking a second one
    // would fail.
    for (const TitleSection section : allCases<TitleSection>())
        EXPECT_EQ(isLocked(section), section == TitleSection::nameRating);
    EXPECT_EQ(tooltip(TitleSection::time),
              QStringLiteral("Session time range. E.g. \"9:30–11:30AM\""));
    EXPECT_TRUE(
        tooltip(TitleSection::waitlist).startsWith(QStringLiteral("Player count: (👥 2/6)")));

    EXPECT_EQ(fromRawValue<TitleDateFormat>(QStringLiteral("longMonthDayYear")),
              TitleDateFormat::longMonthDayYear);
    EXPECT_EQ(displayName(TitleTimeFormat::mixed12Hour), QStringLiteral("8AM–9:30AM"));
    EXPECT_EQ(displayName(TitleDateFormat::osLocale),
              QStringLiteral("System language & region (e.g. 8/1/26)"));

    // The two enums share their stored words but begin with different actions. Those words,
    // "delete" and "complete", differ from the enumerator names, so neither can be derived from
    // the other.
    EXPECT_EQ(allCases<BookedReminderAction>().first(), BookedReminderAction::markComplete);
    EXPECT_EQ(allCases<ConflictReminderAction>().first(), ConflictReminderAction::deleteReminder);
    EXPECT_EQ(rawValue(BookedReminderAction::deleteReminder), QStringLiteral("delete"));
    EXPECT_EQ(rawValue(ConflictReminderAction::markComplete), QStringLiteral("complete"));
    EXPECT_EQ(fromRawValue<ConflictReminderAction>(QStringLiteral("delete")),
              ConflictReminderAction::deleteReminder);
    EXPECT_EQ(displayName(BookedReminderAction::markComplete), QStringLiteral("Mark as complete"));
}

struct DateCase
{
    TitleDateFormat format;
    const char *zone;
    const char *locale;
    const char *expected;
};

TEST(TitleDateFormat, FormatsInTheGivenZone)
{
    // 1 August 2026 23:30 UTC.
    const QDateTime instant = clubTime("UTC", 2026, 8, 1, 23, 30);
    // The fixed formats stay English whatever the locale: Tokyo with de_DE gives "Aug 2". Only
    // osLocale follows it, as "8/1/26" and "02.08.26" show. Kiritimati and Pago Pago, 14 hours
    // ahead of UTC and 11 behind, test zones near both ends of the range.
    const DateCase cases[] = {
        {TitleDateFormat::mdd, "UTC", "", "8/1"},
        {TitleDateFormat::mdd, "Europe/London", "", "8/2"},
        {TitleDateFormat::compactMonthDay, "America/Los_Angeles", "", "Aug 1"},
        {TitleDateFormat::compactMonthDay, "Asia/Tokyo", "de_DE", "Aug 2"},
        {TitleDateFormat::longMonthDayYear, "America/New_York", "", "August 1, 2026"},
        {TitleDateFormat::mddyy, "Australia/Sydney", "", "8/2/26"},
        {TitleDateFormat::mddyy, "Pacific/Kiritimati", "", "8/2/26"},
        {TitleDateFormat::longMonthDayYear, "Pacific/Pago_Pago", "", "August 1, 2026"},
        {TitleDateFormat::osLocale, "America/Chicago", "en_US", "8/1/26"},
        {TitleDateFormat::osLocale, "Europe/Berlin", "de_DE", "02.08.26"},
    };
    for (const DateCase &c : cases) {
        EXPECT_EQ(format(c.format, instant, QString::fromUtf8(c.zone), QString::fromUtf8(c.locale)),
                  QString::fromUtf8(c.expected))
            << rawValue(c.format).toStdString() << " " << c.zone;
    }
}

} // namespace
