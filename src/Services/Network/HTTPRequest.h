#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

// One request as the web clients build it. Headers keep the order in which they were added.
struct HTTPRequest
{
    using Header = std::pair<QByteArray, QByteArray>;

    QUrl url;
    // Empty means GET.
    QByteArray method;
    QList<Header> headers;
    QByteArray body;
    // Idle time without progress after which the transfer fails as timed out.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // The whole request, redirects included, ends by then however steadily bytes arrive. Absent:
    // the idle time plus what the largest allowed answer takes at a slow connection's pace.
    std::optional<std::chrono::milliseconds> deadline;
    // A slower average over one idle time fails the request: bytes that trickle in never end it
    // otherwise. Low enough that the smallest answer, sent after a silence shorter than the idle
    // time, is never cut short.
    qint64 minimumBytesPerSecond = 32;
    // A larger answer fails before it is read whole: no honest answer comes near it.
    qint64 maxResponseBytes = defaultMaxResponseBytes;
    // Empty: the body comes back in the response. Else the body goes to a file made at this path
    // as it arrives (see BodyFile) and the response's body stays empty; the file is there only
    // once the final answer came whole, whatever its status.
    QString bodyFile;

    static constexpr qint64 defaultMaxResponseBytes = 32 * 1024 * 1024;
    static constexpr qint64 slowConnectionBytesPerSecond = 64 * 1024;

    std::chrono::milliseconds overallDeadline() const
    {
        if (deadline)
            return *deadline;
        return timeout + std::chrono::seconds(maxResponseBytes / slowConnectionBytesPerSecond);
    }

    QByteArray effectiveMethod() const
    {
        return method.isEmpty() ? QByteArrayLiteral("GET") : method;
    }

    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }

    bool operator==(const HTTPRequest &) const = default;
};
