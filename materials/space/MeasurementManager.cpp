/*
 * Turns the units catalogue, a tree of natures, sub-natures and units, into model objects and
 * converts values between those units. The constructor hooks into two places: readers that fill
 * outside members, and extent loaders that make all objects of a class. Both draw on one cached
 * catalogue. Objects are kept by id in two maps, and a flag for each map records that its objects
 * have been made. Reading one object can look up others through these maps, so the flags are set
 * before any object is made or read.
 */
#include "materials/space/MeasurementManager.h"

#include "materials/model/PersistentObjects.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/units/UnitConversion.h"
#include "outside/unitsserver/MeasurementServer.h"
#include "platform/objectmodel/Object.h"

namespace materials {

namespace {

// The sub-nature with the id at any depth below the collection.
TXMLMSubNatureType FindSubNature(const TXMLMSubNatureColType& col, const QString& id) {
    // Depth first, testing each sub-nature before its own children. An empty result converts to
    // false, which the callers use as "not found".
    for (int i = 0; i < col.Count(); ++i) {
        TXMLMSubNatureType sub = col.Item(i);
        if (sub.ID() == id) return sub;
        if (TXMLMSubNatureType deeper = FindSubNature(sub.MSubNatureCol(), id)) return deeper;
    }
    return TXMLMSubNatureType();
}

// The id of the element (nature or sub-nature `ownerId`) whose collection holds the sub-nature directly.
QString DirectOwnerId(const TXMLMSubNatureColType& col, const QString& ownerId, const QString& id) {
    // For a nature N1 holding S1, which holds S2, the call with owner N1 and id S2 does not match
    // S1, descends with S1 as the new owner, matches S2 there and returns S1. An empty string
    // means the branch lacks the id, and the search goes on with the next sibling.
    for (int i = 0; i < col.Count(); ++i) {
        TXMLMSubNatureType sub = col.Item(i);
        if (sub.ID() == id) return ownerId;
        const QString found = DirectOwnerId(sub.MSubNatureCol(), sub.ID(), id);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

void AddSubKeys(const TXMLMSubNatureColType& col, QStringList& keys) {
    for (int i = 0; i < col.Count(); ++i) {
        TXMLMSubNatureType sub = col.Item(i);
        keys << sub.ID();
        AddSubKeys(sub.MSubNatureCol(), keys);
    }
}

QString KeyOf(om::Object& o) { return o.get(u"ID").toString(); }

}  // namespace

TMeasurementManager::TMeasurementManager(om::System& system, TCatalogPersistence* persistence, TCatalogueSource source)
    : system_(system), persistence_(persistence), source_(std::move(source)) {
    // GetCatalogue calls the source without testing it, and calling an empty std::function throws.
    if (!source_)
        source_ = [] { return outside::unitsserver::TMeasurementServer().XML(); };
    const om::TypeSystem& types = system_.typeSystem();
    entityClass_ = types.classInfo(u"MeasurementEntity");
    unitClass_ = types.classInfo(u"MeasurementUnit");
    // The readers outlive the manager in the system: they do nothing once it is gone.
    self_ = std::make_shared<TMeasurementManager*>(this);
    // The readers hold the shared cell, not the manager, so the cell stays valid as long as a
    // reader does and the destructor can switch them off by clearing the pointer in it.
    std::shared_ptr<TMeasurementManager*> self = self_;
    system_.setOutsideReader(*entityClass_, [self](om::Object& o, const om::MemberInfo& m) {
        TMeasurementManager* manager = *self;
        if (!manager) return;
        // The two list members are read one at a time. A request for another member reads the
        // caption and partOf together.
        if (m.name.compare(u"parts", Qt::CaseInsensitive) == 0 || m.name.compare(u"unitsNative", Qt::CaseInsensitive) == 0)
            manager->ReadEntityMember(o, m);
        else
            manager->ReadEntity(o);
    });
    system_.setOutsideReader(*unitClass_, [self](om::Object& o, const om::MemberInfo&) {
        if (TMeasurementManager* manager = *self) manager->ReadUnit(o);
    });
    if (persistence_) {
        persistence_->SetExtentLoader(*entityClass_, [this] {
            QStringList keys;
            GetEntityKeys(keys);
            // Set before MakeObjects, because reading the new entities calls FindEntityByKey,
            // which would otherwise start this load again from inside itself.
            entitiesMade_ = true;
            return MakeObjects(*entityClass_, keys);
        });
        persistence_->SetExtentLoader(*unitClass_, [this] {
            QStringList keys;
            GetUnitKeys(keys);
            // The same guard as for entities: reading a nature's unitsNative calls FindUnitById
            // while units may still be in the making.
            unitsMade_ = true;
            return MakeObjects(*unitClass_, keys);
        });
    }
}

TMeasurementManager::~TMeasurementManager() {
    *self_ = nullptr;
    if (persistence_) {
        // The extent loaders capture the manager directly, unlike the readers, so they are
        // replaced by ones that return no objects. The persistence must therefore still exist when
        // the manager is destroyed.
        persistence_->SetExtentLoader(*entityClass_, [] { return std::vector<om::Object*>(); });
        persistence_->SetExtentLoader(*unitClass_, [] { return std::vector<om::Object*>(); });
    }
}

const TXMLMNatureColType* TMeasurementManager::GetCatalogue() {
    // Once parsed, the catalogue is not replaced, so the returned pointer stays valid for the
    // manager's life.
    if (catalogue_) return &*catalogue_;
    errorText_.clear();
    QString reason;
    try {
        const QString xml = source_();
        if (!xml.isEmpty()) catalogue_ = MNatureColFromXML(xml);
    } catch (const std::exception& e) {
        // A failure of the source and a failure of the parsing both end here. Nothing is cached
        // then, and the next call starts again with a cleared error text.
        reason = QString::fromUtf8(e.what());
    }
    if (!reason.isEmpty()) errorText_ = QStringLiteral("Ошибка подключения к справочнику Единицы измерения. %1").arg(reason);
    return catalogue_ ? &*catalogue_ : nullptr;
}

void TMeasurementManager::GetEntityKeys(QStringList& keys) {
    const TXMLMNatureColType* cat = GetCatalogue();
    if (!cat) return;
    // Keys are appended with each nature ahead of its sub-natures. An exception ends the walk and
    // keeps the keys gathered so far.
    try {
        for (int i = 0; i < cat->Count(); ++i) {
            TXMLMNatureType nature = cat->Item(i);
            keys << nature.ID();
            AddSubKeys(nature.MSubNatureCol(), keys);
        }
    } catch (...) {
    }
}

void TMeasurementManager::GetUnitKeys(QStringList& keys) {
    const TXMLMNatureColType* cat = GetCatalogue();
    if (!cat) return;
    try {
        for (int i = 0; i < cat->Count(); ++i) {
            TXMLMUnitColType units = cat->Item(i).MUnitCol();
            // Each nature gives its basic unit first, if it has one, then its derived units in
            // catalogue order.
            if (TXMLBasicUnitType basic = units.BasicUnit()) keys << basic.ID();
            TXMLDerivedUnitTypeList derived = units.DerivedUnits();
            for (int d = 0; d < derived.Count(); ++d) keys << derived.Item(d).ID();
        }
    } catch (...) {
    }
}

std::vector<om::Object*> TMeasurementManager::MakeObjects(const om::ClassInfo& cls, const QStringList& keys) {
    // The map is chosen by the address of the class description, so cls must be the very object
    // the type system returned to the constructor.
    QHash<QString, om::Object*>& map = &cls == entityClass_ ? entities_ : units_;
    // Stored rows of the keys first (the keys are bound, never written into the statement).
    if (persistence_)
        for (om::Object* o : persistence_->LoadByKeys(cls, QStringLiteral("ID"), keys)) map.insert(KeyOf(*o), o);
    std::vector<om::Object*> result;
    std::vector<om::Object*> created;
    for (const QString& key : keys) {
        om::Object*& o = map[key];
        // An object deleted in the model is replaced by a new one under the same key, so the
        // result holds live objects only, in the order of the keys.
        if (!o || o->isDeleted()) {
            o = system_.create(cls);
            o->set(u"ID", key);
            created.push_back(o);
        }
        result.push_back(o);
    }
    // A new object reads nothing on first use: its outside members are given now, once every key has its object.
    for (om::Object* o : created) {
        if (&cls == unitClass_) {
            ReadUnit(*o);
            continue;
        }
        ReadEntity(*o);
        ReadEntityMember(*o, o->memberInfo(u"parts"));
        ReadEntityMember(*o, o->memberInfo(u"unitsNative"));
    }
    return result;
}

om::Object* TMeasurementManager::FindEntityByKey(const QString& key) {
    if (!entitiesMade_) {
        if (persistence_) persistence_->LoadExtent(*entityClass_);
        // Checked again because LoadExtent may have run the loader, which sets the flag and fills
        // the map. Otherwise, as without persistence, the objects are made here.
        if (!entitiesMade_) {
            QStringList keys;
            GetEntityKeys(keys);
            entitiesMade_ = true;
            MakeObjects(*entityClass_, keys);
        }
    }
    // value() returns null for an unknown key without adding an entry to the map, as operator[]
    // would.
    return entities_.value(key);
}

om::Object* TMeasurementManager::FindUnitById(const QString& id) {
    if (!unitsMade_) {
        if (persistence_) persistence_->LoadExtent(*unitClass_);
        if (!unitsMade_) {
            QStringList keys;
            GetUnitKeys(keys);
            unitsMade_ = true;
            MakeObjects(*unitClass_, keys);
        }
    }
    return units_.value(id);
}

void TMeasurementManager::ReadEntity(om::Object& entity) {
    try {
        const TXMLMNatureColType* cat = GetCatalogue();
        if (!cat) return;
        const QString key = KeyOf(entity);
        for (int i = 0; i < cat->Count(); ++i) {
            TXMLMNatureType nature = cat->Item(i);
            // A key is either the nature itself or something below it. When neither holds, the
            // next nature is tried.
            const bool own = nature.ID() == key;
            TXMLMSubNatureType sub = own ? TXMLMSubNatureType() : FindSubNature(nature.MSubNatureCol(), key);
            if (!own && !sub) continue;
            const om::MemberInfo& partOf = entity.memberInfo(u"partOf");
            // A sub-nature is linked to its direct owner, which may be another sub-nature. A
            // nature is the top of its tree and gets an explicit empty link.
            if (!own)
                system_.setLoadedLink(&entity, partOf, FindEntityByKey(DirectOwnerId(nature.MSubNatureCol(), nature.ID(), key)));
            else
                system_.setLoadedLink(&entity, partOf, nullptr);
            if (auto persistent = PersistentOf<IPersistentMeasurementEntity>(entity))
                persistent->Set_caption(own ? nature.Name() : sub.Name());
            return;
        }
    } catch (...) {
    }
}

void TMeasurementManager::ReadEntityMember(om::Object& entity, const om::MemberInfo& member) {
    try {
        const TXMLMNatureColType* cat = GetCatalogue();
        if (!cat) return;
        const QString key = KeyOf(entity);
        if (member.name.compare(u"unitsNative", Qt::CaseInsensitive) == 0) {
            // Units hang on natures, so a key that no nature has leaves the member untouched.
            // FindEntityUnit climbs to the top entity for this reason.
            TXMLMNatureType nature = cat->FindByID(key);
            if (!nature) return;
            QStringList ids;
            TXMLMUnitColType units = nature.MUnitCol();
            if (TXMLBasicUnitType basic = units.BasicUnit()) ids << basic.ID();
            TXMLDerivedUnitTypeList derived = units.DerivedUnits();
            for (int d = 0; d < derived.Count(); ++d) ids << derived.Item(d).ID();
            std::vector<om::Object*> list;
            for (const QString& id : ids)
                if (om::Object* u = FindUnitById(id)) list.push_back(u);
            system_.setLoadedLinks(&entity, member, list);
            return;
        }
        if (member.name.compare(u"parts", Qt::CaseInsensitive) == 0) {
            for (int i = 0; i < cat->Count(); ++i) {
                TXMLMNatureType nature = cat->Item(i);
                TXMLMSubNatureColType col;
                if (nature.ID() == key) col = nature.MSubNatureCol();
                else if (TXMLMSubNatureType sub = FindSubNature(nature.MSubNatureCol(), key)) col = sub.MSubNatureCol();
                else continue;
                // An entity without sub-natures keeps its list as it is; no empty list is loaded.
                if (col.Count() == 0) return;
                std::vector<om::Object*> list;
                for (int s = 0; s < col.Count(); ++s)
                    if (om::Object* e = FindEntityByKey(col.Item(s).ID())) list.push_back(e);
                system_.setLoadedLinks(&entity, member, list);
                return;
            }
        }
    } catch (...) {
    }
}

void TMeasurementManager::ReadUnit(om::Object& unit) {
    try {
        const TXMLMNatureColType* cat = GetCatalogue();
        if (!cat) return;
        const QString key = KeyOf(unit);
        // The catalogue's unit is written through the unit's persistent view, as the outside persistence hands it.
        const auto persistent = PersistentOf<IPersistentMeasurementUnit>(unit);
        if (!persistent) return;
        for (int i = 0; i < cat->Count(); ++i) {
            TXMLMNatureType nature = cat->Item(i);
            TXMLMUnitColType units = nature.MUnitCol();
            TXMLBasicUnitType basic = units.BasicUnit();
            const bool isBasic = basic && basic.ID() == key;
            // The derived units are searched only when the key is not the nature's basic unit. If
            // both tests fail, the unit belongs to another nature.
            TXMLDerivedUnitType derived = isBasic ? TXMLDerivedUnitType() : units.FindDerivedUnitByID(key);
            if (!isBasic && !derived) continue;
            // Name, designation and OKEI code are common to both kinds, so they are read through
            // the basic type.
            const TXMLBasicUnitType& u = isBasic ? basic : derived;
            persistent->Set_caption(u.Name());
            persistent->Set_designation(u.Designation());
            persistent->Set_okeiCode(qint32(u.OKEICode()));
            persistent->Set_isBasic(isBasic ? 1 : 0);
            // A basic unit gets empty formulas and the factor 1. They are written in either case,
            // so values from an earlier reading do not linger.
            persistent->Set_fromBasicFormula(isBasic ? QString() : derived.FromBasicFormula());
            persistent->Set_toBasicFormula(isBasic ? QString() : derived.ToBasicFormula());
            persistent->Set_fromBasicFactor(isBasic ? 1.0 : derived.FromBasicFactor());
            // The unit is linked to the nature whose collection holds it, and this may make the
            // entities first.
            system_.setLoadedLink(&unit, unit.memberInfo(u"partOfNative"), FindEntityByKey(nature.ID()));
            return;
        }
    } catch (...) {
    }
}

om::Object* TMeasurementManager::FindEntityUnit(om::Object* entity, const QString& id) {
    if (!entity) return nullptr;
    om::Object* top = entity;
    // The climb stops after 64 steps, so a cycle in partOf cannot hang it.
    for (int guard = 0; guard < 64; ++guard) {
        om::Object* up = top->get(u"partOf").toObject();
        if (!up) break;
        top = up;
    }
    for (om::Object* u : top->list(u"unitsNative").items()) {
        // With an empty id the first unit marked basic is taken; otherwise the ids must be equal.
        if (id.isEmpty() ? u->get(u"isBasic").toBool() : u->get(u"ID").toString() == id) return u;
    }
    return nullptr;
}

namespace {
// Copies the factor and both formulas as they stand; which of them applies is left to the
// conversion functions.
TUnitConversionRule RuleOf(om::Object* unit) {
    TUnitConversionRule rule;
    rule.FromBasicFactor = unit->get(u"fromBasicFactor").toDouble();
    rule.FromBasicFormula = unit->get(u"fromBasicFormula").toString();
    rule.ToBasicFormula = unit->get(u"toBasicFormula").toString();
    return rule;
}
}  // namespace

double TMeasurementManager::ToBasic(om::Object* unit, double value) {
    if (!unit) return value;
    // Errors in reading the rule or in the conversion are caught here, so callers get a number and
    // no exception.
    try {
        return materials::ToBasic(RuleOf(unit), value);
    } catch (...) {
        return value;
    }
}

double TMeasurementManager::FromBasic(om::Object* unit, double value) {
    if (!unit) return value;
    try {
        return materials::FromBasic(RuleOf(unit), value);
    } catch (...) {
        return value;
    }
}

double TMeasurementManager::ConvertUnits(om::Object* fromUnit, om::Object* toUnit, double value) {
    // The basic unit is the meeting point, so both units must belong to the same nature. A null
    // unit stands for the basic one: with no fromUnit, the value 5 goes straight to FromBasic as
    // 5.
    return FromBasic(toUnit, ToBasic(fromUnit, value));
}

}  // namespace materials
