#include "FileStoreEngineFixture.h"

#include "SessionClassifier/LogSummary.h"

namespace {

constexpr int sessionsOfEachKind = 2'000;
constexpr qint64 minuteMs = 60'000;
constexpr qint64 hourMs = 60 * minuteMs;
// The club opens booking 190 hours before a session starts.
constexpr qint64 openingLeadMs = 190 * hourMs;
// Open sessions whose booking opened a little before the booking runs, four minutes apart.
constexpr int openedBefore = 50;

const QString wanted = QStringLiteral("Open Play 3.0-4.0");

// Thousands of events of held sessions and thousands of reminders of open ones in the file store,
// written by a first sync; then the booking runs read and change them. Every await of the booking
// path runs over that much data under the sanitizers of the test build.
class LargeBookingTest : public FileStoreEngineFixture
{
protected:
    void SetUp() override
    {
        FileStoreEngineFixture::SetUp();
        const qint64 now = clock.now().toMSecsSinceEpoch();
        // Open sessions of three minutes four minutes apart, none clashing with another, all within
        // the reminders' look-ahead; the first of those not yet open opens a minute from now.
        for (int index = 0; index < sessionsOfEachKind; ++index)
            club.schedule << at(
                openId(index),
                now + openingLeadMs + minuteMs + qint64(index - openedBefore) * 4 * minuteMs, 3);
        // Held sessions after the last open one.
        for (int index = 0; index < sessionsOfEachKind; ++index) {
            Session held = at(QStringLiteral("h%1").arg(index),
                              now + 14 * 24 * hourMs + qint64(index) * 30 * minuteMs, 90);
            held.booked = true;
            club.reservations << held;
        }
        // Before the first booking opens, so that every open session gets its reminder.
        const QDateTime moment = clock.now();
        clock.set(moment.addSecs(-4 * 3600));
        sync();
        clock.set(moment);
        ASSERT_EQ(latest().summary, LogSummary::syncComplete(SyncTrigger::syncNow, false))
            << latest().output.left(3000).toStdString();
        ASSERT_EQ(itemFiles(), 2 * sessionsOfEachKind);
    }

    static QString openId(int index) { return QStringLiteral("o%1").arg(index); }

    Session at(const QString &id, qint64 startMs, int minutes) const
    {
        Session made;
        made.id = id;
        made.name = wanted;
        made.location = homeClub.location;
        made.clubId = QString::number(homeClub.id);
        made.startTimestamp = startMs;
        made.endTimestamp = startMs + minutes * minuteMs;
        made.cta = QStringLiteral("Register");
        return made;
    }
};

TEST_F(LargeBookingTest, BookNowThenBookMissedBookAndCompleteTheirReminders)
{
    const CancellationToken bookNow;
    appState.bookNowTask = bookNow;
    QCoro::waitFor(engine().runBookNow(&appState, &config, bookNow));
    settle();

    const QString next = openId(openedBefore);
    EXPECT_EQ(club.booked, QStringList{next});
    EXPECT_EQ(latest().summary, LogSummary::bookNowBookedNext)
        << latest().output.left(3000).toStdString();
    EXPECT_TRUE(latest().success);
    EXPECT_FALSE(appState.isBooking());

    const BookMissedRun::Candidates offered =
        QCoro::waitFor(engine().computeMissedCandidates(&config));
    ASSERT_GE(offered.candidates.size(), 3);
    QStringList ticked;
    for (const ConflictCandidate &candidate : offered.candidates.mid(0, 3))
        ticked << candidate.session.id;
    const CancellationToken bookMissed;
    QCoro::waitFor(engine().performBookMissed(
        &appState, &config, BotConfigValues::of(config), ticked, {},
        RunContext{QStringLiteral("bookmissed#0001"), RequestLane::foreground, bookMissed}));
    settle();

    EXPECT_EQ(club.booked, QStringList{next} + ticked);
    EXPECT_EQ(latest().summary, LogSummary::bookMissedBooked(3))
        << latest().output.left(3000).toStdString();
    EXPECT_TRUE(latest().success);
    EXPECT_FALSE(appState.isBookingMissed());

    // A later launch reads the same items back, the booked sessions' reminders completed.
    EXPECT_EQ(itemFiles(), 2 * sessionsOfEachKind);
    relaunch();
    const QSet<QString> completed = QCoro::waitFor(folder().reminders().completedSessionIds());
    EXPECT_EQ(completed, QSet<QString>(ticked.cbegin(), ticked.cend()) + QSet<QString>{next});

    // The club now holds them: the next sync gives each an event.
    for (Session held : club.schedule) {
        if (completed.contains(held.id)) {
            held.booked = true;
            club.reservations << held;
        }
    }
    sync();
    EXPECT_TRUE(latest().output.contains(QStringLiteral("📅 Calendar: +4 created")))
        << latest().output.left(3000).toStdString();
}

} // namespace
