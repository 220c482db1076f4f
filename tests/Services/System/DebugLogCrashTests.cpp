#include "DebugLogTestFixture.h"
#include "support/KilledChild.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {

const QString fileName = QStringLiteral("debug-2024-05-01.log");

// The clean-up's cut of a file above the size cap, run in a helper process that the test kills.
class DebugLogCrashTest : public DebugLogTest
{
protected:
    QByteArray original;
    QByteArray cut;

    void SetUp() override
    {
        QStringList lines{DebugLogService::fileHeader(now)};
        qint64 size = 0;
        for (int i = 0; size < 6 * 1'048'576; ++i) {
            lines.append(DebugLogService::format(
                now.addSecs(-60), Level::info, std::nullopt, QStringLiteral("x"),
                QStringLiteral("line %1 ").arg(i) + QString(400, QLatin1Char('k'))));
            size += lines.last().size() + 1;
        }
        original = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        reset();
        log->cleanUp();
        cut = bytes();
        ASSERT_LT(cut.size(), original.size());
        log.reset();
    }

    void reset() const
    {
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        QFile file(path(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }

    QByteArray bytes() const
    {
        QFile file(path(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::chrono::microseconds cleanUpInChild(std::chrono::microseconds delay) const
    {
        return KilledChild::run(delay, [this] {
            DebugLogService child(folder(), [this] { return now; });
            child.cleanUp();
        });
    }
};

TEST_F(DebugLogCrashTest, KillDuringTheCutLeavesTheWholeFileOrTheCutOne)
{
    const std::chrono::microseconds whole = cleanUpInChild(std::chrono::seconds(60));
    ASSERT_EQ(bytes(), cut);

    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> moment(0, whole.count() * 6 / 5);
    QElapsedTimer budget;
    budget.start();
    int round = 1;
    for (; round <= 30 && (round <= 10 || budget.elapsed() < 3000); ++round) {
        reset();
        cleanUpInChild(std::chrono::microseconds(moment(random)));
        const QByteArray left = bytes();
        EXPECT_TRUE(left == original || left == cut) << "round " << round;
        if (HasFailure())
            break;
    }
    RecordProperty("rounds", round - 1);
}

} // namespace
