#include "materials/catalog/CatalogWindows.h"

#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"

namespace materials {

void InstallCatalogObjectWindows() {
    InstallGlossaryLink();
    InstallSortamentWindows();
    InstallWizardWindows();
}

}  // namespace materials
