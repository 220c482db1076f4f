#include "Services/Network/CurlMulti.h"

#include <QSocketNotifier>

#include <algorithm>
#include <limits>

namespace {

// libcurl's global set-up is not safe to repeat or to run beside other curl calls; it is done
// once, before the first transfer, and left in place until the process ends.
void initialiseCurlOnce()
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    Q_UNUSED(initialised)
}

constexpr long connectionsPerHost = 6;
// Idle connections kept for the next transfers: the relay, the rating service and the update
// host, each with a full set.
constexpr long connectionsKept = 4 * connectionsPerHost;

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
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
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
    if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK)
        return false;
    m_completions.insert_or_assign(easy, std::move(completion));
    return true;
}

void CurlMulti::remove(CURL *easy)
{
    if (m_completions.erase(easy) > 0)
        curl_multi_remove_handle(m_multi.get(), easy);
}

int CurlMulti::onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlMulti *>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long milliseconds, void *self)
{
    // curl must not be called back from inside its own callback: a zero delay still goes
    // through the event loop.
    QTimer &timer = static_cast<CurlMulti *>(self)->m_timer;
    if (milliseconds < 0)
        timer.stop();
    else
        timer.start(
            static_cast<int>(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    Watch &watch = m_watches[socket];
    const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    setWatching(watch.read, socket, false, reading);
    setWatching(watch.write, socket, true, writing);
}

void CurlMulti::setWatching(std::unique_ptr<QSocketNotifier> &notifier, curl_socket_t socket,
                            bool forWriting, bool on)
{
    if (notifier) {
        notifier->setEnabled(on);
        return;
    }
    if (!on)
        return;
    notifier = std::make_unique<QSocketNotifier>(socket, forWriting ? QSocketNotifier::Write
                                                                    : QSocketNotifier::Read);
    const int events = forWriting ? CURL_CSELECT_OUT : CURL_CSELECT_IN;
    connect(notifier.get(), &QSocketNotifier::activated, this,
            [this, socket, events] { act(socket, events); });
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi.get(), socket, events, &running);
    completeFinished();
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
