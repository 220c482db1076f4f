/*
 * Checks the record of booking times that SessionHistoryStore keeps in a UserDefaults file: a map
 * from session id to seconds since the epoch. The tests seed the record under bookedKey, call
 * markBooked with a manual clock, and read the outcome back through times. No test moves the
 * clock, so stamps can be compared exactly.
 */
#include "Stores/SessionHistoryStore.h"

#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class SessionHistoryStoreTest : public ::testing::Test
{
protected:
    double now() const { return static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0; }
    QHash<QString, double> booked() const
    {
        return SessionHistoryStore::times(defaults, SessionHistoryStore::bookedKey);
    }

    TemporaryHome home;
    ManualClock clock;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
};

TEST_F(SessionHistoryStoreTest, StampsIdsAndPrunesAtSixtyDays)
{
    // The limit is 60 × 86,400 = 5,184,000 seconds. An entry exactly that old goes and one a
    // second younger stays. "renewed" is older still and survives only because the same call
    // stamps it anew.
    SessionHistoryStore::setTimes(defaults, SessionHistoryStore::bookedKey,
                                  {{QStringLiteral("exactlySixtyDays"), now() - 5'184'000},
                                   {QStringLiteral("aSecondYounger"), now() - 5'183'999},
                                   {QStringLiteral("renewed"), now() - 6'000'000}});

    SessionHistoryStore::markBooked({QStringLiteral("renewed"), QStringLiteral("new")}, defaults,
                                    clock);

    const QHash<QString, double> expected = {{QStringLiteral("aSecondYounger"), now() - 5'183'999},
                                             {QStringLiteral("renewed"), now()},
                                             {QStringLiteral("new"), now()}};
    EXPECT_EQ(booked(), expected);
}

TEST_F(SessionHistoryStoreTest, EmptySetStillPrunesAndWrites)
{
    SessionHistoryStore::setTimes(defaults, SessionHistoryStore::bookedKey,
                                  {{QStringLiteral("old"), now() - 6'000'000}});
    SessionHistoryStore::markBooked({}, defaults, clock);
    EXPECT_TRUE(defaults.object(SessionHistoryStore::bookedKey));
    EXPECT_TRUE(booked().isEmpty());

    // A second UserDefaults on the same path shows that the emptied record reached the file.
    UserDefaults reread(defaults.filePath());
    EXPECT_EQ(reread.object(SessionHistoryStore::bookedKey), QJsonObject());
}

TEST_F(SessionHistoryStoreTest, RecordOfAnotherFormStartsOver)
{
    // Neither plain text nor an object with a non-number value is usable, so "a" is discarded and
    // not merged with "b".
    for (const QJsonValue &stored : {QJsonValue(QStringLiteral("text")),
                                     QJsonValue(QJsonObject{{QStringLiteral("a"), true}})}) {
        defaults.setValue(SessionHistoryStore::bookedKey, stored);
        SessionHistoryStore::markBooked({QStringLiteral("b")}, defaults, clock);
        EXPECT_EQ(booked().keys(), QStringList{QStringLiteral("b")});
    }
}

} // namespace
