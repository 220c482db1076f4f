// The core headers and the test frameworks every test program below the view models uses.
#include "Core.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
