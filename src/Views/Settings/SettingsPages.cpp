/*
 * Binds each settings tab to a function that builds its page. registerAll runs once per factory to
 * store the descriptions, but no page is created then: the stored makers run when the factory's
 * make is called. Each maker holds its own copy of the collaborators and adds the store and bot
 * configuration passed in at that time. Pages that need a view model get theirs from the helper
 * functions, so each build starts with a new one.
 */
#include "Views/Settings/SettingsPages.h"

#include "Services/Network/Endpoints.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"
#include "Views/Settings/Booking/BookMissedSettingsView.h"
#include "Views/Settings/Booking/BookNowSettingsView.h"
#include "Views/Settings/Help/ContactSettingsView.h"
#include "Views/Settings/Help/ReleaseNotesSettingsView.h"
#include "Views/Settings/Help/UpcomingFeaturesSettingsView.h"
#include "Views/Settings/Logs/LogsSettingsView.h"
#include "Views/Settings/SettingsPageFactory.h"

#include <memory>

namespace SettingsPages {

namespace {

// The view takes sole ownership of the new priorities view model, so its state goes when the page
// is destroyed.
QWidget *makeReminders(const Collaborators &c, AppStore &appState, BotConfigStore &botConfig)
{
    const PrioritiesSources &sources = c.priorities;
    return new RemindersSettingsView(
        appState, botConfig, c.reminders,
        std::make_unique<SessionPrioritiesViewModel>(sources.velocour, sources.scheduleCache,
                                                     sources.sessionCache, sources.clock));
}

QWidget *makeLogs(const Collaborators &c, AppStore &appState, BotConfigStore &botConfig)
{
    const LogsSources &logs = c.logs;
    // Only the model is new on each build; the log store, services and clock behind it are shared
    // references.
    auto model = std::make_shared<LogsSettingsViewModel>(logs.logStore, logs.calendar,
                                                         logs.reminders, logs.clock);
    return new LogsSettingsView(std::move(model), appState, botConfig, logs.clock, c.defaults);
}

QWidget *makeWhatsNew(const Collaborators &c, AppStore &appState)
{
    auto model = std::make_shared<ReleaseNotesSettingsViewModel>(
        ReleaseNotesSettingsViewModel::Setup{c.help.http, c.defaults, Endpoints::updateFeed()});
    // start has to come before the return statement, because moving the model into the view leaves
    // this pointer null.
    model->start();
    return new ReleaseNotesSettingsView(appState, std::move(model), c.defaults);
}

// The standard actions are put together here, so the view itself is not handed the documentation
// service or the log store.
QWidget *makeContact(const Collaborators &c, AppStore &appState, BotConfigStore &botConfig)
{
    return new ContactSettingsView(
        appState, botConfig, c.defaults,
        ContactSettingsView::Actions::standard(c.help.documentation, c.defaults, c.help.logStore));
}

} // namespace

void registerAll(SettingsPageFactory &pages, const Collaborators &collaborators)
{
    // The lambdas capture this copy by value, because they run long after the caller's argument
    // may be gone. Copying does not extend the life of what the reference members point to: the
    // stores, services and clocks must outlive the factory's use of its makers.
    const Collaborators c = collaborators;
    // The order of the entries becomes the sidebar order. An entry may end with a fourth value for
    // startsGroup; Logs sets it to true, and the others leave it false.
    const QList<SettingsPageDescriptor> described = {
        {SettingsTab::general, QStringLiteral("gearshape"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return new GeneralSettingsView(appState, botConfig, c.general);
         }},
        {SettingsTab::reminders, QStringLiteral("bell"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return makeReminders(c, appState, botConfig);
         }},
        {SettingsTab::calendar, QStringLiteral("calendar"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return new CalendarSettingsView(appState, botConfig, c.calendar);
         }},
        {SettingsTab::bookNow, QStringLiteral("calendar.badge.plus"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             // Receives only the user defaults besides the store and configuration; a page that
             // needs more takes it from the captured collaborators.
             return new BookNowSettingsView(appState, botConfig, c.defaults);
         }},
        {SettingsTab::bookMissed, QStringLiteral("calendar.badge.exclamationmark"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return new BookMissedSettingsView(appState, botConfig, c.defaults);
         }},
        {SettingsTab::logs, QStringLiteral("clock.arrow.circlepath"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return makeLogs(c, appState, botConfig);
         },
         true},
        {SettingsTab::whatsNew, QStringLiteral("sparkles"),
         [c](AppStore &appState, BotConfigStore &) { return makeWhatsNew(c, appState); }},
        {SettingsTab::contact, QStringLiteral("envelope.fill"),
         [c](AppStore &appState, BotConfigStore &botConfig) {
             return makeContact(c, appState, botConfig);
         }},
        {SettingsTab::upcoming, QStringLiteral("star.circle"),
         [c](AppStore &appState, BotConfigStore &) {
             return new UpcomingFeaturesSettingsView(appState, c.defaults);
         }},
    };
    // registerPage matches by tab, so calling registerAll again on the same factory replaces the
    // makers in place and adds no duplicates.
    for (const SettingsPageDescriptor &page : described)
        pages.registerPage(page);
}

} // namespace SettingsPages
