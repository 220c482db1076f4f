#pragma once

#include <QRegularExpression>
#include <QString>

// Text helpers of the rules. Regular expressions are Unicode-aware and compiled up front, so that
// a pattern held in a function-local static is never modified again and can be matched from any
// thread.
class RuleText
{
public:
    RuleText() = delete;

    static QRegularExpression compiled(const QString &pattern);
    // Every match replaced with `replacement` (taken literally).
    static QString replaced(const QString &text, const QRegularExpression &pattern,
                            const QString &replacement);
    // The first match removed.
    static QString withoutFirstMatch(const QString &text, const QRegularExpression &pattern);
    static QString firstMatch(const QString &text, const QRegularExpression &pattern);
    static bool matches(const QString &text, const QRegularExpression &pattern);
    // Blanks and tabs, not line breaks.
    static QString trimmedBlanks(const QString &text);
    static QString trimmedCharacters(const QString &text, QStringView characters);
    // Full Unicode lower-casing, with a quick path for the usual all-ASCII title.
    static QString lowered(const QString &text);
};
