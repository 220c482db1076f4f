#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Texts the club service sends, made fit for titles, files and the screen: without the controls
// that turn the direction of a line (a title could read backwards), and cut with "…" at a
// character boundary when longer than anything a club writes.
namespace ServiceText {

// Names, locations, categories, instructors, level texts: UTF-16 units, the ellipsis included.
inline constexpr qsizetype shortLimit = 1024;
// Descriptions.
inline constexpr qsizetype longLimit = 4096;

bool isDirectionControl(char16_t unit);
QString withoutDirectionControls(QStringView text);
QString cleaned(const QString &text, qsizetype limit = shortLimit);
std::optional<QString> cleanedIfAny(const std::optional<QString> &text,
                                    qsizetype limit = shortLimit);

} // namespace ServiceText
