/*
 * Lists the rating sources and gives each its text; a value outside the enum gives null text.
 */
#include "Models/DUPRSource.h"

template<>
QList<DUPRSource> allCases<DUPRSource>()
{
    return {DUPRSource::duprId, DUPRSource::manual};
}

QString rawValue(DUPRSource source)
{
    switch (source) {
    case DUPRSource::duprId:
        return QStringLiteral("duprId");
    case DUPRSource::manual:
        return QStringLiteral("manual");
    }
    return {};
}
