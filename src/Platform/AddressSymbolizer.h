#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Names the functions at addresses of one program or library file, with binutils' addr2line.
class AddressSymbolizer
{
public:
    AddressSymbolizer() = delete;

    // Addresses as the file's own (the load bias taken off). An address without a name, or all of
    // them when addr2line is missing or the file is not there, is left out.
    static QHash<quint64, QString> functionNames(const QString &modulePath,
                                                 const QList<quint64> &addresses);
};
