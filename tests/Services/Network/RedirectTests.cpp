#include "Services/Network/Redirect.h"
#include "Services/Network/URLError.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

namespace {

const QByteArray token = QByteArrayLiteral("eyJ-token");

HTTPRequest signedInRequest(QByteArray method, QByteArray body)
{
    HTTPRequest request;
    request.url = QUrl(QStringLiteral("https://relay.example/api/a?x=1"));
    request.method = std::move(method);
    request.body = std::move(body);
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/json; charset=UTF-8"},
                       {"Origin", "https://members.example"},
                       {"X-VCF-JWE", token},
                       {"Authorization", "Bearer " + token}};
    return request;
}

QList<QByteArray> headerNames(const HTTPRequest &request)
{
    QList<QByteArray> names;
    for (const auto &[name, value] : request.headers)
        names.append(name);
    return names;
}

TEST(Redirect, MethodBodyAndHeadersFollowTheStatusAndTheOrigin)
{
    const QList<QByteArray> all = {"Accept", "Content-Type", "Origin", "X-VCF-JWE",
                                   "Authorization"};
    struct Case
    {
        int status;
        QByteArray method;
        const char *target;
        QByteArray nextMethod;
        bool keepsBody;
        QList<QByteArray> headers;
    };
    const Case cases[] = {
        {302, "GET", "https://relay.example/api/b", "GET", true, all},
        {301,
         "POST",
         "https://relay.example/api/b",
         "GET",
         false,
         {"Accept", "Origin", "X-VCF-JWE", "Authorization"}},
        {302,
         "POST",
         "https://relay.example:443/b",
         "GET",
         false,
         {"Accept", "Origin", "X-VCF-JWE", "Authorization"}},
        {303,
         "PUT",
         "https://relay.example/b",
         "GET",
         false,
         {"Accept", "Origin", "X-VCF-JWE", "Authorization"}},
        {303, "HEAD", "https://relay.example/b", "HEAD", true, all},
        {307, "POST", "https://relay.example/b", "POST", true, all},
        {308, "PUT", "https://RELAY.example/b", "PUT", true, all},
        // Another host, port or scheme is another origin: the tokens stay behind.
        {307, "GET", "https://elsewhere.example/b", "GET", true, {"Accept", "Content-Type"}},
        {302, "GET", "https://relay.example:8443/b", "GET", true, {"Accept", "Content-Type"}},
        {303, "POST", "https://elsewhere.example/b", "GET", false, {"Accept"}},
    };
    for (const Case &test : cases) {
        const QByteArray body = test.method == "GET" || test.method == "HEAD" ? "" : "{}";
        const HTTPRequest next = Redirect::next(signedInRequest(test.method, body), test.status,
                                                QUrl(QString::fromLatin1(test.target)));
        const std::string label =
            std::to_string(test.status) + " " + test.method.toStdString() + " to " + test.target;
        EXPECT_EQ(next.url, QUrl(QString::fromLatin1(test.target))) << label;
        EXPECT_EQ(next.effectiveMethod(), test.nextMethod) << label;
        EXPECT_EQ(next.body, test.keepsBody ? body : QByteArray()) << label;
        EXPECT_EQ(headerNames(next), test.headers) << label;
    }
}

TEST(Redirect, OnlyWebAddressesThatKeepTheRequestSecureAreFollowed)
{
    struct Case
    {
        const char *from;
        const char *to;
        bool followed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/a", "https://127.0.0.1:8443/b", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", true},
        {"http://127.0.0.1:8080/a", "http://[::1]:9090/b", true},
        {"http://127.0.0.1:8080/feed", "http://evil.example/feed", false},
        {"http://127.0.0.1:8080/feed", "http://10.0.0.1/feed", false},
        {"https://relay.example/a", "http://relay.example/b", false},
        {"https://relay.example/a", "ftp://relay.example/b", false},
        {"https://relay.example/a", "file:///etc/passwd", false},
        {"http://127.0.0.1/a", "https:///nohost", false},
    };
    for (const Case &test : cases) {
        HTTPRequest request;
        request.url = QUrl(QString::fromLatin1(test.from));
        const QUrl target(QString::fromLatin1(test.to));
        if (test.followed) {
            EXPECT_EQ(Redirect::next(request, 302, target).url, target) << test.to;
            continue;
        }
        try {
            Redirect::next(request, 302, target);
            ADD_FAILURE() << "followed " << test.to;
        } catch (const URLError &error) {
            EXPECT_EQ(error.platformCode(), CURLE_UNSUPPORTED_PROTOCOL) << test.to;
        }
    }
}

// A sign-in's password travels in the body; it goes nowhere but where it was sent.
TEST(Redirect, ABodyIsNeverCarriedToAnotherOrigin)
{
    struct Case
    {
        int status;
        const char *target;
    };
    const Case cases[] = {
        {307, "https://elsewhere.example/b?password=x"},
        {308, "https://member:secret@elsewhere.example/b"},
        {307, "https://relay.example:8443/b"},
    };
    for (const Case &test : cases) {
        try {
            Redirect::next(signedInRequest("POST", R"({"password":"p"})"), test.status,
                           QUrl(QString::fromLatin1(test.target)));
            ADD_FAILURE() << "followed " << test.target;
        } catch (const URLError &error) {
            const QString host = QUrl(QString::fromLatin1(test.target)).host();
            EXPECT_TRUE(error.message().contains(host)) << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("password")))
                << error.message().toStdString();
            EXPECT_FALSE(error.message().contains(QStringLiteral("secret")))
                << error.message().toStdString();
        }
    }
}

TEST(Redirect, OnlyRedirectStatusesAreFollowed)
{
    for (const int status : {300, 304, 305, 306, 200, 400})
        EXPECT_FALSE(Redirect::isFollowed(status)) << status;
    for (const int status : {301, 302, 303, 307, 308})
        EXPECT_TRUE(Redirect::isFollowed(status)) << status;
}

} // namespace
