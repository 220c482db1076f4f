/*
 * Appends JSON straight to a byte buffer. One flag carries the state between calls: a finished
 * value or a closing bracket sets it, an opening bracket or a key clears it, and separate() writes
 * a comma when it is set. Nesting is not tracked, so the caller has to pair brackets and put a key
 * before each value in an object. Strings arrive as UTF-16 and leave as UTF-8 with JSON escapes.
 */
#include "Models/CompactJsonWriter.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string &text, char16_t unit)
{
    const char escape[] = {'\\',
                           'u',
                           hexDigits[(unit >> 12) & 0xf],
                           hexDigits[(unit >> 8) & 0xf],
                           hexDigits[(unit >> 4) & 0xf],
                           hexDigits[unit & 0xf]};
    text.append(escape, sizeof escape);
}

// The letter of JSON's two-character escape for the unit, or 0 when it has none.
char shortEscape(char16_t unit)
{
    switch (unit) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case u'\b':
        return 'b';
    case u'\f':
        return 'f';
    case u'\n':
        return 'n';
    case u'\r':
        return 'r';
    case u'\t':
        return 't';
    default:
        return 0;
    }
}

// An ASCII unit that cannot stand in a string as it is: a quote, a backslash or a control.
void appendAsciiEscape(std::string &text, char16_t unit)
{
    if (const char escape = shortEscape(unit)) {
        text.push_back('\\');
        text.push_back(escape);
    } else {
        appendUnicodeEscape(text, unit);
    }
}

// Expects a point of 0x80 or more, since ASCII is handled before. U+00E9 becomes the two bytes c3
// a9.
void appendUtf8(std::string &text, char32_t point)
{
    if (point < 0x800) {
        text.push_back(static_cast<char>(0xc0 | (point >> 6)));
    } else if (point < 0x10000) {
        text.push_back(static_cast<char>(0xe0 | (point >> 12)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
    } else {
        text.push_back(static_cast<char>(0xf0 | (point >> 18)));
        text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
    }
    // Every length ends with the same kind of byte, the lowest six bits of the point.
    text.push_back(static_cast<char>(0x80 | (point & 0x3f)));
}

} // namespace

void CompactJsonWriter::separate()
{
    if (m_needsComma)
        m_text.push_back(',');
}

void CompactJsonWriter::open(char bracket)
{
    separate();
    m_text.push_back(bracket);
    // The first element after a bracket takes no comma.
    m_needsComma = false;
}

void CompactJsonWriter::close(char bracket)
{
    m_text.push_back(bracket);
    m_needsComma = true;
}

void CompactJsonWriter::key(QLatin1StringView name)
{
    separate();
    m_text.push_back('"');
    // The name is copied without escaping, so it must be ASCII with no quote, backslash or control
    // character; other names belong in the QString overload.
    m_text.append(name.data(), size_t(name.size()));
    m_text.append("\":", 2);
    m_needsComma = false;
}

void CompactJsonWriter::key(const QString &name)
{
    separate();
    m_text.push_back('"');
    appendEscaped(name);
    m_text.append("\":", 2);
    m_needsComma = false;
}

void CompactJsonWriter::value(const QString &text)
{
    separate();
    m_text.push_back('"');
    appendEscaped(text);
    m_text.push_back('"');
    m_needsComma = true;
}

void CompactJsonWriter::value(bool flag)
{
    separate();
    m_text.append(flag ? "true" : "false");
    m_needsComma = true;
}

void CompactJsonWriter::value(double number)
{
    // Qt writes a whole number it can hold exactly as digits, anything else in its shortest form.
    constexpr double largestExactWhole = 9007199254740992.0; // 2^53
    // 3.0 is written as 3. The bound also keeps the cast within the range of qint64, and the
    // finite check comes first because infinity equals its own truncation.
    if (std::isfinite(number) && std::trunc(number) == number &&
        std::fabs(number) <= largestExactWhole) {
        value(static_cast<qint64>(number));
        return;
    }
    // Placed after the branch above, because the integer overload separates for itself.
    separate();
    if (std::isfinite(number)) {
        const QByteArray shortest = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        m_text.append(shortest.constData(), size_t(shortest.size()));
    } else {
        // JSON has no form for infinity or NaN.
        m_text.append("null", 4);
    }
    m_needsComma = true;
}

void CompactJsonWriter::value(qint64 number)
{
    separate();
    // Digits only, whatever the process locale.
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), number);
    m_text.append(digits, end.ptr);
    m_needsComma = true;
}

void CompactJsonWriter::value(const QStringList &texts)
{
    beginArray();
    for (const QString &text : texts)
        value(text);
    endArray();
}

void CompactJsonWriter::rawValue(const QByteArray &compactJson)
{
    separate();
    // Nothing is checked or escaped here; a malformed piece would spoil the whole document.
    m_text.append(compactJson.constData(), size_t(compactJson.size()));
    m_needsComma = true;
}

// Most text is plain ASCII: each run of it is copied in one go, the rest unit by unit.
void CompactJsonWriter::appendEscaped(QStringView text)
{
    const auto isPlain = [](char16_t unit) {
        return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\';
    };
    const char16_t *const units = text.utf16();
    const qsizetype size = text.size();
    // Every unit yields at least one byte, so this is a lower bound, and escapes may still make
    // the buffer grow.
    m_text.reserve(m_text.size() + size_t(size));
    qsizetype index = 0;
    while (index < size) {
        const qsizetype runStart = index;
        while (index < size && isPlain(units[index]))
            ++index;
        if (index > runStart) {
            const size_t at = m_text.size();
            m_text.resize(at + size_t(index - runStart));
            std::transform(units + runStart, units + index, m_text.begin() + qsizetype(at),
                           [](char16_t unit) { return static_cast<char>(unit); });
            continue;
        }
        const char16_t unit = units[index];
        if (unit < 0x80) {
            appendAsciiEscape(m_text, unit);
        } else if (QChar::isHighSurrogate(unit) && index + 1 < size &&
                   QChar::isLowSurrogate(units[index + 1])) {
            // Two units make one point: d83d de00 is U+1F600 and is written as f0 9f 98 80. The
            // extra step below skips the second unit.
            appendUtf8(m_text, QChar::surrogateToUcs4(unit, units[index + 1]));
            ++index;
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate without its partner has no UTF-8 form; it stays an escape.
            appendUnicodeEscape(m_text, unit);
        } else {
            appendUtf8(m_text, unit);
        }
        ++index;
    }
}
