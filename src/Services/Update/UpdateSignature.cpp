#include "Services/Update/UpdateSignature.h"

#include "BuildInfo.h"

#include <QCryptographicHash>

#include <sodium.h>

QByteArray UpdateSignature::builtInPublicKey()
{
    const QByteArray key = QByteArray::fromHex(QByteArray(kOndrelUpdatePublicKey));
    return key.size() == publicKeySize ? key : QByteArray();
}

QByteArray UpdateSignature::releaseManifest(const QString &shortVersion, qint64 build,
                                            const QByteArray &archive)
{
    return "Ondrel update\nversion: " + shortVersion.toUtf8() +
           "\nbuild: " + QByteArray::number(build) +
           "\nsha256: " + QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() +
           '\n';
}

bool UpdateSignature::isValid(const QByteArray &bytes, const QByteArray &signature,
                              const QByteArray &publicKey)
{
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize)
        return false;
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(bytes.constData()),
               static_cast<unsigned long long>(bytes.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}
