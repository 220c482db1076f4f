/*
 * Drives the two booking settings pages with simulated clicks and keys, then compares two places:
 * config, which holds the value in memory, and configFile(), which shows what has reached the
 * disk. The two part ways for the Book Now threshold. Return or a loss of focus commits it to
 * memory and brings up Cancel, while the file gets it later, for instance when the page is
 * destroyed. The switches and steppers write at once. Parameterised suites repeat the same steps
 * over tables of switches, typed numbers, captions and text sizes, picking the page from a flag in
 * the table row.
 */
#include "Ui/PageFit.h"
#include "Ui/Screenshot.h"
#include "Views/Settings/Booking/BookMissedSettingsView.h"
#include "Views/Settings/Booking/BookNowSettingsView.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "support/QtPrinting.h"
#include "support/SettingsHome.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// SettingsHome is a base class, so its stores exist before a test body starts and outlive a page
// held in a local unique_ptr. A page that commits from its destructor therefore still has a live
// config to write to.
class BookingPagesTest : public ::testing::Test, protected SettingsHome
{
protected:
    // The page is shown as its own window and has to become active, because Qt moves keyboard
    // focus only within the active window and many tests rely on focus. The wait uses EXPECT,
    // since ASSERT would need a void function; after a timeout the test carries on with the
    // failure recorded.
    template<typename Page>
    std::unique_ptr<Page> page()
    {
        auto made = std::make_unique<Page>(appState, config, defaults);
        made->resize(680, 500);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
        return made;
    }

    // Clears the old text through the keyboard before typing, so "30" over "5" gives "30" and not
    // "530". No Return is sent: the text stays uncommitted until the caller presses Return, moves
    // the focus or lets the page go.
    static void type(QLineEdit &field, const QString &text)
    {
        field.setFocus();
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, text);
    }
};

TEST_F(BookingPagesTest, BookNowFieldFiltersTypingAndCommitsOnReturn)
{
    const auto shown = page<BookNowSettingsView>();
    QLineEdit *field = shown->thresholdField();
    EXPECT_EQ(field->text(), QStringLiteral("5"));

    // The letter is dropped as it is typed, so the keys 4, a, 5 leave 45. Until Return, config
    // still holds the old 5.
    type(*field, QStringLiteral("4a5"));
    EXPECT_EQ(field->text(), QStringLiteral("45"));
    EXPECT_EQ(config.bookNowThreshold(), 5);
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_EQ(config.bookNowThreshold(), 45);
    EXPECT_TRUE(shown->cancelButton()->isVisible());
    // Return changed the value in memory only. The missing file is what tells a commit from a save
    // here.
    EXPECT_FALSE(QFile::exists(config.configPath()));
}

TEST_F(BookingPagesTest, BookNowLabelsFocusTheFieldAndLeavingItCommits)
{
    // The value is put in before the page opens, so 500 counts as unedited: the field shows it as
    // it is and Cancel stays hidden, although it is above what the field accepts.
    config.setBookNowThreshold(500);
    const auto shown = page<BookNowSettingsView>();
    EXPECT_EQ(shown->thresholdField()->text(), QStringLiteral("500"));
    EXPECT_FALSE(shown->cancelButton()->isVisible());

    // Clicks 4 px inside the right edge, so the label has to answer over its whole width and not
    // only at its start.
    QTest::mouseClick(shown->rangeLabel(), Qt::LeftButton, {},
                      QPoint(shown->rangeLabel()->width() - 4, 4));
    EXPECT_TRUE(shown->thresholdField()->hasFocus());
    // Moving the focus away is the commit. Nothing was typed, yet the stored 500 is brought down
    // to 120, and that change makes Cancel appear.
    shown->prevSwitch()->checkBox()->setFocus();

    EXPECT_EQ(config.bookNowThreshold(), 120);
    EXPECT_EQ(shown->thresholdField()->text(), QStringLiteral("120"));
    EXPECT_TRUE(shown->cancelButton()->isVisible());

    QTest::mouseClick(shown->waitLabel(), Qt::LeftButton);
    EXPECT_TRUE(shown->thresholdField()->hasFocus());
}

TEST_F(BookingPagesTest, BookNowCancelRestoresTheThresholdAndLeavesTheSwitches)
{
    const auto shown = page<BookNowSettingsView>();
    type(*shown->thresholdField(), QStringLiteral("30"));
    QTest::keyClick(shown->thresholdField(), Qt::Key_Return);
    // The switch goes from on to off and is no part of what Cancel undoes: afterwards the
    // threshold is back from 30 to 5, but this setting stays false.
    shown->nextSwitch()->checkBox()->click();
    ASSERT_TRUE(shown->cancelButton()->isVisible());
    Screenshot::capture(*shown, QSize(680, 500), QStringLiteral("booknow-dirty"));

    QTest::mouseClick(shown->cancelButton(), Qt::LeftButton);

    EXPECT_EQ(config.bookNowThreshold(), 5);
    EXPECT_EQ(shown->thresholdField()->text(), QStringLiteral("5"));
    EXPECT_FALSE(shown->cancelButton()->isVisible());
    EXPECT_FALSE(config.bookNowNextRespectSchedule());
}

TEST_F(BookingPagesTest, BookNowSwitchesSaveAtOnceWhileTheThresholdWaits)
{
    const auto shown = page<BookNowSettingsView>();
    type(*shown->thresholdField(), QStringLiteral("30"));
    QTest::keyClick(shown->thresholdField(), Qt::Key_Return);
    // Makes sure the file comes from the switch below and not from the Return just sent.
    ASSERT_FALSE(QFile::exists(config.configPath()));

    shown->backToBackSwitch()->checkBox()->setFocus();
    QTest::keyClick(shown->backToBackSwitch()->checkBox(), Qt::Key_Return);

    // The fallback is true, so a missing key would read as true and fail. Only a false that was
    // really written passes.
    EXPECT_FALSE(configFile().value(QStringLiteral("bookNowConflictAllowBackToBack")).toBool(true));
    // Saving a switch does not settle the pending threshold, so its Cancel has to stay.
    EXPECT_TRUE(shown->cancelButton()->isVisible());
}

TEST_F(BookingPagesTest, BookNowTypedTextIsCommittedAsThePageGoes)
{
    auto shown = page<BookNowSettingsView>();
    type(*shown->thresholdField(), QStringLiteral("17"));
    ASSERT_EQ(config.bookNowThreshold(), 5);

    // Destroying the page is the only thing that can commit here, as neither Return nor a focus
    // change came after the typing. Both memory and file must then hold 17.
    shown.reset();

    EXPECT_EQ(config.bookNowThreshold(), 17);
    EXPECT_EQ(configFile().value(QStringLiteral("bookNowThreshold")).toInt(), 17);
}

TEST_F(BookingPagesTest, BookNowTypedTextIsCommittedBeforeTheWindowCloses)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *shown = new BookNowSettingsView(appState, config, defaults);
    layout->addWidget(shown);
    // Set from inside the change signal, so it becomes true only if config already returns 23 when
    // its listeners are told.
    bool savedAfterCommit = false;
    QObject::connect(&config, &BotConfigStore::bookNowThresholdChanged,
                     [&] { savedAfterCommit = config.bookNowThreshold() == 23; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    type(*shown->thresholdField(), QStringLiteral("23"));

    // Closing hides this window but does not delete it, since it lives on the stack. The check
    // below runs before any destructor, so the commit has to come from the closing itself.
    window.close();

    EXPECT_TRUE(savedAfterCommit);
}

TEST_F(BookingPagesTest, BookMissedShowsItsDefaults)
{
    const auto shown = page<BookMissedSettingsView>();
    EXPECT_TRUE(shown->respectScheduleSwitch()->isOn());
    EXPECT_TRUE(shown->backToBackSwitch()->isOn());
    // The minimum break row has a use only when back-to-back bookings are off, and they are on by
    // default.
    EXPECT_FALSE(shown->minBreak()->isVisible());
    EXPECT_EQ(shown->maxPerRun()->field()->text(), QStringLiteral("5"));
    Screenshot::capture(*shown, QSize(680, 700), QStringLiteral("bookmissed-page"));
}

TEST_F(BookingPagesTest, BookMissedMinimumBreakAppearsWhenBackToBackIsOff)
{
    const auto shown = page<BookMissedSettingsView>();
    shown->backToBackSwitch()->checkBox()->click();

    EXPECT_TRUE(shown->minBreak()->isVisible());
    EXPECT_EQ(shown->minBreak()->field()->text(), QStringLiteral("30"));
    EXPECT_FALSE(configFile().value(QStringLiteral("bookMissedAllowBackToBack")).toBool(true));
    Screenshot::capture(*shown, QSize(680, 700), QStringLiteral("bookmissed-minimumbreak"));

    shown->respectScheduleSwitch()->checkBox()->setFocus();
    QTest::keyClick(shown->respectScheduleSwitch()->checkBox(), Qt::Key_Return);
    EXPECT_FALSE(configFile().value(QStringLiteral("bookMissedRespectSchedule")).toBool(true));
}

// One switch of either page. The accessor takes a plain QWidget so that one table can serve both
// pages, which means bookNow has to match the page type its lambda casts to: the static_cast does
// not check.
struct SwitchCase
{
    const char *name;
    bool bookNow;
    WholeRowToggleStyle *(*toggle)(QWidget &page);
    // Its setting in config.json.
    const char *key;
};

class BookingSwitchTest : public BookingPagesTest, public ::testing::WithParamInterface<SwitchCase>
{};

// Starts from whatever the switch's default is and expects two flips, so the same body works for
// switches that begin on or off.
TEST_P(BookingSwitchTest, AClickOnTheRowFlipsAndSavesAtOnceAndReturnFlipsBack)
{
    std::unique_ptr<QWidget> shown;
    if (GetParam().bookNow)
        shown = page<BookNowSettingsView>();
    else
        shown = page<BookMissedSettingsView>();
    WholeRowToggleStyle *toggle = GetParam().toggle(*shown);
    const QString key = QString::fromLatin1(GetParam().key);
    const bool before = toggle->isOn();

    QTest::mouseClick(toggle->labelSide(), Qt::LeftButton);

    EXPECT_EQ(toggle->isOn(), !before);
    // The fallback is the value that would be wrong. With before true, a missing key reads as true
    // while false is expected, so an unsaved flip fails. The second read below turns the fallback
    // round for the same reason.
    EXPECT_EQ(configFile().value(key).toBool(before), !before);

    toggle->checkBox()->setFocus();
    QTest::keyClick(toggle->checkBox(), Qt::Key_Return);

    EXPECT_EQ(toggle->isOn(), before);
    EXPECT_EQ(configFile().value(key).toBool(!before), before);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, BookingSwitchTest,
    ::testing::Values(
        SwitchCase{
            "BookNowPrevious", true,
            [](QWidget &page) { return static_cast<BookNowSettingsView &>(page).prevSwitch(); },
            "bookNowPrevRespectSchedule"},
        SwitchCase{
            "BookNowNext", true,
            [](QWidget &page) { return static_cast<BookNowSettingsView &>(page).nextSwitch(); },
            "bookNowNextRespectSchedule"},
        SwitchCase{"BookNowBackToBack", true,
                   [](QWidget &page) {
                       return static_cast<BookNowSettingsView &>(page).backToBackSwitch();
                   },
                   "bookNowConflictAllowBackToBack"},
        SwitchCase{"BookMissedSchedule", false,
                   [](QWidget &page) {
                       return static_cast<BookMissedSettingsView &>(page).respectScheduleSwitch();
                   },
                   "bookMissedRespectSchedule"},
        SwitchCase{"BookMissedBackToBack", false,
                   [](QWidget &page) {
                       return static_cast<BookMissedSettingsView &>(page).backToBackSwitch();
                   },
                   "bookMissedAllowBackToBack"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

// One entry typed into a stepper. For a refused entry saved is empty and shown is the value the
// field falls back to; for an accepted one both carry the typed number.
struct StepperCase
{
    const char *name;
    bool minBreak;
    const char *typed;
    // What the file holds afterwards; none: nothing written.
    std::optional<int> saved;
    const char *shown;
};

class BookMissedStepperTest : public BookingPagesTest,
                              public ::testing::WithParamInterface<StepperCase>
{};

TEST_P(BookMissedStepperTest, AcceptsOnlyValuesInRange)
{
    // Brings the minimum break row into view before the page opens. This setter must leave the
    // disk alone, because a refused entry is recognised below by there being no config file.
    config.setBookMissedAllowBackToBack(false);
    const auto shown = page<BookMissedSettingsView>();
    NumberStepperView *row = GetParam().minBreak ? shown->minBreak() : shown->maxPerRun();

    type(*row->field(), QString::fromLatin1(GetParam().typed));
    QTest::keyClick(row->field(), Qt::Key_Return);

    const QString key = GetParam().minBreak ? QStringLiteral("bookMissedMinBreakMinutes")
                                            : QStringLiteral("bookMissedMaxPerRun");
    if (GetParam().saved) {
        EXPECT_EQ(configFile().value(key).toInt(), *GetParam().saved);
    } else {
        EXPECT_FALSE(QFile::exists(config.configPath()));
    }
    // A refused entry must not stay in the field: 121 minutes goes back to 30, and 21 per run goes
    // back to 5.
    EXPECT_EQ(row->field()->text(), QString::fromLatin1(GetParam().shown));
}

// The cases sit on the limits: 120 is taken and 121 refused for the break, 20 taken and 21 refused
// for the run. A break of 0 is refused too.
INSTANTIATE_TEST_SUITE_P(Entries, BookMissedStepperTest,
                         ::testing::Values(StepperCase{"BreakZero", true, "0", std::nullopt, "30"},
                                           StepperCase{"BreakAbove", true, "121", std::nullopt,
                                                       "30"},
                                           StepperCase{"BreakTop", true, "120", 120, "120"},
                                           StepperCase{"RunAbove", false, "21", std::nullopt, "5"},
                                           StepperCase{"RunTop", false, "20", 20, "20"}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

// One click takes the default 5 to 6 and the file has it without a Return, unlike a typed number.
TEST_F(BookingPagesTest, BookMissedStepperArrowsSaveAtOnce)
{
    const auto shown = page<BookMissedSettingsView>();
    QTest::mouseClick(shown->maxPerRun()->upButton(), Qt::LeftButton);
    EXPECT_EQ(configFile().value(QStringLiteral("bookMissedMaxPerRun")).toInt(), 6);
}

struct CaptionCase
{
    const char *name;
    bool bookNow;
    WholeRowToggleStyle *(*row)(QWidget &page);
    // Name of a Qt property on config, read with property(), so this suite checks the value in
    // memory where SwitchCase's key looks in the file.
    const char *setting;
};

class CaptionClickTest : public BookingPagesTest, public ::testing::WithParamInterface<CaptionCase>
{};

// The caption is part of its switch: a click on it flips the setting, it greys out with the row,
// and the switch carries it as its description.
TEST_P(CaptionClickTest, ACaptionClickTogglesItsSetting)
{
    std::unique_ptr<QWidget> shown;
    if (GetParam().bookNow)
        shown = page<BookNowSettingsView>();
    else
        shown = page<BookMissedSettingsView>();
    WholeRowToggleStyle *row = GetParam().row(*shown);
    // The caption is found by position, as the second item in the label side's layout. If that
    // order changes, the cast may give null, which the assertion stops before it is used.
    auto *caption = qobject_cast<QLabel *>(row->labelSide()->layout()->itemAt(1)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->text().isEmpty());
    EXPECT_EQ(row->checkBox()->accessibleDescription(), caption->text());
    const bool before = config.property(GetParam().setting).toBool();

    // Aims 2 px below the caption's top edge, halfway across, so the click lands on the caption
    // near its border with what is above it.
    QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(caption->width() / 2, 2));

    EXPECT_EQ(config.property(GetParam().setting).toBool(), !before);
    EXPECT_EQ(row->isOn(), !before);
    // Disabling the row disables its child widgets as well. The second click must then leave the
    // setting where the first one put it.
    row->setEnabled(false);
    EXPECT_FALSE(caption->isEnabled());
    QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(caption->width() / 2, 2));
    EXPECT_EQ(config.property(GetParam().setting).toBool(), !before);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CaptionClickTest,
    testing::Values(
        CaptionCase{
            "BookNowPrevious", true,
            [](QWidget &page) { return static_cast<BookNowSettingsView &>(page).prevSwitch(); },
            "bookNowPrevRespectSchedule"},
        CaptionCase{
            "BookNowNext", true,
            [](QWidget &page) { return static_cast<BookNowSettingsView &>(page).nextSwitch(); },
            "bookNowNextRespectSchedule"},
        CaptionCase{"BookNowBackToBack", true,
                    [](QWidget &page) {
                        return static_cast<BookNowSettingsView &>(page).backToBackSwitch();
                    },
                    "bookNowConflictAllowBackToBack"},
        CaptionCase{"BookMissedSchedule", false,
                    [](QWidget &page) {
                        return static_cast<BookMissedSettingsView &>(page).respectScheduleSwitch();
                    },
                    "bookMissedRespectSchedule"},
        CaptionCase{"BookMissedBackToBack", false,
                    [](QWidget &page) {
                        return static_cast<BookMissedSettingsView &>(page).backToBackSwitch();
                    },
                    "bookMissedAllowBackToBack"}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(BookingPagesTest, RendersBookNow)
{
    const auto shown = page<BookNowSettingsView>();
    Screenshot::capture(*shown, QSize(680, 900), QStringLiteral("booknow-page"));
}

class BookingPageSizeTest : public BookingPagesTest, public ::testing::WithParamInterface<int>
{};

// Each page is built by a callback that takes its state and settings from the arguments, not from
// the fixture; only defaults comes through this. The parameter is one of the text size offsets
// that PageFit supplies.
TEST_P(BookingPageSizeTest, BothPagesFitTheWindowAtTheTextSize)
{
    const PageFit::Host host{appState, config, defaults};
    PageFit::check(
        host, SettingsTab::bookNow,
        [this](AppStore &state, BotConfigStore &settings) {
            return new BookNowSettingsView(state, settings, defaults);
        },
        GetParam(), QStringLiteral("booknow-window"));
    PageFit::check(
        host, SettingsTab::bookMissed,
        [this](AppStore &state, BotConfigStore &settings) {
            return new BookMissedSettingsView(state, settings, defaults);
        },
        GetParam(), QStringLiteral("bookmissed-window"));
}

INSTANTIATE_TEST_SUITE_P(TextSizes, BookingPageSizeTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
