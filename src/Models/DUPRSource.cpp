#include "Models/DUPRSource.h"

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

std::optional<DUPRSource> duprSourceFromRawValue(const QString &rawValue)
{
    for (const DUPRSource source : allDUPRSources) {
        if (::rawValue(source) == rawValue)
            return source;
    }
    return std::nullopt;
}
