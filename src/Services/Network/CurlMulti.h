#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class WakeUpBatch;

// Runs libcurl's transfers on the main thread's event loop: the sockets curl uses are watched
// through one epoll set, which the event loop watches as a single descriptor, curl's own
// deadlines by one timer, and a finished transfer is handed to the completion it was added with.
// Connections stay open between transfers, six at most per host.
class CurlMulti final : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(CURLcode)>;

    explicit CurlMulti(QObject *parent = nullptr);
    ~CurlMulti() override;

    // The completion runs from the event loop, after curl's work on a socket or deadline, never
    // from within add(). False when curl refuses the transfer; its completion is then dropped.
    bool add(CURL *easy, Completion completion);
    // Stops a transfer without calling its completion; nothing happens for one not added.
    void remove(CURL *easy);

    struct EasyCleanup
    {
        void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
    };
    using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
    // A handle with no options set: one an earlier transfer gave back, or a new one. Null when
    // curl has no memory for one.
    EasyHandle takeHandle();
    // Takes back the handle of a transfer that is over and no longer added.
    void giveBack(EasyHandle easy);

private:
    struct MultiCleanup
    {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };
    class EpollSet
    {
    public:
        EpollSet();
        ~EpollSet();
        EpollSet(const EpollSet &) = delete;
        EpollSet &operator=(const EpollSet &) = delete;

        // False when the system had no descriptor to spare: no transfer can start then.
        bool isValid() const { return m_descriptor >= 0; }
        int descriptor() const { return m_descriptor; }
        void watch(curl_socket_t socket, int what);

    private:
        int m_descriptor;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int onTimer(CURLM *multi, long milliseconds, void *self);

    void actOnReadySockets();
    void actOnDeadlines();
    void stepDeadlines();
    void finishPass(WakeUpBatch &wakeUps);
    void completeFinished();

    std::unique_ptr<CURLM, MultiCleanup> m_multi;
    EpollSet m_sockets;
    std::unique_ptr<QSocketNotifier> m_socketsReady;
    QTimer m_timer;
    // curl asked for a step at once: taken before the pass of the event loop that asked ends.
    bool m_stepDue = false;
    std::unordered_map<CURL *, Completion> m_completions;
    // Setting a handle up and tearing it down cost as much as a tenth of a request.
    std::vector<EasyHandle> m_spareHandles;
};
