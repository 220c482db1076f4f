#pragma once

#include "DemoRequest.h"
#include "DemoResponse.h"

#include <QJsonArray>

// The rating look-up's search over a few made-up players, whose answers use the different shapes
// the service is known to send (numbers or texts, "ratings" or "stats", nested rating objects).
class DemoRatingRoutes
{
public:
    static inline const QString prefix = QStringLiteral("/api/dupr");

    static const QJsonArray &players();

    // `path` is the request path below the prefix.
    DemoResponse handle(const DemoRequest &request, const QString &path) const;

private:
    DemoResponse search(const DemoRequest &request) const;
};
