#pragma once

#include <QByteArray>
#include <QString>

// Unpacks a release archive (.tar.xz) held in memory into an empty folder. Refuses the whole
// archive, leaving whatever it wrote for the caller to remove, when an entry has an absolute
// path, a ".." step, a link that leaves the folder, or is neither a file, a folder nor a link.
namespace UpdateArchive {

// Throws UpdateError.
void extract(const QByteArray &archive, const QString &folder);

} // namespace UpdateArchive
