#pragma once

#include "Models/SettingsTab.h"
#include "Views/Settings/SettingsPageFactory.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AppStore;
class BotConfigStore;
class QWidget;
class UserDefaults;

// A page as the member sees it at one text size: hosted by the settings window at its default
// size, pictured, with no horizontal scroll bar and every text in the stored size.
namespace PageFit {

// The smallest, the default, a likely choice and the largest text size.
const std::vector<int> &offsets();
std::string offsetName(const ::testing::TestParamInfo<int> &param);

struct Host
{
    AppStore &appState;
    BotConfigStore &botConfig;
    UserDefaults &defaults;
};

// Shows the page `maker` builds for `tab` in a settings window at 680 × 500, changes the stored
// text size to `offset`, writes <picture>-offset<N>.png (and the whole page as …-whole.png) and
// checks the page and the sidebar: no sideways overflow, a window that grows only for a larger
// text size, and every text that takes the window's font has grown or shrunk by the offset.
void check(const Host &host, SettingsTab tab, const SettingsPageFactory::Maker &maker, int offset,
           const QString &picture);

// Every visible text of `root` (labels, buttons, fields, menus) is drawn at a pixel size of at
// least the smallest text style plus the offset, so none keeps a size of its own.
void expectTextFollows(const QWidget &root, int offset);
// No scroll area inside `root` scrolls or cuts its content sideways.
void expectNoHorizontalOverflow(const QWidget &root);

} // namespace PageFit
