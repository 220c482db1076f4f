#pragma once

#include "SessionClassifier/TitleFormatConfig.h"
#include "Stores/LogEntry.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <optional>

// The Settings entries the settings model writes by itself.
class SettingsChangeEntries
{
public:
    SettingsChangeEntries() = delete;

    // One line per difference, in a fixed order; empty when nothing shown differs.
    static QStringList titleFormatChangeLines(const TitleFormatConfig &from,
                                              const TitleFormatConfig &to);
    // Nothing when no line differs. The undo data holds the old format.
    static std::optional<LogEntry> titleFormatChanged(const TitleFormatConfig &from,
                                                      const TitleFormatConfig &to,
                                                      const QDateTime &date);
    // Nothing when every id names a club of the built-in table.
    static std::optional<LogEntry> unresolvedClubIds(std::optional<int> homeClubId,
                                                     const QSet<int> &otherClubIds,
                                                     const QDateTime &date);

private:
    static void appendSectionLines(QStringList &lines, const QList<TitleSectionConfig> &from,
                                   const QList<TitleSectionConfig> &to, const QString &prefix);
};
