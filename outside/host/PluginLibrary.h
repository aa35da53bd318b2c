#pragma once

// The host's side of a plug-in call: load the library by path, find the export, call it.

#include <QString>

namespace outside::host {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // False with `error` set when the library cannot be loaded.
    bool Load(const QString& path, QString* error);
    // The export's address, or null with `error` set.
    void* Resolve(const char* name, QString* error) const;
    void Unload();

private:
    void* handle_ = nullptr;
};

}  // namespace outside::host
