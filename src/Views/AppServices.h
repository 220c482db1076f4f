#pragma once

#include "Platform/DesktopFileReveal.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/LibsecretSecretStore.h"
#include "Platform/LoginItemService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/OwnedTasks.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemRandomSource.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "Views/AppActivationService.h"
#include "Views/AppSettingsWindowService.h"
#include "Views/DocumentationWindowService.h"
#include "Views/Settings/SettingsPageFactory.h"

// The objects the whole running program shares, over the member's own files, secret store and
// network, built once by the application and handed out from there. Each is made after those it
// uses and goes before them, so the windows close while the stores they show still exist, and
// every store's last write is queued before the defaults it writes through go.
class AppServices
{
public:
    // Club requests at once, in all and in the background lane.
    static constexpr int requestLimit = 6;
    static constexpr int backgroundRequestLimit = 2;

    AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    SystemClock clock;
    SystemRandomSource random;
    SystemSleeper sleeper;
    UserDefaults defaults;
    LibsecretSecretStore secretStore;
    KeychainService keychain;
    FileEventStoreAccess eventStoreAccess;
    DesktopFileReveal fileReveal;
    LoginItemService loginItems;
    NotificationCenter notifications;
    // Plain, for the update feed; the club and rating services go through the logging one.
    CurlHTTPService curl;
    LoggingHTTPService http;
    RequestGateService requestGate;
    SessionAttributeStore sessionAttributes;
    SessionStore sessionCache;
    SessionCatalogCacheStore scheduleCache;
    ConfirmationPreferenceStore confirmations;
    LogStore logStore;
    BotConfigStore config;
    VelocourService velocour;
    KorvelDUPRService korvel;
    // The work settings pages start and that may outlive the page: look-ups, removals, clearings,
    // backups. Declared before the windows, so it outlives every page.
    OwnedTasks tasks;
    AppActivationService activation;
    // Filled by the app once the stores exist, before any settings window opens.
    SettingsPageFactory settingsPages;
    AppSettingsWindowService settingsWindow;
    DocumentationWindowService documentation;
};
