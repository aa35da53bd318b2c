#pragma once
// Plugs the administration into the model and the object space: the follow-up lists "applicability", "composites",
// "rename" and "releaseCategories" of the space's model services feed the applicability, composite and
// sortament-instance rename lists (the last given its own connection to the catalog at activation) and take back
// access categories, the catalog's windows delete with a check of links through the administration's deletion
// (extid::Deletion; the automation server and the property values call it directly), and every commit or save that
// leaves no undo block open
// runs the follow-up window "Анализ изменений"; an older catalog is offered the database update when the object
// space connects. It restores what it replaced when it goes.
//
//   TObjectSpace space; TModelServicesBinding model(space); TPropertiesBinding properties(space);
//   TAdminBinding admin(space);

#include "materials/model/ModelServices.h"
#include "materials/space/ExtensionRegistry.h"

#include <functional>

namespace materials {

class TObjectSpace;

// The follow-up lists alone, registered on the services (again: replaced), and taken away: for a catalog without an
// object space.
void InstallAdminFollowUpLists(TModelServices& services);
void UninstallAdminFollowUpLists(TModelServices& services);
// The deletion with a check of links the catalog's windows find in their registry (extid::Deletion).
void InstallAdminDeletion(TExtensionSet& into);

// The material wizard's questions before a material's applicability changes ("applicability.confirm").
void InstallAdminWizardQuestions(TExtensionSet& into);

class TAdminBinding {
public:
    explicit TAdminBinding(TObjectSpace& space);
    ~TAdminBinding();
    TAdminBinding(const TAdminBinding&) = delete;
    TAdminBinding& operator=(const TAdminBinding&) = delete;

private:
    TObjectSpace& space_;
    std::function<void()> previousApplyUpdates_;
    std::function<void(TObjectSpace&)> previousRebind_;
    std::function<void(TObjectSpace&)> previousActivate_;
    std::function<bool(TObjectSpace&)> previousUpdate_;
    // The deletion and the wizards' questions, registered while the binding lives.
    TExtensionSet extensions_;
};

}  // namespace materials
