#pragma once
// Services a test stands in with for a subsystem, one routine at a time: each stand-in is installed on the model's
// services of the system under test while it lives, and a routine the test leaves unset hands on to what serves the
// concern below it (the subsystems the test bound, else the model's own). Made after what it stands over.
//
//   TStandInUnits units(ModelServicesOf(*system));
//   units.toBasicUnit = [](om::Object&, double v, double& r) { r = v / 1000; return true; };

#include "materials/model/ModelServices.h"

#include <functional>
#include <map>

namespace materials {

// The two directions are independent: a test that sets only one leaves the other to the service
// below, so a value converted there and back may pass through two different rules.
class TStandInUnits : public UnitConversionServices::Forward {
public:
    explicit TStandInUnits(TModelServices& services) : Forward(services), installed_(services, *this) {}
    // The converted value goes into result and the return value tells whether there was a
    // conversion. A routine that does not know the unit should return false and not just leave
    // result alone.
    std::function<bool(om::Object& unit, double value, double& result)> toBasicUnit, fromBasicUnit;
    bool ToBasicUnit(om::Object& unit, double value, double& result) override {
        return toBasicUnit ? toBasicUnit(unit, value, result) : Forward::ToBasicUnit(unit, value, result);
    }
    bool FromBasicUnit(om::Object& unit, double value, double& result) override {
        return fromBasicUnit ? fromBasicUnit(unit, value, result) : Forward::FromBasicUnit(unit, value, result);
    }
    UnitConversionServices& Below() const { return Next(); }

private:
    // Declared after the routines on purpose, here and in the classes below. Members are built in
    // order and destroyed in reverse, so the service is installed only while its routines exist.
    TInstalledService<UnitConversionServices> installed_;
};

class TStandInLookups : public ObjectLookupServices::Forward {
public:
    explicit TStandInLookups(TModelServices& services) : Forward(services), installed_(services, *this) {}
    std::function<om::Object*(om::System&, const QString& table, const QString& code)> findObjectByCode;
    // An empty lambda is not the same as an unset routine: it swallows the call, and the service
    // below hears nothing of it.
    std::function<void(om::Object&)> expectStored;
    om::Object* FindObjectByCode(om::System& system, const QString& table, const QString& code) override {
        return findObjectByCode ? findObjectByCode(system, table, code)
                                : Forward::FindObjectByCode(system, table, code);
    }
    void ExpectStored(om::Object& object) override {
        if (expectStored) expectStored(object);
        else Forward::ExpectStored(object);
    }

private:
    TInstalledService<ObjectLookupServices> installed_;
};

class TStandInDesignations : public DesignationServices::Forward {
public:
    explicit TStandInDesignations(TModelServices& services) : Forward(services), installed_(services, *this) {}
    // The mode is handed over as the model gave it, so a routine can answer differently for each
    // mode or check which one was asked for.
    std::function<QString(om::Object&, int mode)> buildDesignation;
    std::function<QString(om::Object&)> typoSizeItemKey;
    // Setting buildDesignation alone turns this to true, so a caller that asks before building
    // gets as far as the routine. Setting typoSizeItemKey has no influence here; without a builder
    // the service below decides.
    bool BuildsDesignations() const override { return buildDesignation || Forward::BuildsDesignations(); }
    QString BuildDesignation(om::Object& object, int mode) override {
        return buildDesignation ? buildDesignation(object, mode) : Forward::BuildDesignation(object, mode);
    }
    QString TypoSizeItemKey(om::Object& typoSize) override {
        return typoSizeItemKey ? typoSizeItemKey(typoSize) : Forward::TypoSizeItemKey(typoSize);
    }
    DesignationServices& Below() const { return Next(); }

private:
    TInstalledService<DesignationServices> installed_;
};

class TStandInClassifier : public ClassifierServices::Forward {
public:
    explicit TStandInClassifier(TModelServices& services) : Forward(services), installed_(services, *this) {}
    // The data pointer carries no type, so a routine that uses it must know what the caller of
    // that particular command passes.
    std::function<bool(om::Object&, const QString& command, const QString& value, void* data)> classifierCommand;
    // The constraints are handed on by reference, so the routine can give text back through them
    // besides its yes or no.
    std::function<bool(om::Object&, const QString& expression, const QString& key, const QString& data,
                       QString& constraints)>
        classifierValidate;
    std::function<bool(om::Object&, const QString& expression, const QString& key)> classifierCanCreate;
    std::function<void(om::Object&)> classifierApplyFilters;
    bool ExecuteCommand(om::Object& dispatcher, const QString& command, const QString& value, void* data) override {
        return classifierCommand ? classifierCommand(dispatcher, command, value, data)
                                 : Forward::ExecuteCommand(dispatcher, command, value, data);
    }
    bool ValidateValue(om::Object& dispatcher, const QString& expression, const QString& key, const QString& data,
                       QString& constraints) override {
        return classifierValidate ? classifierValidate(dispatcher, expression, key, data, constraints)
                                  : Forward::ValidateValue(dispatcher, expression, key, data, constraints);
    }
    bool CanCreateObject(om::Object& dispatcher, const QString& expression, const QString& key) override {
        return classifierCanCreate ? classifierCanCreate(dispatcher, expression, key)
                                   : Forward::CanCreateObject(dispatcher, expression, key);
    }
    void ApplyFilters(om::Object& dispatcher) override {
        if (classifierApplyFilters) classifierApplyFilters(dispatcher);
        else Forward::ApplyFilters(dispatcher);
    }

private:
    TInstalledService<ClassifierServices> installed_;
};

// The codifier has no other subsystem below it: an unset routine is the model's own.
class TStandInCodification : public CodificationServices {
public:
    // The services are needed only for the installation; with no Forward base there is no next
    // service to remember.
    explicit TStandInCodification(TModelServices& services) : installed_(services, *this) {}
    std::function<QString(om::Object&, const QString& delimiter)> composeCodificationCode;
    QString ComposeCodificationCode(om::Object& object, const QString& delimiter) override {
        // The qualified call goes straight to the base class body. An unqualified one would be
        // dispatched to this override again and never return.
        return composeCodificationCode ? composeCodificationCode(object, delimiter)
                                       : CodificationServices::ComposeCodificationCode(object, delimiter);
    }

private:
    TInstalledService<CodificationServices> installed_;
};

class TStandInPresentation : public PresentationServices::Forward {
public:
    explicit TStandInPresentation(TModelServices& services) : Forward(services), installed_(services, *this) {}
    std::function<int(om::Object&)> objectImageIndex;
    // Gives back a routine and does not run it, so a test can examine the choice made for an
    // object and row without opening a window.
    std::function<TObjectWindowRoutine(const om::Object&, const QString& row)> objectWindow;
    int ObjectImageIndex(om::Object& object) override {
        return objectImageIndex ? objectImageIndex(object) : Forward::ObjectImageIndex(object);
    }
    TObjectWindowRoutine ObjectWindow(const om::Object& object, const QString& row) override {
        return objectWindow ? objectWindow(object, row) : Forward::ObjectWindow(object, row);
    }

private:
    TInstalledService<PresentationServices> installed_;
};

class TStandInFollowUps : public FollowUpServices::Forward {
public:
    explicit TStandInFollowUps(TModelServices& services) : Forward(services), installed_(services, *this) {}
    std::function<void(om::Object&, const om::MemberInfo&)> memberChangedHook;
    // What the test takes from a list, without registering it with the space (the lists the test leaves alone queue
    // as they did).
    std::map<TFollowUpList, std::function<void(om::Object&)>> lists;
    // A set hook takes the change for itself and nothing is passed on, so the follow-ups of the
    // services below do not happen. A test that wants both calls Below().MemberChanged from its
    // hook.
    void MemberChanged(om::Object& object, const om::MemberInfo& member) override {
        if (memberChangedHook) memberChangedHook(object, member);
        else Forward::MemberChanged(object, member);
    }
    void Queue(TFollowUpList list, om::Object& object) override {
        // Looked up with find, so asking adds no entry. An entry with an empty function, which
        // merely reading lists[list] in a test creates, counts as unset; calling it would throw
        // std::bad_function_call.
        if (const auto it = lists.find(list); it != lists.end() && it->second) it->second(object);
        else Forward::Queue(list, object);
    }
    FollowUpServices& Below() const { return Next(); }

private:
    TInstalledService<FollowUpServices> installed_;
};

class TStandInFilters : public ConfigurationFilterServices::Forward {
public:
    explicit TStandInFilters(TModelServices& services) : Forward(services), installed_(services, *this) {}
    std::function<bool(om::Object& coating, const QString& objectId, const QString& propDefId)> coatingFitsFilter;
    std::function<bool(om::Object&)> supplierVisible;
    // The answer of a set routine is final, whether true or false: it replaces the filter below
    // and is not combined with it.
    bool CoatingFitsFilter(om::Object& coating, const QString& objectId, const QString& propDefId) override {
        return coatingFitsFilter ? coatingFitsFilter(coating, objectId, propDefId)
                                 : Forward::CoatingFitsFilter(coating, objectId, propDefId);
    }
    bool SupplierVisible(om::Object& object) override {
        return supplierVisible ? supplierVisible(object) : Forward::SupplierVisible(object);
    }

private:
    TInstalledService<ConfigurationFilterServices> installed_;
};

}  // namespace materials
