#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How strongly a findable block is highlighted, and when it scrolls itself into view.
namespace FindHighlight {

inline constexpr double currentOpacity = 0.45;
inline constexpr double matchOpacity = 0.18;

double opacity(const QString &query, const QStringList &texts,
               const std::optional<QString> &currentId, const QString &id);
bool isCurrent(const QString &query, const QStringList &texts,
               const std::optional<QString> &currentId, const QString &id);

} // namespace FindHighlight

// Scrolls once each time a block becomes current, not on every redraw while it stays current.
class ScrollLatch
{
public:
    // True when this update should scroll.
    bool update(bool active);

private:
    bool m_wasActive = false;
};
