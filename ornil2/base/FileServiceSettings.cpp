/*
 * Holds one process-wide pointer to the settings in force, and falls back to a default object
 * beside it while that pointer is null; nothing here owns or deletes the installed object.
 */
#include "ornil2/base/FileServiceSettings.h"

namespace ornil2 {

namespace {

struct SettingsSlot {
    FileServiceSettings defaults;
    FileServiceSettings* installed = nullptr;
};

SettingsSlot& settingsSlot() {
    static SettingsSlot slot;
    return slot;
}

} // namespace

FileServiceSettings& GetFileServiceSettings() {
    SettingsSlot& slot = settingsSlot();
    return slot.installed ? *slot.installed : slot.defaults;
}

void SetFileServiceSettings(FileServiceSettings* settings) { settingsSlot().installed = settings; }

} // namespace ornil2
