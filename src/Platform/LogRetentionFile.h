#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The diagnostic log's retention inside one daily file, reading only the part it changes. Lines
// are in time order within a file, so the lines older than a moment are found by seeking to line
// boundaries; the rest of the file is kept byte for byte. Every failure leaves the file as it was.
namespace LogRetentionFile {

// Drops the entries past their level's age from the part of the file older than `routineCut`
// (the routine age limit, the shorter one), and deletes a file left with no dated entry. The
// file's size afterwards, 0 once deleted; nothing when it could not be read or written.
std::optional<qint64> dropAgedEntries(const QString &path, const QDateTime &now,
                                      const QDateTime &routineCut);

// Cuts the file to its header lines, the notice line and its newest dated entries whose lines
// together take at most `budget` bytes, reading only the end of the file.
void keepNewestEntries(const QString &path, qint64 budget, const QString &notice);

} // namespace LogRetentionFile
