#include "Services/Network/Redirect.h"

#include "Services/Network/URLError.h"

#include <QHostAddress>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain http only ever reaches this computer, on every hop: a loopback start proves nothing
// about where its answer sends the request next.
bool mayFollow(const QUrl &from, const QUrl &to)
{
    if (to.host().isEmpty())
        return false;
    if (to.scheme() == "https"_L1)
        return true;
    return to.scheme() == "http"_L1 && from.scheme() != "https"_L1 &&
           QHostAddress(to.host()).isLoopback();
}

// 303 turns every method but HEAD into GET; 301 and 302 turn POST into GET, as browsers do.
bool becomesGet(int statusCode, const QByteArray &method)
{
    if (statusCode == 303)
        return method != "GET" && method != "HEAD";
    return (statusCode == 301 || statusCode == 302) && method == "POST";
}

bool describesContent(const QByteArray &name)
{
    return name.compare("Accept", Qt::CaseInsensitive) == 0 ||
           name.compare("Content-Type", Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == "https"_L1 ? 443 : 80);
}

// Scheme, host and port, a missing port being the scheme's own.
bool isSameOrigin(const QUrl &first, const QUrl &second)
{
    return first.scheme() == second.scheme() &&
           first.host().compare(second.host(), Qt::CaseInsensitive) == 0 &&
           portOf(first) == portOf(second);
}

} // namespace

bool Redirect::isFollowed(int statusCode)
{
    switch (statusCode) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        return true;
    default:
        return false;
    }
}

HTTPRequest Redirect::next(HTTPRequest request, int statusCode, const QUrl &target)
{
    if (!target.isValid() || !mayFollow(request.url, target))
        throw URLError(URLError::Code::other, CURLE_UNSUPPORTED_PROTOCOL,
                       QStringLiteral("The answer sent the request on to ") +
                           target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                           QStringLiteral(", which it may not go to."));
    if (becomesGet(statusCode, request.effectiveMethod())) {
        request.method = QByteArrayLiteral("GET");
        request.body.clear();
        request.headers.removeIf([](const HTTPRequest::Header &header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
    }
    if (!isSameOrigin(request.url, target)) {
        // What a 307 or 308 would carry on (a sign-in's password among it) was meant for this
        // site alone.
        if (!request.body.isEmpty())
            throw URLError(URLError::Code::other, CURLE_UNSUPPORTED_PROTOCOL,
                           QStringLiteral("The answer sent the request with its contents on to "
                                          "another site, %1; it was not sent there.")
                               .arg(target.host()));
        request.headers.removeIf(
            [](const HTTPRequest::Header &header) { return !describesContent(header.first); });
    }
    request.url = target;
    return request;
}
