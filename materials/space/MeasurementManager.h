#pragma once
// The measurement manager: the catalog's measurement entities (natures and sub-natures) and units come from the
// units server's catalogue, not from the database. The manager obtains the catalogue once per connection, makes
// the objects of MeasurementEntity and MeasurementUnit for its keys (a key stored in MEASUREMENTELEMENT keeps its
// row, the others are new objects stored with the next save), answers their outside members, finds units and
// converts values between units.
//
//   TMeasurementManager units(system, &persistence);   // installs its readers in the system and persistence
//   if (!units.IsConnected()) ShowError(units.ErrorText());
//   double mm = units.ConvertUnits(metre, millimetre, 1.5);

#include "materials/units/UnitsCatalogue.h"
#include "platform/objectmodel/System.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace materials {

class TCatalogPersistence;

class TMeasurementManager {
public:
    // The catalogue text; the default asks the units server stand-in for its catalogue.
    using TCatalogueSource = std::function<QString()>;

    TMeasurementManager(om::System& system, TCatalogPersistence* persistence, TCatalogueSource source = {});
    ~TMeasurementManager();
    TMeasurementManager(const TMeasurementManager&) = delete;
    TMeasurementManager& operator=(const TMeasurementManager&) = delete;

    // The catalogue, obtained on the first call that succeeds; while it cannot be had every call tries again.
    const TXMLMNatureColType* GetCatalogue();
    bool IsConnected() { return GetCatalogue() != nullptr; }
    // "Ошибка подключения к справочнику Единицы измерения. <reason>" after a failure, empty otherwise.
    const QString& ErrorText() const { return errorText_; }

    void GetEntityKeys(QStringList& keys);
    void GetUnitKeys(QStringList& keys);
    // Outside members (errors are swallowed: the member stays as it was).
    void ReadEntity(om::Object& entity);
    void ReadEntityMember(om::Object& entity, const om::MemberInfo& member);
    void ReadUnit(om::Object& unit);

    om::Object* FindEntityByKey(const QString& key);
    om::Object* FindUnitById(const QString& id);
    // The entity's unit with that id among its units; an empty id is its basic unit.
    om::Object* FindEntityUnit(om::Object* entity, const QString& id);

    // Conversions through the unit's factor or formulas; a value that cannot be converted comes back unchanged.
    double ToBasic(om::Object* unit, double value);
    double FromBasic(om::Object* unit, double value);
    double ConvertUnits(om::Object* fromUnit, om::Object* toUnit, double value);

private:
    std::vector<om::Object*> MakeObjects(const om::ClassInfo& cls, const QStringList& keys);
    om::System& system_;
    TCatalogPersistence* persistence_;
    TCatalogueSource source_;
    std::optional<TXMLMNatureColType> catalogue_;
    QString errorText_;
    const om::ClassInfo* entityClass_;
    const om::ClassInfo* unitClass_;
    QHash<QString, om::Object*> entities_;
    QHash<QString, om::Object*> units_;
    bool entitiesMade_ = false;
    bool unitsMade_ = false;
    std::shared_ptr<TMeasurementManager*> self_;
};

}  // namespace materials
