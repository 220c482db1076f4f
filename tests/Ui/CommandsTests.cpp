/*
 * Checks the commands that makeCommands builds for the whole application: their titles, order and
 * shortcuts, and what they do to the stored text size and the documentation window. The tests look
 * a command up by its visible title and trigger its QAction directly, so the shortcuts are
 * compared as data and no key is pressed.
 */
#include "ViewModels/Shell/ShellFixture.h"
#include "support/Ui/PlaceholderPage.h"

#include "ViewModels/TextSize.h"
#include "Views/AppActivationService.h"
#include "Views/DocumentationWindowService.h"
#include "Views/OndrelApp.h"
#include "Views/ServiceWindow.h"

#include <QAction>
#include <QTest>

namespace {

class CommandsTest : public ShellFixture
{
protected:
    QAction *command(const QString &title) const
    {
        // An unknown title gives null, and the tests dereference the result at once, so the titles
        // they pass must match the action text exactly.
        for (QAction *action : commands) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    AppActivationService activation;
    DocumentationWindowService documentation{activation, PlaceholderPage::documentationFactory(),
                                             std::nullopt};
    QObject owner;
    // Initialised last because the call uses owner and documentation, and members are built in
    // declaration order.
    QList<QAction *> commands = OndrelApp::makeCommands(&owner, defaults, documentation);
};

TEST_F(CommandsTest, TitlesShortcutsAndOrder)
{
    QStringList titles;
    for (const QAction *action : commands)
        titles.append(action->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Close Window"), QStringLiteral("Minimize"),
                           QStringLiteral("Ondrel Documentation"), QStringLiteral("Larger Text"),
                           QStringLiteral("Smaller Text"), QStringLiteral("Default Text Size")}));
    const QStringList keys{QStringLiteral("Ctrl+W"),       QStringLiteral("Ctrl+M"),
                           QStringLiteral("Ctrl+Shift+0"), QStringLiteral("Ctrl+="),
                           QStringLiteral("Ctrl+-"),       QStringLiteral("Ctrl+0")};
    // keys is matched to commands by index, so a new command needs its key at the same position.
    for (qsizetype index = 0; index < commands.size(); ++index) {
        EXPECT_EQ(commands.at(index)->shortcut().toString(), keys.at(index));
        EXPECT_EQ(commands.at(index)->shortcutContext(), Qt::ApplicationShortcut);
    }
    EXPECT_TRUE(command(QStringLiteral("Larger Text"))
                    ->shortcuts()
                    .contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)));
}

TEST_F(CommandsTest, TextSizeCommandsRewriteTheOffset)
{
    // From -5 a plain step of one would give -4; the test expects -2, so the command does more
    // than add one to the stored value.
    defaults.setInteger(TextSize::offsetKey, -5);
    command(QStringLiteral("Larger Text"))->trigger();
    EXPECT_EQ(defaults.integer(TextSize::offsetKey), -2);
    command(QStringLiteral("Default Text Size"))->trigger();
    EXPECT_EQ(defaults.integer(TextSize::offsetKey), 0);
}

TEST_F(CommandsTest, TheDocumentationShortcutReusesAVisibleWindow)
{
    command(QStringLiteral("Ondrel Documentation"))->trigger();
    QTest::qWait(20);
    ServiceWindow *first = documentation.window();
    ASSERT_NE(first, nullptr);
    command(QStringLiteral("Ondrel Documentation"))->trigger();
    QTest::qWait(20);
    EXPECT_EQ(documentation.window(), first);
}

} // namespace
