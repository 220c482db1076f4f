#pragma once

#include "support/SettingsHome.h"
#include "support/Ui/ShellFakes.h"

#include <gtest/gtest.h>

// One member's settings and app state in a temporary home, on a manual clock, with a fake updater.
class ShellFixture : public ::testing::Test, protected SettingsHome
{
protected:
    void signIn()
    {
        config.setVelocourEmail(QStringLiteral("member@example.com"));
        config.setVelocourPassword(QStringLiteral("secret"));
    }

    FakeUpdaterStatus updater;
};
