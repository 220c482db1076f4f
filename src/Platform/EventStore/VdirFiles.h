#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// File-system steps of the event store, close to the system calls so that a re-check of a
// folder of thousands of items stays cheap.
namespace VdirFiles {

// A calendar's title, colour or the store's record of it: a line or a few.
constexpr qint64 largestMetadataFile = 4096;

// What tells a file apart from the same file changed: its size and modification time.
struct Stamp
{
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const Stamp &) const = default;
};

std::optional<Stamp> stamp(const QString &path);
// Visible sub-folders, sorted by their bytes.
QStringList subfolders(const QString &path);
// Visible "*.ics" files with their stamps, in the order the folder lists them.
std::vector<std::pair<QString, Stamp>> itemFiles(const QString &folder);
// The same; `linked` tells whether any of them may be a symbolic link, whose target can change
// without anything happening in the folder.
std::vector<std::pair<QString, Stamp>> itemFiles(const QString &folder, bool &linked);
// Hidden leftovers of a commit that never reached its journal.
QStringList temporaryFiles(const QString &folder);
// Whether a read goes on through a symbolic link: never for the store's own files, which it
// never makes as links.
enum class Links
{
    follow,
    refuse
};
// None also when the file is not a regular file, holds more than `limit` bytes or, when links are
// refused, is a link: a pipe or a device is never waited on and a large file never read into
// memory.
std::optional<QByteArray> readAtMost(const QString &path, qint64 limit,
                                     Links links = Links::follow);

struct LineBounds
{
    qint64 file = 0; // the file's size beyond which it is not read at all
    qint64 line = 0; // a content line longer than this, with its folded parts, is left out
    qint64 kept = 0; // what is left may not grow past this
};
// The file without its overlong content lines: what a file made large by one property still
// holds of use, in a bounded memory. None when it breaks a bound or is not a regular file.
std::optional<QByteArray> readShortLines(const QString &path, const LineBounds &bounds);
// Writes the bytes and, when asked, flushes them to the disk before returning; otherwise the
// disk is set writing them, for a later syncFiles() to wait on.
bool write(const QString &path, const QByteArray &bytes, bool sync);
bool writeSynced(const QString &path, const QByteArray &bytes);
// Flushes files written without sync: their data is already on its way, so the waits overlap and
// the file system's journal takes all of them in one commit.
bool syncFiles(const QStringList &paths);
bool syncFolder(const QString &path);

QString temporarySibling(const QString &folder, const QString &fileName);

} // namespace VdirFiles
