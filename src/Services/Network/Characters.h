#pragma once

#include <QString>

// Cuts texts by user-perceived characters, so no cut splits an accented letter or an emoji.
class Characters
{
public:
    static qsizetype count(const QString &text);
    static QString prefix(const QString &text, qsizetype count);
    // Without the blanks and tabs at both ends; other white space stays.
    static QString trimmedBlanksAndTabs(const QString &text);
};
