#pragma once

#include <QString>

// The texts of the Startup section that depend on a value.
namespace StartupTexts {

// How the background-sync picker shows an interval of the given minutes.
QString intervalLabel(int minutes);

} // namespace StartupTexts
