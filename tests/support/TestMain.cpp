#include "support/SharedLogHome.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test program runs with a QApplication so that timers, signals and widgets work.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // After static initialisation, so the log is destroyed before the statics its writer still
    // uses at exit.
    SharedLogHome::log();
    return RUN_ALL_TESTS();
}
