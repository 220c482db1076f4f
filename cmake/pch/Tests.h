// The widget headers and the test frameworks every test program uses.
#include "Ui.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
