/*
 * Builds the text key that stands for one entry.
 */
#include "Models/AppcastEntry.h"

QString AppcastEntry::findId() const
{
    return QStringLiteral("release:") + id.toString(QUuid::WithoutBraces).toUpper();
}
