/*
 * Connects the designation functions to the model services, for good through
 * InstallDesignationServices or for the life of a TPropertiesBinding on an object space. Both ways
 * share one stateless engine, add the plain-text presentation, register the designation follow-up
 * that feeds the builder's queue, and set the program-wide sources. The binding also chains itself
 * into the space's activation and rebind callbacks, and its destructor takes these connections
 * back.
 */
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

namespace {

// The engine's designations; the values and keys of typo-sizes are the model's own. Holds no state: one serves every
// object space.
class TDesignationEngine : public DesignationServices {
public:
    bool BuildsDesignations() const override { return true; }
    QString BuildDesignation(om::Object& object, int mode) override { return materials::BuildDesignation(&object, mode); }
    QString DesignationSchema(om::Object& pattern) override {
        return GetDesignationSchema(ModelCast<TDesignationPattern>(&pattern));
    }
    void RecalculateDesignations(om::Object& pattern, bool updateDatabase) override {
        RecalculatePatternDesignations(ModelCast<TDesignationPattern>(&pattern), updateDatabase);
    }
    QImage DesignationBitmap(om::Object& object) override { return GetDesignationBitmap(&object); }
    QByteArray SortamentExOrder(om::Object& instance) override {
        return GetSortamentExOrderKey(ModelCast<TSortamentEx>(&instance)).toUtf8();
    }
};

// A function-local static, created at first use and shared by the services that refer to it.
DesignationServices& designationEngine() {
    static TDesignationEngine engine;
    return engine;
}

// The plain text of descriptions; the rest of the presentation as it was.
class TRichTextPresentation : public PresentationServices::Forward {
public:
    using Forward::Forward;
    QString RichTextToPlainText(const QByteArray& blob) override { return materials::RichTextToPlainText(blob); }
};

void registerDesignationList(TModelServices& services) {
    services.FollowUps().Register(TFollowUpList::Designation,
                                  [](om::Object& object) { GetDesignationBuilder().AddObject(&object); });
}

// What the engine gives the whole program.
void installProgramWide() {
    SetFieldDefImageIndexSource([](om::Object& field) { return GetFieldDefImageIndex(ModelCast<TFieldDef>(&field)); });
    RegisterMaterialsGlossary();
}

}  // namespace

void InstallDesignationServices(TModelServices& services) {
    services.InstallBelow<DesignationServices>(designationEngine());
    // The type test prevents a second rich-text layer when the services are installed again.
    // Bottom is asked after HasInstalled has confirmed there is one.
    if (!services.HasInstalled<PresentationServices>() ||
        !dynamic_cast<TRichTextPresentation*>(&services.Bottom<PresentationServices>()))
        services.Keep<PresentationServices, TRichTextPresentation>(services);
    registerDesignationList(services);
    installProgramWide();
}

void InstallDesignationServices(om::System& system) { InstallDesignationServices(ModelServicesOf(system)); }

// The earlier callbacks are copied here, before the body replaces them, so that the new ones can
// call them.
TPropertiesBinding::TPropertiesBinding(TObjectSpace& space)
    : space_(space), previousActivate_(space.OnActivate), previousRebind_(space.OnRebind),
      designations_(space.Services(), designationEngine()) {
    TModelServices& services = space_.Services();
    installs_.Add<PresentationServices, TRichTextPresentation>(services, services);
    registerDesignationList(services);
    installProgramWide();
    // Both callbacks capture this, so the binding must not outlive the space, and its destructor
    // must put the old ones back.
    space_.OnActivate = [this](TObjectSpace& activated) {
        InitDesignationTexts();
        if (previousActivate_) previousActivate_(activated);
    };
    // The queue held objects of the system that the reload replaced.
    space_.OnRebind = [this](TObjectSpace& rebound) {
        // Emptied before the earlier handler runs, so that handler finds no stale objects in the
        // queue.
        GetDesignationBuilder().Clear();
        if (previousRebind_) previousRebind_(rebound);
    };
    // A space that is already active has had its activation, so the texts are prepared here.
    if (space_.IsActive()) InitDesignationTexts();
}

// Restores the saved callbacks as they were at construction; several bindings on one space must
// therefore end in reverse order.
TPropertiesBinding::~TPropertiesBinding() {
    space_.OnActivate = previousActivate_;
    space_.OnRebind = previousRebind_;
    space_.Services().FollowUps().Unregister(TFollowUpList::Designation);
    installs_.Clear();
    SetFieldDefImageIndexSource(nullptr);
    GetDesignationBuilder().Clear();
}

}  // namespace materials
