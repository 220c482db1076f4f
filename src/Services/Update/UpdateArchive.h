#pragma once

#include <QByteArray>
#include <QString>

// Unpacks a release archive (.tar.xz), read from its file a piece at a time, into an empty folder.
// Refuses the whole archive, leaving whatever it wrote for the caller to remove, when an entry has
// an absolute path, a ".." step, a link that leaves the folder or names nothing in it once every
// link is followed, or is neither a file, a folder nor a link; and before writing anything when the
// unpacked whole would be too large or not fit on the disk.
namespace UpdateArchive {

// A small multiple of the largest real build, so a tiny archive cannot fill the disk.
inline constexpr qint64 maximumUnpackedSize = 500LL * 1024 * 1024;
inline constexpr qint64 maximumEntries = 20'000;

// Throws UpdateError.
void extract(const QString &archivePath, const QString &folder);

} // namespace UpdateArchive
