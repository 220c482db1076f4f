/*
 * Turns minutes into a label, dropping any part hour: 90 gives "1 hour", 150 gives "2 hours".
 */
#include "ViewModels/General/StartupTexts.h"

namespace StartupTexts {

QString intervalLabel(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" minutes");
    if (minutes < 120)
        return QStringLiteral("1 hour");
    return QString::number(minutes / 60) + QStringLiteral(" hours");
}

} // namespace StartupTexts
