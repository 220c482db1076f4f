#pragma once

#include "support/SharedLogHome.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs every test under an application object of the given kind, so that timers, signals and,
// in the widget tests, widgets work.
template<typename Application>
int runTests(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Qt keeps its own settings, such as the file dialog's last folder, and writes them as the
    // dialogs close, after the test that opened them has removed its home: they get a folder that
    // lasts as long as the program.
    const QTemporaryDir qtSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
    Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // After static initialisation, so the log is destroyed before the statics its writer still
    // uses at exit.
    SharedLogHome::log();
    return RUN_ALL_TESTS();
}
