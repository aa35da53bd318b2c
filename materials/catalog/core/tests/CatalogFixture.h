#pragma once
// A small catalog built in memory: the business model's object system with its interpreter, and builders of
// groups, materials, sortaments, their pairs, typo-sizes and instances.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/tests/ServiceStandIns.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace materials {
class TMeasurementManager;
class TObjectSpace;
}

namespace materials::catalogtest {

class CatalogFixture : public ::testing::Test {
public:
    // The application every widget and queued event of the tests needs (offscreen).
    static void EnsureApplication();
    // Runs the queued events (deferred list updates, posted messages).
    static void ProcessEvents();
    // Connects an object space to a catalog database of the test's own as the user host\tester, with a units
    // catalogue of one length unit; the connection's result.
    static bool ConnectObjectSpace(TObjectSpace& objectSpace, const QString& connectionString);
    // An empty SQLite catalog with the catalog's tables at `path`; whether it was made.
    static bool CreateCatalogFile(const QString& path);

protected:
    CatalogFixture();
    ~CatalogFixture() override;

    om::Object* Group(const QString& cls, const QString& name, om::Object* parent = nullptr);
    om::Object* Leaf(const QString& cls, const QString& name, om::Object* group);
    om::Object* Document(const QString& proxyClass, const QString& name, om::Object* group);
    // The sortament-material pair of the two (made when missing).
    om::Object* Pair(om::Object* sortament, om::Object* material);
    om::Object* TypoSize(om::Object* sortament, const QString& itemValue);
    om::Object* Instance(om::Object* pair, om::Object* typoSize, const QString& name, int options = 0);
    // Units converted as the program converts them, by a measurement manager over this catalog that reads the shipped
    // units catalogue; a unit a test makes converts by its own factor and formulas. The first call installs the
    // conversions (the fixture puts the previous ones back); a unit of the catalogue by its id (nullptr when none).
    TMeasurementManager& ShippedUnits();
    om::Object* ShippedUnit(const QString& id);
    // Whether the space deleted the object, as it told when the object went: a deleted object that was never stored
    // is freed at once unless an undo manager keeps it, so a test never asks such an object itself.
    bool Deleted(const om::Object* object) const { return deleted_.count(object) != 0; }
    // A unit of the entity whose number is `factor` times the basic unit's (the basic unit's factor is 1).
    om::Object* FactorUnit(om::Object* entity, const QString& designation, double factor);

    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    std::unique_ptr<TCatalogSpace> space;

private:
    std::unique_ptr<TMeasurementManager> units_;
    std::unique_ptr<TStandInUnits> shippedConversion_;
    std::set<const om::Object*> deleted_;
    const TCatalogSpace* listened_ = nullptr;  // a fixture may put another space in place of the first
    int deletionListener_ = -1;
};

}  // namespace materials::catalogtest
