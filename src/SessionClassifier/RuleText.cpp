/*
 * Supplies the matching, replacing, trimming and lower-casing used on titles and notes. The
 * functions share no state and return their results as new strings, so calls can come in any
 * order.
 */
#include "SessionClassifier/RuleText.h"

QRegularExpression RuleText::compiled(const QString &pattern)
{
    // With this option `\d`, `\w`, `\s` and `\b` follow Unicode properties and not just ASCII.
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

QString RuleText::replaced(const QString &text, const QRegularExpression &pattern,
                           const QString &replacement)
{
    QString result;
    qsizetype copiedUpTo = 0;
    auto matches = pattern.globalMatch(text);
    if (!matches.hasNext())
        return text;
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        // Appended as plain text, so a sequence such as `\1` in the replacement is not expanded.
        result += replacement;
        copiedUpTo = match.capturedEnd();
    }
    // Adds what follows the last match, which the loop never copies.
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString RuleText::withoutFirstMatch(const QString &text, const QRegularExpression &pattern)
{
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    return text.left(match.capturedStart()) + QStringView(text).mid(match.capturedEnd());
}

QString RuleText::firstMatch(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).captured(0);
}

bool RuleText::matches(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

QString RuleText::trimmedBlanks(const QString &text)
{
    return trimmedCharacters(text, u" \t");
}

QString RuleText::trimmedCharacters(const QString &text, QStringView characters)
{
    // `characters` is a set, not a sequence: trimming "3.5 +" with "+ " leaves "3.5".
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString RuleText::lowered(const QString &text)
{
    QString result = text;
    char16_t *out = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // One character outside ASCII hands the whole original text to Qt, and any partly lowered
        // copy is discarded.
        if (c >= 0x80)
            return text.toLower();
        if (c >= u'A' && c <= u'Z') {
            // The writable pointer is fetched only at the first capital. `data()` then detaches
            // the copy from `text`, so the input stays unchanged, and a text without capitals is
            // never copied.
            if (!out)
                out = reinterpret_cast<char16_t *>(result.data());
            out[i] = char16_t(c + (u'a' - u'A'));
        }
    }
    return result;
}
