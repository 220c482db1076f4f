#pragma once

#include <QString>

// The XDG folders of the program, each ending in "Ondrel".
class AppPaths
{
public:
    static QString configDirectory(); // $XDG_CONFIG_HOME/Ondrel: settings and user defaults
    static QString cacheDirectory();  // $XDG_CACHE_HOME/Ondrel: the session caches
    static QString stateDirectory();  // $XDG_STATE_HOME/Ondrel: logs and crash reports
    static QString dataDirectory();   // $XDG_DATA_HOME/Ondrel: the calendars

    static QString logDirectory() { return stateDirectory() + QStringLiteral("/logs"); }

    // Creates the folder and its missing parents owner-only (0700): the settings hold the DUPR ID
    // and the logs masked e-mails. True when the folder exists afterwards.
    static bool makeFolder(const QString &path);

    // At start: makes the program's folders owner-only, also those an earlier version created
    // readable by all, and removes the temporary siblings of saves that were killed.
    static void prepareFolders();
};
