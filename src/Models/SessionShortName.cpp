/*
 * Drops the prefix once, at the front only.
 */
#include "Models/SessionShortName.h"

namespace SessionShortName {

QString of(const QString &name)
{
    return name.startsWith(openPlayPrefix) ? name.mid(openPlayPrefix.size()) : name;
}

} // namespace SessionShortName
