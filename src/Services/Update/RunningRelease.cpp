/*
 * Each value comes from a named environment variable when the build was configured for the update
 * test and that variable is set, and otherwise from what was compiled in. Nothing is cached, so
 * every call looks again.
 */
#include "Services/Update/RunningRelease.h"

#include "BuildInfo.h"
#include "Services/Update/UpdateSignature.h"

#include <QtGlobal>

#include <optional>

namespace {

std::optional<QByteArray> testValue(const char *name)
{
    if (!kOndrelUpdateTestEnvironment || !qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

} // namespace

qint64 RunningRelease::build()
{
    return testValue("ONDREL_TEST_BUILD_NUMBER")
        .value_or(QByteArray(kOndrelBuildNumber))
        .toLongLong();
}

QString RunningRelease::shortVersion()
{
    return QString::fromUtf8(
        testValue("ONDREL_TEST_SHORT_VERSION").value_or(QByteArray(kOndrelShortVersion)));
}

QByteArray RunningRelease::updatePublicKey()
{
    const std::optional<QByteArray> key = testValue("ONDREL_TEST_UPDATE_PUBLIC_KEY");
    if (!key)
        return UpdateSignature::builtInPublicKey();
    // A variable that is set but decodes to the wrong length gives an empty key, not the built-in
    // one.
    const QByteArray decoded = QByteArray::fromHex(*key);
    return decoded.size() == UpdateSignature::publicKeySize ? decoded : QByteArray();
}
