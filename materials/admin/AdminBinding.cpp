#include "materials/admin/AdminBinding.h"

#include "materials/admin/ApplyAbility.h"
#include "materials/admin/ApplyUpdates.h"
#include "materials/admin/CanDeleteGroup.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/CompositeTools.h"
#include "materials/admin/UpdateDataBase.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/space/ObjectSpace.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/foundation/Exception.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"

#include "platform/objectmodel/ocl/Interpreter.h"

namespace materials {

namespace {

const TFollowUpList kAdminLists[] = {TFollowUpList::Applicability, TFollowUpList::Rename, TFollowUpList::Composites,
                                     TFollowUpList::ReleaseCategories};

class TAdminDeletion : public IObjectDeletion {
public:
    bool DeleteObjectWithCheck(om::Object& object, om::Object* extra, bool deleteMode, const QString& question,
                               bool showWindow, int askMode) override {
        return materials::DeleteObjectWithCheck(&object, extra, deleteMode, question, showWindow, askMode);
    }
    bool DeleteTreeObjectWithCheck(om::Object& group, bool ask) override {
        return materials::DeleteTreeObjectWithCheck(&group, ask);
    }
};

}  // namespace

void InstallAdminFollowUpLists(TModelServices& services) {
    FollowUpServices& lists = services.FollowUps();
    lists.Register(
        TFollowUpList::Applicability, [](om::Object& object) { GetApplyAbilityList().AddMaterial(&object, false); },
        [](om::Object& object) { GetApplyAbilityList().Remove(&object); });
    // Objects about to be deleted and changed enumeration items: every instance they may name, whatever changed.
    lists.Register(TFollowUpList::Rename, [](om::Object& object) {
        try {
            RenameSortamentExList().CollectAffected(&object, true);
        } catch (const om::ocl::Error&) {
            // nothing to rename through an expression the objects cannot answer
        }
    });
    lists.Register(
        TFollowUpList::Composites, [](om::Object& object) { GetApplyCompositeList().AddWithParents(&object); },
        [](om::Object& object) { GetApplyCompositeList().Remove(&object); });
    // A deleted object takes back the references its categories gave to the objects it reached.
    lists.Register(TFollowUpList::ReleaseCategories, [](om::Object& object) {
        if (auto* selectable = ModelCast<TSelectedAbleObject>(&object)) ReleaseAdmCategories(selectable);
    });
}

void UninstallAdminFollowUpLists(TModelServices& services) {
    for (const TFollowUpList list : kAdminLists) services.FollowUps().Unregister(list);
}

void InstallAdminDeletion(TExtensionSet& into) { into.Add<TAdminDeletion>(); }

void InstallAdminWizardQuestions(TExtensionSet& into) {
    // Mode 1: the material becomes applicable; 0: it stops being so. The answer: go on.
    into.Add<TOpener>(extid::ApplicabilityConfirm, [](TOpenRequest& request) {
        if (!request.Start) return false;
        return request.Mode == 1 ? ConfirmMaterialAbilityOn(request.Start) : ConfirmMaterialAbilityOff(request.Start);
    });
}

TAdminBinding::TAdminBinding(TObjectSpace& space)
    : space_(space),
      previousApplyUpdates_(space.OnApplyUpdates),
      previousRebind_(space.OnRebind),
      previousActivate_(space.OnActivate),
      previousUpdate_(space.RunDatabaseUpdate),
      extensions_(space.Extensions()) {
    InstallAdminFollowUpLists(space_.Services());
    InstallAdminDeletion(extensions_);
    InstallAdminWizardQuestions(extensions_);
    space_.OnApplyUpdates = [this] {
        ExecuteApplyUpdates(space_);
        if (previousApplyUpdates_) previousApplyUpdates_();
    };
    space_.RunDatabaseUpdate = [](TObjectSpace& connecting) { return RunDatabaseUpdate(connecting); };
    // The rename list writes names on a connection of its own to the same catalog, opened when it first writes;
    // without one it renames through the model.
    const auto connectRenames = [](TObjectSpace& activated) {
        RenameSortamentExList().SetConnection(activated.Connection());
    };
    space_.OnActivate = [this, connectRenames](TObjectSpace& activated) {
        if (previousActivate_) previousActivate_(activated);
        connectRenames(activated);
    };
    if (space_.IsActive()) connectRenames(space_);
    // The lists held objects of the system that the reload replaced.
    space_.OnRebind = [this](TObjectSpace& rebound) {
        GetApplyAbilityList().Clear();
        GetApplyCompositeList().Clear();
        RenameSortamentExList().Forget();
        if (previousRebind_) previousRebind_(rebound);
    };
}

TAdminBinding::~TAdminBinding() {
    space_.OnApplyUpdates = previousApplyUpdates_;
    space_.OnRebind = previousRebind_;
    space_.OnActivate = previousActivate_;
    space_.RunDatabaseUpdate = previousUpdate_;
    UninstallAdminFollowUpLists(space_.Services());
    GetApplyAbilityList().Clear();
    GetApplyCompositeList().Clear();
    RenameSortamentExList().Forget();
    // The list's own connection goes with the object space it was opened for.
    RenameSortamentExList().SetConnection({});
}

}  // namespace materials
