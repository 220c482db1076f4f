#pragma once

#include "Services/Sync/SettingsWindowService.h"

class DebugLogService;

// Selects the page in the app state; until the settings window exists it notes in the diagnostic
// log which page it would show.
class AppSettingsWindowService final : public SettingsWindowService
{
public:
    explicit AppSettingsWindowService(DebugLogService &debugLog);

    static AppSettingsWindowService &shared();

    void open(AppStore &appState, BotConfigStore &botConfig, SettingsTab tab) override;

private:
    DebugLogService &m_debugLog;
};
