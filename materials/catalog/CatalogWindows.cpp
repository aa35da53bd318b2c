#include "materials/catalog/CatalogWindows.h"

#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/model/ModelHelpers.h"

#include <functional>
#include <utility>

namespace materials {

namespace {

template <typename F>
bool WithCatalogSpace(om::Object& object, F&& run) {
    return RunWithCatalogSpace(object, std::function<bool(TCatalogSpace&)>(std::forward<F>(run)));
}

}  // namespace

void InstallCatalogObjectWindows() {
    InstallGlossaryLink();
    InstallTypoSizeWindows();
    InstallSortamentExWizard();
    RegisterObjectWindow(QStringLiteral("AbsTreeNode"), [](om::Object& node, bool update) {
        return WithCatalogSpace(node, [&](TCatalogSpace& space) {
            om::Object* domain = update && node.isA(u"PropDefGroup") ? LinkOf(&node, u"propDefDomain") : nullptr;
            return ExecuteGroupWizard(space, update ? 1 : 2, node.classInfo().name, false, domain,
                                      LinkOf(&node, u"partOf"), &node) != nullptr;
        });
    });
    RegisterObjectWindow(QStringLiteral("Material"), [](om::Object& material, bool update) {
        return WithCatalogSpace(material, [&](TCatalogSpace& space) {
            return ExecuteMaterialWizard(space, update ? 1 : 2, &material, false, LinkOf(&material, u"partOf")) !=
                   nullptr;
        });
    });
    SelectWizards().Material = ExecuteMaterialWizard;
    RegisterObjectWindow(QStringLiteral("GOST_Proxy"), [](om::Object& proxy, bool update) {
        return WithCatalogSpace(proxy, [&](TCatalogSpace& space) {
            return ExecuteDocumWizard(space, update ? 1 : 2, &proxy, false, LinkOf(&proxy, u"partOf")) != nullptr;
        });
    });
    // A document informs through its first section.
    RegisterObjectWindow(QStringLiteral("GOST"), [](om::Object& document, bool) {
        return WithCatalogSpace(document, [&](TCatalogSpace& space) {
            for (om::Object* proxy : space.ListOf(&document, u"gost_Proxy"))
                if (!proxy->isDeleted())
                    return ExecuteDocumWizard(space, 2, proxy, false, LinkOf(proxy, u"partOf")) != nullptr;
            return false;
        });
    });
    SelectWizards().Document = ExecuteDocumWizard;
    RegisterObjectWindow(QStringLiteral("Sortament"), [](om::Object& sortament, bool update) {
        return WithCatalogSpace(sortament, [&](TCatalogSpace& space) {
            return ExecuteSortamentWizard(space, update ? 1 : 2, &sortament, LinkOf(&sortament, u"partOf")) != nullptr;
        });
    });
    SelectWizards().Sortament = ExecuteSortamentLeafWizard;
    RegisterObjectWindow(QStringLiteral("SortamentMember"), [](om::Object& member, bool update) {
        return WithCatalogSpace(member, [&](TCatalogSpace& space) {
            return ExecuteSortamentMemberWizard(space, update ? 1 : 2, &member, false, LinkOf(&member, u"partOf")) !=
                   nullptr;
        });
    });
    SelectWizards().SortamentMember = ExecuteSortamentMemberWizard;
    RegisterObjectWindow(QStringLiteral("Supplier"), [](om::Object& supplier, bool update) {
        return WithCatalogSpace(supplier, [&](TCatalogSpace& space) {
            return ExecuteSupplierWizard(space, update ? 1 : 2, &supplier, false, LinkOf(&supplier, u"partOf")) !=
                   nullptr;
        });
    });
}

}  // namespace materials
