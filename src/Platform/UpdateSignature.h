#pragma once

#include <QByteArray>

// Ed25519 detached signatures over the exact bytes of an update archive.
namespace UpdateSignature {

inline constexpr int publicKeySize = 32;
inline constexpr int signatureSize = 64;

// The key the release archives are signed with, built into the program; empty when this build
// was made without one.
QByteArray builtInPublicKey();

bool isValid(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignature
