#pragma once

#include <QString>

#include <optional>

// Reads a DUPR ID out of what the member pasted, often with a label or punctuation around it.
class DUPRId
{
public:
    DUPRId() = delete;

    // The ID in upper case, or nothing when the text is not a DUPR ID.
    static std::optional<QString> parse(const QString &text);
};
