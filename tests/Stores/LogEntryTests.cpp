/*
 * Pins the JSON form of LogEntry and LogUndoPayload, along with their rules for equality and
 * emptiness. One fully populated entry feeds most tests: it is encoded, decoded and compared field
 * by field, or has a single key altered to show that decoding then fails. Optional fields may be
 * absent from the JSON, whereas required ones make the whole entry undecodable when missing or of
 * the wrong type.
 */
#include "Platform/JsonCoding.h"
#include "Stores/LogEntry.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Explicit UTC keeps the fixtures independent of the machine's time zone.
QDateTime at(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Fills the entry's optional fields so that a round trip can reveal a lost one. Ids are random, so
// two calls give unequal entries; tests needing the same entry must copy it or keep its JSON.
LogEntry fullEntry()
{
    LogUndoPayload payload;
    payload.calendarSnapshots = {{QStringLiteral("Pickleball @ Cedar Point"),
                                  QStringLiteral("Open Play 3.0-3.5"), at(1'714'563'912'345),
                                  at(1'714'571'112'345), QStringLiteral("Court 2"),
                                  QStringLiteral("vc-session-id:123")}};
    // The second value is left unset, as are the last two date components, so the round trip also
    // covers absent values inside a payload.
    payload.reminderSnapshots = {{QStringLiteral("Book: Drills"),
                                  std::nullopt,
                                  DateComponents{2024, 5, 1, 9, 30, std::nullopt, std::nullopt},
                                  {at(1'714'563'900'000)},
                                  QStringLiteral("Pickleball")}};
    payload.completedSessionIds = {QStringLiteral("s1")};
    payload.calendarItemIdsToDelete = {QStringLiteral("c1"), QStringLiteral("c2")};
    payload.reminderItemIdsToDelete = {QStringLiteral("r1")};
    payload.calendarUpdateSnapshots = payload.calendarSnapshots;
    payload.reminderUpdateSnapshots = payload.reminderSnapshots;
    payload.settingsData = QByteArray("{\"a\":1}");

    LogEntry entry = LogEntry::make(at(1'714'563'912'345), LogCategory::booking,
                                    QStringLiteral("Book Now — Booked"),
                                    QStringLiteral("line one\nline two"), false, payload);
    // These fields are not arguments of make, so they are assigned afterwards.
    entry.revertedByEntryId = QUuid::createUuid();
    entry.revertsEntryIds = {QUuid::createUuid(), QUuid::createUuid()};
    entry.homeClubLabel = QStringLiteral("CO CedarPoint");
    entry.otherClubLabels = QStringList{QStringLiteral("UT Ridge")};
    entry.isRunning = true;
    return entry;
}

// Comparing whole entries would look at the id alone and miss a lost field, hence one check per
// field. A field added to LogEntry needs a line here to be covered.
void expectSameFields(const LogEntry &a, const LogEntry &b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.summary, b.summary);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.success, b.success);
    EXPECT_EQ(a.undoPayload, b.undoPayload);
    EXPECT_EQ(a.revertedByEntryId, b.revertedByEntryId);
    EXPECT_EQ(a.revertsEntryIds, b.revertsEntryIds);
    EXPECT_EQ(a.homeClubLabel, b.homeClubLabel);
    EXPECT_EQ(a.otherClubLabels, b.otherClubLabels);
    EXPECT_EQ(a.isRunning, b.isRunning);
}

TEST(LogEntry, RoundTripKeepsEveryField)
{
    const LogEntry entry = fullEntry();
    // Going through text, not just a QJsonObject, also tests that fractional seconds, the line
    // break and the non-ASCII dash survive serialization.
    const QByteArray text = QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact);
    const auto decoded = LogEntry::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded.has_value());
    expectSameFields(entry, *decoded);
}

TEST(LogEntry, StoredFormUsesReferenceDatesUpperCaseIdsAndBase64)
{
    const LogEntry entry = fullEntry();
    const QJsonObject json = entry.toJson();
    // Dates are stored as seconds, not milliseconds, counted from 978307200 seconds after the Unix
    // epoch: 1714563912.345 becomes 736256712.345.
    EXPECT_DOUBLE_EQ(json.value(QLatin1String("date")).toDouble(), 1'714'563'912.345 - 978'307'200);
    const QString id = json.value(QLatin1String("id")).toString();
    // 32 hex digits and four hyphens make 36; the braces QUuid adds by default would make it 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(json.value(QLatin1String("category")).toString(), QStringLiteral("Booking"));
    // The seven bytes {"a":1} encode to twelve Base64 characters, the last two being padding.
    EXPECT_EQ(json.value(QLatin1String("undoPayload"))
                  .toObject()
                  .value(QLatin1String("settingsData"))
                  .toString(),
              QStringLiteral("eyJhIjoxfQ=="));
    EXPECT_TRUE(json.value(QLatin1String("success")).isBool());
}

TEST(LogEntry, AbsentOptionalFieldsAreLeftOut)
{
    // An empty output must still be written, because decoding fails without that key.
    const LogEntry entry = LogEntry::make(at(0), LogCategory::sync, QStringLiteral("s"), QString(),
                                          true, LogUndoPayload{});
    const QJsonObject json = entry.toJson();
    for (const char *key :
         {"undoPayload", "revertedByEntryId", "homeClubLabel", "otherClubLabels", "isRunning"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    // An empty list is written as an empty array, not left out: fromJson rejects an entry lacking
    // this key.
    EXPECT_TRUE(json.value(QLatin1String("revertsEntryIds")).isArray());
    const auto decoded = LogEntry::fromJson(json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->isRunning.has_value());
}

TEST(LogEntry, UndecodableForms)
{
    // This JSON decodes as it stands, so each case below fails because of its single change.
    const QJsonObject good = fullEntry().toJson();
    struct Case
    {
        const char *name;
        QJsonObject json;
    };
    // Both helpers edit a copy, leaving good intact for the next case.
    const auto without = [&good](const char *key) {
        QJsonObject copy = good;
        copy.remove(QLatin1String(key));
        return copy;
    };
    const auto with = [&good](const char *key, const QJsonValue &value) {
        QJsonObject copy = good;
        copy.insert(QLatin1String(key), value);
        return copy;
    };
    // Category names must match exactly, and texts are not converted to booleans or dates. In the
    // last case one list is present but the others are missing, and that broken payload fails the
    // whole entry instead of being dropped.
    const Case cases[] = {
        {"missing revertsEntryIds", without("revertsEntryIds")},
        {"missing id", without("id")},
        {"missing output", without("output")},
        {"lower-case category", with("category", QStringLiteral("sync"))},
        {"unknown category", with("category", QStringLiteral("Calendar"))},
        {"success as text", with("success", QStringLiteral("true"))},
        {"date as text", with("date", QStringLiteral("2024-05-01"))},
        {"bad id", with("id", QStringLiteral("not-a-uuid"))},
        {"payload without a list",
         with("undoPayload", QJsonObject{{QStringLiteral("calendarSnapshots"), QJsonArray()}})},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(LogEntry::fromJson(c.json).has_value()) << c.name;
}

TEST(LogEntry, EqualityIsByIdAlone)
{
    LogEntry a = fullEntry();
    LogEntry b = a;
    b.summary = QStringLiteral("something else");
    b.output.clear();
    EXPECT_EQ(a, b);
    // Equal entries must hash alike for Qt's hash containers to find them, so the hash cannot
    // depend on summary or output.
    EXPECT_EQ(qHash(a), qHash(b));
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}

TEST(LogUndoPayload, Emptiness)
{
    LogUndoPayload payload;
    EXPECT_TRUE(payload.isEmpty());
    // Emptiness depends on whether settingsData is set, not on its length: a present but
    // zero-length array counts as content.
    payload.settingsData = QByteArray();
    EXPECT_FALSE(payload.isEmpty());
    // Cleared so that the next check rests on the session id alone.
    payload.settingsData.reset();
    payload.completedSessionIds = {QStringLiteral("x")};
    EXPECT_FALSE(payload.isEmpty());
}

// An empty payload passed to make is stored as no payload, which keeps undoPayload out of the
// JSON.
TEST(LogEntry, MakeDropsAnEmptyPayload)
{
    EXPECT_FALSE(LogEntry::make(at(0), LogCategory::settings, {}, {}, true, LogUndoPayload{})
                     .undoPayload.has_value());
}

} // namespace
