#include "Models/TextFind.h"

#include <QList>
#include <QStringMatcher>

#include <algorithm>

namespace {

// Characters of combining class 0 that canonical normalisation keeps and that no earlier character
// composes with: everything below the combining marks, then the punctuation, arrows and symbols
// that logs and help texts use (less the few that normalise to another character), and on their
// own the variation selectors. A text of nothing else is in canonical form already.
bool isInertStarter(char16_t character)
{
    if (character < 0x300)
        return true;
    if (character < 0x2002 || character > 0x2BFF || (character >= 0x20D0 && character <= 0x20FF))
        return false;
    switch (character) {
    case 0x2126:
    case 0x212A:
    case 0x212B:
    case 0x2329:
    case 0x232A:
    case 0x2ADC:
        return false;
    default:
        return true;
    }
}

bool isInert(QChar character)
{
    const char16_t code = character.unicode();
    return isInertStarter(code) || (code >= 0xFE00 && code <= 0xFE0F);
}

bool isTrimmable(QChar character)
{
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

// Code-point order of the normalised ids, so surrogate pairs sort after the rest of the BMP.
bool idLess(const QString &left, const QString &right)
{
    return left.normalized(QString::NormalizationForm_C).toUcs4() <
           right.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

QString TextFind::trimmed(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isTrimmable(query.at(start)))
        ++start;
    while (end > start && isTrimmable(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

bool TextFind::matches(const QString &query, const QStringList &texts)
{
    return Query(query).matchesAny(texts);
}

QStringList TextFind::orderedMatches(const QString &query, const QMap<QString, Target> &targets)
{
    // The query is trimmed and normalised once, not once per text.
    const QString needle = normalised(trimmed(query));
    if (needle.isEmpty())
        return {};
    const QStringMatcher matcher(needle, Qt::CaseInsensitive);
    QList<std::pair<QString, double>> kept;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        if (anyContains(it.value().texts, matcher))
            kept.append({it.key(), it.value().y});
    }
    std::sort(kept.begin(), kept.end(), [](const auto &left, const auto &right) {
        if (left.second != right.second)
            return left.second < right.second;
        return idLess(left.first, right.first);
    });
    QStringList ids;
    for (const auto &[id, y] : kept)
        ids.append(id);
    return ids;
}

QString TextFind::normalised(const QString &text)
{
    // Most texts are in canonical form already; telling so is far cheaper than normalising.
    return std::all_of(text.cbegin(), text.cend(), isInert)
               ? text
               : text.normalized(QString::NormalizationForm_C);
}

bool TextFind::anyContains(const QStringList &texts, const QStringMatcher &needle)
{
    return std::any_of(texts.begin(), texts.end(), [&needle](const QString &text) {
        return needle.indexIn(normalised(text)) >= 0;
    });
}

bool TextFind::isBlank(const QString &query)
{
    return trimmed(query).isEmpty();
}

namespace {

// The text normalised one base character (with its combining marks) at a time, remembering where
// each unit starts in both forms so that an occurrence maps back onto the text as given.
struct NormalisedText
{
    QString text;
    QList<qsizetype> normalisedStarts;
    QList<qsizetype> originalStarts;
};

// An inert starter is a unit of its own and its own canonical form.
bool isPlainUnit(QChar character)
{
    return isInertStarter(character.unicode());
}

NormalisedText identityUnits(const QString &text)
{
    NormalisedText result{text, {}, {}};
    result.normalisedStarts.reserve(text.size() + 1);
    for (qsizetype index = 0; index <= text.size(); ++index)
        result.normalisedStarts.append(index);
    result.originalStarts = result.normalisedStarts;
    return result;
}

NormalisedText normalisedUnits(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), isPlainUnit))
        return identityUnits(text);
    NormalisedText result;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= start)
            return;
        result.normalisedStarts.append(result.text.size());
        result.originalStarts.append(start);
        if (end - start == 1 && isPlainUnit(text.at(start)))
            result.text += text.at(start);
        else
            result.text += text.mid(start, end - start).normalized(QString::NormalizationForm_C);
        start = end;
    };
    for (qsizetype index = 1; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (isPlainUnit(character)) {
            flush(index);
            continue;
        }
        if (character.isLowSurrogate())
            continue;
        const char32_t codePoint = character.isHighSurrogate() && index + 1 < text.size()
                                       ? QChar::surrogateToUcs4(character, text.at(index + 1))
                                       : character.unicode();
        if (QChar::combiningClass(codePoint) == 0 &&
            QChar::category(codePoint) != QChar::Mark_NonSpacing &&
            QChar::category(codePoint) != QChar::Mark_SpacingCombining &&
            QChar::category(codePoint) != QChar::Mark_Enclosing)
            flush(index);
    }
    flush(text.size());
    result.normalisedStarts.append(result.text.size());
    result.originalStarts.append(text.size());
    return result;
}

// The original offset of the unit that holds the normalised offset, rounded down or up.
qsizetype originalOffset(const NormalisedText &units, qsizetype offset, bool roundUp)
{
    const auto &starts = units.normalisedStarts;
    auto found = std::upper_bound(starts.begin(), starts.end(), offset);
    qsizetype unit = std::distance(starts.begin(), found) - 1;
    if (roundUp && starts.at(unit) != offset)
        ++unit;
    return units.originalStarts.at(unit);
}

} // namespace

TextFind::Query::Query(const QString &query)
    : m_needle(normalised(trimmed(query)))
    , m_matcher(m_needle, Qt::CaseInsensitive)
{}

bool TextFind::Query::matches(const QString &text) const
{
    return isBlank() || m_matcher.indexIn(normalised(text)) >= 0;
}

bool TextFind::Query::matchesAny(const QStringList &texts) const
{
    return isBlank() || anyContains(texts, m_matcher);
}

QList<TextFind::Segment> TextFind::segments(const QString &text, const QString &query)
{
    return Query(query).segments(text);
}

QList<TextFind::Segment> TextFind::Query::segments(const QString &text) const
{
    const QString &needle = m_needle;
    if (needle.isEmpty())
        return {{text, false}};
    const NormalisedText units = normalisedUnits(text);
    QList<Segment> pieces;
    qsizetype position = 0;
    qsizetype searchFrom = 0;
    while (true) {
        const qsizetype found = units.text.indexOf(needle, searchFrom, Qt::CaseInsensitive);
        if (found < 0)
            break;
        const qsizetype start = std::max(position, originalOffset(units, found, false));
        const qsizetype end = originalOffset(units, found + needle.size(), true);
        if (start > position)
            pieces.append({text.mid(position, start - position), false});
        pieces.append({text.mid(start, end - start), true});
        position = end;
        searchFrom = std::max(
            found + needle.size(),
            units.normalisedStarts.at(std::distance(
                units.originalStarts.begin(),
                std::lower_bound(units.originalStarts.begin(), units.originalStarts.end(), end))));
    }
    if (position < text.size() || pieces.isEmpty())
        pieces.append({text.mid(position), false});
    return pieces;
}
