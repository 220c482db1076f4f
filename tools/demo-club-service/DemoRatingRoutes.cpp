/*
 * Answers player searches from a fixed list, in list order, with errors given as a "detail" text.
 * A request passes the path and method checks, then the body checks, and then each player is
 * tested against the query before offset and limit pick the page.
 */
#include "DemoRatingRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

DemoResponse detail(int status, const QString &text)
{
    return DemoResponse::json({{QStringLiteral("detail"), text}}, status);
}

bool matches(const QJsonObject &player, const QString &query)
{
    // The list spells this key in two ways, and both have to be found by id.
    const QString duprId = player.contains(QStringLiteral("duprId"))
                               ? player.value(QStringLiteral("duprId")).toString()
                               : player.value(QStringLiteral("duprID")).toString();
    if (duprId.compare(query, Qt::CaseInsensitive) == 0) {
        return true;
    }
    // Absent names read as empty text, so one joined string serves players with a full name and
    // those with separate ones: "avery lind" finds the player stored as "Avery" and "Lindqvist".
    // Ids must match whole, names only in part.
    const QString name = player.value(QStringLiteral("fullName")).toString() + QLatin1Char(' ') +
                         player.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') +
                         player.value(QStringLiteral("lastName")).toString();
    return name.contains(query, Qt::CaseInsensitive);
}

} // namespace

const QJsonArray &DemoRatingRoutes::players()
{
    // Parsed on the first call and shared afterwards. The uneven id types, spaces and nulls are
    // test data for the client's parsing, so keep them when editing.
    static const QJsonArray list = QJsonDocument::fromJson(R"([
        {"id": 5101, "fullName": "Demo Member", "duprId": "DM4QX7",
         "ratings": {"singles": 3.612, "doubles": 3.874}},
        {"id": "5102", "firstName": "Avery", "lastName": "Lindqvist", "duprId": "AL7K2M",
         "ratings": {"singles": null, "doubles": " 4.25 "}},
        {"id": 5103, "fullName": "Sam Okafor", "duprID": "SO3B8T",
         "stats": {"SINGLES": {"rating": 3.1}, "DOUBLES": {"value": "3.45"}}},
        {"id": 5104.0, "fullName": "Riley Newcombe", "duprId": "RN5Z0Q", "ratings": {}}
    ])")
                                       .array();
    return list;
}

DemoResponse DemoRatingRoutes::handle(const DemoRequest &request, const QString &path) const
{
    if (path != u"/search") {
        return detail(404, QStringLiteral("Not found"));
    }
    if (request.method != "POST") {
        return detail(405, QStringLiteral("Use POST"));
    }
    return search(request);
}

DemoResponse DemoRatingRoutes::search(const DemoRequest &request) const
{
    const auto body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("query")).isString()) {
        return detail(400, QStringLiteral("query is required"));
    }
    // Trimming turns a blank query into an empty one, which is refused below; as a substring it
    // would match every player.
    const QString query = body->value(QStringLiteral("query")).toString().trimmed();
    const int offset = body->value(QStringLiteral("offset")).toInt(0);
    // A limit sent as text, such as "20", is not converted and becomes 10.
    const int limit = body->value(QStringLiteral("limit")).toInt(10);
    if (query.isEmpty() || offset < 0 || limit < 1 || limit > 50) {
        return detail(422, QStringLiteral("query must not be empty; limit is 1 to 50"));
    }
    QJsonArray hits;
    int skipped = 0;
    for (const QJsonValue &player : players()) {
        if (!matches(player.toObject(), query)) {
            continue;
        }
        // Offset counts matches, not players. The query "e" with offset 1 and limit 1 skips Demo
        // Member, keeps Avery Lindqvist and leaves out Riley Newcombe because the page is full.
        if (skipped++ < offset) {
            continue;
        }
        if (hits.size() < limit) {
            hits.append(player);
        }
    }
    return DemoResponse::json({{QStringLiteral("hits"), hits}});
}
