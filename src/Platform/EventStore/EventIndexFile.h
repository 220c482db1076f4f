#pragma once

#include "Platform/EventStore/StoreCalendarItem.h"
#include "Platform/EventStore/VdirFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>

// What the store read of each item file, kept between runs beside the journal so that a start
// does not parse every file again. Beside each file's size and modification time the index holds
// its inode and its status-change time, which no program can set back: an entry whose file was
// replaced, copied or written since, even with the same size and time, is left out when the index
// is loaded, and the file is parsed again. A missing, damaged, foreign or older index loads as
// empty. Loading also removes what a save cut short left beside the index. Both calls touch only
// files, never a live store, so they may run on any thread.
namespace EventIndexFile {

struct Entry
{
    VdirFiles::Stamp stamp;
    QByteArray bytes;
    std::optional<StoreCalendarItem> value; // none when the file cannot be used
    bool tooLarge = false;
};
using Folder = std::unordered_map<QString, Entry>;   // by file name
using Folders = std::unordered_map<QString, Folder>; // by folder path below the root

// Far above the index of ten thousand items: a larger file is not read.
constexpr qint64 largestIndexFile = 512LL * 1024 * 1024;

QString path(const QString &root);
Folders load(const QString &root);
// Replaces the whole file; a failure leaves the old one, which only costs parsing again. Entries
// whose file no longer looks as it did when read are left out.
void save(const QString &root, const Folders &folders);

} // namespace EventIndexFile
