/*
 * Keeps registered extensions by address, emits Changed only when the list really alters, and lets
 * a set withdraw its own extensions before freeing them.
 */
#include "materials/space/ExtensionRegistry.h"

#include "materials/foundation/Exception.h"

#include <algorithm>

namespace materials {

TExtensionRegistry::~TExtensionRegistry() = default;

void TExtensionRegistry::Add(IExtension& extension) {
    if (std::find(extensions_.begin(), extensions_.end(), &extension) != extensions_.end()) return;
    const QString id = extension.Id();
    for (const IExtension* registered : extensions_)
        if (registered->Id() == id)
            throw EMaterialsError(QStringLiteral("Расширение с идентификатором \"%1\" уже зарегистрировано.").arg(id));
    extensions_.push_back(&extension);
    emit Changed();
}

void TExtensionRegistry::Remove(IExtension& extension) {
    const auto it = std::find(extensions_.begin(), extensions_.end(), &extension);
    if (it == extensions_.end()) return;
    extensions_.erase(it);
    emit Changed();
}

TExtensionSet::~TExtensionSet() {
    // Unregistering comes before pop_back frees the object, so a handler of Changed finds no
    // pointer to a freed extension in the registry.
    while (!owned_.empty()) {
        registry_.Remove(*owned_.back());
        owned_.pop_back();
    }
}

}  // namespace materials
