/*
 * Supplies the order, stored names, menu labels and actual joining text of the title separators.
 */
#include "SessionClassifier/TitleSeparator.h"

template<>
QList<TitleSeparator> allCases<TitleSeparator>()
{
    return {TitleSeparator::bar, TitleSeparator::bullet, TitleSeparator::comma,
            TitleSeparator::none};
}

QString rawValue(TitleSeparator separator)
{
    switch (separator) {
    case TitleSeparator::bar:
        return QStringLiteral("bar");
    case TitleSeparator::bullet:
        return QStringLiteral("bullet");
    case TitleSeparator::comma:
        return QStringLiteral("comma");
    case TitleSeparator::none:
        return QStringLiteral("none");
    }
    return {};
}

QString displayName(TitleSeparator separator)
{
    switch (separator) {
    case TitleSeparator::bar:
        return QStringLiteral("| bar");
    case TitleSeparator::bullet:
        return QStringLiteral("• bullet");
    case TitleSeparator::comma:
        return QStringLiteral(", comma");
    case TitleSeparator::none:
        return QStringLiteral("space only");
    }
    return {};
}

QString string(TitleSeparator separator)
{
    // The spaces belong to the separator, so callers add none: "A" and "B" joined by bar read "A |
    // B", by comma "A, B". Even none gives one space, which keeps the sections from running
    // together.
    switch (separator) {
    case TitleSeparator::bar:
        return QStringLiteral(" | ");
    case TitleSeparator::bullet:
        return QStringLiteral(" • ");
    case TitleSeparator::comma:
        return QStringLiteral(", ");
    case TitleSeparator::none:
        return QStringLiteral(" ");
    }
    // Only a value outside the enumerators gets here and receives a null string.
    return {};
}
