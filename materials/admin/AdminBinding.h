#pragma once
// Plugs the administration into the model and the object space: the model's follow-up lists "applicability",
// "composites" and "rename" feed the applicability, composite and sortament-instance rename lists (the last given
// its own connection to the catalog at activation), the model's deletion services delete with a check of
// links, and every commit or save that leaves no undo block open
// runs the follow-up window "Анализ изменений"; an older catalog is offered the database update when the object
// space connects. It restores what it replaced when it goes.
//
//   TObjectSpace space; TModelServicesBinding model(space); TPropertiesBinding properties(space);
//   TAdminBinding admin(space);

#include "materials/model/DeletionServices.h"
#include "materials/model/FollowUpServices.h"
#include "materials/space/ExtensionRegistry.h"

#include <functional>

namespace materials {

class TObjectSpace;

// The follow-up lists alone (process-wide, idempotent): for a catalog without an object space.
void InstallAdminFollowUpLists();
// The model's deletion services (deleteObjectWithCheck, deleteTreeObjectWithCheck), process-wide, idempotent.
void InstallAdminDeletion();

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
    FollowUpServices previousFollowUps_;
    DeletionServices previousDeletion_;
    // The wizards' questions, registered while the binding lives.
    TExtensionSet extensions_;
};

}  // namespace materials
