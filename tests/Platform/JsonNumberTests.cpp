/*
 * Checks that JsonNumber::whole gives a value only for a JSON number without a fraction that fits
 * the asked type. Text, booleans and null give nullopt, even the text "42".
 */
#include "Platform/JsonNumber.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(JsonNumber, WholeValuesWithinTheTypeOnly)
{
    struct Case
    {
        QJsonValue value;
        std::optional<int> asInt;
        std::optional<qint64> asInt64;
    };
    // The edges are one step apart: 2147483648 is one above the largest int, so only qint64 takes
    // it. 9223372036854775808 is one above the largest qint64 and fits neither, while its negative
    // is exactly the smallest qint64.
    const Case cases[] = {
        {QJsonValue(42), 42, 42},
        {QJsonValue(-7.0), -7, -7},
        {QJsonValue(1.5), std::nullopt, std::nullopt},
        {QJsonValue(QStringLiteral("42")), std::nullopt, std::nullopt},
        {QJsonValue(true), std::nullopt, std::nullopt},
        {QJsonValue(), std::nullopt, std::nullopt},
        {QJsonValue(2'147'483'647.0), 2'147'483'647, 2'147'483'647},
        {QJsonValue(2'147'483'648.0), std::nullopt, 2'147'483'648},
        {QJsonValue(-2'147'483'648.0), -2'147'483'648, -2'147'483'648},
        {QJsonValue(9'223'372'036'854'775'808.0), std::nullopt, std::nullopt},
        {QJsonValue(-9'223'372'036'854'775'808.0), std::nullopt,
         std::numeric_limits<qint64>::min()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JsonNumber::whole<int>(c.value), c.asInt) << c.value.toDouble();
        EXPECT_EQ(JsonNumber::whole<qint64>(c.value), c.asInt64) << c.value.toDouble();
    }
}

} // namespace
