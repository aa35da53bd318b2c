/*
 * Binds the sortament classes to the windows that open for them. The typo-size and instance
 * windows install themselves; the sortament and its member get a window callback and a leaf wizard
 * each.
 */
#include "materials/catalog/sortament/SortamentWindows.h"

#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelHelpers.h"

namespace materials {

void InstallSortamentWindows(TExtensionSet& into) {
    InstallTypoSizeWindows(into);
    InstallSortamentWizards(into);
}

void InstallSortamentWizards(TExtensionSet& into) {
    InstallSortamentExWizard(into);
    // The callback runs the wizard inside a catalog space made for the object, with edit mode 1
    // for an update and 2 otherwise. A null wizard result comes back as false.
    into.Add<TObjectWindow>(QStringLiteral("Sortament"), [](om::Object& sortament, bool update) {
        return RunWithCatalogSpace(sortament, [&](TCatalogSpace& space) {
            return ExecuteSortamentWizard(space, update ? 1 : 2, &sortament, LinkOf(&sortament, u"partOf")) != nullptr;
        });
    });
    RegisterLeafWizard(into, QStringLiteral("Sortament"), ExecuteSortamentLeafWizard);
    // Works as for the sortament; the extra false fills a parameter that only the member wizard's
    // call passes.
    into.Add<TObjectWindow>(QStringLiteral("SortamentMember"), [](om::Object& member, bool update) {
        return RunWithCatalogSpace(member, [&](TCatalogSpace& space) {
            return ExecuteSortamentMemberWizard(space, update ? 1 : 2, &member, false, LinkOf(&member, u"partOf")) !=
                   nullptr;
        });
    });
    RegisterLeafWizard(into, QStringLiteral("SortamentMember"), ExecuteSortamentMemberWizard);
}

}  // namespace materials
