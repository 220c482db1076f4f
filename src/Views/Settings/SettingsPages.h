#pragma once

// The one place where each settings page hands its maker to the settings window.
namespace SettingsPages {

void registerAll();

} // namespace SettingsPages
