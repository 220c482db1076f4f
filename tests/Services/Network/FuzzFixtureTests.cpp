/*
 * Runs each file of the network-fuzz fixtures through the parsers and the static readers of the
 * web clients, and asks only that nothing throws; the values they return are dropped.
 */
#include "ParsingHarness.h"
#include "support/FixturesFolder.h"

#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/VelocourService.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The parsers, then every other reader of the web clients' answers.
void readAnswerEverywhere(const QByteArray &body)
{
    readAnswerWithParsers(body);
    LoggingHTTPService::excerpt(body);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is neither object nor array becomes an empty array here, so unwrap still gets a
    // value to refuse.
    const QJsonValue value =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    if (const auto holder = KorvelDUPRService::unwrap(value)) {
        for (const QJsonValue &hit : holder->value(QStringLiteral("hits")).toArray())
            KorvelDUPRService::parsePlayer(hit);
    }
    // Empty unless the body is a JSON object, so for other bodies these readers are tried on an
    // object without keys.
    const QJsonObject object = document.object();
    VelocourService::validationFailure(object);
    VelocourService::sessionSize(object);
    VelocourService::levelDescriptor(object);
    VelocourService::needsAttributeLookup(QString::fromUtf8(body));
}

// Inputs that once broke a reader, or that are built to, stay here so the fault never returns.
TEST(FuzzFixtures, EveryKeptInputIsReadWithoutFault)
{
    const QDir folder(fixturesFolder() + QStringLiteral("/network-fuzz"));
    const QStringList names = folder.entryList(QDir::Files);
    // A missing folder also lists no names; without this check the loop would pass having read
    // nothing.
    ASSERT_FALSE(names.isEmpty()) << folder.path().toStdString();
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(readAnswerEverywhere(file.readAll()));
    }
}

} // namespace
