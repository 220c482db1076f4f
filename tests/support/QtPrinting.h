/*
 * Puts Qt texts in quotes, so an empty text shows as a bare pair and differs from a missing one.
 */
#pragma once

#include <QString>

#include <optional>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline std::string str(const std::optional<QString> &text)
{
    return text ? '"' + text->toStdString() + '"' : std::string("<none>");
}
