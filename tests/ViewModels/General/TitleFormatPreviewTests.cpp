/*
 * Stores a title format in the settings and compares the preview text built from it with the full
 * expected string. The table starts each case from the default format and changes one aspect, so a
 * failure points to a single separator, date, time or visibility choice. The tests after it vary
 * the home club, its time zone and the sections of the reminder title. The sample session stays
 * the same throughout, so differences in the text come from the settings.
 */
#include "SessionClassifier/TitleDateFormat.h"
#include "SessionClassifier/TitleSeparator.h"
#include "SessionClassifier/TitleTimeFormat.h"
#include "ViewModels/General/TitleFormatPreview.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "support/QtPrinting.h"

#include <functional>

namespace {

// The function edits a default format in place, and the string is the whole calendar title
// expected from it.
struct PreviewCase
{
    const char *name;
    std::function<void(TitleFormatConfig &)> change;
    QString calendar;
};

class TitlePreview : public ShellFixture, public ::testing::WithParamInterface<PreviewCase>
{};

// The ending that does not depend on the separator, date or time format. The separator leading
// into it is written out by each case.
const QString tail = QStringLiteral("Court 3 @Elmstead1 (⏳ 2/5)");

TEST_P(TitlePreview, TheSampleSessionInTheCurrentFormat)
{
    TitleFormatConfig format = TitleFormatConfig::defaultFormat();
    GetParam().change(format);
    config.setTitleFormat(format);
    EXPECT_EQ(TitleFormatPreview::previewCalTitle(config), GetParam().calendar);
}

// Bar and bullet have a blank on both sides, the comma only after it, and no separator still
// leaves one blank. The default time range writes AM once, at its end. Full12 and Mixed12 give the
// same text for this session, with AM after both times.
INSTANTIATE_TEST_SUITE_P(
    Formats, TitlePreview,
    ::testing::Values(
        PreviewCase{"Default", [](TitleFormatConfig &) {},
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | ") + tail},
        PreviewCase{"Bullet", [](TitleFormatConfig &f) { f.separator = TitleSeparator::bullet; },
                    QStringLiteral("DUPR 3.0-3.75 • Aug 1, 9:30–11:30AM • ") + tail},
        PreviewCase{"Comma", [](TitleFormatConfig &f) { f.separator = TitleSeparator::comma; },
                    QStringLiteral("DUPR 3.0-3.75, Aug 1, 9:30–11:30AM, ") + tail},
        PreviewCase{"SpaceOnly", [](TitleFormatConfig &f) { f.separator = TitleSeparator::none; },
                    QStringLiteral("DUPR 3.0-3.75 Aug 1, 9:30–11:30AM ") + tail},
        PreviewCase{"LongDate",
                    [](TitleFormatConfig &f) { f.dateFormat = TitleDateFormat::longMonthDayYear; },
                    QStringLiteral("DUPR 3.0-3.75 | August 1, 2026, 9:30–11:30AM | ") + tail},
        PreviewCase{"SlashDateWithYear",
                    [](TitleFormatConfig &f) { f.dateFormat = TitleDateFormat::mddyy; },
                    QStringLiteral("DUPR 3.0-3.75 | 8/1/26, 9:30–11:30AM | ") + tail},
        PreviewCase{"SlashDate", [](TitleFormatConfig &f) { f.dateFormat = TitleDateFormat::mdd; },
                    QStringLiteral("DUPR 3.0-3.75 | 8/1, 9:30–11:30AM | ") + tail},
        PreviewCase{"Hour24",
                    [](TitleFormatConfig &f) { f.timeFormat = TitleTimeFormat::hour24Range; },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 09:30–11:30 | ") + tail},
        PreviewCase{"Full12",
                    [](TitleFormatConfig &f) { f.timeFormat = TitleTimeFormat::full12Hour; },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30AM–11:30AM | ") + tail},
        PreviewCase{"Mixed12",
                    [](TitleFormatConfig &f) { f.timeFormat = TitleTimeFormat::mixed12Hour; },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30AM–11:30AM | ") + tail},
        PreviewCase{"OnlyNameAndRating",
                    [](TitleFormatConfig &f) {
                        // The flag is assigned for each section, so the result does not depend on
                        // which ones were visible before. With a single section left, no separator
                        // appears.
                        for (TitleSectionConfig &section : f.calendarSections)
                            section.visible = section.section == TitleSection::nameRating;
                    },
                    QStringLiteral("DUPR 3.0-3.75")}),
    [](const ::testing::TestParamInfo<PreviewCase> &param) { return param.param.name; });

class TitlePreviewClub : public ShellFixture
{};

TEST_F(TitlePreviewClub, TheHomeClubAndItsZoneShapeThePreviews)
{
    // A zone name that cannot be resolved falls back to America/New_York.
    config.setHomeTimezone(QStringLiteral("Not/AZone"));
    EXPECT_EQ(TitleFormatPreview::gymTimezone(config.homeTimezone()),
              QStringLiteral("America/New_York"));
    EXPECT_EQ(TitleFormatPreview::previewClubId(config), QStringLiteral("ELMSTEAD 1"));
    // The club has a fallback as well: this id still gives ELMSTEAD 1.
    config.setHomeClubId(99'999);
    EXPECT_EQ(TitleFormatPreview::previewClubId(config), QStringLiteral("ELMSTEAD 1"));

    // The club changes the ending to @Nettleholt, while the times stay 9:30–11:30AM under the
    // Auckland zone. The sample keeps its local times and is not converted from one fixed instant.
    config.setHomeClubId(1496);
    config.setHomeTimezone(QStringLiteral("Pacific/Auckland"));
    EXPECT_EQ(TitleFormatPreview::previewCalTitle(config),
              QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | Court 3 @Nettleholt "
                             "(⏳ 2/5)"));
}

TEST_F(TitlePreviewClub, TheReminderPreviewFollowsItsOwnSections)
{
    TitleFormatConfig format = TitleFormatConfig::defaultFormat();
    format.reminderMatchesCalendar = false;
    // The date is taken out of the reminder sections only. The calendar sections keep theirs, so a
    // preview built from the wrong list would still show Aug 1.
    format.reminderSections.removeIf(
        [](const TitleSectionConfig &section) { return section.section == TitleSection::date; });
    config.setTitleFormat(format);
    EXPECT_EQ(TitleFormatPreview::previewRemTitle(config),
              QStringLiteral("Book: DUPR 3.0-3.75 | 9:30–11:30AM | ") + tail);
}

} // namespace
