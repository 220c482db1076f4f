/*
 * Times a request sent through the wrapped service and logs how it ended. data() takes the label
 * first, awaits the base, then either logs the failure and rethrows it or logs the status and
 * hands the response on. The label leaves out the URL's query, and a piece of the body is added
 * only for statuses from 400 on. Cancellations and statuses below 400 are logged as info, other
 * logged failures and 4xx as warnings, 5xx as errors.
 */
#include "Services/Network/LoggingHTTPService.h"

#include "Platform/DebugLogService.h"
#include "Services/Network/Characters.h"
#include "Services/Network/URLError.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

const QString category = QStringLiteral("network");

QString duration(const QElapsedTimer &timer)
{
    return QString::asprintf("%.2fs", static_cast<double>(timer.nsecsElapsed()) / 1e9);
}

QString typeName(const std::type_info &type)
{
    int status = 0;
    // The demangler allocates its buffer with malloc, so free must release it. When it fails, the
    // mangled name is logged instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

QString urlErrorReason(const URLError &error)
{
    switch (error.code()) {
    case URLError::Code::timedOut:
        return QStringLiteral("timed out");
    case URLError::Code::cancelled:
        return QStringLiteral("cancelled");
    case URLError::Code::notConnectedToInternet:
    case URLError::Code::other:
        break;
    }
    return QStringLiteral("URLError ") + QString::number(error.platformCode());
}

} // namespace

LoggingHTTPService::LoggingHTTPService(HTTPService &base, DebugLogService &debugLog)
    : m_base(base)
    , m_debugLog(debugLog)
{}

QCoro::Task<HTTPResponse> LoggingHTTPService::data(HTTPRequest request, RunContext context)
{
    QElapsedTimer timer;
    timer.start();
    const QString requestLabel = label(request);
    // The cast drops fractions: a time-out of 1.5 s is logged as "limit 1s".
    const auto timeoutSeconds = std::chrono::duration_cast<std::chrono::seconds>(request.timeout);

    // Optional because it is filled inside the try block and used after it.
    std::optional<HTTPResponse> response;
    QString failure;
    DebugLogService::Level failureLevel = DebugLogService::Level::warning;
    try {
        response = co_await m_base.data(request, context);
    } catch (const URLError &error) {
        failure = urlErrorReason(error);
        // A cancelled request was stopped on purpose, so it is no warning.
        if (error.code() == URLError::Code::cancelled)
            failureLevel = DebugLogService::Level::info;
        m_debugLog.log(failureLevel, category,
                       requestLabel + QStringLiteral(" → ") + failure + QStringLiteral(" (") +
                           duration(timer) + QStringLiteral(", limit ") +
                           QString::number(timeoutSeconds.count()) + QStringLiteral("s)"),
                       context.runId);
        // A bare throw passes on the same exception object, so callers can still catch its exact
        // type.
        throw;
    } catch (const std::exception &error) {
        // typeid on the reference gives the class that was really thrown, not std::exception. The
        // exception's own message is not logged.
        m_debugLog.log(failureLevel, category,
                       requestLabel + QStringLiteral(" → ") + typeName(typeid(error)) +
                           QStringLiteral(" (") + duration(timer) + QStringLiteral(", limit ") +
                           QString::number(timeoutSeconds.count()) + QStringLiteral("s)"),
                       context.runId);
        throw;
    }

    const int status = response->statusOrZero();
    QString message = requestLabel + QStringLiteral(" → ") + QString::number(status) +
                      QStringLiteral(" (") + duration(timer) + QStringLiteral(")");
    auto level = DebugLogService::Level::info;
    if (status >= 400) {
        message += excerpt(response->body);
        level = status >= 500 ? DebugLogService::Level::error : DebugLogService::Level::warning;
    }
    m_debugLog.log(level, category, message, context.runId);
    co_return std::move(*response);
}

QString LoggingHTTPService::label(const HTTPRequest &request)
{
    const QString method = QString::fromLatin1(request.effectiveMethod());
    if (request.url.isEmpty())
        return method;

    QString path = request.url.path();
    QString service;
    const QString relayPrefix = QStringLiteral("/velocour");
    if (path.startsWith(relayPrefix)) {
        service = QStringLiteral("velocour");
        // "/velocour/ux/a" is logged as service "velocour" and path "/ux/a", whatever the host. A
        // bare "/velocour" leaves nothing here and gets "/" below.
        path = path.mid(relayPrefix.size());
    } else if (request.url.host().contains(QStringLiteral("dupr"))) {
        service = QStringLiteral("dupr");
    } else {
        service = request.url.host().isEmpty() ? QStringLiteral("?") : request.url.host();
    }
    if (path.isEmpty())
        path = QStringLiteral("/");
    return method + QLatin1Char(' ') + service + QLatin1Char(' ') + path;
}

QString LoggingHTTPService::excerpt(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    // Stands when the body is no JSON object or yields no text below.
    QString text = QString::fromUtf8(body.left(2048));

    // Parses the whole body, as a document cut at 2048 bytes would no longer be valid JSON.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (const auto &key :
             {QStringLiteral("message"), QStringLiteral("error"), QStringLiteral("title")}) {
            if (!object.contains(key))
                continue;
            if (object.value(key).isString())
                text = object.value(key).toString();
            // The first key present ends the search even if its value is not a string; the raw
            // text then stays.
            break;
        }
    }

    // Newlines become blanks before the trim, so those at either end go too and the entry stays on
    // one line.
    text = Characters::trimmedBlanksAndTabs(text.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // size() counts UTF-16 units, which are never fewer than the characters, so a short text skips
    // the slower count.
    if (text.size() > 160 && Characters::count(text) > 160)
        text = Characters::prefix(text, 160) + QStringLiteral("…");
    // A body of nothing but blanks would otherwise add a pair of empty quotes.
    if (text.isEmpty())
        return {};
    return QStringLiteral(": \"") + text + QStringLiteral("\"");
}
