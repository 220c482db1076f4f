#pragma once

#include <QList>
#include <QString>

// The fixed choices and texts of the Reminders page's options and its clearing.
namespace ReminderOptionTexts {

const QList<int> &lookAheadChoices();
QString lookAheadTitle(int days);
// Only exactly 90: any other stored value, larger ones too, shows no warning.
bool showsLookAheadWarning(int days);
const QList<int> &offsetChoices();
QString offsetTitle(int minutes);
QString timingDescription(int minutes);
// The numbers the "Max/day" menu offers.
const QList<int> &maxPerDayChoices();
QString clearCaption(bool includeCompleted);
QString clearConfirmationMessage(bool includeCompleted);

} // namespace ReminderOptionTexts
