#pragma once

#include "Services/Network/BodyFile.h"
#include "Services/Network/CurlMulti.h"
#include "Services/Network/HTTPRequest.h"
#include "Services/Network/HTTPResponse.h"
#include "Services/Network/URLError.h"

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <curl/curl.h>

#include <array>
#include <coroutine>
#include <memory>
#include <optional>

// One request through libcurl, from its options to its answer or the URLError it ended with.
// TLS peers are always verified, and a redirect is not followed here: its target is kept for
// the caller. The request's time-out is the transfer's idle time: it starts over whenever bytes
// move either way. Its deadline and minimum speed end a transfer that trickles on without end.
class CurlTransfer final : public QObject
{
    Q_OBJECT
public:
    // An empty trustedAuthorities trusts the system's certificate authorities.
    CurlTransfer(HTTPRequest request, const QByteArray &trustedAuthorities, CurlMulti &multi);
    ~CurlTransfer() override;

    // Awaited once, after start(): the waiting coroutine goes on where the transfer ends, with
    // no trip through the event loop in between.
    class Ending
    {
    public:
        explicit Ending(CurlTransfer &transfer)
            : m_transfer(transfer)
        {}
        bool await_ready() const noexcept { return m_transfer.m_announced; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept
        {
            m_transfer.m_waiting = waiting;
        }
        void await_resume() const noexcept {}

    private:
        CurlTransfer &m_transfer;
    };

    void start();
    // The run was cancelled: the transfer stops and fails as cancelled.
    void cancel();
    Ending ended() { return Ending(*this); }

    // Once ended: the answer, or throws the transfer's URLError.
    HTTPResponse response() const;
    // Once ended with a redirect status: where its Location sends the request, made absolute.
    std::optional<QUrl> redirectTarget() const { return m_redirectTarget; }

    // How a failed transfer reads to the callers, from curl's result and the socket's errno.
    // Reachability is absent when the system does not tell.
    static URLError::Code classify(CURLcode result, int osError,
                                   std::optional<QNetworkInformation::Reachability> reachability);
    static std::optional<QNetworkInformation::Reachability> systemReachability();

private:
    struct HeaderListCleanup
    {
        void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    };

    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);

    bool openBodyFile();
    bool receive(const char *data, qint64 count);
    void keepBodyFile();
    void setOptions(const QByteArray &trustedAuthorities);
    void setMethod();
    void setHeaders();
    void complete(CURLcode result);
    void keepRedirectTarget();
    URLError failure(CURLcode result) const;
    // Stops a transfer still under way and fails it with the error.
    void abandon(URLError error);
    void settle(std::optional<URLError> error);
    // Resumes the waiting coroutine, which may end and destroy this transfer: the last step of
    // whatever calls it.
    void announce();
    void announceLater();

    HTTPRequest m_request;
    QPointer<CurlMulti> m_multi;
    CurlMulti::EasyHandle m_easy;
    std::unique_ptr<curl_slist, HeaderListCleanup> m_headers;
    std::array<char, CURL_ERROR_SIZE> m_errorText{};
    QTimer m_idle;
    QTimer m_deadline;
    QByteArray m_body;
    std::optional<BodyFile> m_bodyFile;
    curl_off_t m_moved = 0;
    bool m_tooLarge = false;
    bool m_notWritten = false;
    bool m_finished = false;
    bool m_announced = false;
    std::coroutine_handle<> m_waiting;
    std::optional<int> m_statusCode;
    std::optional<QUrl> m_redirectTarget;
    std::optional<URLError> m_error;
};
