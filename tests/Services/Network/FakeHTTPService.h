#pragma once

#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"

#include <QList>

#include <functional>
#include <variant>

// Answers requests from a script and remembers every request it was given. A request that asks
// for its body in a file gets it there.
class FakeHTTPService final : public HTTPService
{
public:
    using Answer = std::variant<HTTPResponse, URLError>;
    using Handler = std::function<Answer(const HTTPRequest &)>;

    static HTTPResponse answer(int status, QByteArray body = {})
    {
        return HTTPResponse{status, std::move(body)};
    }

    // Answers in order; once the queue is empty every request gets 200 with "{}".
    void enqueue(Answer answer) { m_queue.append(std::move(answer)); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<HTTPRequest> &requests() const { return m_requests; }
    QList<RunContext> contexts() const { return m_contexts; }

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override;

private:
    Answer next(const HTTPRequest &request);
    static void deliverToFile(const QString &path, HTTPResponse &response);

    QList<Answer> m_queue;
    Handler m_handler;
    QList<HTTPRequest> m_requests;
    QList<RunContext> m_contexts;
};
