/*
 * Edits a threshold that can be cancelled and three switches that are saved at once. Typed text
 * stays in m_thresholdText until applyThresholdText or commitPendingText puts it into the store,
 * without a save here. captureSnap records the value that isDirty compares with and cancel returns
 * to. The store's change signal leads to isDirtyChanged.
 */
#include "ViewModels/BookingSettings/BookNowSettingsViewModel.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/Settings/NumberStepperModel.h"

#include <algorithm>
#include <optional>

namespace {

// ASCII digits only, within a signed 64-bit number.
std::optional<qint64> readDecimal(const QString &digits)
{
    // toLongLong alone would also take a sign or surrounding spaces, so the characters are checked
    // first; it still reports digits too many for 64 bits.
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar character) {
            return character >= QLatin1Char('0') && character <= QLatin1Char('9');
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

BookNowSettingsViewModel::BookNowSettingsViewModel(BotConfigStore &botConfig, QObject *parent)
    : QObject(parent)
    , m_botConfig(&botConfig)
{
    // m_lastDirty holds the state last announced, so the signal marks only real flips: from a
    // snapped 5 to 6 and then 7 it fires once, and again on the return to 5.
    connect(&botConfig, &BotConfigStore::bookNowThresholdChanged, this, [this] {
        if (m_lastDirty != isDirty()) {
            m_lastDirty = isDirty();
            Q_EMIT isDirtyChanged();
        }
    });
    captureSnap();
}

void BookNowSettingsViewModel::captureSnap()
{
    m_snapThreshold = m_botConfig->bookNowThreshold();
    showValue(m_snapThreshold);
    // Taking a new snapshot clears the dirty state without changing the threshold, so the flip is
    // announced here and not left to the store's signal.
    if (m_lastDirty) {
        m_lastDirty = false;
        Q_EMIT isDirtyChanged();
    }
}

void BookNowSettingsViewModel::setThresholdText(const QString &typed)
{
    const QString kept = NumberStepperModel::filtered(typed);
    if (kept == m_thresholdText)
        return;
    m_thresholdText = kept;
    Q_EMIT thresholdTextChanged();
}

void BookNowSettingsViewModel::applyThresholdText()
{
    if (!m_botConfig)
        return;
    // Text that is empty or too large falls back to the snapped value, not to the store's current
    // one. Clamping happens in 64 bits, before the cast to int.
    const std::optional<qint64> typed = readDecimal(NumberStepperModel::filtered(m_thresholdText));
    const qint64 value =
        std::clamp<qint64>(typed.value_or(m_snapThreshold), lowestThreshold, highestThreshold);
    m_botConfig->setBookNowThreshold(int(value));
    // Replaces what was typed with the number applied, so clamped or empty text does not stay in
    // the field.
    showValue(int(value));
}

// Compares text, not numbers, so an emptied field counts as pending. True means the text was
// applied, not that the threshold changed.
bool BookNowSettingsViewModel::commitPendingText()
{
    if (!m_botConfig || m_thresholdText == QString::number(m_botConfig->bookNowThreshold()))
        return false;
    applyThresholdText();
    return true;
}

bool BookNowSettingsViewModel::isDirty() const
{
    return m_botConfig && m_botConfig->bookNowThreshold() != m_snapThreshold;
}

// Puts back only the threshold; the switches are already saved and stay as they are.
void BookNowSettingsViewModel::cancel()
{
    if (!m_botConfig)
        return;
    m_botConfig->setBookNowThreshold(m_snapThreshold);
    showValue(m_snapThreshold);
}

void BookNowSettingsViewModel::setPrevRespectSchedule(bool on)
{
    if (m_botConfig && m_botConfig->bookNowPrevRespectSchedule() != on) {
        m_botConfig->setBookNowPrevRespectSchedule(on);
        saveSwitch();
    }
}

void BookNowSettingsViewModel::setNextRespectSchedule(bool on)
{
    if (m_botConfig && m_botConfig->bookNowNextRespectSchedule() != on) {
        m_botConfig->setBookNowNextRespectSchedule(on);
        saveSwitch();
    }
}

void BookNowSettingsViewModel::setConflictAllowBackToBack(bool on)
{
    if (m_botConfig && m_botConfig->bookNowConflictAllowBackToBack() != on) {
        m_botConfig->setBookNowConflictAllowBackToBack(on);
        saveSwitch();
    }
}

void BookNowSettingsViewModel::showValue(int value)
{
    const QString text = QString::number(value);
    if (text == m_thresholdText)
        return;
    m_thresholdText = text;
    Q_EMIT thresholdTextChanged();
}

// Relies on the callers having checked m_botConfig.
void BookNowSettingsViewModel::saveSwitch()
{
    m_botConfig->save(true);
}
