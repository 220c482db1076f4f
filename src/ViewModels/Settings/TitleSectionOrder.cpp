/*
 * Computes the list that results from dragging one section chip onto another. Ids are looked up to
 * get positions, the move is checked, and a changed copy is returned, so the caller decides
 * whether to store it.
 */
#include "ViewModels/Settings/TitleSectionOrder.h"

#include "SessionClassifier/TitleSection.h"

#include <algorithm>

namespace TitleSectionOrder {

namespace {

// Gives -1 for an id that is not in the list.
qsizetype indexOf(const QList<TitleSectionConfig> &sections, const QString &wanted)
{
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&wanted](const auto &config) { return id(config) == wanted; });
    return found == sections.end() ? -1 : std::distance(sections.begin(), found);
}

} // namespace

QString id(const TitleSectionConfig &config)
{
    return rawValue(config.section);
}

std::optional<QList<TitleSectionConfig>> moved(const QList<TitleSectionConfig> &sections,
                                               const std::optional<QString> &draggingId,
                                               const QString &targetId)
{
    if (!draggingId || *draggingId == targetId)
        return std::nullopt;
    const qsizetype from = indexOf(sections, *draggingId);
    const qsizetype to = indexOf(sections, targetId);
    if (from < 0 || to < 0)
        return std::nullopt;
    // Both ends are checked, since dropping onto the locked section would shift it.
    if (isLocked(sections.at(from).section) || isLocked(sections.at(to).section))
        return std::nullopt;
    QList<TitleSectionConfig> result = sections;
    // Moving 0 to 2 turns A, B, C, D into B, C, A, D: the dragged section ends at the target's old
    // index, whichever way it went.
    result.move(from, to);
    return result;
}

} // namespace TitleSectionOrder
