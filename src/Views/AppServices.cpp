/*
 * Wires the shared services together by handing each constructor the objects it depends on. C++
 * initialises members in the order the header declares them, whatever the order of this list, so
 * moving a declaration there can pass a constructor an object that is not yet built.
 */
#include "Views/AppServices.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Stores/ConfigFile.h"
#include "Views/Settings/SettingsView.h"

#include <QCoreApplication>
#include <QDir>

// Needs a live QCoreApplication, since applicationFilePath() returns an empty string without one
// and the launcher path is derived from it.
AppServices::AppServices()
    : defaults(UserDefaults::defaultFilePath())
    , keychain(secretStore, KeychainService::profileService())
    , eventStoreAccess(defaults, EventStore::defaultRootPath())
    , loginItems(
          LoginItemService::defaultEntryPath(),
          LoginItemService::launcherPath(QCoreApplication::applicationFilePath(), QDir::homePath()))
    , http(curl, DebugLogService::shared())
    , requestGate(requestLimit, backgroundRequestLimit)
    , sessionAttributes(SessionAttributeStore::defaultCacheFilePath(), clock)
    , sessionCache(SessionStore::defaultCacheFilePath(), defaults, clock)
    , scheduleCache(SessionCatalogCacheStore::defaultCacheFilePath())
    , confirmations(defaults)
    , logStore(defaults, DebugLogService::shared(), clock)
    , config(ConfigFile::defaultPath(), defaults, keychain, logStore, clock, sleeper)
    , velocour(http, sessionAttributes, requestGate, DebugLogService::shared(), keychain, defaults,
               clock)
    , korvel(http, KorvelDUPRService::defaultBase())
    , tasks([](const QString &what, const QString &error) {
        // Failed settings work ends up in the shared debug log: "Backup" with the error "disk
        // full" is logged as "Backup failed: disk full".
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("settings"),
                                      what + QStringLiteral(" failed: ") + error);
    })
    , settingsWindow(activation, SettingsView::factory(defaults, settingsPages))
    , documentation(activation, DocumentationWindowService::documentationFactory(defaults),
                    DocumentationWindowService::firstTopicId())
{}
