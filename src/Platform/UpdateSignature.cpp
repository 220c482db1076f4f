/*
 * Decodes the built-in hex key and checks detached signatures with libsodium, answering false for
 * every failure.
 */
#include "Platform/UpdateSignature.h"

#include "BuildInfo.h"

#include <sodium.h>

QByteArray UpdateSignature::builtInPublicKey()
{
    const QByteArray key = QByteArray::fromHex(QByteArray(kOndrelUpdatePublicKey));
    return key.size() == publicKeySize ? key : QByteArray();
}

bool UpdateSignature::isValid(const QByteArray &bytes, const QByteArray &signature,
                              const QByteArray &publicKey)
{
    // libsodium reads fixed lengths from these bare pointers, so a shorter array would be read
    // past its end.
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize)
        return false;
    // A repeated call returns 1, so only negative results mean failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(bytes.constData()),
               static_cast<unsigned long long>(bytes.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}
