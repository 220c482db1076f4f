#include "FakeHTTPService.h"

FakeHTTPService::Answer FakeHTTPService::next(const HTTPRequest &request)
{
    if (m_handler)
        return m_handler(request);
    if (m_queue.isEmpty())
        return answer(200, QByteArrayLiteral("{}"));
    return m_queue.takeFirst();
}

QCoro::Task<HTTPResponse> FakeHTTPService::data(HTTPRequest request, RunContext context)
{
    m_requests.append(request);
    m_contexts.append(context);
    Answer result = next(request);
    if (const auto *error = std::get_if<URLError>(&result))
        throw *error;
    co_return std::get<HTTPResponse>(std::move(result));
}
