#pragma once

#include <QList>
#include <QString>

#include <optional>

// Stored and shown enumerations list their cases with a specialisation of allCases<Enum>() and
// give their text with an overload of rawValue(Enum); fromRawValue reads that text back.
template<typename Enum>
QList<Enum> allCases();

template<typename Enum>
std::optional<Enum> fromRawValue(const QString &text)
{
    for (const Enum value : allCases<Enum>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
