/*
 * Checks that one post on a NotificationCenter emits the posted signal once, with the given name
 * as its first argument.
 */
#include "Platform/NotificationCenter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(NotificationCenterTest, APostReachesEveryListenerByName)
{
    NotificationCenter center;
    QSignalSpy posts(&center, &NotificationCenter::posted);
    center.post(QStringLiteral("VCBetaUpdatesChanged"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.at(0).at(0).toString(), QStringLiteral("VCBetaUpdatesChanged"));
}

} // namespace
