#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// The rating look-up client's error; its description is shown to the member.
class KorvelError : public LocalizedError
{
public:
    enum class Kind
    {
        notFound,
        rateLimited,
        unavailable,
        http,
        unexpectedResponse
    };

    static KorvelError notFound(QString duprId);
    static KorvelError rateLimited(QString detail);
    static KorvelError unavailable(QString detail);
    static KorvelError http(int status, QString detail);
    static KorvelError unexpectedResponse(QString message);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    // The searched ID, the detail or the message, depending on the kind.
    QString text() const { return m_text; }

    QString description() const override;

    bool operator==(const KorvelError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_text == other.m_text;
    }

private:
    KorvelError(Kind kind, int status, QString text)
        : m_kind(kind)
        , m_status(status)
        , m_text(std::move(text))
    {}

    Kind m_kind;
    int m_status;
    QString m_text;
};
