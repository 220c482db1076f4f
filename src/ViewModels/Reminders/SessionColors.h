#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// The ten chip colours, handed out by a chip's rank in its key's chip list.
class SessionColors
{
public:
    SessionColors() = delete;

    // Blue, orange, green, purple, pink, teal, red, brown, indigo, mint.
    static const QList<QColor> &palette();
    // The position of the first equal chip (0 when missing), modulo the palette.
    static int index(const QString &chip, const QStringList &chips);
    static QColor color(const QString &chip, const QStringList &chips);
};
