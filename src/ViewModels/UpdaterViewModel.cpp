#include "ViewModels/UpdaterViewModel.h"

#include "Platform/UserDefaults.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/LogStore.h"

void UpdaterViewModel::recordUpdateIfNeeded(UserDefaults &defaults, LogStore &logStore,
                                            const QString &current, const Clock &clock)
{
    const std::optional<QString> previous = defaults.string(lastRunVersionKey);
    defaults.setString(lastRunVersionKey, current);
    if (!previous || *previous == current)
        return;
    logStore.add(LogEntry::make(clock.now(), LogCategory::settings, LogSummary::appUpdated,
                                QStringLiteral("Updated from ") + *previous +
                                    QStringLiteral(" to ") + current + QLatin1Char('.'),
                                true));
}
