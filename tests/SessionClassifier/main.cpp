#include <QCoreApplication>

#include <gtest/gtest.h>

// The rules need no GUI: a core application is all their tests run with.
int main(int argc, char **argv)
{
    // Far from every club zone, so that a time formatted in the machine's zone shows.
    qputenv("TZ", "Pacific/Kiritimati");
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
