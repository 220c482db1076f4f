/*
 * Checks ICalendarFormat in both directions. Most tests build a StoreReminder or StoreEvent, pass
 * it to write with the bytes of an earlier file (empty for a new one), look at the raw lines, then
 * give the bytes to read and compare fields. The alarm and fault tests start from hand-made or
 * altered bytes instead. Two tests repeat reads within one process, where earlier readings may be
 * reused, so the order of their reads matters.
 */
#include "Platform/EventStore/ICalendarFormat.h"

#include <gtest/gtest.h>

namespace {

// The extra lines are spliced in right before END:VALARM, so a non-empty text must end in CRLF or
// it would swallow that line.
struct AlarmCase
{
    const char *name;
    const char *alarmLines;
    bool location;
};

class ICalendarFormatAlarmTest : public ::testing::TestWithParam<AlarmCase>
{};

TEST_P(ICalendarFormatAlarmTest, LocationAlarmsAreToldApart)
{
    const QByteArray file = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                       "BEGIN:VTODO\r\nUID:r\r\nSUMMARY:Book\r\nBEGIN:VALARM\r\n"
                                       "ACTION:DISPLAY\r\nDESCRIPTION:Alarm\r\n"
                                       "TRIGGER;VALUE=DATE-TIME:20260304T120000Z\r\n") +
                            GetParam().alarmLines + "END:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    const ICalendarFormat::Reading reading = ICalendarFormat::read(file);
    ASSERT_TRUE(reading.item) << reading.problem.toStdString();
    const auto &reminder = std::get<StoreReminder>(*reading.item);
    ASSERT_EQ(reminder.alarms.size(), 1);
    EXPECT_EQ(reminder.alarms.first().hasStructuredLocation, GetParam().location);
    EXPECT_EQ(reminder.alarms.first().absoluteDate,
              QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC));
}

// LOCATION, the structured location and PROXIMITY each mark a location alarm by themselves. The
// last case keeps the reader from taking any X- property for one: an unrelated extension leaves
// the flag false.
INSTANTIATE_TEST_SUITE_P(
    Alarms, ICalendarFormatAlarmTest,
    ::testing::Values(
        AlarmCase{"plain", "", false}, AlarmCase{"location", "LOCATION:Elmstead courts\r\n", true},
        AlarmCase{"structuredLocation",
                  "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Elmstead:geo:40.7,-74.0\r\n",
                  true},
        AlarmCase{"proximity", "PROXIMITY:ARRIVE\r\n", true},
        AlarmCase{"otherExtension", "X-MEMBER-NOTE:bring water\r\n", false}),
    [](const ::testing::TestParamInfo<AlarmCase> &input) { return std::string(input.param.name); });

TEST(ICalendarFormat, TextGoesThroughThePropertyApiSoALineBreakAddsNoProperty)
{
    StoreEvent event;
    event.identifier = QStringLiteral("e");
    // Copied raw into the SUMMARY line, the CRLF would end it and X-INJECTED would become a
    // property of its own.
    event.title = QStringLiteral("Open Play\r\nX-INJECTED:1");
    event.location = QStringLiteral("Court 1; Elmstead, NJ");
    // The bare line feed tries the same with the component's end: a raw END:VEVENT would close the
    // event early, hence the count of exactly one below.
    event.notes = QStringLiteral("vc-session-id:42\nEND:VEVENT");
    event.startDate = QDateTime(QDate(2026, 3, 4), QTime(23, 30), Qt::UTC);
    event.endDate = event.startDate.addSecs(5400);
    const QByteArray written = ICalendarFormat::write(event, QByteArray());
    EXPECT_FALSE(written.contains("\r\nX-INJECTED"));
    EXPECT_EQ(written.count("\r\nEND:VEVENT"), 1);

    const ICalendarFormat::Reading reading = ICalendarFormat::read(written);
    ASSERT_TRUE(reading.item);
    const auto &read = std::get<StoreEvent>(*reading.item);
    // A CRLF in a text comes back as a single line feed, so the title is compared with that form.
    // The notes hold only a line feed and return unchanged.
    EXPECT_EQ(read.title, QStringLiteral("Open Play\nX-INJECTED:1"));
    EXPECT_EQ(read.location, event.location);
    EXPECT_EQ(read.notes, event.notes);
    EXPECT_FALSE(read.parsedWithErrors);
}

// Collects the DTSTART values found inside zone blocks, in file order. The flag keeps out starts
// of other components, and trimming drops the carriage return left by splitting at line feeds.
// DTSTART:20251231T190000 yields 20251231T190000, the text after the eight characters of name and
// colon.
QList<QByteArray> observanceStarts(const QByteArray &written)
{
    QList<QByteArray> starts;
    bool inZone = false;
    for (const QByteArray &line : written.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed == "BEGIN:VTIMEZONE")
            inZone = true;
        else if (trimmed == "END:VTIMEZONE")
            inZone = false;
        else if (inZone && trimmed.startsWith("DTSTART:"))
            starts.append(trimmed.mid(8));
    }
    return starts;
}

StoreReminder reminderDue(DateComponents due)
{
    StoreReminder reminder;
    reminder.identifier = QStringLiteral("r");
    reminder.title = QStringLiteral("Book: Open Play");
    reminder.dueDateComponents = std::move(due);
    return reminder;
}

TEST(ICalendarFormat, ADueInAZoneCarriesTheZonesRulesFromTheYearBeforeOn)
{
    StoreReminder reminder =
        reminderDue({2027, 3, 20, 10, 0, 0, QStringLiteral("America/New_York")});
    const QByteArray written = ICalendarFormat::write(reminder, QByteArray());

    EXPECT_EQ(written.count("BEGIN:VTIMEZONE"), 1);
    EXPECT_TRUE(written.contains("DUE;TZID=America/New_York:20270320T100000"));
    const QList<QByteArray> starts = observanceStarts(written);
    ASSERT_FALSE(starts.isEmpty());
    // Digits of fixed width compare as text in date order, so 20251231T190000 passes against its
    // own prefix 20251231. That start is midnight UTC on 1 January 2026, the year before the due,
    // seen in New York at UTC-5.
    for (const QByteArray &start : starts)
        EXPECT_GE(start, QByteArray("20251231")) << start.constData();
    // The spring change of the due's own year is among the rules.
    EXPECT_TRUE(written.contains("BYDAY=2SU;BYMONTH=3"));

    const ICalendarFormat::Reading reading = ICalendarFormat::read(written);
    ASSERT_TRUE(reading.item);
    EXPECT_EQ(std::get<StoreReminder>(*reading.item).dueDateComponents, reminder.dueDateComponents);

    // A zone the file describes already, say with its whole history, stays as it was.
    const QByteArray whole =
        QByteArray(written).replace("DTSTART:20251231T190000", "DTSTART:18831118T120358");
    // Passing whole as the earlier file lets write keep its zone block while the title changes.
    // Had the replacement above found nothing, the check for the 1883 start below would fail.
    reminder.title = QStringLiteral("Book: Open Play (moved)");
    const QByteArray rewritten = ICalendarFormat::write(reminder, whole);
    EXPECT_EQ(rewritten.count("BEGIN:VTIMEZONE"), 1);
    EXPECT_TRUE(rewritten.contains("DTSTART:18831118T120358"));

    // A due moved to another zone adds that zone's block ahead of the other components, where
    // libical puts a zone, and keeps the one described.
    reminder.dueDateComponents = {2027, 8, 1, 9, 0, 0, QStringLiteral("America/Chicago")};
    // The earlier file describes New York only, so Chicago has to be added: two blocks, though the
    // due names just one zone.
    const QByteArray moved = ICalendarFormat::write(reminder, rewritten);
    EXPECT_EQ(moved.count("BEGIN:VTIMEZONE"), 2);
    EXPECT_TRUE(
        moved.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ondrel//Ondrel//EN\r\n"
                         "BEGIN:VTIMEZONE\r\nX-LIC-LOCATION:America/Chicago\r\n"));
    EXPECT_LT(moved.indexOf("TZID:America/New_York"), moved.indexOf("BEGIN:VTODO"));
    EXPECT_TRUE(moved.endsWith("END:VTODO\r\nEND:VCALENDAR\r\n"));
    const ICalendarFormat::Reading movedReading = ICalendarFormat::read(moved);
    ASSERT_TRUE(movedReading.item);
    EXPECT_EQ(std::get<StoreReminder>(*movedReading.item).dueDateComponents,
              reminder.dueDateComponents);
    EXPECT_FALSE(std::get<StoreReminder>(*movedReading.item).parsedWithErrors);
}

// Zone blocks met before in a clean file are skipped when parsing; that must not change what a
// file reads as, nor hide a fault in a block not met before.
TEST(ICalendarFormat, AZoneBlockReadBeforeChangesNothingAndAFaultyOneStillCounts)
{
    const StoreReminder reminder =
        reminderDue({2027, 7, 4, 18, 30, 0, QStringLiteral("America/Chicago")});
    const QByteArray written = ICalendarFormat::write(reminder, QByteArray());
    StoreReminder other = reminder;
    other.identifier = QStringLiteral("other-uid");
    other.title = QStringLiteral("Another reminder");
    // Both files name the same zone, so the second brings a zone block already met in the first,
    // under another identifier and title.
    const QByteArray otherWritten = ICalendarFormat::write(other, QByteArray());
    const ICalendarFormat::Reading first = ICalendarFormat::read(written);
    const ICalendarFormat::Reading again = ICalendarFormat::read(otherWritten);
    ASSERT_TRUE(first.item && again.item);
    EXPECT_EQ(std::get<StoreReminder>(*again.item).title, other.title);
    EXPECT_FALSE(std::get<StoreReminder>(*again.item).parsedWithErrors);
    EXPECT_EQ(std::get<StoreReminder>(*again.item).dueDateComponents, reminder.dueDateComponents);

    QByteArray faulty = written;
    // The stray line goes inside the zone block, so the block differs from the clean one read
    // above. The reminder still reads; only its error flag tells of the fault.
    faulty.replace("END:VTIMEZONE", "FOO:bar\r\nEND:VTIMEZONE");
    // By the second round the faulty block has been met once, and it must not count as a known
    // clean one.
    for (int round = 0; round < 2; ++round) {
        const ICalendarFormat::Reading reading = ICalendarFormat::read(faulty);
        ASSERT_TRUE(reading.item);
        EXPECT_TRUE(std::get<StoreReminder>(*reading.item).parsedWithErrors) << round;
    }
}

// A file's reading is kept by its bytes: the same bytes read alike, and a change anywhere in
// them is read afresh.
TEST(ICalendarFormat, AReadingFollowsTheBytesItWasReadFrom)
{
    const StoreReminder reminder =
        reminderDue({2027, 7, 5, 9, 0, 0, QStringLiteral("America/Chicago")});
    const QByteArray written = ICalendarFormat::write(reminder, QByteArray());
    QByteArray retitled = written;
    retitled.replace("SUMMARY:", "SUMMARY:Moved ");
    QByteArray broken = written;
    // Only the opening line changes, so the begin and end of the component no longer match. The
    // file yields a problem text and no item.
    broken.replace("BEGIN:VTODO", "BEGIN:VNOTHING");
    // The three byte sequences take turns, so in the second round each has been read before with
    // others in between. A reading mixed up between them would show as a wrong title or an
    // unexpected item.
    for (int round = 0; round < 2; ++round) {
        const ICalendarFormat::Reading reading = ICalendarFormat::read(written);
        ASSERT_TRUE(reading.item) << round;
        EXPECT_EQ(std::get<StoreReminder>(*reading.item).title, reminder.title) << round;
        const ICalendarFormat::Reading moved = ICalendarFormat::read(retitled);
        ASSERT_TRUE(moved.item) << round;
        EXPECT_EQ(std::get<StoreReminder>(*moved.item).title,
                  QStringLiteral("Moved ") + *reminder.title)
            << round;
        const ICalendarFormat::Reading refused = ICalendarFormat::read(broken);
        EXPECT_FALSE(refused.item) << round;
        EXPECT_FALSE(refused.problem.isEmpty()) << round;
    }
}

} // namespace
