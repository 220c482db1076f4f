#pragma once

#include <QByteArray>
#include <QList>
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
    // A larger answer fails before it is read whole: no honest answer comes near it.
    qint64 maxResponseBytes = defaultMaxResponseBytes;

    static constexpr qint64 defaultMaxResponseBytes = 32 * 1024 * 1024;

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
