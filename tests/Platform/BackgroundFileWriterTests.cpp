#include "Platform/BackgroundFileWriter.h"
#include "support/TemporaryHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A disk that holds every write until the test lets it go, and notes what reached it.
class HeldDisk
{
public:
    std::optional<QString> write(const QString &path, const QByteArray &contents)
    {
        std::unique_lock lock(m_mutex);
        // Counted and announced before the wait, so waitUntilStarted can return while this write
        // is still held.
        ++m_started;
        m_changed.notify_all();
        // Waiting gives up the mutex, which lets the other methods in. Once released, the disk
        // stays open and later writes pass straight through.
        m_changed.wait(lock, [this] { return m_released; });
        written.emplace_back(path, contents);
        return contents == "fail" ? std::optional(QStringLiteral("No space left on device"))
                                  : std::nullopt;
    }

    void waitUntilStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        // The count is tested before sleeping, so a write that started earlier is not missed.
        m_changed.wait(lock, [&] { return m_started >= count; });
    }

    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    // Tests read this without the lock, so they must wait for the writer first.
    std::vector<std::pair<QString, QByteArray>> written;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    bool m_released = false;
};

class BackgroundFileWriterTest : public ::testing::Test
{
protected:
    // Declared before writer and so destroyed after it: writes that finish in the writer's
    // destructor still need the disk. A test that queues a write must also release the disk, or
    // that destructor would never return.
    HeldDisk disk;
    BackgroundFileWriter writer{
        [this](const QString &path, const QByteArray &contents,
               std::optional<QFileDevice::Permissions>) { return disk.write(path, contents); }};
};

TEST_F(BackgroundFileWriterTest, CallersGoOnWhileTheDiskIsHeldAndOnlyTheLatestWaitingStateIsWritten)
{
    writer.write(QStringLiteral("a.json"), "a1");
    // Makes sure a1 is under way; otherwise a2 could replace it while it was still waiting.
    disk.waitUntilStarted(1);
    // The writer is stuck on a1; none of these waits for it.
    writer.write(QStringLiteral("a.json"), "a2");
    writer.write(QStringLiteral("b.json"), "b1");
    writer.write(QStringLiteral("a.json"), "a3");
    disk.release();
    writer.waitForAll();

    // a3 takes the place of a2 in the queue, ahead of b1, although it was handed over after b1.
    const std::vector<std::pair<QString, QByteArray>> expected{{QStringLiteral("a.json"), "a1"},
                                                               {QStringLiteral("a.json"), "a3"},
                                                               {QStringLiteral("b.json"), "b1"}};
    EXPECT_EQ(disk.written, expected);
}

TEST_F(BackgroundFileWriterTest, AFailureIsHandedToItsWriteAndTheNextWriteGoesOn)
{
    QString reason;
    writer.write(QStringLiteral("a.json"), "fail", std::nullopt,
                 [&reason](const QString &why) { reason = why; });
    writer.write(QStringLiteral("b.json"), "b1");
    disk.release();
    // Waiting for b.json covers a.json too, which was queued before it, so reason is set by now.
    writer.waitFor(QStringLiteral("b.json"));
    EXPECT_EQ(reason, QStringLiteral("No space left on device"));
    EXPECT_EQ(disk.written.back().second, QByteArray("b1"));
}

TEST(BackgroundFileWriterDiskTest, WritesTheFileAtomicallyAndFinishesEveryWriteBeforeItGoes)
{
    TemporaryHome home;
    const QString path = home.filePath(QStringLiteral("cache/Ondrel/sessions.json"));
    {
        BackgroundFileWriter writer;
        // Numbers in between may be skipped, but the last, 19, must be in the file once the block
        // ends.
        for (int i = 0; i < 20; ++i)
            writer.write(path, QByteArray::number(i),
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("19"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
