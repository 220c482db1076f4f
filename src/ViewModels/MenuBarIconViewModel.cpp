/*
 * Turns the app's run state and the updater's flag into what the tray icon shows. The AppStore
 * signals lead to followBusy, which compares the presence of an activity text with the last known
 * busy state, starts or stops the spinner on a difference and then emits changed. Texts and the
 * update flag are read on request; the busy flag and the spinner phase are kept here.
 */
#include "ViewModels/MenuBarIconViewModel.h"

#include "Stores/AppStore.h"
#include "ViewModels/UpdaterStatus.h"

MenuBarIconViewModel::MenuBarIconViewModel(AppStore &appState, UpdaterStatus &updater,
                                           QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_updater(updater)
{
    m_spinner.setInterval(spinnerInterval);
    connect(&m_spinner, &QTimer::timeout, this, &MenuBarIconViewModel::step);
    for (auto signal : {&AppStore::isSyncingChanged, &AppStore::isBookingChanged,
                        &AppStore::isBookingMissedChanged, &AppStore::syncPhaseLabelChanged,
                        &AppStore::bookNowCountdownChanged})
        connect(&appState, signal, this, &MenuBarIconViewModel::followBusy);
    connect(&updater, &UpdaterStatus::updateAvailableChanged, this, &MenuBarIconViewModel::changed);
    // Picks up a run that was already under way before the connections were made.
    followBusy();
}

std::optional<QString> MenuBarIconViewModel::activityText() const
{
    return m_appState.activityLabel();
}

QString MenuBarIconViewModel::toolTip() const
{
    return activityText().value_or(idleToolTip);
}

QString MenuBarIconViewModel::accessibleName() const
{
    return updateAvailable() ? QStringLiteral("Ondrel — update available")
                             : QStringLiteral("Ondrel");
}

bool MenuBarIconViewModel::updateAvailable() const
{
    return m_updater.updateAvailable();
}

void MenuBarIconViewModel::followBusy()
{
    const bool busy = activityText().has_value();
    // A new text alone (the countdown's tick) leaves the spinner running as it is.
    if (busy != m_busy) {
        m_busy = busy;
        if (busy)
            m_spinner.start();
        else
            m_spinner.stop();
    }
    Q_EMIT changed();
}

void MenuBarIconViewModel::step()
{
    // Goes from 11 back to 0. Stopping the timer leaves the phase alone, so the next run carries
    // on from it.
    m_phase = (m_phase + 1) % spinnerSteps;
    Q_EMIT spinnerPhaseChanged();
}
