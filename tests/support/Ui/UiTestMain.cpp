/*
 * Runs these tests under a QApplication, which widgets cannot do without.
 */
#include "support/TestRun.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return runTests<QApplication>(argc, argv);
}
