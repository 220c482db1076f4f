#pragma once

#include <QString>

// Shows a file or folder in the desktop's file manager.
class FileRevealService
{
public:
    virtual ~FileRevealService() = default;
    virtual void reveal(const QString &path) = 0;
};
