#include "Screenshot.h"
#include "Services/Network/FakeHTTPService.h"
#include "Ui/PageFit.h"
#include "ViewModels/General/GeneralPageFixture.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/FocusedWheelFilter.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/TitleSectionsOrderView.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/General/ClubChecklistView.h"
#include "Views/Settings/General/ClubSectionView.h"
#include "Views/Settings/General/DUPRIdHelpView.h"
#include "Views/Settings/General/DUPRSettingsSectionView.h"
#include "Views/Settings/General/GeneralDataSectionView.h"
#include "Views/Settings/General/GeneralSettingsView.h"
#include "Views/Settings/General/LoginFieldView.h"
#include "Views/Settings/General/LoginSectionView.h"
#include "Views/Settings/General/MultiClubPickerView.h"
#include "Views/Settings/General/RequiredHighlight.h"
#include "Views/Settings/General/StartupSettingsSectionView.h"
#include "Views/Settings/General/TitleFormatSectionView.h"

#include "Models/Club.h"
#include "Platform/AppConstants.h"
#include "Platform/FileRevealService.h"
#include "Platform/NotificationCenter.h"
#include "Services/Network/KorvelDUPRService.h"
#include "SessionClassifier/TitleDateFormat.h"
#include "SessionClassifier/TitleSection.h"
#include "SessionClassifier/TitleSeparator.h"
#include "SessionClassifier/TitleTimeFormat.h"
#include "Stores/ConfirmationPreferenceStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

namespace {

using Highlight = AppStore::SettingsHighlight;

// The end of the title preview while no home club is set. With one set, its location replaces the
// one after the @ sign, so those expectations are spelled out in full.
const QString tail = QStringLiteral("Court 3 @Elmstead1 (⏳ 2/5)");

// Decodes the literals explicitly as UTF-8, because the expected lists hold characters outside
// ASCII, such as the bullet and the en dash.
QStringList texts(std::initializer_list<const char *> utf8)
{
    QStringList list;
    for (const char *text : utf8)
        list.append(QString::fromUtf8(text));
    return list;
}

// Acts as a member picking an entry. QComboBox emits activated only for user input, so
// setCurrentIndex alone would move the menu without telling a listener on that signal. The index
// must be a real one: a findData that misses gives -1, which would clear the menu instead.
void choose(QComboBox &menu, int index)
{
    menu.setCurrentIndex(index);
    Q_EMIT menu.activated(index);
}

// Keeps the paths in call order and does nothing else, so that no reveal leaves the test process.
class RecordingReveal : public FileRevealService
{
public:
    void reveal(const QString &path) override { revealed.append(path); }
    QStringList revealed;
};

// Adds the services that the page needs beyond the base fixture. They are members, while each page
// is a local of its test, so the page is destroyed before the services it was built with.
class GeneralViewTest : public GeneralPageFixture
{
protected:
    GeneralSettingsView::Services services()
    {
        // Filled by position, so the order must follow the fields of Services.
        return {defaults,      loginItems,    reminderSync, logStore, clock, korvel,
                notifications, confirmations, debugLog,     reveal,   tasks, home.path()};
    }

    // Builds the page on the fixture's stores as they are now. Anything that should count as
    // already saved has to be set before this call.
    std::unique_ptr<GeneralSettingsView> makePage(QSize size = QSize(680, 500))
    {
        auto made = std::make_unique<GeneralSettingsView>(appState, config, services());
        made->resize(size);
        made->show();
        made->activateWindow();
        // A widget has keyboard focus only in an active window, so every focus check depends on
        // this wait. A failure is recorded without stopping, since ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
        return made;
    }

    // Ids in table order. The table must hold at least count clubs, as first(n) does not allow
    // more than there are; the largest request here is 40.
    static QList<int> firstClubIds(int count)
    {
        QList<int> ids;
        for (const Club &club : Club::known().first(count))
            ids.append(club.id);
        return ids;
    }

    // The first club of the table that is none of the given ones.
    static int clubOutside(const QList<int> &taken)
    {
        for (const Club &club : Club::known()) {
            if (!taken.contains(club.id))
                return club.id;
        }
        // Reached only when taken covers the whole table. The callers pass ten ids at most.
        return 0;
    }

    // Dereferences the lookup unchecked, so the id must be one from the table. Made-up ids such as
    // 424242 must not come here.
    static QString labelOf(int clubId) { return Club::known(clubId)->shortLabel(); }

    // isVisible is true only if the overlay and its parents are all shown, so this gives a useful
    // answer only for a page that makePage has shown.
    bool cancelShows(const GeneralSettingsView &view) const
    {
        return view.cancelOverlay()->isVisible();
    }

    // The rating route is never reached: nothing here looks a player up.
    FakeHTTPService http;
    // Must stay below http: members are built in the order of declaration, and this one takes http
    // in its constructor.
    KorvelDUPRService korvel{http, QUrl(QStringLiteral("http://127.0.0.1:9/api/dupr"))};
    NotificationCenter notifications;
    ConfirmationPreferenceStore confirmations{defaults};
    RecordingReveal reveal;
};

// MARK: the view and its snapshot

TEST_F(GeneralViewTest, SevenSectionsInTheirOrder)
{
    auto view = makePage();
    QStringList titles;
    for (const FormSection *section : view->sections())
        titles.append(section->title()->text());
    // Comparing the whole list checks the number of sections, their titles and their order at
    // once.
    EXPECT_EQ(titles,
              texts({"Startup", "Club", "Title Format", "DUPR", "Velocour", "Updates", "Data"}));
}

struct EditCase
{
    // Becomes the last part of the test's name, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char *name;
    // Takes the page and the store, because some edits go through a widget and others straight to
    // the store. The Cancel has to answer to both.
    std::function<void(GeneralSettingsView &, BotConfigStore &)> edit;
};

class PageCancel : public GeneralViewTest, public ::testing::WithParamInterface<EditCase>
{};

// Each edit shows the floating Cancel; Cancel puts every value back, writes no file and adds no
// entry, and the Cancel goes away.
TEST_P(PageCancel, CancelRestoresTheSnapshotWithoutSaving)
{
    // The login and clubs are in place before the page exists, so that each edit has a value to
    // differ from. HomeClubNotSet, for example, would change nothing without a home club.
    signIn();
    config.setHomeClubId(nettleholt);
    config.setOtherClubIds({rundelvale});
    auto view = makePage();
    // A copy of the test's own, taken once the page is up, so that the comparison at the end does
    // not rest on what the page itself remembers.
    const SettingsSnapshot before = config.snapshot(BotConfigStore::Page::general);
    const qsizetype entries = logStore.entries().size();
    // Shows that opening the page changes nothing. Otherwise the Cancel seen after the edit would
    // prove nothing about the edit.
    EXPECT_FALSE(cancelShows(*view));

    GetParam().edit(*view, config);
    ASSERT_TRUE(cancelShows(*view));
    view->cancelOverlay()->cancelButton()->click();
    waitForRemovals();

    EXPECT_FALSE(config.differsFrom(before));
    // The clubs are also compared by value, so the result does not depend on differsFrom alone.
    EXPECT_EQ(config.homeClubId(), std::optional<int>(nettleholt));
    EXPECT_EQ(config.otherClubIds(), QSet<int>{rundelvale});
    EXPECT_FALSE(cancelShows(*view));
    EXPECT_FALSE(QFile::exists(configPath()));
    // Compared with the count from before the edit rather than with zero, as entries made during
    // the setup do not matter here.
    EXPECT_EQ(logStore.entries().size(), entries);
}

// The last argument names each run after its case, for example
// Edits/PageCancel.CancelRestoresTheSnapshotWithoutSaving/SyncOnLaunch.
INSTANTIATE_TEST_SUITE_P(
    Edits, PageCancel,
    ::testing::Values(
        EditCase{"SyncOnLaunch", [](GeneralSettingsView &,
                                    BotConfigStore &c) { c.setSyncOnLaunch(!c.syncOnLaunch()); }},
        EditCase{"HomeClubMenu",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     QComboBox &menu = *p.clubSection()->homeClubMenu();
                     // Looked up by the club id stored with the entry, so the place of the club in
                     // the menu does not matter. The id is qualified because this list stands
                     // outside the fixture class.
                     choose(menu, menu.findData(GeneralPageFixture::larrowvale));
                 }},
        EditCase{"HomeClubNotSet",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     // Entry 0 is "Not set", which takes the home club away.
                     choose(*p.clubSection()->homeClubMenu(), 0);
                 }},
        EditCase{"FolderToggle",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     p.clubSection()->folderToggle()->checkBox()->click();
                 }},
        EditCase{"SeparatorMenu",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     // Entry 2 is the comma. The default is the bar at 0, so this is a real
                     // change.
                     choose(*p.titleFormatSection()->separatorMenu(), 2);
                 }},
        EditCase{"ReminderFormatToggle",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     p.titleFormatSection()->matchesCalendarToggle()->checkBox()->click();
                 }},
        EditCase{"PasswordTyped",
                 [](GeneralSettingsView &p, BotConfigStore &) {
                     LoginFieldView *field = p.loginSection()->passwordField();
                     // keyClicks delivers keys to a widget whether it has focus or not, so the
                     // focus is set here to make this the edit of a field in use.
                     field->setFocus();
                     QTest::keyClicks(field, QStringLiteral("x"));
                 }},
        EditCase{"DUPRRating",
                 [](GeneralSettingsView &, BotConfigStore &c) {
                     // No widget is touched: the Cancel has to appear from the change in the store
                     // alone.
                     c.setDuprDoubles(QStringLiteral("4.125"));
                 }}),
    [](const ::testing::TestParamInfo<EditCase> &param) { return param.param.name; });

TEST_F(GeneralViewTest, CancelOfAnAddedOtherClubTakesItOutAgain)
{
    auto view = makePage();
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    // Opened first, because the checklist is asked for only once the picker has presented it.
    picker->present();
    picker->checklist()->activate(rundelvale);
    EXPECT_EQ(config.otherClubIds(), QSet<int>{rundelvale});
    ASSERT_TRUE(cancelShows(*view));
    view->cancelOverlay()->cancelButton()->click();
    waitForRemovals();
    // The selection was empty when the page opened, so an undone tick must leave it empty again.
    EXPECT_TRUE(config.otherClubIds().isEmpty());
    EXPECT_FALSE(cancelShows(*view));
}

TEST_F(GeneralViewTest, ABlankTypedAfterTheEmailLeavesNoCancel)
{
    signIn();
    auto view = makePage();
    LoginFieldView *field = view->loginSection()->emailField();
    field->setFocus();
    // Moves the cursor behind the last character and drops any selection. Typed over a selection,
    // the blank would replace the email instead of following it.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(" "));
    // The blank is trimmed on its way to the store, so the stored email equals the one the page
    // opened with and there is nothing to cancel.
    EXPECT_EQ(config.velocourEmail(), QStringLiteral("member@example.com"));
    EXPECT_FALSE(cancelShows(*view));
}

TEST_F(GeneralViewTest, ReplacedSettingsOfferNoCancel)
{
    auto view = makePage();
    config.setSyncOnLaunch(!config.syncOnLaunch());
    ASSERT_TRUE(cancelShows(*view));
    // No Cancel is pressed. Telling the model that the settings were replaced must by itself be
    // enough to take the button away.
    view->model().settingsReplaced();
    EXPECT_FALSE(cancelShows(*view));
}

TEST_F(GeneralViewTest, AfterARestoreNoCancelShowsAndLaunchAtLoginIsReadAgain)
{
    auto view = makePage();
    config.setSyncOnLaunch(!config.syncOnLaunch());
    ASSERT_TRUE(cancelShows(*view));
    EXPECT_FALSE(view->startupSection()->launchAtLogin()->isOn());
    // Switched on outside the page since it was shown.
    ASSERT_FALSE(loginItems.registerItem().has_value());

    // With the confirmation skipped, the click below restores directly and no sheet waits for an
    // answer.
    confirmations.setSkipped(ConfirmationPreferenceStore::Kind::restoreDefaults, true);
    view->dataSection()->restoreButton()->click();
    // The restore may finish after the click has returned, so the event loop runs until the Cancel
    // is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelShows(*view); }));
    // The toggle showed off before and was never clicked, so it can be on only because the page
    // read the login item again.
    EXPECT_TRUE(view->startupSection()->launchAtLogin()->isOn());
}

// MARK: the missing login

struct MissingLoginCase
{
    const char *name;
    QString email;
    QString password;
    // A border is expected on an empty field only; a filled one stays plain even while the banner
    // shows.
    bool emailBordered;
    bool passwordBordered;
    // False expects the focus in the password field. That includes the case with both fields
    // filled, where the password is the one to retype.
    bool emailFocused;
};

class MissingLogin : public GeneralViewTest, public ::testing::WithParamInterface<MissingLoginCase>
{};

TEST_P(MissingLogin, BannerBordersAndFocusWithTheTextSelected)
{
    const MissingLoginCase &c = GetParam();
    config.setVelocourEmail(c.email);
    config.setVelocourPassword(c.password);
    // Set before the page is made, so that the page opens with the highlight already waiting.
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    QElapsedTimer sinceShown;
    // Started before the page is built, so the time measured is never shorter than the time the
    // page has been up. A reading below the delay therefore means that the delayed focus was not
    // yet due.
    sinceShown.start();
    auto view = makePage();
    const bool beforeTheDelay = sinceShown.elapsed() < GeneralSettingsPageModel::focusDelayMs;
    LoginSectionView &login = *view->loginSection();
    EXPECT_TRUE(login.banner()->isVisible());
    EXPECT_EQ(login.emailField()->highlight()->isOn(), c.emailBordered);
    EXPECT_EQ(login.passwordField()->highlight()->isOn(), c.passwordBordered);
    EXPECT_FALSE(view->clubSection()->banner()->isVisible());

    LoginFieldView *expected = c.emailFocused ? login.emailField() : login.passwordField();
    // A loaded machine may take longer than the delay to show the window.
    if (beforeTheDelay) {
        EXPECT_FALSE(expected->hasFocus());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return expected->hasFocus(); }, 2000));
    // Lets a few more events run, so that a selection made just after the focus arrives is counted
    // too.
    QTest::qWait(20);
    // With an empty field both sides are empty. The BothFilled case, whose focused password holds
    // text, is the one that tests the selection.
    EXPECT_EQ(expected->selectedText(), expected->text());
    // The focused field is where the member can see it, once the page has scrolled to it.
    const QWidget *viewport = view->findChild<QScrollArea *>()->viewport();
    // Works out the position anew on each call, since it changes while the page scrolls. The whole
    // field must lie inside the viewport, not just its top edge.
    const auto inView = [&] {
        const QRect field(expected->mapTo(viewport, QPoint()), expected->size());
        return viewport->rect().contains(field);
    };
    EXPECT_TRUE(QTest::qWaitFor(inView, 2000))
        << "field at " << expected->mapTo(viewport, QPoint()).y() << " in a viewport of "
        << viewport->height();
}

// EmailFilled reads as follows: the email is there, so it has no border, while the empty password
// gets both the border and the focus. With BothFilled neither is bordered, and the password is
// focused with its text selected, so the next key replaces it.
INSTANTIATE_TEST_SUITE_P(
    Logins, MissingLogin,
    ::testing::Values(MissingLoginCase{"BothEmpty", {}, {}, true, true, true},
                      MissingLoginCase{
                          "EmailFilled", QStringLiteral("m@example.com"), {}, false, true, false},
                      MissingLoginCase{"BothFilled", QStringLiteral("m@example.com"),
                                       QStringLiteral("old secret"), false, false, false}),
    [](const ::testing::TestParamInfo<MissingLoginCase> &param) { return param.param.name; });

TEST_F(GeneralViewTest, TypingIntoABorderedFieldDropsItsBorderButNotTheBanner)
{
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    auto view = makePage();
    LoginSectionView &login = *view->loginSection();
    // The focus comes with a delay. Waiting for it first keeps it from arriving in the middle of
    // the typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.emailField()->hasFocus(); }, 2000));
    QTest::keyClicks(login.emailField(), QStringLiteral("m"));
    // Only the field typed into loses its border. The password is still empty and keeps its own.
    EXPECT_FALSE(login.emailField()->highlight()->isOn());
    EXPECT_TRUE(login.passwordField()->highlight()->isOn());
    EXPECT_TRUE(login.banner()->isVisible());
}

TEST_F(GeneralViewTest, AHomeClubHighlightShowsItsBannerAndMovesNoFocus)
{
    appState.setSettingsHighlight(Highlight::homeClub);
    auto view = makePage();
    // Remembered so that the check below can tell an unmoved focus from one that went to some
    // other widget.
    QWidget *before = QApplication::focusWidget();
    EXPECT_TRUE(view->clubSection()->banner()->isVisible());
    EXPECT_FALSE(view->loginSection()->banner()->isVisible());
    EXPECT_FALSE(view->loginSection()->emailField()->highlight()->isOn());
    // That something does not happen can be checked only after the time it would have happened,
    // hence the full delay and 150 ms of margin.
    QTest::qWait(GeneralSettingsPageModel::focusDelayMs + 150);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_FALSE(view->loginSection()->emailField()->hasFocus());
    EXPECT_FALSE(view->loginSection()->passwordField()->hasFocus());
}

// MARK: the login

TEST_F(GeneralViewTest, APasswordTheKeyringRefusesIsNamedUnderTheFields)
{
    auto view = makePage();
    LoginSectionView &login = *view->loginSection();
    // Asks whether the label is hidden relative to the page, so the answer does not depend on the
    // state of the window.
    EXPECT_FALSE(login.saveError()->isVisibleTo(view.get()));

    // From here the keyring refuses the password, and the typing itself must bring up the error
    // without any save button.
    secrets.setAvailable(false);
    login.passwordField()->setFocus();
    QTest::keyClicks(login.passwordField(), QStringLiteral("pw"));
    EXPECT_TRUE(login.saveError()->isVisibleTo(view.get()));
    EXPECT_TRUE(login.saveError()->text().contains(QStringLiteral("did not save your Velocour "
                                                                  "password")));

    secrets.setAvailable(true);
    // A further key makes the field store its text again, and this time it succeeds, which clears
    // the error.
    QTest::keyClicks(login.passwordField(), QStringLiteral("x"));
    EXPECT_FALSE(login.saveError()->isVisibleTo(view.get()));
}

TEST_F(GeneralViewTest, APasswordWithAnInnerBlankTypedKeyByKeyReachesTheStoreTrimmed)
{
    auto view = makePage();
    LoginFieldView *password = view->loginSection()->passwordField();
    password->setFocus();
    // Each key updates the store with the trimmed text. After " correct " the store holds
    // "correct"; if the field took that back, its last blank would be lost and the rest would make
    // "correcthorse". The field must therefore keep its own text while it is edited.
    QTest::keyClicks(password, QStringLiteral(" correct horse "));
    EXPECT_EQ(password->text(), QStringLiteral(" correct horse "));
    EXPECT_EQ(config.velocourPassword(), QStringLiteral("correct horse"));
    // The password goes to the keyring under the bundle identifier and its account name, and it is
    // the trimmed form that arrives.
    EXPECT_EQ(secrets.read(AppConstants::bundleIdentifier, BotConfigStore::passwordAccount),
              std::optional<QString>(QStringLiteral("correct horse")));

    LoginFieldView *email = view->loginSection()->emailField();
    // Moving the focus away ends the edit of the password, and only then does its field show the
    // trimmed text.
    email->setFocus();
    EXPECT_EQ(password->text(), QStringLiteral("correct horse"));
    QTest::keyClicks(email, QStringLiteral(" me@example.com  "));
    EXPECT_EQ(config.velocourEmail(), QStringLiteral("me@example.com"));
    // Return ends the edit as well, without the field losing the focus.
    QTest::keyClick(email, Qt::Key_Return);
    EXPECT_EQ(email->text(), QStringLiteral("me@example.com"));

    // Writes the file for real, so that the checks below read what would be on disk: neither the
    // password nor the email may be in it as plain text.
    config.save(true);
    QFile file(configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_FALSE(stored.contains("correct horse"));
    EXPECT_FALSE(stored.contains("me@example.com"));
    // The texts are joined with a blank, so a password split into "correct" and "horse" would be
    // caught too.
    for (const auto &target : std::as_const(appState.settingsFindTargets))
        EXPECT_FALSE(target.texts.join(u' ').contains(QStringLiteral("correct horse")));
    for (const QWidget *widget : view->findChildren<QWidget *>())
        EXPECT_FALSE(widget->toolTip().contains(QStringLiteral("correct horse")));
    // Written out first, because the loop below reads the log files from disk and would miss lines
    // still held in memory.
    debugLog.flush();
    for (const QFileInfo &log : QDir(debugLog.directory()).entryInfoList(QDir::Files)) {
        QFile written(log.filePath());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_FALSE(written.readAll().contains("correct horse")) << log.fileName().toStdString();
    }
}

TEST_F(GeneralViewTest, AChangeFromElsewhereShowsInAFieldThatIsNotBeingEdited)
{
    auto view = makePage();
    // The field is not being edited, so the value from the store may replace its text. During an
    // edit the typed text stays, as the password test above shows.
    config.setVelocourEmail(QStringLiteral("other@example.com"));
    EXPECT_EQ(view->loginSection()->emailField()->text(), QStringLiteral("other@example.com"));
}

TEST_F(GeneralViewTest, FindForTheKeyringCountsTheEmailRowOnly)
{
    auto view = makePage();
    // Lets pending events run before the search, so that the find targets of the new page are in
    // place.
    QCoreApplication::processEvents();
    appState.setSettingsFindQuery(QStringLiteral("keyring"));
    const QStringList matches = appState.settingsFindMatches();
    EXPECT_TRUE(matches.contains(QStringLiteral("general:velocourEmail")));
    EXPECT_FALSE(matches.contains(QStringLiteral("general:velocourPassword")));
}

// MARK: clubs

TEST_F(GeneralViewTest, TheHomeClubMenuShowsAKnownClubNothingForAnUnknownOneAndNotSet)
{
    config.setHomeClubId(nettleholt);
    auto view = makePage();
    QComboBox *menu = view->clubSection()->homeClubMenu();
    // One entry more than there are clubs, for "Not set" at the top.
    EXPECT_EQ(menu->count(), Club::known().size() + 1);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("Not set"));
    EXPECT_EQ(menu->currentText(), labelOf(nettleholt));

    // An id that is not in the table leaves the menu blank. "Not set" would be wrong, because a
    // club is set, only not one that can be named.
    config.setHomeClubId(999999);
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_TRUE(config.homeLocation().isEmpty());

    config.setHomeClubId(std::nullopt);
    EXPECT_EQ(menu->currentText(), QStringLiteral("Not set"));

    choose(*menu, menu->findData(larrowvale));
    EXPECT_EQ(config.homeClubId(), std::optional<int>(larrowvale));
    // Choosing a club stores its location and time zone along with its id, so the three must
    // always change together.
    EXPECT_EQ(config.homeLocation(), Club::known(larrowvale)->location);
    EXPECT_EQ(config.homeTimezone(), Club::known(larrowvale)->timezone);
}

TEST_F(GeneralViewTest, TheOtherClubsCaptionTurnsToAWarningOverTen)
{
    const QList<int> eleven = firstClubIds(11);
    // The first ten of the eleven, which is exactly the limit and so brings no warning yet.
    config.setOtherClubIds(QSet<int>(eleven.begin(), eleven.begin() + 10));
    auto view = makePage();
    QLabel *caption = view->clubSection()->otherClubsCaption();
    EXPECT_EQ(caption->text(), QStringLiteral("Up to 10 Other Clubs."));

    config.setOtherClubIds(QSet<int>(eleven.begin(), eleven.end()));
    // Only the start and the end are compared; the part between them names clubs.
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("Only 10 Other Clubs are synced: ")));
    EXPECT_TRUE(caption->text().endsWith(QStringLiteral(". Remove some to choose which.")));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              Palette::color(Palette::NamedColor::orange));
    // The summary counts the whole selection, 11, although the caption says that only 10 are
    // synced.
    EXPECT_TRUE(view->clubSection()->otherClubsPicker()->summaryText().startsWith(
        QStringLiteral("11 selected: ")));
}

TEST_F(GeneralViewTest, ThePickerSumsUpTheSelection)
{
    auto view = makePage();
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    EXPECT_EQ(picker->summaryText(), QStringLiteral("None selected"));
    // The second id is not in the table. It counts towards the 2 selected but has no label, so the
    // summary names only the first.
    config.setOtherClubIds({nettleholt, 424242});
    EXPECT_EQ(picker->summaryText(), QStringLiteral("2 selected: ") + labelOf(nettleholt));
    EXPECT_FALSE(picker->isExpanded());
    picker->click();
    EXPECT_TRUE(picker->isExpanded());
}

TEST_F(GeneralViewTest, TheChecklistListsTheSelectionFirstAndTickedClubsMoveUp)
{
    config.setOtherClubIds({larrowvale});
    auto view = makePage();
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    picker->present();
    ClubChecklistView *list = picker->checklist();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->displayOrder().size(), Club::known().size());
    EXPECT_EQ(list->displayOrder().first(), larrowvale);
    // The order in the list's data could be right while the rows on screen lag behind. This runs
    // the pending layout and then checks that each row starts below the one before it.
    const auto rowsFollowTheOrder = [list] {
        QCoreApplication::processEvents();
        int previous = -1;
        for (const int clubId : list->displayOrder()) {
            const int top = list->row(clubId)->widget->y();
            if (top <= previous)
                return false;
            previous = top;
        }
        return true;
    };
    EXPECT_TRUE(rowsFollowTheOrder());

    list->row(nettleholt)->box->click();
    EXPECT_EQ(config.otherClubIds(), (QSet<int>{larrowvale, nettleholt}));
    // Only the first two places are compared: they hold the ticked clubs, in the order that
    // sortedIds gives them.
    EXPECT_EQ(list->displayOrder().mid(0, 2),
              ClubChecklistView::sortedIds({larrowvale, nettleholt}).mid(0, 2));
    EXPECT_TRUE(rowsFollowTheOrder());

    const QList<int> order = list->displayOrder();
    list->row(larrowvale)->box->click();
    EXPECT_EQ(config.otherClubIds(), QSet<int>{nettleholt});
    // Unticking leaves each row where it is. Only the tick above moved a row.
    EXPECT_EQ(list->displayOrder(), order);
    EXPECT_EQ(picker->summaryText(), QStringLiteral("1 selected: ") + labelOf(nettleholt));
}

TEST_F(GeneralViewTest, AtTheLimitUnselectedRowsAreDisabledUntilOneIsUnticked)
{
    const QList<int> ten = firstClubIds(10);
    config.setOtherClubIds(QSet<int>(ten.begin(), ten.end()));
    auto view = makePage();
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    picker->present();
    ClubChecklistView *list = picker->checklist();
    const int outsideId = clubOutside(ten);
    // Read again through the same pointer after the click further down, so the checklist must
    // update its rows in place and not rebuild them.
    const ClubChecklistView::Row *outside = list->row(outsideId);
    EXPECT_FALSE(outside->box->isEnabled());
    EXPECT_EQ(outside->box->toolTip(),
              QStringLiteral("You can track up to 10 Other Clubs. Remove one to add another."));
    // activate does not go through the disabled box, so the limit has to hold here as well.
    list->activate(outsideId);
    EXPECT_FALSE(config.otherClubIds().contains(outsideId));

    // Nine clubs are left, one below the limit, so the other rows open up again at once.
    list->row(ten.first())->box->click();
    EXPECT_TRUE(outside->box->isEnabled());
    EXPECT_TRUE(outside->box->toolTip().isEmpty());
}

TEST_F(GeneralViewTest, HomeAndLockedRowsCannotBeTickedButALockedSelectedClubCanBeTakenOut)
{
    config.setHomeClubId(nettleholt);
    // Of the clubs used here only these two belong to the membership. The selected larrowvale is
    // therefore locked, although it was chosen.
    config.setAvailableClubIds(QList<int>{nettleholt, rundelvale});
    config.setOtherClubIds({larrowvale});
    auto view = makePage();
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    picker->present();
    ClubChecklistView *list = picker->checklist();

    const ClubChecklistView::Row *homeRow = list->row(nettleholt);
    EXPECT_FALSE(homeRow->box->isVisibleTo(list));
    EXPECT_EQ(homeRow->symbol->toolTip(), QStringLiteral("Your current Home Club"));
    // The box is hidden, but a row can also be activated directly, and that path must refuse the
    // home club too.
    list->activate(nettleholt);
    EXPECT_FALSE(config.otherClubIds().contains(nettleholt));

    // Neither home nor available nor selected, so this row is locked and nothing else.
    const int lockedId = clubOutside({nettleholt, rundelvale, larrowvale});
    const ClubChecklistView::Row *locked = list->row(lockedId);
    EXPECT_FALSE(locked->box->isVisibleTo(list));
    EXPECT_EQ(locked->symbol->toolTip(),
              QStringLiteral("Not available on your Velocour membership"));
    list->activate(lockedId);
    EXPECT_FALSE(config.otherClubIds().contains(lockedId));

    // Chosen before the membership changed: still selected, and it can be unticked.
    const ClubChecklistView::Row *lockedSelected = list->row(larrowvale);
    EXPECT_TRUE(lockedSelected->symbol->isVisibleTo(list));
    EXPECT_TRUE(lockedSelected->box->isVisibleTo(list));
    EXPECT_TRUE(lockedSelected->box->isChecked());
    lockedSelected->box->click();
    EXPECT_TRUE(config.otherClubIds().isEmpty());
    // Once unticked it is an ordinary locked row, and its box goes away.
    EXPECT_FALSE(lockedSelected->box->isVisibleTo(list));
    // click works on a hidden button as long as it is enabled, so this tries to tick the club
    // again, and the selection must stay empty.
    lockedSelected->box->click();
    EXPECT_TRUE(config.otherClubIds().isEmpty());
}

TEST_F(GeneralViewTest, TheOtherClubsBlockIsFoundByTheSelectedLabels)
{
    config.setOtherClubIds({rundelvale});
    auto view = makePage();
    QCoreApplication::processEvents();
    // value returns an empty target if the key is missing, in which case both checks below fail
    // rather than crash.
    const auto target = appState.settingsFindTargets.value(QStringLiteral("general:otherClubs"));
    EXPECT_TRUE(target.texts.contains(labelOf(rundelvale)));
    EXPECT_TRUE(target.texts.contains(QStringLiteral("Up to 10 Other Clubs.")));
}

// MARK: title format

struct PreviewCase
{
    const char *name;
    std::function<void(TitleFormatSectionView &)> edit;
    // The complete expected title, so that a choice which disturbs a neighbouring section is
    // noticed too.
    QString calendar;
};

class TitlePreview : public GeneralViewTest, public ::testing::WithParamInterface<PreviewCase>
{};

TEST_P(TitlePreview, ThePreviewFollowsEachChoiceAtOnce)
{
    auto view = makePage();
    TitleFormatSectionView &section = *view->titleFormatSection();
    GetParam().edit(section);
    // Read straight after the edit with no events run in between, so the preview must be updated
    // within the signal itself.
    EXPECT_EQ(section.calendarPreview()->text(), GetParam().calendar);
    // The reminder title has a preview of its own only when it differs from the calendar's format,
    // which none of these choices brings about.
    EXPECT_FALSE(section.reminderPreviewBlock()->isVisible());
}

// The indexes follow the order of each menu, with 0 as the default. Full12 and Mixed12 expect the
// same text because neither 9:30 nor 11:30 is a full hour; they would differ at 8:00, which the
// menu shows as "8:00AM" and "8AM". The default time format writes AM once for both times, and the
// 24-hour one pads the hour, giving 09:30.
INSTANTIATE_TEST_SUITE_P(
    Choices, TitlePreview,
    ::testing::Values(
        PreviewCase{"Default", [](TitleFormatSectionView &) {},
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | ") + tail},
        PreviewCase{"Bullet", [](TitleFormatSectionView &s) { choose(*s.separatorMenu(), 1); },
                    QStringLiteral("DUPR 3.0-3.75 • Aug 1, 9:30–11:30AM • ") + tail},
        PreviewCase{"Comma", [](TitleFormatSectionView &s) { choose(*s.separatorMenu(), 2); },
                    QStringLiteral("DUPR 3.0-3.75, Aug 1, 9:30–11:30AM, ") + tail},
        PreviewCase{"SpaceOnly", [](TitleFormatSectionView &s) { choose(*s.separatorMenu(), 3); },
                    QStringLiteral("DUPR 3.0-3.75 Aug 1, 9:30–11:30AM ") + tail},
        PreviewCase{"LongDate", [](TitleFormatSectionView &s) { choose(*s.dateFormatMenu(), 2); },
                    QStringLiteral("DUPR 3.0-3.75 | August 1, 2026, 9:30–11:30AM | ") + tail},
        PreviewCase{"SlashDateWithYear",
                    [](TitleFormatSectionView &s) { choose(*s.dateFormatMenu(), 3); },
                    QStringLiteral("DUPR 3.0-3.75 | 8/1/26, 9:30–11:30AM | ") + tail},
        PreviewCase{"SlashDate", [](TitleFormatSectionView &s) { choose(*s.dateFormatMenu(), 4); },
                    QStringLiteral("DUPR 3.0-3.75 | 8/1, 9:30–11:30AM | ") + tail},
        PreviewCase{"Hour24", [](TitleFormatSectionView &s) { choose(*s.timeFormatMenu(), 1); },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 09:30–11:30 | ") + tail},
        PreviewCase{"Full12", [](TitleFormatSectionView &s) { choose(*s.timeFormatMenu(), 2); },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30AM–11:30AM | ") + tail},
        PreviewCase{"Mixed12", [](TitleFormatSectionView &s) { choose(*s.timeFormatMenu(), 3); },
                    QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30AM–11:30AM | ") + tail}),
    [](const ::testing::TestParamInfo<PreviewCase> &param) { return param.param.name; });

TEST_F(GeneralViewTest, TheMenusListEveryChoiceByItsName)
{
    auto view = makePage();
    const TitleFormatSectionView &section = *view->titleFormatSection();
    const auto items = [](const QComboBox &menu) {
        QStringList texts;
        for (int index = 0; index < menu.count(); ++index)
            texts.append(menu.itemText(index));
        return texts;
    };
    EXPECT_EQ(items(*section.separatorMenu()),
              texts({"| bar", "• bullet", ", comma", "space only"}));
    EXPECT_EQ(items(*section.timeFormatMenu()),
              texts({"8–9:30AM", "08:00–09:30", "8:00AM–9:30AM", "8AM–9:30AM"}));
    // The date entries are counted, not compared by name.
    EXPECT_EQ(items(*section.dateFormatMenu()).size(), 5);
}

TEST_F(GeneralViewTest, AnOwnReminderFormatShowsItsPreviewAndEditor)
{
    auto view = makePage();
    TitleFormatSectionView &section = *view->titleFormatSection();
    EXPECT_FALSE(section.reminderSectionsBlock()->isVisible());
    section.matchesCalendarToggle()->checkBox()->click();
    // The switch was on at the start, so the click turns it off and gives the reminder a format of
    // its own.
    EXPECT_FALSE(config.titleFormat().reminderMatchesCalendar);
    EXPECT_TRUE(section.reminderPreviewBlock()->isVisible());
    EXPECT_TRUE(section.reminderSectionsBlock()->isVisible());
    EXPECT_EQ(section.reminderPreview()->text(),
              QStringLiteral("Book: DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | ") + tail);

    // A copy: removing a section from it changes nothing on the page until it is handed back to
    // the store.
    TitleFormatConfig format = config.titleFormat();
    format.reminderSections.removeIf(
        [](const TitleSectionConfig &entry) { return entry.section == TitleSection::date; });
    config.setTitleFormat(format);
    // The separator goes with the removed date, so a single bar stands between the rating and the
    // time.
    EXPECT_EQ(section.reminderPreview()->text(),
              QStringLiteral("Book: DUPR 3.0-3.75 | 9:30–11:30AM | ") + tail);
    // The two formats are independent now, and the calendar title keeps its date.
    EXPECT_EQ(section.calendarPreview()->text(),
              QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | ") + tail);

    section.matchesCalendarToggle()->checkBox()->click();
    EXPECT_FALSE(section.reminderPreviewBlock()->isVisible());
    EXPECT_FALSE(section.reminderSectionsBlock()->isVisible());
}

TEST_F(GeneralViewTest, ThePreviewNamesTheHomeClubsLocationAndCancelRestoresTheOrder)
{
    auto view = makePage();
    TitleFormatSectionView &section = *view->titleFormatSection();
    choose(*view->clubSection()->homeClubMenu(),
           view->clubSection()->homeClubMenu()->findData(nettleholt));
    // Written out without the shared ending, as the club's own location now stands after the @
    // sign.
    EXPECT_EQ(section.calendarPreview()->text(),
              QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | Court 3 @Nettleholt (⏳ 2/5)"));

    TitleFormatConfig format = config.titleFormat();
    // Swaps the first two sections, which is enough to differ from the default order.
    format.calendarSections.move(0, 1);
    config.setTitleFormat(format);
    EXPECT_EQ(section.calendarSections()->sections(), format.calendarSections);
    view->cancelOverlay()->cancelButton()->click();
    EXPECT_EQ(section.calendarSections()->sections(), TitleFormatConfig::defaultSections());
    // The club was also chosen after the page opened, so one Cancel undoes both edits and the
    // preview is back at its starting text.
    EXPECT_EQ(section.calendarPreview()->text(),
              QStringLiteral("DUPR 3.0-3.75 | Aug 1, 9:30–11:30AM | ") + tail);
}

TEST_F(GeneralViewTest, ThePreviewCanBeSelectedOnceThePointerComesNear)
{
    auto view = makePage();
    QLabel *preview = view->titleFormatSection()->calendarPreview();
    QEvent enter(QEvent::Enter);
    // Sent directly to the label, so the test does not depend on where the real pointer is.
    QCoreApplication::sendEvent(preview, &enter);
    EXPECT_TRUE(preview->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    // Plain text keeps anything in a title that looks like markup from being interpreted.
    EXPECT_EQ(preview->textFormat(), Qt::PlainText);
}

TEST_F(GeneralViewTest, FindLandsOnThePreviewWhileTheWordIsInIt)
{
    auto view = makePage();
    QCoreApplication::processEvents();
    appState.setSettingsFindQuery(QStringLiteral("11:30AM"));
    EXPECT_TRUE(appState.settingsFindMatches().contains(QStringLiteral("general:titlePreview")));
    // The 24-hour format turns 11:30AM into 11:30. The query is left as it is, so the match must
    // vanish because the target's text changed.
    choose(*view->titleFormatSection()->timeFormatMenu(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appState.settingsFindMatches().contains(QStringLiteral("general:titlePreview")));
    appState.setSettingsFindQuery(QStringLiteral("players"));
    EXPECT_TRUE(appState.settingsFindMatches().contains(QStringLiteral("general:titleLegend")));
}

// MARK: renders

class GeneralRender : public GeneralViewTest, public ::testing::WithParamInterface<int>
{};

TEST_P(GeneralRender, ThePageWithTheLoginBannerAndBorders)
{
    const int offset = GetParam();
    // The text size and the highlight are set before the page is made, so that it is built with
    // both.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    config.setVelocourEmail(QStringLiteral("member@example.com"));
    config.setHomeClubId(nettleholt);
    config.setOtherClubIds({rundelvale, larrowvale});
    auto view = makePage(QSize(680, 1700));
    // Gives each size its own image name, such as general-loginbanner-offset-2 for an offset of
    // -2.
    const QString suffix = QStringLiteral("-offset%1").arg(offset);
    Screenshot::capture(*view, QSize(680, 1700), QStringLiteral("general-loginbanner") + suffix);
}

INSTANTIATE_TEST_SUITE_P(TextSizes, GeneralRender, ::testing::Values(-2, 0, 8),
                         [](const ::testing::TestParamInfo<int> &param) {
                             // Test names may not contain a minus sign, so -2 becomes Minus2,
                             // while 0 and 8 become Plus0 and Plus8.
                             return param.param < 0 ? "Minus" + std::to_string(-param.param)
                                                    : "Plus" + std::to_string(param.param);
                         });

TEST_F(GeneralViewTest, TheWheelOverAMenuWithoutFocusScrollsThePageAndChangesNoSetting)
{
    config.setHomeClubId(nettleholt);
    // The settings window's filter, there before the page's controls polish.
    const FocusedWheelFilter wheelFilter;
    auto view = makePage(QSize(680, 400));
    const QList<QComboBox *> menus = view->findChildren<QComboBox *>();
    ASSERT_FALSE(menus.isEmpty());
    for (QComboBox *menu : menus) {
        if (!menu->isVisible())
            continue;
        // Each menu starts from the top of the page and is scrolled only as far as needed to show
        // it, so one menu's wheel event does not affect the next.
        view->scrollArea()->verticalScrollBar()->setValue(0);
        view->scrollArea()->ensureWidgetVisible(menu);
        // A focused menu may take the wheel for itself, so the focus has to be gone for this
        // check.
        menu->clearFocus();
        const int index = menu->currentIndex();
        const QPoint centre = menu->rect().center();
        // One notch downwards, which QComboBox by itself would answer by moving to the next entry.
        QWheelEvent wheel(centre, menu->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent passes through the application's event filters before it returns, so the index
        // can be compared right away.
        QApplication::sendEvent(menu, &wheel);
        EXPECT_EQ(menu->currentIndex(), index) << menu->accessibleName().toStdString();
        // StrongFocus takes the focus by Tab and click but not by the wheel. With the combo box's
        // usual policy, the first notch could focus the menu and the next one change it.
        EXPECT_EQ(menu->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_EQ(config.homeClubId(), std::optional<int>(nettleholt));
}

TEST_F(GeneralViewTest, RendersThePickerPopoverAndTheHomeClubBanner)
{
    appState.setSettingsHighlight(Highlight::homeClub);
    config.setHomeClubId(nettleholt);
    // The club is added by id, so that it is available wherever it stands in the table.
    config.setAvailableClubIds(firstClubIds(40) + QList<int>{rundelvale});
    config.setOtherClubIds({rundelvale, larrowvale});
    auto view = makePage(QSize(680, 900));
    Screenshot::capture(*view, QSize(680, 900), QStringLiteral("general-homeclubbanner"));
    MultiClubPickerView *picker = view->clubSection()->otherClubsPicker();
    picker->present();
    // Stops here if there is no popover, because the next line dereferences it.
    ASSERT_NE(picker->popover(), nullptr);
    Screenshot::capture(*picker->popover(), picker->popover()->sizeHint(),
                        QStringLiteral("general-clubpicker"));
}

class GeneralPageSizeTest : public GeneralViewTest, public ::testing::WithParamInterface<int>
{};

TEST_P(GeneralPageSizeTest, FitsTheWindowAtTheTextSize)
{
    // Takes a function that builds the page instead of a finished page. The page is made on the
    // stores passed in, with the services of this fixture, and is handed over as a plain pointer
    // without a parent, so the lambda keeps no hold on it.
    PageFit::check(
        {appState, config, defaults}, SettingsTab::general,
        [this](AppStore &state, BotConfigStore &settings) {
            return new GeneralSettingsView(state, settings, services());
        },
        GetParam(), QStringLiteral("general-window"));
}

// The sizes and their names both come from PageFit, so a size added there is tested here without a
// change.
INSTANTIATE_TEST_SUITE_P(TextSizes, GeneralPageSizeTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
