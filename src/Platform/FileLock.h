#pragma once

#include <QString>

#include <chrono>
#include <optional>

// An exclusive lock on a file shared with other copies of the program, through flock: it ends
// with the process that holds it, also after a kill, and works on NFS with a lock daemon. Holds
// through one object nest; two objects on one file exclude each other even within one process.
class FileLock
{
public:
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Waits up to `patience` while another holder keeps the file; false when it still does, and
    // false when the file cannot be opened or locked at all: a lock that cannot be taken never
    // lets a second copy in.
    bool acquire(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    // Why the last acquire() failed other than through another holder (an errno), absent when it
    // met a holder or succeeded.
    std::optional<int> failure() const { return m_failure; }
    void release();
    // Holds through this object, 0 when it does not hold the file.
    int depth() const { return m_depth; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_descriptor = -1;
    int m_depth = 0;
    std::optional<int> m_failure;
};
