/*
 * Plays the network client for tests: data() records the request and its context, takes the next
 * answer, and then throws it if it is a URLError or returns it, with the body moved to a file when
 * the request names one.
 */
#include "FakeHTTPService.h"

#include "Services/Network/BodyFile.h"

#include <curl/curl.h>

FakeHTTPService::Answer FakeHTTPService::next(const HTTPRequest &request)
{
    // A handler takes precedence, and queued answers stay untouched while it is set.
    if (m_handler)
        return m_handler(request);
    if (m_queue.isEmpty())
        return answer(200, QByteArrayLiteral("{}"));
    return m_queue.takeFirst();
}

QCoro::Task<HTTPResponse> FakeHTTPService::data(HTTPRequest request, RunContext context)
{
    // Recorded before the answer is chosen, so requests that end in an error are counted too.
    m_requests.append(request);
    m_contexts.append(context);
    Answer result = next(request);
    if (const auto *error = std::get_if<URLError>(&result))
        throw *error;
    HTTPResponse response = std::get<HTTPResponse>(std::move(result));
    if (!request.bodyFile.isEmpty())
        deliverToFile(request.bodyFile, response);
    co_return response;
}

// As the real client does: the body lands in a file made anew, and the response holds none.
void FakeHTTPService::deliverToFile(const QString &path, HTTPResponse &response)
{
    BodyFile file(path);
    if (!file.append(response.body.constData(), response.body.size()) || !file.keep())
        throw URLError(URLError::Code::other, CURLE_WRITE_ERROR,
                       QStringLiteral("The answer could not be written to the disk."));
    response.body.clear();
}
