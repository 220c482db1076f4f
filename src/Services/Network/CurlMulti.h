#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

// Runs libcurl's transfers on the main thread's event loop: each socket curl uses is watched by
// socket notifiers, curl's own deadlines by one timer, and a finished transfer is handed to the
// completion it was added with. Connections stay open between transfers, six at most per host.
class CurlMulti final : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(CURLcode)>;

    explicit CurlMulti(QObject *parent = nullptr);
    ~CurlMulti() override;

    // The completion runs from the event loop, never from within add(). False when curl
    // refuses the transfer; its completion is then dropped.
    bool add(CURL *easy, Completion completion);
    // Stops a transfer without calling its completion; nothing happens for one not added.
    void remove(CURL *easy);

private:
    struct MultiCleanup
    {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };
    // A socket number keeps its notifiers for as long as this object lives: curl lets go of a
    // kept-alive connection after every transfer and takes it up again for the next, and
    // switching a notifier off and on costs far less than making a new one each time.
    struct Watch
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *multi, long milliseconds, void *self);

    void watch(curl_socket_t socket, int what);
    void setWatching(std::unique_ptr<QSocketNotifier> &notifier, curl_socket_t socket,
                     bool forWriting, bool on);
    void act(curl_socket_t socket, int events);
    void completeFinished();

    std::unique_ptr<CURLM, MultiCleanup> m_multi;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::unordered_map<CURL *, Completion> m_completions;
};
