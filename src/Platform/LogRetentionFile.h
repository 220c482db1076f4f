#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The diagnostic log's retention inside one daily file, reading only the part it changes. Lines
// are in time order within a file, so the lines older than a moment are found by seeking to line
// boundaries; the rest of the file is kept byte for byte. Every failure leaves the file as it was.
// A rewrite replaces the file before its content has reached the disk, so that no caller waits on
// the disk; the caller syncs it with AtomicFile::syncToDisk afterwards.
namespace LogRetentionFile {

// Drops the entries past their level's age from the part of the file older than `routineCut`
// (the routine age limit, the shorter one), and deletes a file left with no dated entry. The
// file's size afterwards, 0 once deleted; nothing when it could not be read or written.
std::optional<qint64> dropAgedEntries(const QString &path, const QDateTime &now,
                                      const QDateTime &routineCut);

// Cuts the file to the header lines at its top, the notice line and its newest entries whose lines
// together take at most `budget` bytes: everything from the first dated line within `budget` bytes
// of the end, found by a seek. Whether the file was rewritten.
bool keepNewestEntries(const QString &path, qint64 budget, const QString &notice);

} // namespace LogRetentionFile
