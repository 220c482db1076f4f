#pragma once

#include <QString>

#include <optional>

// The number field of a bounded whole-number row: typing keeps only digits, and Return accepts a
// number within the range or shows the current value again; it never clamps.
namespace NumberStepperModel {

struct Range
{
    qint64 lower = 0;
    qint64 upper = 0;
};

struct Commit
{
    // The value to write through the binding, when accepted.
    std::optional<qint64> value;
    // What the field shows afterwards.
    QString text;
};

QString text(qint64 value);
// Keeps the characters with a numeric value, numerals of other scripts included.
QString filtered(const QString &typed);
Commit commit(const QString &rawText, qint64 current, Range range);
qint64 stepped(qint64 current, int step, Range range);

} // namespace NumberStepperModel
