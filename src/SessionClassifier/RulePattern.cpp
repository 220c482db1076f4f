/*
 * Wraps regular expression matching and trimming in small functions without state. Patterns are
 * compiled once by the caller's choice and passed in, and each function returns a new string,
 * leaving its input as it was.
 */
#include "SessionClassifier/RulePattern.h"

QRegularExpression RulePattern::compiled(const QString &pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    // Compiles the pattern now instead of leaving that to a later match.
    expression.optimize();
    return expression;
}

QString RulePattern::replaced(const QString &text, const QRegularExpression &pattern,
                              const QString &replacement)
{
    // Copies the text between matches and puts the replacement in place of each match;
    // `copiedUpTo` marks the end of the last match handled.
    QString result;
    qsizetype copiedUpTo = 0;
    auto matches = pattern.globalMatch(text);
    if (!matches.hasNext())
        return text;
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += replacement;
        copiedUpTo = match.capturedEnd();
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString RulePattern::withoutFirstMatch(const QString &text, const QRegularExpression &pattern)
{
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    return text.left(match.capturedStart()) + QStringView(text).mid(match.capturedEnd());
}

QString RulePattern::firstMatch(const QString &text, const QRegularExpression &pattern)
{
    // Without a match, the captured text is a null string.
    return pattern.match(text).captured(0);
}

bool RulePattern::matches(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

QString RulePattern::trimmedBlanks(const QString &text)
{
    return trimmedCharacters(text, u" \t");
}

QString RulePattern::trimmedCharacters(const QString &text, QStringView characters)
{
    // The first loop stops at `end`, so a text made up only of the given characters gives an empty
    // result.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
