#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Faults a test asks for: a slow answer, an error status or a body that is not JSON, for the next
// requests to a path.
class DemoFaults
{
public:
    struct Fault
    {
        QString path;      // exact request path, or a prefix when it ends in "*"
        QByteArray method; // empty: any method
        int status = 0;    // 0: answer normally (after the delay)
        int delayMs = 0;
        QByteArray body; // the body of an error answer; empty: {"message": …}
        QByteArray contentType;
        int times = 1; // requests affected; -1: until cleared

        bool matches(const QByteArray &requestMethod, const QString &requestPath) const;
    };

    // Reads {"path", "method", "status", "delayMs", "body", "contentType", "times"}; the error
    // text when the object is not a usable fault.
    static std::optional<Fault> fromJson(const QJsonObject &object, QString *error);

    void add(Fault fault);
    void clear();
    // The first fault for this request, counted as used.
    std::optional<Fault> take(const QByteArray &method, const QString &path);

private:
    QList<Fault> m_faults;
};
