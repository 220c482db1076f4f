/*
 * Grades a block's highlight as none, match or current, and turns a block becoming current into a
 * single scroll.
 */
#include "ViewModels/Settings/FindHighlight.h"

#include "Models/TextFind.h"

namespace FindHighlight {

namespace {

bool isMatch(const QString &query, const QStringList &texts)
{
    // A blank query matches nothing, so no block lights up.
    return !TextFind::isBlank(query) && TextFind::matches(query, texts);
}

} // namespace

bool isCurrent(const QString &query, const QStringList &texts,
               const std::optional<QString> &currentId, const QString &id)
{
    return isMatch(query, texts) && currentId && *currentId == id;
}

double opacity(const QString &query, const QStringList &texts,
               const std::optional<QString> &currentId, const QString &id)
{
    if (!isMatch(query, texts))
        return 0;
    return isCurrent(query, texts, currentId, id) ? currentOpacity : matchOpacity;
}

} // namespace FindHighlight

bool ScrollLatch::update(bool active)
{
    // Updates of true, true, false, true give true, false, false, true: going inactive rearms it.
    const bool scroll = active && !m_wasActive;
    m_wasActive = active;
    return scroll;
}
