/*
 * Builds one shared list on the first call; later calls return a reference to that same list
 * without rebuilding it.
 */
#include "Models/SessionTypeInfo.h"

#include "SessionClassifier/SessionType.h"

const QList<SessionTypeInfo> &SessionTypeInfo::all()
{
    static const QList<SessionTypeInfo> infos = [] {
        QList<SessionTypeInfo> result;
        for (const SessionType type : allCases<SessionType>())
            result.append({rawValue(type), ::displayName(type), ::detail(type)});
        return result;
    }();
    return infos;
}
