/*
 * Builds the message a release signature covers and checks Ed25519 signatures with libsodium: the
 * digest from fileDigest() goes into releaseManifest(), whose bytes go into isValid().
 */
#include "Services/Update/UpdateSignature.h"

#include "BuildInfo.h"

#include <QCryptographicHash>
#include <QFile>

#include <sodium.h>

QByteArray UpdateSignature::builtInPublicKey()
{
    // fromHex() skips characters that are not hex digits, so the length tells whether a whole key
    // came out.
    const QByteArray key = QByteArray::fromHex(QByteArray(kOndrelUpdatePublicKey));
    return key.size() == publicKeySize ? key : QByteArray();
}

QByteArray UpdateSignature::releaseManifest(const QString &shortVersion, qint64 build,
                                            const QByteArray &archiveDigest)
{
    return "Ondrel update\nversion: " + shortVersion.toUtf8() +
           "\nbuild: " + QByteArray::number(build) + "\nsha256: " + archiveDigest.toHex() + '\n';
}

std::optional<QByteArray> UpdateSignature::fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error also ends the reading, so the file's own error state is asked as well.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return hash.result();
}

bool UpdateSignature::isValid(const QByteArray &bytes, const QByteArray &signature,
                              const QByteArray &publicKey)
{
    // libsodium takes bare pointers for the signature and key and reads fixed sizes, so shorter
    // arrays would be read past their end.
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize)
        return false;
    // A repeated call returns 1, which is fine; only a negative result is a failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(bytes.constData()),
               static_cast<unsigned long long>(bytes.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}
