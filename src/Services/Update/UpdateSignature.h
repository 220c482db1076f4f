#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 detached signatures over a release's manifest: its version, its build and the SHA-256
// of the archive's exact bytes. Signing the version and build along with the bytes keeps a genuine
// old archive from passing as a newer release.
namespace UpdateSignature {

inline constexpr int publicKeySize = 32;
inline constexpr int signatureSize = 64;

// The key the release archives are signed with, built into the program; empty when this build
// was made without one.
QByteArray builtInPublicKey();

// The signed message, byte for byte, from the archive's SHA-256:
// "Ondrel update\nversion: 1.3\nbuild: 11\nsha256: <64 lowercase hex digits>\n"
QByteArray releaseManifest(const QString &shortVersion, qint64 build,
                           const QByteArray &archiveDigest);

// The SHA-256 of a file's bytes, read a piece at a time; absent when it cannot be read.
std::optional<QByteArray> fileDigest(const QString &path);

bool isValid(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignature
