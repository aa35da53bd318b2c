/*
 * Constructing the object runs three installers in turn on one extension set bound to the given
 * registry: glossary link, sortament windows, wizards.
 */
#include "materials/catalog/CatalogWindows.h"

#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"

namespace materials {

TCatalogWindows::TCatalogWindows(TExtensionRegistry& registry) : extensions_(registry) {
    InstallGlossaryLink(extensions_);
    InstallSortamentWindows(extensions_);
    InstallWizardWindows(extensions_);
}

}  // namespace materials
