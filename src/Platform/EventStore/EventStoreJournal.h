#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The second phase of a commit, written down before it starts so that the next use of the store
// can finish it after a kill. Paths are relative to the store's root.
namespace EventStoreJournal {

struct Plan
{
    QList<QPair<QString, QString>> renames; // written temporary file → its place
    QStringList deletions;
    QStringList removedFolders; // emptied calendar folders
};

QString path(const QString &root);
bool write(const QString &root, const Plan &plan);
// Runs the renames and deletions, then drops the journal when one was written.
void carryOut(const QString &root, const Plan &plan, bool journalWritten = true);
// Finishes an interrupted commit, or clears what one left before its journal was written.
void recover(const QString &root);

} // namespace EventStoreJournal
