#include "support/SharedLogHome.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test program runs with a QApplication so that timers, signals and widgets work.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Qt keeps its own settings, such as the file dialog's last folder, and writes them as the
    // dialogs close, after the test that opened them has removed its home: they get a folder that
    // lasts as long as the program.
    const QTemporaryDir qtSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // After static initialisation, so the log is destroyed before the statics its writer still
    // uses at exit.
    SharedLogHome::log();
    return RUN_ALL_TESTS();
}
