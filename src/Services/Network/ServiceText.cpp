#include "Services/Network/ServiceText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QChar ellipsis(0x2026);

// The last place at or before `at` where `text` can be cut without splitting a character the
// reader sees as one. `text` holds at least one unit past `at`, which the decision needs.
qsizetype characterBoundary(const QString &text, qsizetype at)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(at);
    if (finder.isAtBoundary())
        return at;
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous > 0)
        return previous;
    // One character longer than the whole limit: cut it between code points.
    return text.at(at).isLowSurrogate() ? at - 1 : at;
}

} // namespace

bool ServiceText::isDirectionControl(char16_t unit)
{
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

QString ServiceText::withoutDirectionControls(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar unit : text) {
        if (!isDirectionControl(unit.unicode()))
            kept.append(unit);
    }
    return kept;
}

QString ServiceText::cleaned(const QString &text, qsizetype limit)
{
    // Only what can be kept is read, plus the two units the boundary decision looks at.
    const qsizetype enough = limit + 2;
    QString kept;
    kept.reserve(std::min(text.size(), enough));
    qsizetype position = 0;
    for (; position < text.size() && kept.size() < enough; ++position) {
        if (!isDirectionControl(text.at(position).unicode()))
            kept.append(text.at(position));
    }
    const bool moreFollows = position < text.size();
    if (!moreFollows && kept.size() <= limit)
        return kept;
    kept.truncate(characterBoundary(kept, limit - 1));
    kept.append(ellipsis);
    return kept;
}

std::optional<QString> ServiceText::cleanedIfAny(const std::optional<QString> &text,
                                                 qsizetype limit)
{
    if (!text)
        return std::nullopt;
    return cleaned(*text, limit);
}
