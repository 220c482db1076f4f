/*
 * Handles text and steps for a bounded number field: filtered cleans typing, commit judges the
 * finished text and stepped moves the value. The functions are stateless, so the caller passes the
 * current value and range each time.
 */
#include "ViewModels/Settings/NumberStepperModel.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace NumberStepperModel {

namespace {

bool isNumeric(char32_t codePoint)
{
    return QChar::isDigit(codePoint) || QChar::category(codePoint) == QChar::Number_Letter ||
           QChar::category(codePoint) == QChar::Number_Other;
}

// ASCII digits with an optional sign, within 64 bits.
std::optional<qint64> decimal(QStringView text)
{
    // A lone sign leaves no digits and is refused, as are numerals of other scripts that filtered
    // lets through. The number is parsed from text, which still has its sign; a value beyond 64
    // bits yields nothing.
    QStringView digits = text;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar character) {
            return character >= QLatin1Char('0') && character <= QLatin1Char('9');
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

QStringView trimmedBlanks(QStringView text)
{
    const auto blank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

QString text(qint64 value)
{
    return QString::number(value);
}

QString filtered(const QString &typed)
{
    QString kept;
    // Going by code points keeps numerals stored as surrogate pairs whole.
    for (const uint unit : typed.toUcs4()) {
        const auto codePoint = static_cast<char32_t>(unit);
        if (isNumeric(codePoint))
            kept += QString::fromUcs4(&codePoint, 1);
    }
    return kept;
}

Commit commit(const QString &rawText, qint64 current, Range range)
{
    const std::optional<qint64> number = decimal(trimmedBlanks(rawText));
    // With a range of 1 to 10 and a current value of 7, "12" is refused and shows "7", while "007"
    // is accepted and stays as typed.
    if (!number || *number < range.lower || *number > range.upper)
        return {std::nullopt, text(current)};
    // The same value keeps the field as typed; a new one shows its own decimal text.
    return {number, *number == current ? rawText : text(*number)};
}

qint64 stepped(qint64 current, int step, Range range)
{
    // A value already outside the range isn't pulled back by a step further out: with 1 to 10, 15
    // stepped by 1 stays 15, but stepped by -1 it becomes 10.
    if (step > 0 && current >= range.upper)
        return current;
    if (step < 0 && current <= range.lower)
        return current;
    return std::clamp(current + step, range.lower, range.upper);
}

} // namespace NumberStepperModel
