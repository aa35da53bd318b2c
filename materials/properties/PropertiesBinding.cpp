#include "materials/properties/PropertiesBinding.h"

#include "materials/forms/TreeViewManager.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/properties/MaterialsGlossary.h"
#include "materials/properties/RichText.h"

namespace materials {

void InstallDesignationServices() {
    DesignationServices& services = DesignationServices::Installed();
    services.buildDesignation = [](om::Object& object, int mode) { return BuildDesignation(&object, mode); };
    services.designationSchema = [](om::Object& pattern) {
        return GetDesignationSchema(ModelCast<TDesignationPattern>(&pattern));
    };
    services.recalculateDesignations = [](om::Object& pattern, bool updateDatabase) {
        RecalculatePatternDesignations(ModelCast<TDesignationPattern>(&pattern), updateDatabase);
    };
    services.sortamentExOrder = [](om::Object& instance) {
        return GetSortamentExOrderKey(ModelCast<TSortamentEx>(&instance)).toUtf8();
    };
    services.designationBitmap = [](om::Object& object) { return GetDesignationBitmap(&object); };
    PresentationServices::Installed().richTextToPlainText = [](const QByteArray& blob) {
        return RichTextToPlainText(blob);
    };
    RegisterFollowUpList(QStringLiteral("designation"), [](om::Object& object) { GetDesignationBuilder().AddObject(&object); });
    SetFieldDefImageIndexSource([](om::Object& field) { return GetFieldDefImageIndex(ModelCast<TFieldDef>(&field)); });
    RegisterMaterialsGlossary();
}

TPropertiesBinding::TPropertiesBinding(TObjectSpace& space)
    : space_(space),
      previousActivate_(space.OnActivate),
      previousRebind_(space.OnRebind),
      previousDesignations_(DesignationServices::Installed()),
      previousPresentation_(PresentationServices::Installed()),
      previousFollowUps_(FollowUpServices::Installed()) {
    InstallDesignationServices();
    space_.OnActivate = [this](TObjectSpace& activated) {
        InitDesignationTexts();
        if (previousActivate_) previousActivate_(activated);
    };
    // The queue held objects of the system that the reload replaced.
    space_.OnRebind = [this](TObjectSpace& rebound) {
        GetDesignationBuilder().Clear();
        if (previousRebind_) previousRebind_(rebound);
    };
    if (space_.IsActive()) InitDesignationTexts();
}

TPropertiesBinding::~TPropertiesBinding() {
    space_.OnActivate = previousActivate_;
    space_.OnRebind = previousRebind_;
    DesignationServices& designations = DesignationServices::Installed();
    designations.buildDesignation = previousDesignations_.buildDesignation;
    designations.designationSchema = previousDesignations_.designationSchema;
    designations.recalculateDesignations = previousDesignations_.recalculateDesignations;
    designations.sortamentExOrder = previousDesignations_.sortamentExOrder;
    designations.designationBitmap = previousDesignations_.designationBitmap;
    PresentationServices::Installed().richTextToPlainText = previousPresentation_.richTextToPlainText;
    FollowUpServices& followUps = FollowUpServices::Installed();
    followUps.followUpLists = previousFollowUps_.followUpLists;
    followUps.followUpForget = previousFollowUps_.followUpForget;
    SetFieldDefImageIndexSource(nullptr);
    GetDesignationBuilder().Clear();
}

}  // namespace materials
