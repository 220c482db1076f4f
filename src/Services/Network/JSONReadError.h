#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// An answer body that does not read as JSON at all.
class JSONReadError : public LocalizedError
{
public:
    explicit JSONReadError(QString detail)
        : m_detail(std::move(detail))
    {}

    // What the JSON reader said, for the diagnostic log.
    QString detail() const { return m_detail; }

    QString description() const override
    {
        return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    }

private:
    QString m_detail;
};
