/*
 * Searches a rating service for players over HTTP and turns its loosely shaped JSON into Player
 * values. A look-up of one player runs a search and picks the matching hit; the search posts a
 * query, peels wrapper objects off the answer and parses each hit. Transport failures pass through
 * as the session's URLError, while bad statuses and non-JSON successes become KorvelError. Past
 * that point parsing is lenient: a hit without a usable id is dropped, and an unreadable rating is
 * left absent.
 */
#include "Services/Network/KorvelDUPRService.h"

#include "Services/Network/Characters.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/JsonFields.h"
#include "Services/Network/KorvelError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// Accepts an id as a whole number, a fractional number or decimal text. A fraction is cut toward
// zero, so 12.7 gives 12 and -12.7 gives -12.
std::optional<qint64> playerId(const QJsonValue &value)
{
    if (const auto whole = JsonFields::integer(value))
        return whole;
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // Converting a double outside the qint64 range is undefined behaviour. The bound stays a
        // little below 2^63, about 9.223e18, so the cast is defined for whatever passes.
        if (number >= -9.2e18 && number <= 9.2e18)
            return static_cast<qint64>(number);
        return std::nullopt;
    }
    if (value.isString())
        return JsonFields::wholeNumber(value.toString());
    return std::nullopt;
}

// Looks in "ratings" first and moves on to "stats" when the first holds no usable rating, not only
// when it is missing: "NR" in the first and 4.1 in the second gives 4.1.
std::optional<double> ratingFor(const QJsonObject &player, const QString &key)
{
    for (const auto &container : {QStringLiteral("ratings"), QStringLiteral("stats")}) {
        const auto ratings = JsonFields::object(player, container);
        if (!ratings)
            continue;
        // The upper-case spelling is tried only when the given key is absent. A key present with
        // null hides it within this container.
        const QJsonValue value =
            ratings->contains(key) ? ratings->value(key) : ratings->value(key.toUpper());
        const std::optional<QJsonValue> present =
            value.isUndefined() ? std::nullopt : std::optional<QJsonValue>(value);
        if (const auto found = KorvelDUPRService::rating(present))
            return found;
    }
    return std::nullopt;
}

} // namespace

// The session is used by reference and has to outlive this service and its running requests.
KorvelDUPRService::KorvelDUPRService(HTTPService &session, QUrl base)
    : m_session(session)
    , m_base(std::move(base))
{}

QUrl KorvelDUPRService::defaultBase()
{
    return QUrl(Endpoints::ratingBase());
}

// Takes its arguments by value because the coroutine suspends during the search and compares
// duprId afterwards; a reference could be dangling by then. Only the ten hits asked for are
// compared, ignoring case, and the first match wins.
QCoro::Task<KorvelDUPRService::Player> KorvelDUPRService::player(QString duprId,
                                                                 RunContext context) const
{
    const QList<Player> players = co_await search(duprId, 10, context);
    for (const Player &candidate : players) {
        if (candidate.duprId && candidate.duprId->compare(duprId, Qt::CaseInsensitive) == 0)
            co_return candidate;
    }
    throw KorvelError::notFound(duprId);
}

QCoro::Task<QList<KorvelDUPRService::Player>> KorvelDUPRService::search(QString query, int limit,
                                                                        RunContext context) const
{
    QJsonObject body;
    body.insert(QStringLiteral("query"), query);
    body.insert(QStringLiteral("offset"), 0);
    body.insert(QStringLiteral("limit"), limit);
    body.insert(QStringLiteral("min_rating"), QJsonValue::Null);
    body.insert(QStringLiteral("max_rating"), QJsonValue::Null);

    QUrl url = m_base;
    // Appended to the base's path, so /api/dupr becomes /api/dupr/search. The base should carry no
    // trailing slash, or the path gets a double one.
    url.setPath(m_base.path() + QStringLiteral("/search"));
    // The query goes along as the name that a 404 is reported with.
    const QJsonValue answer = co_await post(url, body, query, context);

    QList<Player> players;
    const auto holder = unwrap(answer);
    const auto hits = holder ? JsonFields::array(*holder, QStringLiteral("hits")) : std::nullopt;
    // An answer without a "hits" array counts as no players found, not as an error.
    if (!hits)
        co_return players;
    for (const QJsonValue &hit : *hits) {
        // Unreadable hits are skipped, so the list can be shorter than the number of hits sent.
        if (auto found = parsePlayer(hit))
            players.append(std::move(*found));
    }
    co_return players;
}

QCoro::Task<QJsonValue> KorvelDUPRService::post(QUrl url, QJsonObject body, QString what,
                                                RunContext context) const
{
    HTTPRequest request;
    request.url = url;
    request.method = QByteArrayLiteral("POST");
    // This is the idle time. With no deadline set, the request's overall limit comes to 20 s plus
    // 1048576 / 65536 = 16 s, so 36 s.
    request.timeout = std::chrono::seconds(20);
    // A few players' ratings.
    request.maxResponseBytes = 1024 * 1024;
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    const HTTPResponse response = co_await m_session.data(request, context);
    const int status = response.statusOrZero();
    // Parsed before the status is looked at, since error answers may carry JSON too. A body that
    // does not parse gives a null document, for which both tests below are false.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const bool isJson = document.isObject() || document.isArray();

    if (status >= 200 && status <= 299) {
        if (!isJson)
            throw KorvelError::unexpectedResponse(QStringLiteral("not JSON"));
        co_return document.isObject() ? QJsonValue(document.object())
                                      : QJsonValue(document.array());
    }

    std::optional<QString> detail;
    if (document.isObject())
        detail = JsonFields::text(document.object(), QStringLiteral("detail"));
    // Without a textual "detail" the start of the raw body stands in, cut to 300 bytes. From here
    // on detail holds a value, possibly empty, so the dereferences below are valid.
    if (!detail)
        detail = QString::fromUtf8(response.body.left(300)).trimmed();

    if (status == 429)
        throw KorvelError::rateLimited(*detail);
    if (status == 404)
        throw KorvelError::notFound(what);
    if (status >= 500 && status <= 599)
        throw KorvelError::unavailable(*detail);
    // Takes the remaining statuses, including 0 for an answer that had no HTTP status.
    throw KorvelError::http(status, *detail);
}

// Enters each wrapper at most once and in this fixed order: {"body":{"result":{"hits":[]}}} yields
// the object holding "hits", but a "body" inside a "result" stays wrapped. Absent wrappers are
// passed over, so a bare object comes back unchanged.
std::optional<QJsonObject> KorvelDUPRService::unwrap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QJsonObject current = value.toObject();
    for (const auto &key :
         {QStringLiteral("body"), QStringLiteral("result"), QStringLiteral("player")}) {
        if (const auto inner = JsonFields::object(current, key))
            current = *inner;
    }
    return current;
}

std::optional<KorvelDUPRService::Player> KorvelDUPRService::parsePlayer(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = playerId(object.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;

    Player player;
    player.id = *id;
    // A "fullName" that is text wins even when it is empty; the separate names are used only when
    // it is missing or of another type. With just one of them, join() adds no blank.
    if (const auto fullName = JsonFields::text(object, QStringLiteral("fullName"))) {
        player.name = Characters::trimmedBlanksAndTabs(*fullName);
    } else {
        QStringList parts;
        for (const auto &key : {QStringLiteral("firstName"), QStringLiteral("lastName")}) {
            if (const auto part = JsonFields::text(object, key))
                parts.append(*part);
        }
        player.name = Characters::trimmedBlanksAndTabs(parts.join(QLatin1Char(' ')));
    }
    player.duprId = JsonFields::text(object, QStringLiteral("duprId"));
    if (!player.duprId)
        player.duprId = JsonFields::text(object, QStringLiteral("duprID"));
    player.singles = ratingFor(object, QStringLiteral("singles"));
    player.doubles = ratingFor(object, QStringLiteral("doubles"));
    return player;
}

// Reads a rating from a number, a text or an object wrapping either, and gives nullopt for zero
// and below. Objects are unwrapped by recursion: {"rating":{"value":"4.25"}} goes through
// "rating", then "value", and ends as 4.25.
std::optional<double> KorvelDUPRService::rating(const std::optional<QJsonValue> &value)
{
    if (!value)
        return std::nullopt;
    if (value->isDouble()) {
        const double number = value->toDouble();
        return number > 0 ? std::optional<double>(number) : std::nullopt;
    }
    if (value->isString()) {
        bool ok = false;
        const double number = Characters::trimmedBlanksAndTabs(value->toString()).toDouble(&ok);
        return ok && number > 0 && std::isfinite(number) ? std::optional<double>(number)
                                                         : std::nullopt;
    }
    if (value->isObject()) {
        const QJsonObject object = value->toObject();
        // A "rating" key decides alone: when its value is unusable, "value" is not tried.
        if (object.contains(QStringLiteral("rating")))
            return rating(object.value(QStringLiteral("rating")));
        const QJsonValue inner = object.value(QStringLiteral("value"));
        return rating(inner.isUndefined() ? std::nullopt : std::optional<QJsonValue>(inner));
    }
    return std::nullopt;
}
