// The widget headers and the test frameworks the view model and widget test programs use.
#include "Ui.h"

#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
