/*
 * Picks a chip's colour from its place in the list passed in, so reordering that list can change
 * the colours.
 */
#include "ViewModels/Reminders/SessionColors.h"

const QList<QColor> &SessionColors::palette()
{
    static const QList<QColor> colors{QColor(0x00, 0x7A, 0xFF), QColor(0xFF, 0x95, 0x00),
                                      QColor(0x34, 0xC7, 0x59), QColor(0xAF, 0x52, 0xDE),
                                      QColor(0xFF, 0x2D, 0x55), QColor(0x30, 0xB0, 0xC7),
                                      QColor(0xFF, 0x3B, 0x30), QColor(0xA2, 0x84, 0x5E),
                                      QColor(0x58, 0x56, 0xD6), QColor(0x00, 0xC7, 0xBE)};
    return colors;
}

int SessionColors::index(const QString &chip, const QStringList &chips)
{
    const qsizetype position = chips.indexOf(chip);
    // indexOf gives -1 for a missing chip, raised to 0 here; position 12 with ten colours gives 12
    // % 10 = 2.
    return static_cast<int>(std::max<qsizetype>(position, 0) % palette().size());
}

QColor SessionColors::color(const QString &chip, const QStringList &chips)
{
    return palette().at(index(chip, chips));
}
