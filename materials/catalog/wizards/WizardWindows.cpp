/*
 * Ties the wizards to the classes of objects they open. Each window callback gets its catalog
 * space from RunWithCatalogSpace, runs the wizard on an object that already exists, and turns the
 * result into a bool: true when the wizard hands an object back, false when it is cancelled or
 * there is no space to run in. The wizards' mode comes from the update flag, 1 to change and 2 to
 * inform, except for whole documents.
 */
#include "materials/catalog/wizards/WizardWindows.h"

#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelHelpers.h"

namespace materials {

void InstallWizardWindows(TExtensionSet& into) {
    into.Add<TObjectWindow>(QStringLiteral("AbsTreeNode"), [](om::Object& node, bool update) {
        return RunWithCatalogSpace(node, [&](TCatalogSpace& space) {
            // The domain goes along only when a PropDefGroup is being changed; when informing, and
            // for nodes of other classes, the wizard gets null.
            om::Object* domain = update && node.isA(u"PropDefGroup") ? LinkOf(&node, u"propDefDomain") : nullptr;
            return ExecuteGroupWizard(space, update ? 1 : 2, node.classInfo().name, false, domain,
                                      LinkOf(&node, u"partOf"), &node) != nullptr;
        });
    });
    into.Add<TObjectWindow>(QStringLiteral("Material"), [](om::Object& material, bool update) {
        return RunWithCatalogSpace(material, [&](TCatalogSpace& space) {
            return ExecuteMaterialWizard(space, update ? 1 : 2, &material, false, LinkOf(&material, u"partOf")) !=
                   nullptr;
        });
    });
    // The function itself is handed over, so its parameters must keep the order of TLeafWizard:
    // space, edit mode, object, make persistent, parent group.
    RegisterLeafWizard(into, QStringLiteral("Material"), ExecuteMaterialWizard);
    into.Add<TObjectWindow>(QStringLiteral("GOST_Proxy"), [](om::Object& proxy, bool update) {
        return RunWithCatalogSpace(proxy, [&](TCatalogSpace& space) {
            return ExecuteDocumWizard(space, update ? 1 : 2, &proxy, false, LinkOf(&proxy, u"partOf")) != nullptr;
        });
    });
    // A document informs through its first section.
    into.Add<TObjectWindow>(QStringLiteral("GOST"), [](om::Object& document, bool) {
        return RunWithCatalogSpace(document, [&](TCatalogSpace& space) {
            // The loop returns at the first section that is not deleted, so later ones are never
            // opened. With no section, or only deleted ones, it falls through to false and no
            // window appears.
            for (om::Object* proxy : space.ListOf(&document, u"gost_Proxy"))
                if (!proxy->isDeleted())
                    return ExecuteDocumWizard(space, 2, proxy, false, LinkOf(proxy, u"partOf")) != nullptr;
            return false;
        });
    });
    RegisterLeafWizard(into, QStringLiteral("GOST_Proxy"), ExecuteDocumWizard);
    into.Add<TObjectWindow>(QStringLiteral("Supplier"), [](om::Object& supplier, bool update) {
        return RunWithCatalogSpace(supplier, [&](TCatalogSpace& space) {
            return ExecuteSupplierWizard(space, update ? 1 : 2, &supplier, false, LinkOf(&supplier, u"partOf")) !=
                   nullptr;
        });
    });
}

}  // namespace materials
