#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of the errors whose text is shown to the member as it stands.
class LocalizedError : public std::exception
{
public:
    virtual QString description() const = 0;

    const char *what() const noexcept override
    {
        if (m_what.isEmpty())
            m_what = description().toUtf8();
        return m_what.constData();
    }

private:
    mutable QByteArray m_what;
};
