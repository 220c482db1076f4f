#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// The reminder sync's own error; its description is shown to the member.
class ReminderError : public LocalizedError
{
public:
    enum class Kind
    {
        noPermission
    };

    static ReminderError noPermission() { return ReminderError(Kind::noPermission); }

    Kind kind() const { return m_kind; }
    QString description() const override;

    bool operator==(const ReminderError &other) const { return m_kind == other.m_kind; }

private:
    explicit ReminderError(Kind kind)
        : m_kind(kind)
    {}

    Kind m_kind;
};
