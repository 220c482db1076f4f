#include "ParsingHarness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Inputs that once broke a reader under the fuzzer stay here so the fault never returns.
TEST(FuzzFixtures, EveryKeptInputIsReadWithoutFault)
{
    const QDir folder(qEnvironmentVariable("ONDREL_FIXTURES") + QStringLiteral("/network-fuzz"));
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << folder.path().toStdString();
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(readAnswerEverywhere(file.readAll()));
    }
}

} // namespace
