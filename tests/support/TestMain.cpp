/*
 * Runs these tests under a QGuiApplication, which cannot host widgets.
 */
#include "support/TestRun.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    return runTests<QGuiApplication>(argc, argv);
}
