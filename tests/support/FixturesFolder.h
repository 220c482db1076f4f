#pragma once

#include <QString>

// tests/fixtures of the source tree.
inline QString fixturesFolder()
{
    return QStringLiteral(ONDREL_FIXTURES_DIR);
}
