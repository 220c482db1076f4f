#include "Models/TextFind.h"

#include <QList>

#include <algorithm>

namespace {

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

bool TextFind::contains(const QString &text, const QString &trimmedQuery)
{
    return text.normalized(QString::NormalizationForm_C)
        .contains(trimmedQuery.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

bool TextFind::matches(const QString &query, const QStringList &texts)
{
    const QString needle = trimmed(query);
    if (needle.isEmpty())
        return true;
    return std::any_of(texts.begin(), texts.end(),
                       [&needle](const QString &text) { return contains(text, needle); });
}

QStringList TextFind::orderedMatches(const QString &query, const QMap<QString, Target> &targets)
{
    if (trimmed(query).isEmpty())
        return {};
    QList<std::pair<QString, double>> kept;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        if (matches(query, it.value().texts))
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
