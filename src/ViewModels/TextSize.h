#pragma once

#include <QString>

#include <QtGlobal>

class UserDefaults;

// The app-wide text size offset and the three commands that change it.
namespace TextSize {

inline const QString offsetKey = QStringLiteral("appFontSizeOffset");
constexpr qint64 smallest = -2;
constexpr qint64 largest = 8;
// Seven menu sizes, from extra small to the largest; 3 is the system's default.
constexpr int menuSizeCount = 7;

enum class Command
{
    larger,
    smaller,
    reset
};

// A settings import may have stored anything; saturating first keeps the arithmetic in range.
qint64 saturated(qint64 offset);
qint64 applied(Command command, qint64 offset);
// Index into the seven menu sizes: offset + 3, clamped to 0…6.
int menuSizeIndex(qint64 offset);
// The menu's pixel scale for an index: the default size is 1.
double menuScale(int index);

qint64 storedOffset(const UserDefaults &defaults);
void run(Command command, UserDefaults &defaults);

} // namespace TextSize
