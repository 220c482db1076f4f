/*
 * Keeps the requested faults in the order they were added and hands out the first that matches a
 * request, dropping it once its count is used up. `fromJson` checks the values before a fault is
 * built, while `add` stores what it is given, so callers with outside input go through `fromJson`
 * first.
 */
#include "DemoFaults.h"

#include <QJsonDocument>

bool DemoFaults::Fault::matches(const QByteArray &requestMethod, const QString &requestPath) const
{
    if (!method.isEmpty() && method != requestMethod) {
        return false;
    }
    if (path.endsWith(QLatin1Char('*'))) {
        return requestPath.startsWith(path.chopped(1));
    }
    return requestPath == path;
}

std::optional<DemoFaults::Fault> DemoFaults::fromJson(const QJsonObject &object, QString *error)
{
    Fault fault;
    fault.path = object.value(QStringLiteral("path")).toString();
    // Upper case is needed because `matches` compares methods exactly.
    fault.method = object.value(QStringLiteral("method")).toString().toUpper().toUtf8();
    fault.status = object.value(QStringLiteral("status")).toInt(0);
    fault.delayMs = object.value(QStringLiteral("delayMs")).toInt(0);
    fault.body = object.value(QStringLiteral("body")).toString().toUtf8();
    fault.contentType = object.value(QStringLiteral("contentType")).toString().toUtf8();
    // A missing or non-integer value falls back to one use.
    fault.times = object.value(QStringLiteral("times")).toInt(1);

    if (!fault.path.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral("path must start with /");
    } else if (fault.status != 0 && (fault.status < 100 || fault.status > 599)) {
        *error = QStringLiteral("status must be 0 or 100 to 599");
    } else if (fault.delayMs < 0 || fault.delayMs > 600'000) {
        *error = QStringLiteral("delayMs must be 0 to 600000");
    } else if (fault.times == 0 || fault.times < -1) {
        *error = QStringLiteral("times must be positive or -1");
    } else if (fault.status == 0 && fault.delayMs == 0) {
        *error = QStringLiteral("a fault needs a status or a delay");
    } else {
        // Without a content type, a body that parses as JSON, or an empty one, is sent as JSON and
        // the rest as HTML.
        if (fault.status != 0 && fault.contentType.isEmpty()) {
            const bool isJson =
                fault.body.isEmpty() || !QJsonDocument::fromJson(fault.body).isNull();
            fault.contentType = isJson ? QByteArrayLiteral("application/json")
                                       : QByteArrayLiteral("text/html; charset=utf-8");
        }
        return fault;
    }
    return std::nullopt;
}

void DemoFaults::add(Fault fault)
{
    m_faults.append(std::move(fault));
}

void DemoFaults::clear()
{
    m_faults.clear();
}

std::optional<DemoFaults::Fault> DemoFaults::take(const QByteArray &method, const QString &path)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->matches(method, path)) {
            continue;
        }
        // The copy outlives the erase below and keeps the count from before this use. With `times`
        // 2, the first call leaves 1 and the second removes the entry; -1 is not counted down.
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0) {
            m_faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}
