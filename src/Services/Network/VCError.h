#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// The club service client's error. A call names itself in the context of an HTTP error
// ("fetchSchedule", "fetchEventDetail(" + id + ")"); the callers word their messages from it.
class VCError : public LocalizedError
{
public:
    enum class Kind
    {
        httpError,
        unexpectedResponse,
        authRequired
    };

    static VCError httpError(QString context, int status, QString body);
    static VCError unexpectedResponse(QString detail);
    static VCError authRequired();

    Kind kind() const { return m_kind; }
    QString context() const { return m_context; }
    int status() const { return m_status; }
    QString body() const { return m_body; }
    QString detail() const { return m_detail; }

    QString description() const override;

    bool operator==(const VCError &other) const
    {
        return m_kind == other.m_kind && m_context == other.m_context &&
               m_status == other.m_status && m_body == other.m_body && m_detail == other.m_detail;
    }

private:
    explicit VCError(Kind kind)
        : m_kind(kind)
    {}

    Kind m_kind;
    QString m_context;
    int m_status = 0;
    QString m_body;
    QString m_detail;
};
