#pragma once

#include "Platform/FileRevealService.h"

// Asks the file manager over D-Bus to select the item; without one that answers, opens the folder
// that holds it (or the folder itself).
class DesktopFileReveal : public FileRevealService
{
public:
    void reveal(const QString &path) override;
};
