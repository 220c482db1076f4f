/*
 * Checks the label of each background sync interval on offer, and how minute counts that are not
 * on offer are worded.
 */
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/StartupTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupTexts, EveryIntervalChoiceHasItsLabel)
{
    QStringList labels;
    for (int minutes : BotConfigStore::backgroundSyncIntervalChoices)
        labels.append(StartupTexts::intervalLabel(minutes));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("15 minutes"), QStringLiteral("30 minutes"),
                                   QStringLiteral("1 hour"), QStringLiteral("2 hours"),
                                   QStringLiteral("4 hours"), QStringLiteral("8 hours"),
                                   QStringLiteral("12 hours"), QStringLiteral("24 hours")}));
    // From 60 minutes on, the label counts whole hours and drops the rest: 119 / 60 gives 1 and
    // 150 / 60 gives 2.
    EXPECT_EQ(StartupTexts::intervalLabel(119), QStringLiteral("1 hour"));
    EXPECT_EQ(StartupTexts::intervalLabel(59), QStringLiteral("59 minutes"));
    EXPECT_EQ(StartupTexts::intervalLabel(150), QStringLiteral("2 hours"));
}

} // namespace
