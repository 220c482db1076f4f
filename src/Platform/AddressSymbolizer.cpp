/*
 * Runs addr2line once for the whole batch of addresses and pairs its output lines with them by
 * position. The call blocks until the tool ends or the time limit passes, and any failure of the
 * run gives an empty result.
 */
#include "Platform/AddressSymbolizer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace {

constexpr int timeoutMilliseconds = 30'000;

} // namespace

QHash<quint64, QString> AddressSymbolizer::functionNames(const QString &modulePath,
                                                         const QList<quint64> &addresses)
{
    const QFileInfo module(modulePath);
    if (addresses.isEmpty() || !module.isAbsolute() || !module.isFile())
        return {};
    QStringList arguments{QStringLiteral("--functions"), QStringLiteral("--demangle"),
                          QStringLiteral("--exe"), modulePath};
    for (const quint64 address : addresses)
        arguments.append(QStringLiteral("0x") + QString::number(address, 16));
    QProcess addr2line;
    // Keeps error messages out of the output, where an extra line would shift the pairing.
    addr2line.setProcessChannelMode(QProcess::SeparateChannels);
    addr2line.start(QStringLiteral("addr2line"), arguments, QIODevice::ReadOnly);
    // Also false when the program could not be started.
    if (!addr2line.waitForFinished(timeoutMilliseconds)) {
        addr2line.kill();
        // Waits for the killed process to end before its QProcess is destroyed.
        addr2line.waitForFinished();
        return {};
    }
    if (addr2line.exitStatus() != QProcess::NormalExit || addr2line.exitCode() != 0)
        return {};
    // Two lines an address: the function, then the source place.
    const QStringList lines =
        QString::fromUtf8(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
    QHash<quint64, QString> names;
    for (qsizetype index = 0; index < addresses.size() && 2 * index < lines.size(); ++index) {
        const QString name = lines.at(2 * index).trimmed();
        if (!name.isEmpty() && name != QStringLiteral("??"))
            names.insert(addresses.at(index), name);
    }
    return names;
}
