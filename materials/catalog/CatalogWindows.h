#pragma once
// The catalog's object windows, gathered from the feature folders below the main window: registered by class (the
// group wizard for every tree node, the material, document and supplier wizards (wizards), the sortament, member,
// typo-size and instance windows (sortament)), and as extensions of the catalog's windows (the leaf wizards the trees
// and selections make new objects with, the typo-size window, the glossary link of the document wizard).

#include "materials/catalog/core/Extensions.h"

namespace materials {

// Start-up makes one for the program's registry; the extensions, the windows by class among them, leave it with the
// object.
class TCatalogWindows {
public:
    explicit TCatalogWindows(TExtensionRegistry& registry);

private:
    TExtensionSet extensions_;
};

}  // namespace materials
