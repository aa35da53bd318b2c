#pragma once
// The services of other subsystems that the business model's code calls, one interface per concern, whose own
// members are what the model does while no subsystem above serves the concern. The object space owns one
// TModelServices, with the model's own answers until a subsystem installs its own; its system hands it to the
// model's code (ModelServicesOf). A system no object space owns keeps one of its own, made on first use: two systems
// in one process never share services.
//
//   TModelServices& services = space.Services();              // or ModelServicesOf(system)
//   TInstalledService<UnitConversionServices> units(services, myUnits);   // taken away when `units` goes
//   ModelServicesOf(object).Units().ToBasicUnit(object, value, result);

#include "materials/model/ClassifierServices.h"
#include "materials/model/CodificationServices.h"
#include "materials/model/ConfigurationFilterServices.h"
#include "materials/model/DesignationServices.h"
#include "materials/model/FollowUpServices.h"
#include "materials/model/ObjectLookupServices.h"
#include "materials/model/PresentationServices.h"
#include "materials/model/UnitConversionServices.h"
#include "platform/objectmodel/System.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace materials {

class TServiceInstalls;

// One concern's services in a TModelServices: the model's own and what is installed over them, the last on top.
template <class Concern>
struct TModelServiceSlot {
    mutable Concern own;
    std::vector<Concern*> installed;
};

class TModelServices : public om::SystemServices,
                       public TServiceChain<UnitConversionServices>,
                       public TServiceChain<ObjectLookupServices>,
                       public TServiceChain<DesignationServices>,
                       public TServiceChain<ClassifierServices>,
                       public TServiceChain<CodificationServices>,
                       public TServiceChain<PresentationServices>,
                       public TServiceChain<FollowUpServices>,
                       public TServiceChain<ConfigurationFilterServices> {
public:
    TModelServices();
    ~TModelServices() override;
    TModelServices(const TModelServices&) = delete;
    TModelServices& operator=(const TModelServices&) = delete;

    // What serves each concern now: the services installed last, else the model's own.
    UnitConversionServices& Units() const { return Get<UnitConversionServices>(); }
    ObjectLookupServices& Lookups() const { return Get<ObjectLookupServices>(); }
    DesignationServices& Designations() const { return Get<DesignationServices>(); }
    ClassifierServices& Classifier() const { return Get<ClassifierServices>(); }
    CodificationServices& Codification() const { return Get<CodificationServices>(); }
    PresentationServices& Presentation() const { return Get<PresentationServices>(); }
    FollowUpServices& FollowUps() const { return Get<FollowUpServices>(); }
    ConfigurationFilterServices& Filters() const { return Get<ConfigurationFilterServices>(); }

    template <class Concern>
    Concern& Get() const {
        const Slot<Concern>& slot = std::get<Slot<Concern>>(slots_);
        return slot.installed.empty() ? slot.own : *slot.installed.back();
    }
    // The services installed first, below the others (the model's own when none is installed).
    template <class Concern>
    Concern& Bottom() const {
        const Slot<Concern>& slot = std::get<Slot<Concern>>(slots_);
        return slot.installed.empty() ? slot.own : *slot.installed.front();
    }
    // Whether a subsystem installed services of the concern.
    template <class Concern>
    bool HasInstalled() const {
        return !std::get<Slot<Concern>>(slots_).installed.empty();
    }
    // A subsystem's own over what is installed, and taken away again (from wherever it is: what was installed over
    // it hands on to what was below it from then on). TInstalledService does both.
    template <class Concern>
    void Install(Concern& services) {
        std::get<Slot<Concern>>(slots_).installed.push_back(&services);
    }
    template <class Concern>
    void Uninstall(Concern& services) {
        std::vector<Concern*>& installed = std::get<Slot<Concern>>(slots_).installed;
        for (auto it = installed.rbegin(); it != installed.rend(); ++it)
            if (*it == &services) {
                installed.erase(std::next(it).base());
                return;
            }
    }
    // Stateless services that serve a system for good (an engine's one instance for every space), installed below
    // every other services of the concern unless they are there already: what a test or an object space installs
    // over them keeps its place.
    template <class Concern>
    void InstallBelow(Concern& services) {
        std::vector<Concern*>& installed = std::get<Slot<Concern>>(slots_).installed;
        if (std::find(installed.begin(), installed.end(), &services) == installed.end())
            installed.insert(installed.begin(), &services);
    }
    // Own made from the arguments and installed below every other services of the concern for as long as these
    // services live (what a subsystem installs once for a system it does not own: a test's, a catalog file's).
    template <class Concern, class Own, class... Args>
    Own& Keep(Args&&... args);

    UnitConversionServices& Below(const UnitConversionServices& above) const override { return BelowOf(above); }
    ObjectLookupServices& Below(const ObjectLookupServices& above) const override { return BelowOf(above); }
    DesignationServices& Below(const DesignationServices& above) const override { return BelowOf(above); }
    ClassifierServices& Below(const ClassifierServices& above) const override { return BelowOf(above); }
    CodificationServices& Below(const CodificationServices& above) const override { return BelowOf(above); }
    PresentationServices& Below(const PresentationServices& above) const override { return BelowOf(above); }
    FollowUpServices& Below(const FollowUpServices& above) const override { return BelowOf(above); }
    ConfigurationFilterServices& Below(const ConfigurationFilterServices& above) const override {
        return BelowOf(above);
    }

private:
    template <class Concern>
    using Slot = TModelServiceSlot<Concern>;
    template <class Concern>
    Concern& BelowOf(const Concern& above) const {
        const Slot<Concern>& slot = std::get<Slot<Concern>>(slots_);
        for (size_t i = slot.installed.size(); i-- > 1;)
            if (slot.installed[i] == &above) return *slot.installed[i - 1];
        return slot.own;
    }
    std::tuple<Slot<UnitConversionServices>, Slot<ObjectLookupServices>, Slot<DesignationServices>,
               Slot<ClassifierServices>, Slot<CodificationServices>, Slot<PresentationServices>,
               Slot<FollowUpServices>, Slot<ConfigurationFilterServices>>
        slots_;
    // After the slots: what it keeps is taken out of them before they go.
    std::unique_ptr<TServiceInstalls> kept_;
};

// One subsystem's services of a concern installed while the object lives; what was installed before serves again
// when it goes.
template <class Concern>
class TInstalledService {
public:
    TInstalledService(TModelServices& services, Concern& own) : services_(services), own_(own) {
        services_.Install<Concern>(own_);
    }
    ~TInstalledService() { services_.Uninstall<Concern>(own_); }
    TInstalledService(const TInstalledService&) = delete;
    TInstalledService& operator=(const TInstalledService&) = delete;

private:
    TModelServices& services_;
    Concern& own_;
};

// The services of several concerns a subsystem makes and installs, each given back and freed in the reverse order of
// their coming when the set goes (a binding's member).
//
//   TServiceInstalls installs;
//   installs.Add<PresentationServices, TMyPresentation>(services, services);   // a Forward, on the services' chain
class TServiceInstalls {
public:
    TServiceInstalls() = default;
    ~TServiceInstalls() { Clear(); }
    TServiceInstalls(const TServiceInstalls&) = delete;
    TServiceInstalls& operator=(const TServiceInstalls&) = delete;

    // Own made from the arguments and installed as the services' Concern.
    template <class Concern, class Own, class... Args>
    Own& Add(TModelServices& services, Args&&... args) {
        auto install = std::make_unique<Install<Concern, Own>>(services, std::forward<Args>(args)...);
        Own& own = install->own;
        installs_.push_back(std::move(install));
        return own;
    }
    void Clear() {
        while (!installs_.empty()) installs_.pop_back();
    }

private:
    struct Installed {
        virtual ~Installed() = default;
    };
    template <class Concern, class Own>
    struct Install : Installed {
        template <class... Args>
        explicit Install(TModelServices& services, Args&&... args)
            : own(std::forward<Args>(args)...), installed(services, own) {}
        Own own;
        TInstalledService<Concern> installed;
    };
    std::vector<std::unique_ptr<Installed>> installs_;
};

template <class Concern, class Own, class... Args>
Own& TModelServices::Keep(Args&&... args) {
    if (!kept_) kept_ = std::make_unique<TServiceInstalls>();
    Own& own = kept_->Add<Concern, Own>(*this, std::forward<Args>(args)...);
    // Below the others: it was pushed last.
    std::vector<Concern*>& installed = std::get<Slot<Concern>>(slots_).installed;
    std::rotate(installed.begin(), installed.end() - 1, installed.end());
    return own;
}

// The services of the system: its owner's (the object space's), else the ones the system keeps, made with the
// model's own answers on first use.
TModelServices& ModelServicesOf(om::System& system);
TModelServices& ModelServicesOf(const om::Object& object);
// The same without making any: none while nobody gave the system services.
TModelServices* FindModelServices(const om::System& system);

}  // namespace materials
