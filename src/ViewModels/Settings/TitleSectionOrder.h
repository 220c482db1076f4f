#pragma once

#include "SessionClassifier/TitleSectionConfig.h"

#include <QList>
#include <QString>

#include <optional>

// The reorder of the title section editor: a dragged chip entering another chip moves its section
// there, except onto or off the locked section.
namespace TitleSectionOrder {

QString id(const TitleSectionConfig &config);
// The new list, or nothing when the move does not apply.
std::optional<QList<TitleSectionConfig>> moved(const QList<TitleSectionConfig> &sections,
                                               const std::optional<QString> &draggingId,
                                               const QString &targetId);

} // namespace TitleSectionOrder
