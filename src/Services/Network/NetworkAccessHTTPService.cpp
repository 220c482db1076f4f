/*
 * Sends a request through Qt's network manager and awaits the reply in a coroutine. data() starts
 * the transfer, attaches the handlers that abort it when it grows too large or the run is
 * cancelled, and sorts the outcome once the reply finishes. Qt reports the same error for every
 * abort, so the handlers note the cause in AbortReasons before aborting. HTTP error statuses are
 * returned as ordinary responses; only failed or aborted transfers throw.
 */
#include "Services/Network/NetworkAccessHTTPService.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <memory>

namespace {

QString tooLargeMessage(qint64 limit)
{
    // Three significant digits: a limit of 26214400 bytes reads "25 MB".
    return QStringLiteral("The answer is larger than ") +
           QString::number(static_cast<double>(limit) / (1024 * 1024), 'g', 3) +
           QStringLiteral(" MB; it was not read.");
}

// Why a transfer was aborted. Shared with the reply's handlers, which may outlive the request's
// coroutine until the reply is deleted; plain fields, not dynamic properties, on every reply.
struct AbortReasons
{
    bool cancelledByRun = false;
    // Also keeps a second size report from aborting again.
    bool tooLarge = false;
};

// Aborts the transfer once the announced or received size passes the limit.
void capSize(QNetworkReply *reply, qint64 limit, const std::shared_ptr<AbortReasons> &reasons)
{
    const auto abortIfOver = [reply, limit, reasons](qint64 size) {
        if (size > limit && !reasons->tooLarge) {
            // Set before abort(), which can emit finished() before it returns. A size equal to the
            // limit is still accepted.
            reasons->tooLarge = true;
            reply->abort();
        }
    };
    // An announced length stops the transfer before the body has been downloaded.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortIfOver] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            abortIfOver(length.toLongLong());
    });
    // Covers answers that announce no length, or a wrong one, by counting what arrives.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [abortIfOver](qint64 received, qint64) { abortIfOver(received); });
}

// The coroutine may go on from inside the reply's own finished() signal, where Qt forbids deleting
// the reply directly.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

std::optional<QNetworkInformation::Reachability> systemReachability()
{
    // The backend is loaded once per process, and a failed load is not tried again.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return std::nullopt;
    return QNetworkInformation::instance()->reachability();
}

// A 404 (ContentNotFoundError, 203) therefore reaches the caller as a response with its body,
// while a refused connection (1) is thrown.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt reports HTTP statuses as errors from 201 on; below that the transfer itself failed.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QNetworkRequest networkRequest(const HTTPRequest &request)
{
    QNetworkRequest result(request.url);
    for (const auto &[name, value] : request.headers)
        result.setRawHeader(name, value);
    // Qt takes milliseconds here, and 0 switches the time-out off.
    result.setTransferTimeout(static_cast<int>(request.timeout.count()));
    return result;
}

} // namespace

NetworkAccessHTTPService &NetworkAccessHTTPService::shared()
{
    static NetworkAccessHTTPService service;
    return service;
}

QNetworkAccessManager &NetworkAccessHTTPService::manager()
{
    // The application object owns the manager. The QPointer turns null when it is deleted, so no
    // dangling pointer is returned.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *m_manager;
}

URLError::Code
NetworkAccessHTTPService::classify(QNetworkReply::NetworkError error, bool cancelledByRun,
                                   std::optional<QNetworkInformation::Reachability> reachability)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        // An abort that the run did not ask for is the transfer time-out.
        return cancelledByRun ? URLError::Code::cancelled : URLError::Code::timedOut;
    case QNetworkReply::TimeoutError:
        return URLError::Code::timedOut;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return URLError::Code::notConnectedToInternet;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
        // An absent reachability equals no value, so without word from the system the code stays
        // other.
        if (reachability == QNetworkInformation::Reachability::Disconnected)
            return URLError::Code::notConnectedToInternet;
        return URLError::Code::other;
    default:
        return URLError::Code::other;
    }
}

QCoro::Task<HTTPResponse> NetworkAccessHTTPService::data(HTTPRequest request, RunContext context)
{
    // A cancellation signalled earlier would not reach the handler connected below, so it is
    // checked before anything is sent.
    if (context.cancellation.isCancelled())
        throw URLError::cancelled();

    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager().sendCustomRequest(
        networkRequest(request), request.effectiveMethod(), request.body));
    QNetworkReply *raw = reply.get();
    const auto reasons = std::make_shared<AbortReasons>();
    capSize(raw, request.maxResponseBytes, reasons);
    // With the reply as context object, the connection ends when the reply is deleted.
    QObject::connect(context.cancellation.signal(), &CancellationSignal::cancelled, raw,
                     [raw, reasons] {
                         reasons->cancelledByRun = true;
                         raw->abort();
                     });

    co_await raw;

    // Must come before the error check: this abort also leaves OperationCanceledError, which
    // classify() would read as a time-out.
    if (reasons->tooLarge)
        throw URLError(URLError::Code::other, static_cast<int>(QNetworkReply::UnknownContentError),
                       tooLargeMessage(request.maxResponseBytes));
    const auto error = raw->error();
    if (isTransportError(error)) {
        // The system is asked only for the two errors whose class depends on the answer.
        const auto code = classify(error, reasons->cancelledByRun,
                                   error == QNetworkReply::HostNotFoundError ||
                                           error == QNetworkReply::UnknownNetworkError
                                       ? systemReachability()
                                       : std::nullopt);
        throw URLError(code, static_cast<int>(error), raw->errorString());
    }

    HTTPResponse response;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without an HTTP status leaves statusCode unset.
    if (status.isValid())
        response.statusCode = status.toInt();
    response.body = raw->readAll();
    co_return response;
}
