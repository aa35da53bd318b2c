#pragma once

// Start-up, shut-down and the export call of the V-belt plug-in.

#include "plugins/drivax/DriveState.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace plugins::drivax {

class MainWindow;

// Library load: folders, dictionary and captions.
void StartUpDrivax(DriveState& state, const QString& moduleFolder);
// Library unload.
void ShutDownDrivax(DriveState& state);

// One call of the export (see DrivaxAbi.h). `shown` is called with the main window before it is shown
// modally (the tests drive the dialogue from there). Never throws.
int RunDrivaxCalc(DriveState& state, void* parentWindow, char* dataPath, std::size_t bufferSize,
                  const std::function<void(MainWindow&)>& shown = {}) noexcept;

}  // namespace plugins::drivax
