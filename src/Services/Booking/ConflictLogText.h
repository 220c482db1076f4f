#pragma once

#include "Models/Session.h"

#include <QList>
#include <QString>

#include <optional>

// The lines a Book Now entry carries after a choice in the conflict picker: each clashing group
// with the start of its earliest session, and what the member picked. Dates follow the user's
// locale and zone.
namespace ConflictLogText {

QString text(const QList<Session> &prev, const QList<Session> &next,
             const std::optional<Session> &pickedPrev, const std::optional<Session> &pickedNext);

} // namespace ConflictLogText
