#pragma once

#include "Platform/RunContext.h"
#include "Services/Network/HTTPRequest.h"
#include "Services/Network/HTTPResponse.h"
#include "Services/Network/HTTPService.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>

// Notes when each registration is handed to the HTTP client, by the session it books, so that a
// late booking shows whether it lost its time before the request or on the way.
class SendRecordingHTTPService final : public HTTPService
{
public:
    using WallTime = std::chrono::system_clock::time_point;

    static double millisecondsAfter(const QDateTime &moment, WallTime time)
    {
        return std::chrono::duration<double, std::milli>(
                   time - WallTime(std::chrono::milliseconds(moment.toMSecsSinceEpoch())))
            .count();
    }

    explicit SendRecordingHTTPService(HTTPService &base)
        : m_base(base)
    {}

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override
    {
        if (request.effectiveMethod() == "POST" &&
            request.url.path().endsWith(QStringLiteral("/registrations/V3/ux/event"))) {
            const QString eventId = QJsonDocument::fromJson(request.body)
                                        .object()
                                        .value(QStringLiteral("eventId"))
                                        .toString();
            sent.insert(eventId, std::chrono::system_clock::now());
        }
        co_return co_await m_base.data(std::move(request), std::move(context));
    }

    QHash<QString, WallTime> sent;

private:
    HTTPService &m_base;
};
