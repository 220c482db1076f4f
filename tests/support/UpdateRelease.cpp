/*
 * Makes signed releases in memory, with libsodium for keys and signatures and libarchive for
 * xz-compressed tar files. signRelease signs a manifest that holds the archive's digest, so the
 * archive has to be final before it is signed. programArchive and installFirstBuild both use
 * programScript, so an installed build and an update can be told apart by the number they print.
 */
#include "support/UpdateRelease.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

// Frees the writer on every way out of a function, including an exception.
struct WriterDeleter
{
    void operator()(archive *handle) const { archive_write_free(handle); }
};
struct EntryDeleter
{
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

UpdateRelease::KeyPair UpdateRelease::makeKeyPair()
{
    // A repeated call returns 1, not an error, so each key pair may ask again.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium did not start");
    KeyPair pair{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                 QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

// No key length is passed on, so secretKey must hold the full crypto_sign_SECRETKEYBYTES. The
// signature has a fixed size, which is why its length is not asked for.
QByteArray UpdateRelease::sign(const QByteArray &bytes, const QByteArray &secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         bytesOf(bytes), static_cast<unsigned long long>(bytes.size()),
                         bytesOf(secretKey));
    return signature;
}

QByteArray UpdateRelease::signRelease(const QByteArray &archive, const QString &shortVersion,
                                      qint64 build, const QByteArray &secretKey)
{
    // Written out here as the release step writes it, so a change of the format shows.
    const QByteArray manifest =
        "Ondrel update\nversion: " + shortVersion.toUtf8() +
        "\nbuild: " + QByteArray::number(build) +
        "\nsha256: " + QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + "\n";
    return sign(manifest, secretKey);
}

QByteArray UpdateRelease::archive(const QList<Entry> &entries)
{
    // The leading colons pick libarchive's struct; a plain `archive` would mean this function.
    std::unique_ptr<::archive, WriterDeleter> writer(archive_write_new());
    archive_write_add_filter_xz(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    // The memory writer does not grow its buffer, so the compressed archive has to fit in 1 MiB.
    QByteArray buffer(1 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(writer.get(), buffer.data(), static_cast<size_t>(buffer.size()),
                              &used);
    for (const Entry &item : entries) {
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        const QByteArray path = item.path.toUtf8();
        archive_entry_set_pathname(entry.get(), path.constData());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.mode));
        switch (item.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A tar header comes before its data and states the size, so it must be known here.
            archive_entry_set_size(entry.get(), item.contents.size());
            break;
        case Entry::Kind::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.contents.constData());
            break;
        case Entry::Kind::hardlink:
            archive_entry_set_hardlink(entry.get(), item.contents.constData());
            break;
        case Entry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        }
        archive_write_header(writer.get(), entry.get());
        // Only regular files have a body; a link's contents already went into the header as its
        // target.
        if (item.kind == Entry::Kind::file)
            archive_write_data(writer.get(), item.contents.constData(),
                               static_cast<size_t>(item.contents.size()));
    }
    // Closing writes out what the xz filter still holds, so `used` is the full length only
    // afterwards.
    archive_write_close(writer.get());
    buffer.truncate(static_cast<qsizetype>(used));
    return buffer;
}

QByteArray UpdateRelease::oversizedArchive(qint64 declaredSize)
{
    // A ustar header written by hand: libarchive's writer would pad the missing bytes.
    QByteArray header(512, '\0');
    // Replaces as many bytes as the field has, so the header stays at 512 bytes and the zeros
    // after a short field end it.
    const auto put = [&header](int offset, const QByteArray &field) {
        header.replace(offset, field.size(), field);
    };
    put(0, "bin/ondrel");
    put(100, "0000755");
    put(108, "0000000");
    put(116, "0000000");
    // The size is written as 11 octal digits: 1 GiB becomes 10000000000. From 8 GiB on it would
    // need a twelfth digit and take the place of the closing zero byte.
    put(124, QByteArray::number(declaredSize, 8).rightJustified(11, '0'));
    put(136, "00000000000");
    // The checksum is defined with its own field read as eight spaces, so they must be in place
    // before the sum is taken.
    put(148, "        ");
    put(156, "0");
    // The explicit length keeps the zero byte, which a plain literal would lose.
    put(257, QByteArray("ustar\0", 6));
    put(263, "00");
    unsigned sum = 0;
    for (const char byte : header)
        sum += static_cast<unsigned char>(byte);
    // Six octal digits, a zero byte and a space: a sum of 4000 becomes 007640.
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));

    std::unique_ptr<::archive, WriterDeleter> writer(archive_write_new());
    archive_write_add_filter_xz(writer.get());
    // The raw format adds no header or padding of its own, so the bytes above reach the xz filter
    // unchanged.
    archive_write_set_format_raw(writer.get());
    QByteArray buffer(1 << 16, '\0');
    size_t used = 0;
    archive_write_open_memory(writer.get(), buffer.data(), static_cast<size_t>(buffer.size()),
                              &used);
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_write_header(writer.get(), entry.get());
    const QByteArray body = header + QByteArray(4096, 'x');
    archive_write_data(writer.get(), body.constData(), static_cast<size_t>(body.size()));
    archive_write_close(writer.get());
    buffer.truncate(static_cast<qsizetype>(used));
    return buffer;
}

QByteArray UpdateRelease::programScript(qint64 build)
{
    return "#!/bin/sh\necho " + QByteArray::number(build) + "\n";
}

QByteArray UpdateRelease::programArchive(qint64 build)
{
    // The script needs its execute bits to be run once unpacked; the text file keeps the default
    // mode.
    return archive({{QStringLiteral("bin/ondrel"), programScript(build), Entry::Kind::file, 0755},
                    {QStringLiteral("share/ondrel/readme.txt"), "Ondrel"}});
}

// The link target is relative: for build 7, `current` points to `7` beside it. An existing
// `current` makes this return false, since symlink() does not replace anything.
bool UpdateRelease::installFirstBuild(const QString &root, qint64 build)
{
    const QString folder = root + QLatin1Char('/') + QString::number(build);
    if (!QDir().mkpath(folder + QStringLiteral("/bin")))
        return false;
    QFile program(folder + QStringLiteral("/bin/ondrel"));
    if (!program.open(QIODevice::WriteOnly) || program.write(programScript(build)) < 0)
        return false;
    // Linux refuses to run a program that is still open for writing.
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ::chmod(QFile::encodeName(root).constData(), 0755) == 0 &&
           ::symlink(QByteArray::number(build).constData(),
                     QFile::encodeName(root + QStringLiteral("/current")).constData()) == 0;
}
