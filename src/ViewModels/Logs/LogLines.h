#pragma once

#include <QChar>
#include <QStringView>

// What counts as a line break and as blank space in an entry's output, for every reader of it.
namespace LogLines {

bool isLineBreak(QChar character);
bool isBlank(QChar character);
QStringView trimmedBlanks(QStringView line);

} // namespace LogLines
