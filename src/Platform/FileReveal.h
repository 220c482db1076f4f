#pragma once

#include <QString>

// Shows one file or folder in the member's file manager, selected where the file manager can.
class FileReveal
{
public:
    // The desktop's FileManager1 service, else the folder that holds it opened.
    static void reveal(const QString &path);
};
