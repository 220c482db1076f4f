#pragma once

#include <QString>

// Writes a report of a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) into the crashes
// folder, in the two-part JSON form the bug report summarises, then lets the signal end the
// process as it would have. Everything the handler needs is gathered when it is installed, so
// that at the crash it only formats numbers and makes system calls that are safe in a handler.
class CrashReporter
{
public:
    CrashReporter() = delete;

    // The folder keeps at most this many reports; older ones go at start.
    static constexpr int keptReports = 10;

    // Once per process, early. Creates the folder 0700, removes the oldest reports beyond room
    // for this run's one, and records the loaded modules. False when the folder cannot be made.
    // `beforeWriting` runs inside the handler after the default actions are back; tests make it
    // fault.
    static bool install(const QString &folder, void (*beforeWriting)() = nullptr);

    // Keeps the newest `count` reports ("Ondrel…ips") of the folder.
    static void prune(const QString &folder, int count);
};
