#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// A refusal of the event store, with the text shown to the member.
class EventStoreError : public LocalizedError
{
public:
    explicit EventStoreError(QString text)
        : m_text(std::move(text))
    {}

    QString description() const override { return m_text; }

private:
    QString m_text;
};
