/*
 * Drives the DUPR section of the General page end to end: typed ids and button clicks go through
 * the section and its view model to KorvelDUPRService, which sends real HTTP requests to a demo
 * club service on the loopback address. Results show as a result line, a caption and the fields of
 * the manual tab. Look-ups run as background tasks, so a test has to wait until none is running
 * before it reads the outcome. Tests that need a slow answer or a server error plant a fault in
 * the demo service first. The last part captures the section's states at several text sizes.
 */
#include "DemoClubService.h"
#include "Integration/DemoClubServiceClient.h"
#include "Screenshot.h"
#include "Services/Network/CurlHTTPService.h"
#include "ViewModels/General/DUPRSettingsViewModel.h"
#include "ViewModels/General/GeneralPageFixture.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/General/DUPRIdHelpView.h"
#include "Views/Settings/General/DUPRSettingsSectionView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A section at the width of the page, as tall as its rows need.
QSize fitted(QWidget &section)
{
    constexpr int width = 560;
    // Wrapped text makes the height depend on the width, so the section is asked for its height at
    // 560 when it can tell. The size hint is a lower bound: a height for width of 180 with a hint
    // of 200 gives 560 by 200.
    const int height =
        section.hasHeightForWidth() ? section.heightForWidth(width) : section.sizeHint().height();
    return {width, std::max(height, section.sizeHint().height())};
}

std::string textSizeName(const ::testing::TestParamInfo<int> &param)
{
    // Test names may hold only letters, digits and underscores, so the minus sign is spelled out:
    // -2 becomes Smaller2 and 8 becomes Offset8.
    return param.param < 0 ? "Smaller" + std::to_string(-param.param)
                           : "Offset" + std::to_string(param.param);
}

using Palette::NamedColor;

// The DUPR section of the General page over the demo service's rating route on 127.0.0.1.
class DUPRSection : public GeneralPageFixture
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the address is known only once the service
        // listens; the client and the rating service are built from it afterwards.
        ASSERT_TRUE(service.listenOnLoopback(0).has_value());
        client.emplace(service.baseUrl(), service.controlToken());
        korvel.emplace(curl, QUrl(service.baseUrl().toString() + QStringLiteral("/api/dupr")));
        model = std::make_shared<DUPRSettingsViewModel>(*korvel, clock, tasks);
        section =
            std::make_unique<DUPRSettingsSectionView>(appState, config, *page, model, defaults);
        section->resize(560, 260);
        section->show();
        QCoreApplication::processEvents();
    }

    // A look-up still running would use members that are about to be destroyed.
    void TearDown() override { waitForLookUps(); }

    void waitForLookUps()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }, 10'000));
    }

    // Makes the demo service answer the search route with the given status, after delayMs, so that
    // a test can see the section while a look-up is pending. The assertion leaves only this
    // helper, not the calling test.
    void fault(int status, int delayMs = 0)
    {
        ASSERT_EQ(
            client
                ->control("POST", QStringLiteral("/_demo/faults"),
                          {{QStringLiteral("path"), QStringLiteral("/api/dupr/search")},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("delayMs"), delayMs},
                           {QStringLiteral("body"), QStringLiteral("{\"detail\": \"busy\"}")},
                           {QStringLiteral("contentType"), QStringLiteral("application/json")}})
                .status,
            200);
    }

    void type(const QString &id)
    {
        // Emptying the field and the setting first keeps the new id from being appended to an old
        // one; key clicks then pass through the field as typing does.
        section->idField()->clear();
        config.setDuprPlayerInput(QString());
        QTest::keyClicks(section->idField(), id);
    }

    void lookUp(const QString &id)
    {
        type(id);
        section->lookUpButton()->click();
        waitForLookUps();
    }

    // Repeats the look-up without retyping the id, so the saved result stays for a failure to be
    // shown against.
    void lookUpAgain()
    {
        section->lookUpButton()->click();
        waitForLookUps();
    }

    static QColor textColor(const QLabel &label)
    {
        return label.palette().color(QPalette::WindowText);
    }

    // Members are destroyed in reverse order, so the section goes first and the service that the
    // others talk to goes last.
    DemoClubService service{DemoClubService::Options{}};
    std::optional<DemoClubServiceClient> client;
    CurlHTTPService curl;
    std::optional<KorvelDUPRService> korvel;
    std::shared_ptr<DUPRSettingsViewModel> model;
    std::unique_ptr<DUPRSettingsSectionView> section;
};

TEST_F(DUPRSection, LookUpIsOfferedForANonBlankIdWhileNoneRuns)
{
    EXPECT_FALSE(section->lookUpButton()->isEnabled());
    type(QStringLiteral("   "));
    EXPECT_EQ(config.duprPlayerInput(), QStringLiteral("   "));
    EXPECT_FALSE(section->lookUpButton()->isEnabled());
    // Set through the settings rather than typed: the button has to follow the stored id, and a
    // typed tab would move the focus.
    config.setDuprPlayerInput(QStringLiteral(" \t "));
    EXPECT_FALSE(section->lookUpButton()->isEnabled());
    type(QStringLiteral("dm4qx7"));
    EXPECT_TRUE(section->lookUpButton()->isEnabled());

    // The 700 ms delay holds the look-up open while the checks below read the working state.
    fault(503, 700);
    section->lookUpButton()->click();
    EXPECT_FALSE(section->lookUpButton()->isEnabled());
    EXPECT_TRUE(section->spinner()->isVisible());
    EXPECT_EQ(section->workingLabel()->text(), QStringLiteral("Looking up DM4QX7…"));
    EXPECT_FALSE(section->resultLine()->isVisible());
    waitForLookUps();
    EXPECT_TRUE(section->lookUpButton()->isEnabled());
    EXPECT_FALSE(section->spinner()->isVisible());
}

TEST_F(DUPRSection, AFoundPlayerShowsInGreenWithTheJustNowCaption)
{
    lookUp(QStringLiteral("DM4QX7"));
    EXPECT_EQ(section->resultLine()->text(),
              QStringLiteral("✓ Demo Member · Doubles 3.874 · Singles 3.612"));
    EXPECT_EQ(textColor(*section->resultLine()), Palette::color(NamedColor::green));
    EXPECT_EQ(section->resultCaption()->text(),
              QStringLiteral("Just now. Also typed into the Manual tab."));
    section->manualTab()->click();
    EXPECT_EQ(section->doublesField()->text(), QStringLiteral("3.874"));
    EXPECT_EQ(section->singlesField()->text(), QStringLiteral("3.612"));
}

TEST_F(DUPRSection, AFailureShowsInOrangeAboveTheLastResultWhenOneIsSaved)
{
    // Nothing has been looked up successfully yet, so there is no last result for the caption.
    lookUp(QStringLiteral("ZZ9ZZ9"));
    EXPECT_EQ(textColor(*section->resultLine()), Palette::color(NamedColor::orange));
    EXPECT_FALSE(section->resultLine()->text().isEmpty());
    EXPECT_FALSE(section->resultCaption()->isVisible());

    lookUp(QStringLiteral("DM4QX7"));
    // The earlier success is now saved, so the failure takes the result line and the saved ratings
    // move down to the caption.
    fault(429);
    lookUpAgain();
    EXPECT_EQ(textColor(*section->resultLine()), Palette::color(NamedColor::orange));
    EXPECT_EQ(section->resultCaption()->text(),
              QStringLiteral("Last result: Demo Member · Doubles 3.874 · Singles 3.612"));
}

TEST_F(DUPRSection, ReturnWithAnInvalidIdShowsHowToFindIt)
{
    type(QStringLiteral("x!"));
    // Return has to start the check just as the button does, and the refused id brings up the view
    // model's fixed text.
    QTest::keyClick(section->idField(), Qt::Key_Return);
    waitForLookUps();
    EXPECT_EQ(section->resultLine()->text(), DUPRSettingsViewModel::invalidIdText);
    EXPECT_EQ(textColor(*section->resultLine()), Palette::color(NamedColor::orange));
}

TEST_F(DUPRSection, BothSavedCaptionsFollowTheRememberToggle)
{
    EXPECT_EQ(section->resultLine()->text(),
              QStringLiteral("Look up your DUPR ID to fill in your ratings."));
    EXPECT_EQ(textColor(*section->resultLine()), Palette::secondaryText(*section->resultLine()));
    config.setDuprPlayerInput(QStringLiteral("DM4QX7"));
    // No player name is set, so the line leads with the id; 3.5 is shown with three decimals as
    // 3.500 and a missing rating as NR.
    config.applyLookedUpRatings(3.5, std::nullopt, clock.now());
    EXPECT_EQ(section->resultLine()->text(), QStringLiteral("DM4QX7 · Doubles 3.500 · Singles NR"));
    EXPECT_TRUE(
        section->resultCaption()->text().endsWith(QStringLiteral(". Every sync refreshes it.")));
    section->rememberToggle()->checkBox()->click();
    EXPECT_FALSE(config.rememberDUPRId());
    EXPECT_TRUE(section->resultCaption()->text().endsWith(
        QStringLiteral(". Syncs keep these ratings until you look up again.")));
}

TEST_F(DUPRSection, PlayerNamesShowAsPlainText)
{
    config.setDuprPlayerInput(QStringLiteral("DM4QX7"));
    config.applyLookedUpRatings(3.5, 3.25, clock.now());
    // A player's name comes from the look-up service, so it has to show as literal characters; as
    // rich text the tags would turn into formatting and a link.
    config.setDuprPlayerName(QStringLiteral("<b>Robin</b> <a href=\"x\">here</a>"));
    EXPECT_EQ(section->resultLine()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(section->resultLine()->text().startsWith(QStringLiteral("<b>Robin</b>")));
    EXPECT_EQ(section->resultCaption()->textFormat(), Qt::PlainText);
}

TEST_F(DUPRSection, TheTabsSwitchTheRowsAndTypedRatingsReachTheSettings)
{
    EXPECT_TRUE(section->duprIdRows()->isVisible());
    EXPECT_FALSE(section->manualRows()->isVisible());
    section->manualTab()->click();
    EXPECT_EQ(config.duprSource(), DUPRSource::manual);
    EXPECT_TRUE(section->manualRows()->isVisible());
    EXPECT_FALSE(section->duprIdRows()->isVisible());
    config.applyLookedUpRatings(3.5, 3.25, clock.now());
    // The field already holds 3.500, so typing 1 gives 3.5001. A typed rating no longer counts as
    // looked up: the look-up time is cleared, and the id tab goes back to its opening text.
    QTest::keyClicks(section->doublesField(), QStringLiteral("1"));
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("3.5001"));
    EXPECT_FALSE(config.duprRatingsLookedUpAt());
    section->duprIdTab()->click();
    EXPECT_EQ(config.duprSource(), DUPRSource::duprId);
    EXPECT_EQ(section->resultLine()->text(),
              QStringLiteral("Look up your DUPR ID to fill in your ratings."));
}

TEST_F(DUPRSection, TheHelpButtonOpensAndClosesATextOnlyPopover)
{
    EXPECT_EQ(section->helpButton()->accessibleName(),
              QStringLiteral("Where do I find my DUPR ID?"));
    section->helpButton()->click();
    DUPRIdHelpView *help = section->idHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->title()->text(), QStringLiteral("Where's my DUPR ID?"));
    ASSERT_EQ(help->steps().size(), 3);
    // The step is written in Markdown, so the label's text still has the asterisks around the bold
    // word.
    EXPECT_TRUE(help->steps()[0]->text().contains(QStringLiteral("**MyDUPR**")));
    for (const QLabel *label : help->findChildren<QLabel *>())
        EXPECT_TRUE(label->pixmap().isNull());
    section->helpButton()->click();
    EXPECT_FALSE(help->isVisible());
}

// Each status, the help pop-over, at the smallest, the usual and the largest text size.
class DUPRSectionRenders : public DUPRSection, public ::testing::WithParamInterface<int>
{};

TEST_P(DUPRSectionRenders, EachStatusAndTheHelp)
{
    const int offset = GetParam();
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    const QString suffix = QStringLiteral("-offset%1").arg(offset);
    Screenshot::capture(*section, fitted(*section), QStringLiteral("general-dupr-idle") + suffix);
    lookUp(QStringLiteral("DM4QX7"));
    Screenshot::capture(*section, fitted(*section),
                        QStringLiteral("general-dupr-success") + suffix);
    fault(503);
    lookUpAgain();
    Screenshot::capture(*section, fitted(*section),
                        QStringLiteral("general-dupr-failure") + suffix);
    // Slow enough for the capture to happen while the look-up is still pending; the wait
    // afterwards lets it end before the next section is built.
    fault(503, 1500);
    section->lookUpButton()->click();
    Screenshot::capture(*section, fitted(*section),
                        QStringLiteral("general-dupr-working") + suffix);
    waitForLookUps();

    // A new view model has no look-up result of its own, so this section shows what the settings
    // saved.
    auto fresh = std::make_shared<DUPRSettingsViewModel>(*korvel, clock, tasks);
    DUPRSettingsSectionView saved(appState, config, *page, fresh, defaults);
    Screenshot::capture(saved, fitted(saved), QStringLiteral("general-dupr-saved") + suffix);
    saved.helpButton()->click();
    ASSERT_NE(saved.idHelp(), nullptr);
    Screenshot::capture(*saved.idHelp(), saved.idHelp()->sizeHint(),
                        QStringLiteral("general-dupr-help") + suffix);
    config.setDuprSource(DUPRSource::manual);
    Screenshot::capture(saved, fitted(saved), QStringLiteral("general-dupr-manual") + suffix);
}

INSTANTIATE_TEST_SUITE_P(TextSizes, DUPRSectionRenders, ::testing::Values(-2, 0, 8), textSizeName);

} // namespace
