#include "FileStoreEngineFixture.h"

#include "SessionClassifier/LogSummary.h"
#include "support/StrangeFiles.h"
#include "support/TestFiles.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString wanted = QStringLiteral("Open Play 3.0-4.0");

enum class StopAt
{
    never,
    calendarStep,
    reminderStep,
};

// Lets go of a reader left waiting on one of the pipes once the run should long have ended, and
// notes that there was one: a store that waited on a pipe would otherwise hang the test.
class PipeWatch
{
public:
    explicit PipeWatch(QStringList pipes)
        : m_thread([this, pipes](std::stop_token stop) { watch(stop, pipes); })
    {}

    bool releasedAReader() const { return m_released; }

private:
    void watch(std::stop_token stop, const QStringList &pipes)
    {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        const auto never = [] { return false; };
        wake.wait_for(lock, stop, 20s, never);
        while (!stop.stop_requested()) {
            // Opening the writing end succeeds only while someone has the pipe open to read.
            for (const QString &pipe : pipes) {
                const int end =
                    ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (end >= 0) {
                    m_released = true;
                    ::close(end);
                }
            }
            wake.wait_for(lock, stop, 100ms, never);
        }
    }

    std::atomic<bool> m_released = false;
    std::jthread m_thread;
};

struct PlantedCase
{
    Strange kind;
    StopAt stop;
    bool relaunched;
};

// A pipe, a device or a 1 GiB file put as the title, the colour and an item of each calendar of
// the program; a sync then starts from the menu, and the member may press Stop as a store step
// begins. Relaunched, the files are first read off the GUI thread; otherwise the running store
// looks at them again.
class StrangeFileSyncTest : public FileStoreEngineFixture,
                            public ::testing::WithParamInterface<PlantedCase>
{
protected:
    void SetUp() override
    {
        FileStoreEngineFixture::SetUp();
        club.schedule = {evening(QStringLiteral("open1"), 9), evening(QStringLiteral("open2"), 10)};
        Session held = evening(QStringLiteral("held1"), 11);
        held.booked = true;
        club.reservations = {held};
        sync();
        ASSERT_EQ(latest().summary, LogSummary::syncComplete(SyncTrigger::syncNow, false))
            << latest().output.toStdString();
        ASSERT_EQ(itemFiles(), 3);
    }

    Session evening(const QString &id, int days) const
    {
        return session(id, wanted, homeClub, QDateTime(start.date().addDays(days), QTime(18, 0)));
    }

    // The folders holding the program's items.
    QStringList calendarFolders() const
    {
        QSet<QString> folders;
        for (QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            folders.insert(QFileInfo(it.next()).absolutePath());
        return folders.values();
    }

    // The planted file as it was planted: still of its kind, never written to.
    static bool untouched(const QString &file, Strange kind)
    {
        struct stat status
        {};
        if (::lstat(QFile::encodeName(file).constData(), &status) != 0)
            return false;
        switch (kind) {
        case Strange::pipe:
            return S_ISFIFO(status.st_mode);
        case Strange::device:
            return S_ISLNK(status.st_mode) &&
                   QFile::symLinkTarget(file) == QStringLiteral("/dev/zero");
        case Strange::huge:
            return S_ISREG(status.st_mode) && status.st_size == qint64(1) << 30 &&
                   status.st_blocks == 0;
        }
        return false;
    }

    // No journal and no half-written file left behind.
    QStringList leftovers() const
    {
        QStringList found;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            if (file.contains(QStringLiteral("journal")) ||
                file.endsWith(QStringLiteral(".ondrel-tmp")))
                found << QDir(root).relativeFilePath(file);
        }
        return found;
    }
};

TEST_P(StrangeFileSyncTest, TheSyncEndsAsAskedWithoutWaitingOnThemAndLeavesThemAlone)
{
    const PlantedCase &planted = GetParam();
    QStringList plantedFiles;
    for (const QString &folder : calendarFolders()) {
        for (const char *name : {"displayname", "color", "odd.ics"}) {
            const QString file = folder + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(StrangeFiles::plant(file, planted.kind)) << file.toStdString();
            plantedFiles << file;
        }
    }
    if (planted.relaunched)
        relaunch();
    // A session more of each kind: a step that runs to its end writes one item.
    club.schedule << evening(QStringLiteral("open3"), 12);
    Session held = evening(QStringLiteral("held2"), 13);
    held.booked = true;
    club.reservations << held;
    const int filesBefore = itemFiles();
    const std::optional<QDateTime> syncedBefore = appState.lastSyncDate();
    const QString stopLabel = planted.stop == StopAt::calendarStep
                                  ? QStringLiteral("Syncing Calendar…")
                                  : QStringLiteral("Adding Reminders…");
    bool pressed = false;
    QObject::connect(&appState, &AppStore::syncPhaseLabelChanged, &appState, [&] {
        if (planted.stop != StopAt::never && !pressed && appState.syncPhaseLabel() == stopLabel) {
            pressed = true;
            appState.stopSync();
        }
    });
    const long peakBefore = StrangeFiles::peakResidentKilobytes();
    PipeWatch watch(planted.kind == Strange::pipe ? plantedFiles : QStringList());

    engine().startSync(appState, config, true, true, SyncTrigger::syncNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine().hasActiveRuns(); }, 60'000));

    EXPECT_FALSE(watch.releasedAReader()) << "a read waited on a pipe";
    EXPECT_FALSE(appState.isSyncing());
    EXPECT_EQ(pressed, planted.stop != StopAt::never);
    if (planted.stop == StopAt::never) {
        EXPECT_EQ(latest().summary, LogSummary::syncComplete(SyncTrigger::syncNow, false))
            << latest().output.toStdString();
        EXPECT_EQ(itemFiles(), filesBefore + 2);
    } else {
        // Nothing is written once Stop was pressed; a step that ended before stays undoable.
        EXPECT_EQ(latest().summary, LogSummary::syncStopped(SyncTrigger::syncNow))
            << latest().output.toStdString();
        EXPECT_EQ(appState.lastSyncDate(), syncedBefore);
        const int eventsWritten = planted.stop == StopAt::reminderStep ? 1 : 0;
        EXPECT_EQ(itemFiles(), filesBefore + eventsWritten);
        EXPECT_EQ(latest().undoPayload ? latest().undoPayload->calendarItemIdsToDelete.size() : 0,
                  eventsWritten);
    }
    for (const QString &file : std::as_const(plantedFiles))
        EXPECT_TRUE(untouched(file, planted.kind)) << file.toStdString();
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_LT(StrangeFiles::peakResidentKilobytes() - peakBefore, 150 * 1024);
}

std::string describe(const PlantedCase &planted)
{
    static const char *const kinds[] = {"Pipes", "Devices", "HugeFiles"};
    static const char *const stops[] = {"RunToTheEnd", "StoppedAtTheCalendarStep",
                                        "StoppedAtTheReminderStep"};
    return std::string(kinds[int(planted.kind)]) + stops[int(planted.stop)] +
           (planted.relaunched ? "AfterALaunch" : "WhileRunning");
}

void PrintTo(const PlantedCase &planted, std::ostream *out)
{
    *out << describe(planted);
}

std::vector<PlantedCase> allCases()
{
    std::vector<PlantedCase> cases;
    for (const Strange kind : {Strange::pipe, Strange::device, Strange::huge}) {
        for (const StopAt stop : {StopAt::never, StopAt::calendarStep, StopAt::reminderStep}) {
            for (const bool relaunched : {true, false})
                cases.push_back({kind, stop, relaunched});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Planted, StrangeFileSyncTest, ::testing::ValuesIn(allCases()),
                         [](const auto &param) { return describe(param.param); });

} // namespace
