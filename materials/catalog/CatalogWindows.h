#pragma once
// The catalog's object windows registered by class, gathered from the feature folders below the main window: the
// group wizard for every tree node, the material, document, sortament, member and supplier wizards, the typo-size
// and instance windows, and the glossary link of the document wizard.

namespace materials {

// Start-up calls it once.
void InstallCatalogObjectWindows();

}  // namespace materials
