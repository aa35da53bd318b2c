#pragma once
// The catalog's object windows registered by class, gathered from the feature folders below the main window: the
// group wizard for every tree node, the material, document and supplier wizards (wizards), the sortament, member,
// typo-size and instance windows (sortament), and the glossary link of the document wizard (glossary).

namespace materials {

// Start-up calls it once.
void InstallCatalogObjectWindows();

}  // namespace materials
