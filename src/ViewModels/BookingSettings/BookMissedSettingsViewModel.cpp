/*
 * Passes the settings through to the store and keeps no copy of them. Each setter ignores a value
 * that is already set, and otherwise changes the store and saves it at once. The store is held by
 * a QPointer, which turns null when the store is destroyed; from then on the getters return fixed
 * values and the setters do nothing.
 */
#include "ViewModels/BookingSettings/BookMissedSettingsViewModel.h"

#include "Stores/BotConfigStore.h"

namespace {

// Both ends belong to the range: for the minimum break, 1 and 120 pass, 0 and 121 do not.
bool inside(qint64 value, NumberStepperModel::Range range)
{
    return value >= range.lower && value <= range.upper;
}

} // namespace

BookMissedSettingsViewModel::BookMissedSettingsViewModel(BotConfigStore &botConfig, QObject *parent)
    : QObject(parent)
    , m_botConfig(&botConfig)
{}

bool BookMissedSettingsViewModel::respectSchedule() const
{
    return !m_botConfig || m_botConfig->bookMissedRespectSchedule();
}

// Without a store this is true, so showsMinBreak hides the break setting.
bool BookMissedSettingsViewModel::allowBackToBack() const
{
    return !m_botConfig || m_botConfig->bookMissedAllowBackToBack();
}

int BookMissedSettingsViewModel::minBreakMinutes() const
{
    return m_botConfig ? m_botConfig->bookMissedMinBreakMinutes() : 0;
}

int BookMissedSettingsViewModel::maxPerRun() const
{
    return m_botConfig ? m_botConfig->bookMissedMaxPerRun() : 0;
}

void BookMissedSettingsViewModel::setRespectSchedule(bool on)
{
    if (!m_botConfig || m_botConfig->bookMissedRespectSchedule() == on)
        return;
    m_botConfig->setBookMissedRespectSchedule(on);
    m_botConfig->save(true);
}

void BookMissedSettingsViewModel::setAllowBackToBack(bool on)
{
    if (!m_botConfig || m_botConfig->bookMissedAllowBackToBack() == on)
        return;
    m_botConfig->setBookMissedAllowBackToBack(on);
    m_botConfig->save(true);
}

void BookMissedSettingsViewModel::setMinBreakMinutes(qint64 minutes)
{
    // The range is checked on the 64-bit value, so the cast to int below cannot cut it off.
    if (!m_botConfig || !inside(minutes, minBreakRange) ||
        m_botConfig->bookMissedMinBreakMinutes() == minutes)
        return;
    m_botConfig->setBookMissedMinBreakMinutes(int(minutes));
    m_botConfig->save(true);
}

void BookMissedSettingsViewModel::setMaxPerRun(qint64 count)
{
    if (!m_botConfig || !inside(count, maxPerRunRange) ||
        m_botConfig->bookMissedMaxPerRun() == count)
        return;
    m_botConfig->setBookMissedMaxPerRun(int(count));
    m_botConfig->save(true);
}
