#include "Services/Network/CurlMulti.h"

#include "Platform/WakeUpBatch.h"

#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <limits>

namespace {

// libcurl's global set-up is not safe to repeat or to run beside other curl calls; it is done
// once, before the first transfer, and left in place until the process ends. A peer that closes
// a connection while a request is written to it must fail that request, not end the program:
// the transfers leave signals alone, so the process ignores SIGPIPE itself.
void initialiseCurlOnce()
{
    static const CURLcode initialised = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return curl_global_init(CURL_GLOBAL_DEFAULT);
    }();
    Q_UNUSED(initialised)
}

int curlEvents(std::uint32_t epollEvents)
{
    int events = 0;
    if (epollEvents & (EPOLLIN | EPOLLHUP | EPOLLRDHUP))
        events |= CURL_CSELECT_IN;
    if (epollEvents & EPOLLOUT)
        events |= CURL_CSELECT_OUT;
    if (epollEvents & EPOLLERR)
        events |= CURL_CSELECT_ERR;
    return events;
}

constexpr long connectionsPerHost = 6;
// Idle connections kept for the next transfers: the relay, the rating service and the update
// host, each with a full set.
constexpr long connectionsKept = 4 * connectionsPerHost;
// As many handles as transfers usually run at once.
constexpr std::size_t spareHandlesKept = connectionsKept;
constexpr int immediateStepsAtMost = 8;

} // namespace

CurlMulti::CurlMulti(QObject *parent)
    : QObject(parent)
{
    initialiseCurlOnce();
    m_multi.reset(curl_multi_init());
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    curl_multi_setopt(m_multi.get(), CURLMOPT_MAXCONNECTS, connectionsKept);
    if (m_sockets.isValid()) {
        m_socketsReady =
            std::make_unique<QSocketNotifier>(m_sockets.descriptor(), QSocketNotifier::Read);
        connect(m_socketsReady.get(), &QSocketNotifier::activated, this,
                &CurlMulti::actOnReadySockets);
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CurlMulti::actOnDeadlines);
}

CurlMulti::~CurlMulti()
{
    for (const auto &[easy, completion] : m_completions)
        curl_multi_remove_handle(m_multi.get(), easy);
    // Closing the connections must not reach back into this half-destroyed object.
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, nullptr);
    m_multi.reset();
}

bool CurlMulti::add(CURL *easy, Completion completion)
{
    // curl asks for its first step through the timer, so nothing completes in here.
    if (!m_sockets.isValid() || curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK)
        return false;
    m_completions.insert_or_assign(easy, std::move(completion));
    return true;
}

void CurlMulti::remove(CURL *easy)
{
    if (m_completions.erase(easy) > 0)
        curl_multi_remove_handle(m_multi.get(), easy);
}

CurlMulti::EasyHandle CurlMulti::takeHandle()
{
    if (m_spareHandles.empty())
        return EasyHandle(curl_easy_init());
    EasyHandle easy = std::move(m_spareHandles.back());
    m_spareHandles.pop_back();
    return easy;
}

// Reset at once: nothing of the last request (its address, headers, body) stays in a spare.
void CurlMulti::giveBack(EasyHandle easy)
{
    if (!easy || m_spareHandles.size() >= spareHandlesKept)
        return;
    curl_easy_reset(easy.get());
    m_spareHandles.push_back(std::move(easy));
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMulti *>(self)->m_sockets.watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long milliseconds, void *self)
{
    // curl must not be called back from inside its own callback. A step due at once, asked for
    // by a transfer a completion added, is taken when the completions are done; the timer still
    // runs, for when the completions run an event loop of their own first.
    auto *multi = static_cast<CurlMulti *>(self);
    multi->m_stepDue = milliseconds == 0;
    if (milliseconds < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(
            static_cast<int>(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
    return 0;
}

CurlMulti::EpollSet::EpollSet()
    : m_descriptor(epoll_create1(EPOLL_CLOEXEC))
{}

CurlMulti::EpollSet::~EpollSet()
{
    if (isValid())
        ::close(m_descriptor);
}

// Changing the epoll set leaves the event loop's own list of descriptors alone, so a connection
// taken up and let go for every transfer costs one call each way and no extra pass of the loop.
void CurlMulti::EpollSet::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        epoll_ctl(m_descriptor, EPOLL_CTL_DEL, socket, nullptr);
        return;
    }
    epoll_event event{};
    event.data.fd = socket;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
        event.events |= EPOLLIN;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
        event.events |= EPOLLOUT;
    // Mostly an addition: curl lets go of a kept-alive connection after every transfer.
    if (epoll_ctl(m_descriptor, EPOLL_CTL_ADD, socket, &event) != 0 && errno == EEXIST)
        epoll_ctl(m_descriptor, EPOLL_CTL_MOD, socket, &event);
}

// Sockets beyond the first batch keep the set readable and come in the loop's next pass.
void CurlMulti::actOnReadySockets()
{
    WakeUpBatch wakeUps;
    std::array<epoll_event, 32> ready{};
    const int count = epoll_wait(m_sockets.descriptor(), ready.data(), int(ready.size()), 0);
    for (int i = 0; i < count; ++i) {
        const epoll_event &event = ready.at(std::size_t(i));
        int running = 0;
        curl_multi_socket_action(m_multi.get(), event.data.fd, curlEvents(event.events), &running);
    }
    finishPass(wakeUps);
}

void CurlMulti::actOnDeadlines()
{
    WakeUpBatch wakeUps;
    stepDeadlines();
    finishPass(wakeUps);
}

// After a step on its deadlines curl states the next one afresh, even an unchanged one, and
// states nothing when none is left.
void CurlMulti::stepDeadlines()
{
    m_stepDue = false;
    m_timer.stop();
    int running = 0;
    curl_multi_socket_action(m_multi.get(), CURL_SOCKET_TIMEOUT, 0, &running);
}

// The finished transfers complete, the requests waiting for their slots go on, and the requests
// these start go out: all in one pass of the event loop. Requests that keep failing at once and
// starting others must not hold the loop, so past a few rounds the rest waits for the timer.
void CurlMulti::finishPass(WakeUpBatch &wakeUps)
{
    for (int round = 0;; ++round) {
        completeFinished();
        wakeUps.resumeQueued();
        if (!m_stepDue)
            return;
        if (round == immediateStepsAtMost) {
            m_timer.start(0);
            return;
        }
        stepDeadlines();
    }
}

void CurlMulti::completeFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = m_completions.find(easy);
        if (found == m_completions.end())
            continue;
        Completion completion = std::move(found->second);
        m_completions.erase(found);
        curl_multi_remove_handle(m_multi.get(), easy);
        // The completion may start or stop other transfers; curl allows that between its calls.
        completion(result);
    }
}
