/*
 * Carries out one HTTP request as a single curl transfer and lets a coroutine wait for its end.
 * The constructor sets the curl options, start() hands the handle to CurlMulti, and curl's
 * callbacks gather the body and restart the idle timer. Completion, a timer or a cancellation then
 * ends it: settle() records the outcome, and announce() resumes the waiting coroutine, which reads
 * response(). An end that comes from outside curl's completion is announced through the event
 * loop.
 */
#include "Services/Network/CurlTransfer.h"

#include "Services/Network/CurlMulti.h"
#include "Services/Network/Redirect.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <utility>

namespace {

// QTimer takes an int, so longer times are cut to its maximum and negative ones become 0, which
// fires on the next pass of the event loop.
int timerMilliseconds(std::chrono::milliseconds timeout)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        timeout.count(), 0, std::numeric_limits<int>::max()));
}

// curl measures the speed in whole seconds; never less than one.
long lowSpeedSeconds(std::chrono::milliseconds timeout)
{
    // Rounded up, so the limit is not shorter than asked: 1500 ms becomes 2 s, and 0 ms becomes 1
    // s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
    return static_cast<long>(
        std::clamp<std::chrono::seconds::rep>(seconds, 1, std::numeric_limits<int>::max()));
}

// A name that cannot be looked up may mean that the machine is offline; the system tells.
bool mayMeanOffline(CURLcode result)
{
    return result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY;
}

URLError notWritten()
{
    return URLError(URLError::Code::other, CURLE_WRITE_ERROR,
                    QStringLiteral("The answer could not be written to the disk."));
}

} // namespace

CurlTransfer::CurlTransfer(HTTPRequest request, const QByteArray &trustedAuthorities,
                           CurlMulti &multi)
    : m_request(std::move(request))
    , m_multi(&multi)
    , m_easy(multi.takeHandle())
{
    // The idle timer is restarted whenever bytes move; the deadline timer runs through once,
    // however busy the transfer is.
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this,
            [this] { abandon(URLError::idle(m_request.url.host())); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { abandon(URLError::deadlinePassed(m_request.url.host())); });
    setOptions(trustedAuthorities);
}

CurlTransfer::~CurlTransfer()
{
    if (!m_multi)
        return;
    // The handle must leave the multi before it is given back, because giving it back resets it
    // for another transfer. Removal also drops the completion, which holds a pointer to this
    // object.
    m_multi->remove(m_easy.get());
    m_multi->giveBack(std::move(m_easy));
}

void CurlTransfer::setOptions(const QByteArray &trustedAuthorities)
{
    CURL *easy = m_easy.get();
    // curl copies string options, so the temporary byte array may go after the call.
    curl_easy_setopt(easy, CURLOPT_URL, m_request.url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by CurlHTTPService, which decides what goes along.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl require that the certificate names the host asked for.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trustedAuthorities.isEmpty()) {
        // CURL_BLOB_COPY makes curl take its own copy, so the caller's bytes need not outlive the
        // constructor.
        curl_blob authorities{const_cast<char *>(trustedAuthorities.constData()),
                              static_cast<size_t>(trustedAuthorities.size()), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &authorities);
    }
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // This stops an answer whose announced size is over the cap; receive() counts the bytes that
    // really arrive, which also covers answers that announce no size.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(m_request.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // curl calls the progress function only when this is switched off; without it the idle timer
    // would not be restarted.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText.data());
    // A limit of 0 turns the minimum speed off, as no speed is below it; negative settings are
    // raised to that.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::max<qint64>(m_request.minimumBytesPerSecond, 0)));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds(m_request.timeout));
    // The process ignores SIGPIPE once for all transfers (CurlMulti) instead of curl switching
    // it off and on around every step.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    setMethod();
    setHeaders();
}

// A GET with a body takes the same path as the other methods with a body: the POST options attach
// the body, and the custom request puts the method's own name back.
void CurlTransfer::setMethod()
{
    CURL *easy = m_easy.get();
    const QByteArray method = m_request.effectiveMethod();
    if (method == "GET" && m_request.body.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    // The body stays in m_request for as long as curl may send it.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.body.constData());
    // With the size given, curl does not look for a terminating NUL, so binary bodies go out
    // whole.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(m_request.body.size()));
    if (method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
}

void CurlTransfer::setHeaders()
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : m_request.headers)
        list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
    // A body is sent at once rather than after a wait for the server's go-ahead.
    list = curl_slist_append(list, "Expect:");
    // curl keeps a pointer to the list and does not copy it, so m_headers must hold it until the
    // transfer is over.
    m_headers.reset(list);
    curl_easy_setopt(m_easy.get(), CURLOPT_HTTPHEADER, list);
}

void CurlTransfer::start()
{
    // The file is opened before anything is sent, so a path that cannot be written costs no
    // request.
    if (!openBodyFile()) {
        settle(notWritten());
        announceLater();
        return;
    }
    // The timers start before the transfer is added; should adding fail, settle() stops them
    // again.
    m_idle.start(timerMilliseconds(m_request.timeout));
    m_deadline.start(timerMilliseconds(m_request.overallDeadline()));
    if (!m_multi || !m_multi->add(m_easy.get(), [this](CURLcode result) { complete(result); })) {
        settle(URLError(URLError::Code::other, CURLE_FAILED_INIT,
                        QStringLiteral("The request could not be started.")));
        announceLater();
    }
}

// Without a path the body gathers in m_body, and that counts as success.
bool CurlTransfer::openBodyFile()
{
    if (m_request.bodyFile.isEmpty())
        return true;
    m_bodyFile.emplace(m_request.bodyFile);
    if (m_bodyFile->isOpen())
        return true;
    m_bodyFile.reset();
    return false;
}

void CurlTransfer::cancel()
{
    abandon(URLError::cancelled());
}

// Ends the transfer early, for the timers and cancel(). The first end wins: once the transfer is
// finished, a later timer or cancellation changes nothing. Removing the handle keeps the
// completion from running, so the outcome is settled once.
void CurlTransfer::abandon(URLError error)
{
    if (m_finished)
        return;
    if (m_multi)
        m_multi->remove(m_easy.get());
    settle(std::move(error));
    announceLater();
}

// Returning a count other than the one offered makes curl abort with a write error; failure()
// finds the real cause in the flags receive() sets.
size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    const size_t bytes = size * count;
    return static_cast<CurlTransfer *>(self)->receive(data, qint64(bytes)) ? bytes : 0;
}

// Whatever passes the cap goes nowhere: the transfer stops on the spot.
bool CurlTransfer::receive(const char *data, qint64 count)
{
    const qint64 held = m_bodyFile ? m_bodyFile->size() : m_body.size();
    // A chunk that would cross the cap is refused whole: with a cap of 100 and 90 held, 20 more
    // bytes are dropped, while 10 still fit.
    if (held + count > m_request.maxResponseBytes) {
        m_tooLarge = true;
        return false;
    }
    if (!m_bodyFile) {
        m_body.append(data, qsizetype(count));
        return true;
    }
    m_notWritten = !m_bodyFile->append(data, count);
    return !m_notWritten;
}

// curl calls this even when nothing moves, so only a changed total of bytes, in either direction,
// restarts the idle timer with its earlier interval. Returning 0 lets the transfer go on.
int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const curl_off_t moved = downloaded + uploaded;
    if (moved != transfer->m_moved) {
        transfer->m_moved = moved;
        transfer->m_idle.start();
    }
    return 0;
}

void CurlTransfer::complete(CURLcode result)
{
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status > 0)
            m_statusCode = static_cast<int>(status);
        // The target must be known before the body file is dealt with, since keepBodyFile()
        // decides by it whether the file stays.
        keepRedirectTarget();
        keepBodyFile();
    } else {
        settle(failure(result));
    }
    // CurlMulti completes a transfer after curl's own calls have returned, so the waiting
    // request may go on, and end this transfer, at once.
    announce();
}

// A redirect's body is not the answer: its file goes, and the next hop makes it anew.
void CurlTransfer::keepBodyFile()
{
    // keep() is reached only for a final answer with a file. Resetting afterwards deletes a file
    // that was not kept and leaves a kept one in place.
    const bool lost = m_bodyFile && !m_redirectTarget && !m_bodyFile->keep();
    m_bodyFile.reset();
    settle(lost ? std::optional<URLError>(notWritten()) : std::nullopt);
}

void CurlTransfer::keepRedirectTarget()
{
    if (!m_statusCode || !Redirect::isFollowed(*m_statusCode))
        return;
    // curl resolves the Location against the request's address.
    const char *location = nullptr;
    curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (location)
        m_redirectTarget = QUrl::fromEncoded(QByteArray(location), QUrl::StrictMode);
}

// The order matters: when receive() stops a transfer, curl reports just a write error, so the
// flags are read before the result code.
URLError CurlTransfer::failure(CURLcode result) const
{
    if (m_tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return URLError::tooLarge(m_request.maxResponseBytes);
    if (m_notWritten)
        return notWritten();
    // The only time limit curl keeps itself is the minimum speed.
    if (result == CURLE_OPERATION_TIMEDOUT)
        return URLError::tooSlow(m_request.url.host());
    long osError = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_OS_ERRNO, &osError);
    // The system is asked about its network only when a name lookup failed.
    const URLError::Code code =
        classify(result, static_cast<int>(osError),
                 mayMeanOffline(result) ? systemReachability() : std::nullopt);
    // curl does not fill the error buffer for every failure; its general text for the code stands
    // in then.
    const QString message = m_errorText.front() != '\0'
                                ? QString::fromUtf8(m_errorText.data())
                                : QString::fromUtf8(curl_easy_strerror(result));
    return URLError(code, static_cast<int>(result), message);
}

// Records the outcome and stops both timers, but wakes nobody; the callers announce it. With an
// error, a partly written body file is deleted here.
void CurlTransfer::settle(std::optional<URLError> error)
{
    m_finished = true;
    m_idle.stop();
    m_deadline.stop();
    m_error = std::move(error);
    if (m_error)
        m_bodyFile.reset();
}

// Through the event loop: the waiting request may end and destroy this transfer, which must
// not happen while the idle timer's signal or a cancellation is still inside it, nor before the
// request waits at all.
void CurlTransfer::announceLater()
{
    // Qt drops the queued call if this object is destroyed first.
    QMetaObject::invokeMethod(this, &CurlTransfer::announce, Qt::QueuedConnection);
}

void CurlTransfer::announce()
{
    m_announced = true;
    // The handle is cleared before resuming, because the coroutine may destroy this transfer; no
    // member may be touched after resume().
    if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
        waiting.resume();
}

// Throws the settled error, if there is one. When the body went to a file, the body returned here
// is empty.
HTTPResponse CurlTransfer::response() const
{
    if (m_error)
        throw *m_error;
    HTTPResponse response;
    response.statusCode = m_statusCode;
    response.body = m_body;
    return response;
}

URLError::Code CurlTransfer::classify(CURLcode result, int osError,
                                      std::optional<QNetworkInformation::Reachability> reachability)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        // An unknown reachability is not equal to Disconnected, so it counts as an ordinary
        // failure.
        return reachability == QNetworkInformation::Reachability::Disconnected
                   ? URLError::Code::notConnectedToInternet
                   : URLError::Code::other;
    case CURLE_COULDNT_CONNECT:
        // These two errors mean that this machine has no usable network path; a refused
        // connection, for one, falls under other.
        return osError == ENETUNREACH || osError == ENETDOWN
                   ? URLError::Code::notConnectedToInternet
                   : URLError::Code::other;
    default:
        return URLError::Code::other;
    }
}

std::optional<QNetworkInformation::Reachability> CurlTransfer::systemReachability()
{
    // The backend is loaded once, on first use, and the result is remembered; without one the
    // reachability stays unknown.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return std::nullopt;
    return QNetworkInformation::instance()->reachability();
}
