#pragma once

#include <QString>

// Cuts texts by user-perceived characters, so no cut splits an accented letter or an emoji.
class Characters
{
public:
    static qsizetype count(const QString &text);
    static QString prefix(const QString &text, qsizetype count);
};
