/*
 * Exercises UpdateInstaller on a real folder tree in a temporary directory, with freshly made keys
 * and archives. An update passes through stage, which checks the archive and unpacks it into a
 * numbered folder, then activate, which turns the current link to it; after that confirmStart
 * makes the start final, or UpdateStartWatch::watch returns to the old build. removeLeftovers
 * clears what interrupted installs left. InstallLayout supplies the starting tree with build 10
 * and the other fixtures extend it; results are judged mostly by the names in the root and by what
 * the installed program prints.
 */
#include "Services/Update/UpdateArchive.h"
#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateInstaller.h"
#include "Services/Update/UpdateSignature.h"
#include "Services/Update/UpdateStartWatch.h"
#include "support/FileSizeLimit.h"
#include "support/UpdateRelease.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using UpdateRelease::Entry;

// A root with build 10 installed and current naming it, as a first install leaves it.
class InstallLayout : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a half-made
    // tree.
    void SetUp() override { ASSERT_TRUE(UpdateRelease::installFirstBuild(root, 10)); }

    // Each call makes a new installer, so nothing held in the object carries over from stage to
    // activate or confirmStart; the tests see what reached the disk.
    UpdateInstaller installer() const { return UpdateInstaller(root, keys.publicKey); }

    // The feed's item for an archive signed as signedBuild, offered as offeredBuild.
    UpdateItem release(const QByteArray &archive, qint64 offeredBuild,
                       std::optional<qint64> signedBuild = std::nullopt) const
    {
        // The item states the offered version and build, while the signature covers the signed
        // ones. With 12 offered and 9 signed, the item says 1.12 (12) and the signature was made
        // for 1.9 and 9. Without a signedBuild the two agree.
        const qint64 build = signedBuild.value_or(offeredBuild);
        UpdateItem item;
        item.shortVersion = QStringLiteral("1.") + QString::number(offeredBuild);
        item.build = offeredBuild;
        item.signature = UpdateRelease::signRelease(
            archive, QStringLiteral("1.") + QString::number(build), build, keys.secretKey);
        return item;
    }

    // Stages the archive as build 10 would, from a file beside the root as the download leaves
    // it.
    void stage(const QByteArray &archive, const UpdateItem &item) const
    {
        const QString path = folder.filePath(QStringLiteral("archive.tar.xz"));
        QFile file(path);
        // A failed assertion in this helper leaves only the helper; the calling test continues.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(archive), archive.size());
        // QFile buffers its writes, so the file has to be closed before its digest is taken from
        // the path.
        file.close();
        installer().stage(path, *UpdateSignature::fileDigest(path), item, 10);
    }

    // The names in the root, joined by commas.
    QString rootEntries() const
    {
        // Hidden shows staging and other dot names, and System shows links whose target is gone,
        // so neither can be left behind unnoticed. Names sort as text, which puts 10 before 9.
        return QDir(root)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name)
            .join(QLatin1Char(','));
    }

    // Gives the program's output without its line end. A program that fails to start or prints
    // nothing gives an empty result, which no build number equals.
    static QByteArray run(const QString &program)
    {
        QProcess process;
        process.start(program, {});
        process.waitForFinished(10'000);
        return process.readAllStandardOutput().trimmed();
    }

    // The folder must be declared before root, whose initial value asks for its path. It deletes
    // the whole tree when the fixture goes.
    QTemporaryDir folder;
    QString root = folder.path() + QStringLiteral("/Ondrel");
    UpdateRelease::KeyPair keys = UpdateRelease::makeKeyPair();
};

TEST_F(InstallLayout, AGoodUpdateSwapsCurrentAndTheOldVersionRunsUntilTheSwap)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    stage(archive, release(archive, 11));

    // Staging adds folder 11 but leaves current on 10, so the launcher still runs the old build.
    EXPECT_EQ(rootEntries(), QStringLiteral("10,11,current"));
    EXPECT_EQ(run(installer().launcherPath()), "10");

    installer().activate(11);
    EXPECT_EQ(QFile::symLinkTarget(root + QStringLiteral("/current")),
              root + QStringLiteral("/11"));
    EXPECT_EQ(run(installer().launcherPath()), "11");
    // The old build's folder survives the swap and can still be started by its own path.
    EXPECT_EQ(run(root + QStringLiteral("/10/bin/ondrel")), "10");
    EXPECT_EQ(rootEntries(), QStringLiteral("10,11,current"));
}

// One archive that stage must refuse. Each case departs from a good update in the fields it sets;
// the defaults describe a correctly signed build 11 going into a root with ordinary permissions.
struct RefusedCase
{
    const char *name;
    // A part of the refusal's text.
    const char *reason;
    // Empty: a good program archive.
    QList<Entry> entries;
    // One bit in the middle of the archive is flipped after signing.
    bool changeOneByte = false;
    bool signWithOtherKey = false;
    int rootMode = 0755;
    // What the feed says and what the signature covers.
    qint64 offeredBuild = 11;
    qint64 signedBuild = 11;
    // An archive whose header promises more than the unpacked size allows.
    bool oversized = false;
};

class RefusedUpdate : public InstallLayout, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(RefusedUpdate, InstallsNothing)
{
    const RefusedCase &refused = GetParam();
    // The parameter is constant and was written before the temporary folder existed, so the
    // entries are copied and the $OUTSIDE placeholder is filled in here.
    QList<Entry> entries = refused.entries;
    for (Entry &entry : entries)
        entry.path.replace(QStringLiteral("$OUTSIDE"), folder.path());
    QByteArray archive = entries.isEmpty() ? UpdateRelease::programArchive(refused.signedBuild)
                                           : UpdateRelease::archive(entries);
    if (refused.oversized)
        archive = UpdateRelease::oversizedArchive(UpdateArchive::maximumUnpackedSize + 1);
    // The signature is made over the finished archive, so the cases about paths, links and sizes
    // carry a matching one and are refused for their own reason.
    UpdateItem item = release(archive, refused.offeredBuild, refused.signedBuild);
    if (refused.signWithOtherKey)
        item.signature = UpdateRelease::signRelease(archive, item.shortVersion, item.build,
                                                    UpdateRelease::makeKeyPair().secretKey);
    // This file lies beside the root, where the HardlinkThroughALinkChain case aims. The checks
    // below use its size and link count to show that nothing touched it.
    QFile outside(folder.path() + QStringLiteral("/outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("the member's");
    outside.close();
    if (refused.changeOneByte)
        archive[archive.size() / 2] = static_cast<char>(archive[archive.size() / 2] ^ 0x01);
    ::chmod(QFile::encodeName(root).constData(), static_cast<mode_t>(refused.rootMode));

    // EXPECT_THROW would not show the error's text, and the text is what proves that the intended
    // check refused the archive.
    try {
        stage(archive, item);
        ADD_FAILURE() << "the update was staged";
    } catch (const UpdateError &error) {
        EXPECT_TRUE(error.description().contains(QLatin1StringView(refused.reason)))
            << error.description().toStdString();
    }

    ::chmod(QFile::encodeName(root).constData(), 0755);
    // The root has its normal mode again by now. Any staging folder left by the refused attempt
    // would show up in this list.
    EXPECT_EQ(rootEntries(), QStringLiteral("10,current"));
    // With the unpacking folder directly under the root, bin/../../../evil climbs from bin to that
    // folder, to the root and then to this place. The absolute path names it directly.
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/evil")));
    EXPECT_EQ(QFileInfo(outside).size(), 12);
    struct stat status
    {};
    ASSERT_EQ(::stat(QFile::encodeName(outside.fileName()).constData(), &status), 0);
    // A hard link made to the file would raise this count to 2 while leaving the size alone.
    EXPECT_EQ(status.st_nlink, 1U);
    EXPECT_EQ(run(installer().launcherPath()), "10");
}

// Shared by the cases with hostile paths or links, so that they are not refused merely for having
// no program.
const Entry program{QStringLiteral("bin/ondrel"), UpdateRelease::programScript(11),
                    Entry::Kind::file, 0755};

// `depth` folders of `length` characters each, then a file.
QString deepPath(qsizetype length, qsizetype depth)
{
    // Each folder adds length + 1 characters and the file name 4. deepPath(200, 21) gives 21 * 201
    // + 4 = 4225 characters, above Linux's limit of 4096 for a path, while each single name stays
    // under the 255 allowed for one.
    return QString(QString(length, QLatin1Char('d')) + QLatin1Char('/')).repeated(depth) +
           QStringLiteral("file");
}

// In the link chain, s/u points to the build folder, so u/s/u/s/u walks there again and again, and
// the final ../.. climbs two levels above it. Read as plain text, the same path from s shortens to
// s/u/s/u and seems to stay inside. In OldReleaseAsItself the signature matches its item, so the
// refusal comes from comparing build 9 with the running 10.
INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedUpdate,
    ::testing::Values(
        RefusedCase{
            .name = "ChangedByte", .reason = "signature", .entries = {}, .changeOneByte = true},
        RefusedCase{
            .name = "WrongKey", .reason = "signature", .entries = {}, .signWithOtherKey = true},
        RefusedCase{.name = "DotDotPath",
                    .reason = "outside",
                    .entries = {program, {QStringLiteral("bin/../../../evil"), "x"}}},
        RefusedCase{.name = "AbsolutePath",
                    .reason = "outside",
                    .entries = {program, {QStringLiteral("$OUTSIDE/evil"), "x"}}},
        RefusedCase{.name = "SymlinkLeavingTheFolder",
                    .reason = "outside",
                    .entries = {{QStringLiteral("bin/escape"), "../..", Entry::Kind::symlink},
                                program,
                                {QStringLiteral("bin/escape/evil"), "x"}}},
        RefusedCase{.name = "HardlinkLeavingTheFolder",
                    .reason = "outside",
                    .entries = {program,
                                {QStringLiteral("bin/linked"), "../../10/bin/ondrel",
                                 Entry::Kind::hardlink}}},
        // Each link stays inside on its own; together s/x names the folder above the build.
        RefusedCase{.name = "LinkChainLeavingTheFolder",
                    .reason = "link",
                    .entries = {program,
                                {QStringLiteral("s/u"), "..", Entry::Kind::symlink},
                                {QStringLiteral("s/x"), "u/s/u/s/u/../..", Entry::Kind::symlink}}},
        RefusedCase{.name = "HardlinkThroughALinkChain",
                    .reason = "link",
                    .entries = {program,
                                {QStringLiteral("s/u"), "..", Entry::Kind::symlink},
                                {QStringLiteral("s/x"), "u/s/u/s/u/../..", Entry::Kind::symlink},
                                {QStringLiteral("h"), "s/x/outside.txt", Entry::Kind::hardlink}}},
        RefusedCase{
            .name = "LinkToNothing",
            .reason = "link",
            .entries = {program,
                        {QStringLiteral("lib/missing.so"), "gone.so", Entry::Kind::symlink}}},
        RefusedCase{
            .name = "UnpacksTooLarge", .reason = "too large", .entries = {}, .oversized = true},
        RefusedCase{.name = "OldReleaseUnderANewerNumber",
                    .reason = "not valid for version 1.12 (12)",
                    .entries = {},
                    .offeredBuild = 12,
                    .signedBuild = 9},
        RefusedCase{.name = "OldReleaseAsItself",
                    .reason = "not newer",
                    .entries = {},
                    .offeredBuild = 9,
                    .signedBuild = 9},
        RefusedCase{.name = "NoProgram",
                    .reason = "no program",
                    .entries = {{QStringLiteral("README"), "x"}}},
        RefusedCase{
            .name = "RootWritableByOthers", .reason = "belong", .entries = {}, .rootMode = 0777},
        // Written, it would make the unpacking step into folders with chdir.
        RefusedCase{.name = "PathLongerThanTheSystemAllows",
                    .reason = "too long",
                    .entries = {program, {deepPath(200, 21), "x"}}}),
    [](const ::testing::TestParamInfo<RefusedCase> &param) { return param.param.name; });

TEST_F(InstallLayout, ALongPathLeavesTheWorkingFolderWhereItWas)
{
    // The working folder belongs to the whole process, so an unpacking that changed it and then
    // failed would affect everything that uses relative paths afterwards.
    const QString before = QDir::currentPath();
    // 20 * 251 + 4 = 5024 characters, again past the path limit.
    const QList<Entry> entries{program, {deepPath(250, 20), "x"}};
    const QByteArray archive = UpdateRelease::archive(entries);

    EXPECT_THROW(stage(archive, release(archive, 11)), UpdateError);

    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(rootEntries(), QStringLiteral("10,current"));
}

mode_t modeOf(const QString &path)
{
    // The structure starts zeroed, so a path that cannot be read gives mode 0. The mask keeps the
    // setuid, setgid and sticky bits, so a leftover one makes a comparison with 0755 fail.
    struct stat status
    {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Whatever modes the archive names, its folders and programs are 0755 and its other files 0644:
// a folder locked even against its owner would make the unpacking fail half way and stay for ever.
TEST_F(InstallLayout, UnpackedModesAreThePrograms)
{
    // The locked folder comes before the file inside it, so applying its mode 0000 at once would
    // block an ordinary user from writing that file. The program asks for setuid with 04777, which
    // must be dropped too.
    const QByteArray archive =
        UpdateRelease::archive({{QStringLiteral("locked"), {}, Entry::Kind::folder, 0000},
                                {QStringLiteral("locked/inside"), "x", Entry::Kind::file, 0666},
                                {QStringLiteral("lib/private"), "x", Entry::Kind::file, 0600},
                                {QStringLiteral("bin"), {}, Entry::Kind::folder, 0777},
                                {QStringLiteral("bin/ondrel"), UpdateRelease::programScript(11),
                                 Entry::Kind::file, 04777}});

    stage(archive, release(archive, 11));

    // Staging alone puts the build under its number; no activate is needed to inspect it.
    const QString build = root + QStringLiteral("/11/");
    EXPECT_EQ(modeOf(build + QStringLiteral("locked")), 0755U);
    EXPECT_EQ(modeOf(build + QStringLiteral("locked/inside")), 0644U);
    EXPECT_EQ(modeOf(build + QStringLiteral("lib/private")), 0644U);
    EXPECT_EQ(modeOf(build + QStringLiteral("bin")), 0755U);
    EXPECT_EQ(modeOf(build + QStringLiteral("bin/ondrel")), 0755U);
}

// Runs `work` as a user whom permissions bind: a child that gives up root when the tests run as
// root. Answers whether it ended with status 0.
bool runUnprivileged(const QString &tree, const std::function<void()> &work)
{
    // An ordinary user is already bound by permissions, so the work runs in this process. Root
    // would pass through locked folders and prove nothing.
    if (::geteuid() != 0) {
        work();
        return true;
    }
    // The child must own the tree: only the owner can change the modes of its folders, and the
    // installer refuses a root that belongs to someone else.
    const QByteArray command = "chown -R 65534:65534 '" + QFile::encodeName(tree) + "'";
    if (std::system(command.constData()) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first, because after giving up root the process may no longer change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // Expectations that fail in the child are not seen by the parent, so the caller checks the
        // result on disk afterwards. Ending with _exit keeps the child from running the exit
        // handlers it inherited from the test program.
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal counts as a failure, as does the status 3 from a failed change of
    // user.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a killed install or an older unpacking left, with folders locked against their owner, goes
// at the next start.
TEST_F(InstallLayout, StartRemovesLeftoversWithLockedFolders)
{
    for (const char *name : {".staging-a1B2c3/lib/locked/deeper", "9/bin", "12/share/locked"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(name)));
    // The inner folders are locked before the ones around them; in the other order an ordinary
    // user could no longer reach the inner ones.
    for (const char *name : {".staging-a1B2c3/lib/locked/deeper", ".staging-a1B2c3/lib/locked",
                             "12/share/locked", "12/share"})
        ASSERT_EQ(
            ::chmod(
                QFile::encodeName(root + QLatin1Char('/') + QString::fromLatin1(name)).constData(),
                0),
            0);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);

    // QTemporaryDir creates its folder for the owner alone, so it was opened to 0755 above;
    // otherwise the child could not reach the root inside it.
    EXPECT_TRUE(runUnprivileged(root, [this] {
        installer().removeLeftovers(root + QStringLiteral("/current/bin/ondrel"));
    }));

    // Build 9 stays as the one before the running 10, while 12 and the staging folder go despite
    // their locks.
    EXPECT_EQ(rootEntries(), QStringLiteral("10,9,current"));
}

TEST_F(InstallLayout, AFullDiskFailsTheAttemptWithoutJudgingTheRelease)
{
    const QByteArray archive = UpdateRelease::archive(
        {{QStringLiteral("bin/ondrel"), UpdateRelease::programScript(11), Entry::Kind::file, 0755},
         {QStringLiteral("share/data"), QByteArray(256 * 1024, 'x')}});
    // The limit holds until the end of the test, so stage also writes the archive file under it.
    // That file has to fit in 64 KiB, while share/data unpacks to 256 KiB and fails part way.
    const FileSizeLimit fullDisk(64 * 1024);

    try {
        stage(archive, release(archive, 11));
        ADD_FAILURE() << "the update was staged";
    } catch (const UpdateError &error) {
        // The release itself is good, so the error must not mark it as refused, and the
        // half-written build must be gone.
        EXPECT_FALSE(error.refusesRelease()) << error.description().toStdString();
    }
    EXPECT_EQ(rootEntries(), QStringLiteral("10,current"));
}

// Starts from the moment after a swap: 11 is current but not confirmed, and 10 is still there to
// return to.
class StartWatch : public InstallLayout
{
protected:
    void SetUp() override
    {
        InstallLayout::SetUp();
        const QByteArray archive = UpdateRelease::programArchive(11);
        stage(archive, release(archive, 11));
        installer().activate(11);
    }

    bool watch()
    {
        // Waits at most 300 ms for build 11 to confirm. The callback only records the path it is
        // given, so no program is started by the watch itself.
        return UpdateStartWatch::watch(installer(), 10, 11, std::chrono::milliseconds(300),
                                       [this](const QString &path) { started.append(path); });
    }

    QStringList started;
};

TEST_F(StartWatch, ANewBuildThatNeverConfirmsGivesWayToTheOldOne)
{
    EXPECT_FALSE(watch());

    EXPECT_EQ(run(installer().launcherPath()), "10");
    // The old build is started by its own numbered path, not through current.
    EXPECT_EQ(started, QStringList{root + QStringLiteral("/10/bin/ondrel")});
}

TEST_F(StartWatch, AConfirmedStartIsFinal)
{
    // Confirmed before the watch begins and through another installer object, so the watch has to
    // find it on disk.
    installer().confirmStart(11);

    EXPECT_TRUE(watch());

    EXPECT_EQ(run(installer().launcherPath()), "11");
    EXPECT_TRUE(started.isEmpty());
    // Neither confirming nor watching leaves an extra name in the root.
    EXPECT_EQ(rootEntries(), QStringLiteral("10,11,current"));
}

TEST_F(InstallLayout, AFolderOwnedBySomeoneElseIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // The tests run as root here and could write to the folder anyway, so the refusals below come
    // from the ownership check and not from a failed write.
    ASSERT_EQ(::chown(QFile::encodeName(root).constData(), 65534, 65534), 0);
    const QByteArray archive = UpdateRelease::programArchive(11);

    EXPECT_FALSE(installer().canInstall(root + QStringLiteral("/current/bin/ondrel")));
    EXPECT_THROW(stage(archive, release(archive, 11)), UpdateError);
    // Even naming the build that is already current is refused.
    EXPECT_THROW(installer().activate(10), UpdateError);
    EXPECT_EQ(rootEntries(), QStringLiteral("10,current"));
}

TEST_F(InstallLayout, StartRemovesWhatAKilledInstallLeftAndKeepsTheRunningAndThePreviousBuild)
{
    const auto leave = [this](const QString &name) {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + name + QStringLiteral("/bin")));
        QFile file(root + QLatin1Char('/') + name + QStringLiteral("/bin/ondrel"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    for (const char *name : {"8", "9", "12", ".staging-a1B2c3", ".download-d4E5f6", "notes"})
        leave(QString::fromLatin1(name));
    // Imitates a swap that stopped before its new link took the name current. The link points to
    // 12, which is itself due for removal.
    ASSERT_EQ(::symlink("12", QFile::encodeName(root + QStringLiteral("/.current-12")).constData()),
              0);

    installer().removeLeftovers(root + QStringLiteral("/current/bin/ondrel"));

    // 9 is the nearest build below the running 10, so 8 goes, and so does the never activated 12.
    // The notes folder is neither a build number nor one of the installer's dot names and is left
    // alone.
    EXPECT_EQ(rootEntries(), QStringLiteral("10,9,current,notes"));
    EXPECT_EQ(run(installer().launcherPath()), "10");
}

TEST_F(InstallLayout, InstallsOnlyFromItsOwnLayoutWithAKey)
{
    // The program may be named through current or by its build folder; a path outside the root
    // does not count as an installed copy.
    EXPECT_TRUE(installer().canInstall(root + QStringLiteral("/current/bin/ondrel")));
    EXPECT_TRUE(installer().canInstall(root + QStringLiteral("/10/bin/ondrel")));
    EXPECT_FALSE(installer().canInstall(folder.path() + QStringLiteral("/build/ondrel")));
    // The same path was accepted above; without a public key it is not.
    EXPECT_FALSE(UpdateInstaller(root, {}).canInstall(root + QStringLiteral("/10/bin/ondrel")));
}

} // namespace
