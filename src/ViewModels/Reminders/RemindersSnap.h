#pragma once

#include "Stores/SettingsSnapshot.h"

class BotConfigStore;

// The settings the Reminders page can put back with Cancel, as the settings table marks them.
class RemindersSnap
{
public:
    static RemindersSnap capture(const BotConfigStore &config);
    // Whether any of them differs; priority lists by key and flag.
    bool differsFrom(const BotConfigStore &config) const;
    // Takes in what registering a schedule's club-specific keys did to the live lists: rows of
    // keys no longer tracked leave the snapshot's lists and newly registered rows join them as
    // the store added them, so the registration alone neither dirties the page nor is undone
    // by Cancel.
    void adoptLocationKeys(const BotConfigStore &config);
    // Writes every value back, the lists as new rows; does not save.
    void restore(BotConfigStore &config) const;

private:
    SettingsSnapshot m_values;
};
