/*
 * Holds at most one dlopen handle: loading replaces the library held before, lookups need a loaded
 * one, and destruction closes it, so an address resolved here must not be used after that.
 */
#include "outside/host/PluginLibrary.h"

#include <dlfcn.h>

namespace outside::host {

PluginLibrary::~PluginLibrary() {
    Unload();
}

bool PluginLibrary::Load(const QString& path, QString* error) {
    Unload();
    // Local binding: each plug-in keeps its own symbols, as separate libraries of a host do.
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr && error) {
        *error = QString::fromLocal8Bit(dlerror());
    }
    return handle_ != nullptr;
}

void* PluginLibrary::Resolve(const char* name, QString* error) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // Clears any older error text, so that the dlerror() call below can only describe this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr && error) {
        const char* text = dlerror();
        *error = text ? QString::fromLocal8Bit(text) : QStringLiteral("%1 not found").arg(QString::fromLatin1(name));
    }
    return address;
}

void PluginLibrary::Unload() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace outside::host
