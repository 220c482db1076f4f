#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Release archives and signatures made at run time, the way the release step makes them.
namespace UpdateRelease {

struct Entry
{
    enum class Kind
    {
        file,
        symlink,
        hardlink,
        folder
    };

    QString path;
    QByteArray contents;
    Kind kind = Kind::file;
    int mode = 0644;
};

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair makeKeyPair();
QByteArray sign(const QByteArray &bytes, const QByteArray &secretKey);
// The feed's signature of a release: over its manifest of version, build and archive digest.
QByteArray signRelease(const QByteArray &archive, const QString &shortVersion, qint64 build,
                       const QByteArray &secretKey);

// A .tar.xz holding the entries in order; a link's target is its contents.
QByteArray archive(const QList<Entry> &entries);
// bin/ondrel: a script that prints the build it belongs to.
QByteArray programArchive(qint64 build);
QByteArray programScript(qint64 build);
// A .tar.xz whose one file says it holds declaredSize bytes and stops after a few: its header
// alone tells how large it would unpack.
QByteArray oversizedArchive(qint64 declaredSize);
// <root>/<build>/bin/ondrel and `current` naming it, as a first install leaves them.
bool installFirstBuild(const QString &root, qint64 build);

} // namespace UpdateRelease
