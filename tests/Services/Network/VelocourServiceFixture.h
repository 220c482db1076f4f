/*
 * Puts the network client on scripted HTTP answers and a hand-set clock, so that a test can await
 * a call and then look at both its result and the requests it sent. run() wraps the client's task
 * in capture(), which turns the known errors into an Outcome, and spins the event loop until that
 * is ready. The parts are built afresh for each test, and the files of the defaults, the
 * attributes and the log lie in the test's temporary home.
 */
#pragma once

#include "FakeHTTPService.h"

#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/JSONReadError.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VCError.h"
#include "Services/Network/VelocourService.h"
#include "Stores/SessionAttributeStore.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

// What an awaited call of the client ended with.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::optional<VCError> vcError;
    QString otherError; // the type and text of any other error

    bool failed() const { return !value; }
};

inline HTTPResponse json(int status, const char *body)
{
    // The body ends at the first NUL, since it is built from a C string.
    return FakeHTTPService::answer(status, QByteArray(body));
}

// Takes the task by value, so the coroutine frame owns it until it has ended. An exception of a
// fourth type is not recorded and leaves through the returned task.
template<typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const VCError &error) {
        outcome.vcError = error;
    } catch (const JSONReadError &error) {
        outcome.otherError = QStringLiteral("JSONReadError: ") + error.description();
    } catch (const URLError &error) {
        outcome.otherError = QStringLiteral("URLError: ") + error.description();
    }
    co_return outcome;
}

// A client over a scripted HTTP layer, a fresh gate, log, attribute cache, keychain and defaults.
class VelocourServiceTest : public ::testing::Test
{
protected:
    template<typename T>
    Outcome<T> run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(capture(std::move(task)));
    }

    static QJsonObject sentBody(const HTTPRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    static QList<std::pair<QString, QString>> queryItems(const HTTPRequest &request)
    {
        return QUrlQuery(request.url).queryItems(QUrl::FullyDecoded);
    }

    static QList<QByteArray> headerNames(const HTTPRequest &request)
    {
        QList<QByteArray> names;
        for (const auto &header : request.headers)
            names.append(header.first);
        return names;
    }

    QString base() const { return service.base(); }

    // Members are built in this order and destroyed in reverse: home stands first because three
    // others take their paths from it, and service stands after the parts it is given.
    TemporaryHome home;
    // 2025-01-01T12:00:00.123Z, the moment the sign-in test expects in X-TIMESTAMP.
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'735'732'800'123, Qt::UTC)};
    FakeHTTPService http;
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    DebugLogService log{home.filePath(QStringLiteral("logs"))};
    VelocourService service{http, attributes, gate, log, keychain, defaults, clock};
    VelocourAuth auth{QStringLiteral("tok"), QStringLiteral("sso"), QStringLiteral("party"),
                      QStringLiteral("1234")};
    RunContext context;
};
