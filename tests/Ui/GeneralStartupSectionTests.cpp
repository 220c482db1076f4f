/*
 * Drives the startup and updates sections of the general settings page through their widgets and
 * checks what reaches the stored settings, the autostart entry on disk and the notification
 * center. Each test builds a section over state its fixture owns, acts on a checkbox, stepper or
 * picker, then reads the stored side back. A few steps run the other way: they write the stored
 * value and expect the widget to follow. Sections are locals of the test bodies, so the fixture's
 * stores outlive them.
 */
#include "Platform/NotificationCenter.h"
#include "ViewModels/General/GeneralPageFixture.h"
#include "ViewModels/General/UpdatesSettingsModel.h"
#include "ViewModels/UpdaterViewModel.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/General/BackgroundSyncRowView.h"
#include "Views/Settings/General/StartupSettingsSectionView.h"
#include "Views/Settings/General/UpdatesSettingsSectionView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

class StartupSection : public GeneralPageFixture
{
protected:
    std::unique_ptr<StartupSettingsSectionView> makeSection()
    {
        // The section has to be really shown: isVisible() is false for every child of a hidden
        // window, so the visibility checks would fail or pass for the wrong reason.
        auto made = std::make_unique<StartupSettingsSectionView>(appState, *page, defaults);
        made->resize(560, 240);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    // Puts a plain file where the autostart folder belongs, so nothing can be created beneath that
    // path. The file stays after the QFile closes at the end of the scope. A failed ASSERT leaves
    // only this helper, not the calling test.
    void blockTheAutostartFolder()
    {
        QFile blocker(home.filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
};

TEST_F(StartupSection, TheStepperShowsWithSyncOnLaunchAndStaysWithinOneToTen)
{
    auto section = makeSection();
    NumberStepperView *stepper = section->maxSyncs();
    EXPECT_FALSE(stepper->isVisible());
    section->syncOnLaunch()->checkBox()->click();
    EXPECT_TRUE(config.syncOnLaunch());
    ASSERT_TRUE(stepper->isVisible());
    EXPECT_EQ(stepper->field()->text(), QStringLiteral("2"));
    // From 2 the first click reaches 1; the second must stop there instead of storing 0.
    stepper->downButton()->click();
    stepper->downButton()->click();
    EXPECT_EQ(config.maxSyncsPerHour(), 1);
    // Written past the widget, so the field has to follow the config. From 9 the first of the
    // three clicks below gives 10 and the other two must change nothing.
    config.setMaxSyncsPerHour(9);
    EXPECT_EQ(stepper->field()->text(), QStringLiteral("9"));
    for (int step = 0; step < 3; ++step)
        stepper->upButton()->click();
    EXPECT_EQ(config.maxSyncsPerHour(), 10);
    // Switching sync off only hides the stepper; the stored limit stays for the next time it is
    // on.
    section->syncOnLaunch()->checkBox()->click();
    EXPECT_FALSE(stepper->isVisible());
    EXPECT_EQ(config.maxSyncsPerHour(), 10);
}

TEST_F(StartupSection, TheBackgroundRowOffersTheEightIntervalsWhileOn)
{
    auto section = makeSection();
    BackgroundSyncRowView *row = section->backgroundSync();
    EXPECT_FALSE(row->picker()->isVisible());
    EXPECT_FALSE(row->every()->isVisible());
    // The click lands on the title, not on the toggle, so the text has to work the switch too.
    QTest::mouseClick(row->title(), Qt::LeftButton);
    EXPECT_TRUE(config.backgroundSyncEnabled());
    EXPECT_TRUE(row->toggle()->isChecked());
    ASSERT_TRUE(row->picker()->isVisible());
    QStringList shown;
    for (int index = 0; index < row->picker()->count(); ++index)
        shown.append(row->picker()->itemText(index));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"),
                                  QStringLiteral("1 hour"), QStringLiteral("2 hours"),
                                  QStringLiteral("4 hours"), QStringLiteral("8 hours"),
                                  QStringLiteral("12 hours"), QStringLiteral("24 hours")}));
    EXPECT_EQ(row->picker()->currentText(), QStringLiteral("1 hour"));
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself. Index 4 is "4 hours", stored in minutes: 4 * 60 = 240.
    row->picker()->setCurrentIndex(4);
    Q_EMIT row->picker()->activated(4);
    EXPECT_EQ(config.backgroundSyncInterval(), 240);
    config.setBackgroundSyncInterval(15);
    EXPECT_EQ(row->picker()->currentText(), QStringLiteral("15 minutes"));
    row->toggle()->click();
    EXPECT_FALSE(config.backgroundSyncEnabled());
    EXPECT_FALSE(row->picker()->isVisible());
    EXPECT_EQ(config.backgroundSyncInterval(), 15);
}

TEST_F(StartupSection, LaunchAtLoginWritesTheAutostartEntry)
{
    auto section = makeSection();
    EXPECT_FALSE(section->launchAtLogin()->isOn());
    section->launchAtLogin()->checkBox()->click();
    EXPECT_TRUE(QFile::exists(loginItems.entryPath()));
    EXPECT_TRUE(section->launchAtLogin()->isOn());
    EXPECT_FALSE(section->launchAtLoginError()->isVisible());
    section->launchAtLogin()->checkBox()->click();
    EXPECT_FALSE(QFile::exists(loginItems.entryPath()));
    EXPECT_FALSE(section->launchAtLogin()->isOn());
}

// A screen reader's Toggle flips the state without a click: it writes the entry all the same,
// and what the page shows afterwards is the stored state.
TEST_F(StartupSection, TheAccessibleToggleActionWritesTheAutostartEntry)
{
    auto section = makeSection();
    // Qt's accessibility cache owns the returned interface, so the test must not delete it.
    QAccessibleInterface *box =
        QAccessible::queryAccessibleInterface(section->launchAtLogin()->checkBox());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(QFile::exists(loginItems.entryPath()));
    // This second section is built after the entry was written and was never clicked, so its on
    // state can only come from what was stored.
    auto again = makeSection();
    EXPECT_TRUE(again->launchAtLogin()->isOn());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(QFile::exists(loginItems.entryPath()));
}

TEST_F(StartupSection, TheAccessibleToggleActionTurnsBackgroundSyncOn)
{
    auto section = makeSection();
    QAccessibleInterface *box =
        QAccessible::queryAccessibleInterface(section->backgroundSync()->toggle());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(config.backgroundSyncEnabled());
    EXPECT_TRUE(section->backgroundSync()->picker()->isVisible());
}

TEST_F(StartupSection, AFailedRegistrationShowsRedTextAndTheToggleGoesBack)
{
    // The block is in place before the click, so the attempt to register fails and the toggle must
    // return to off.
    blockTheAutostartFolder();
    auto section = makeSection();
    section->launchAtLogin()->checkBox()->click();
    EXPECT_FALSE(section->launchAtLogin()->isOn());
    // The same label is read again after the retry below, so the section must keep it and hide it,
    // not replace it.
    QLabel *error = section->launchAtLoginError();
    ASSERT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_EQ(error->text(), page->launchAtLoginError().value_or(QString()));
    // Plain text keeps any markup characters in the message from being interpreted.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->palette().color(QPalette::WindowText),
              Palette::color(Palette::NamedColor::red));

    // With the blocking file gone the same click can succeed, and success must clear the old
    // error.
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("autostart"))));
    section->launchAtLogin()->checkBox()->click();
    EXPECT_TRUE(section->launchAtLogin()->isOn());
    EXPECT_FALSE(error->isVisible());
}

class UpdatesSection : public ShellFixture
{
protected:
    std::unique_ptr<UpdatesSettingsSectionView> makeSection()
    {
        auto made = std::make_unique<UpdatesSettingsSectionView>(
            appState, UpdatesSettingsModel(defaults, notifications), defaults);
        made->resize(560, 200);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    NotificationCenter notifications;
    // Declared after the center it listens to: members are initialized in this order and destroyed
    // in reverse.
    QSignalSpy posted{&notifications, &NotificationCenter::posted};
};

TEST_F(UpdatesSection, AFirstLaunchShowsAutomaticOnAndBetaOffAndPostsNothing)
{
    auto section = makeSection();
    EXPECT_TRUE(section->autoInstall()->isOn());
    EXPECT_FALSE(section->beta()->isOn());
    // Building the section sets its toggles, and that must not count as a flip.
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(UpdatesSection, EachFlipPostsItsOwnNotificationOnce)
{
    auto section = makeSection();
    section->beta()->checkBox()->click();
    // The second flip comes from the keyboard, so Return has to switch the box and post just as a
    // click does.
    section->beta()->checkBox()->setFocus();
    QTest::keyClick(section->beta()->checkBox(), Qt::Key_Return);
    section->autoInstall()->checkBox()->click();
    QStringList names;
    // The spy keeps the signals in order, with the name as first argument: beta on, beta off, then
    // automatic install off. as_const keeps the loop from detaching the list.
    for (const QList<QVariant> &signal : std::as_const(posted))
        names.append(signal.at(0).toString());
    EXPECT_EQ(names, (QStringList{UpdaterViewModel::betaUpdatesChanged,
                                  UpdaterViewModel::betaUpdatesChanged,
                                  UpdaterViewModel::autoInstallChanged}));
    EXPECT_FALSE(section->beta()->isOn());
    EXPECT_FALSE(section->autoInstall()->isOn());
    EXPECT_EQ(defaults.boolean(QStringLiteral("betaUpdates")), false);
}

TEST_F(UpdatesSection, APreferenceWrittenElsewhereShowsAtOnce)
{
    auto section = makeSection();
    // Written straight to the defaults: the toggle follows, but nothing is posted because nobody
    // flipped it here.
    defaults.setBoolean(QStringLiteral("betaUpdates"), true);
    EXPECT_TRUE(section->beta()->isOn());
    EXPECT_TRUE(posted.isEmpty());
}

} // namespace
