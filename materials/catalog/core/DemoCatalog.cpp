/*
 * Builds a demonstration catalog from an XML description, as one edit of an empty space. The
 * sections are read in a fixed order (properties, documents, materials, shapes, processings,
 * sortaments) because later ones refer to earlier objects by id or name, through hash tables
 * filled on the way. Written numbers are scaled to basic units before they are stored. Once all
 * objects exist, units are bound, designations built, instances renamed from them and a sample
 * classifier registered. The public Create functions each make one kind of object with its links,
 * and the loader is composed of them; bad input ends in EMaterialsError.
 */
#include "materials/catalog/core/DemoCatalog.h"

#include "materials/space/ClassificationEngine.h"
#include "materials/space/ObjectSpace.h"

#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/Exception.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/services/RegistryConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <pugixml.hpp>

namespace materials {

namespace {

// A missing attribute reads as an empty string, so callers treat absent and empty alike and test
// with isEmpty().
QString Attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).as_string());
}

[[noreturn]] void FailDemo(const QString& message) { throw EMaterialsError(message); }

// Runs of blanks count as one separator and an empty text gives an empty list. An entry cannot
// contain a blank itself, which holds for sizes, property ids and item codes alike.
QStringList SizesOf(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A property of the demo: its definition, the measurement entity and the unit its values are written in, and the
// factor that turns a written value into the entity's basic unit.
struct TDemoProperty {
    om::Object* Definition = nullptr;
    QString Entity;
    QString Unit;
    double Scale = 1;
    bool Set = false;  // an enumeration set: a value names item codes, separated by blanks
};

// The whole text must be a number with a decimal point, whatever the user's locale; an empty text
// or a decimal comma throws.
double NumberOf(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) FailDemo(QStringLiteral("Неверное значение свойства: \"%1\"").arg(text));
    return value;
}

// "370-480" is a range, "410" a single number; "Круг Лист" the one set of a set property with these items.
void AddValueText(om::System& system, om::Object* owner, const TDemoProperty& property, const QString& text) {
    // Nothing to store is not an error here: an empty text, or a property without a definition,
    // makes no value.
    if (text.isEmpty() || !property.Definition) return;
    if (property.Set) {
        // All codes are checked before the value is created, so an unknown code throws without
        // leaving a half-filled value behind.
        auto* definition = ModelCast<TPropDef>(property.Definition);
        for (const QString& code : SizesOf(text))
            if (!definition->GetItemByCode(code)) FailDemo(QStringLiteral("Неверное значение свойства: \"%1\"").arg(text));
        auto* value = ModelCast<TPropValue>(system.create(u"PropValue"));
        value->set(u"propDef", property.Definition);
        value->set(u"propHavingObject", owner);
        value->set(u"formatType", qint32(7));
        // The codes are joined into one bracketed list: "Круг Лист" is assigned as "[Круг,Лист]".
        value->AssignFromTemplate(u'[' + SizesOf(text).join(u',') + u']', definition);
        return;
    }
    // The hyphen always separates, so a negative number cannot be written: "-5" splits into an
    // empty part and "5", and NumberOf throws on the first. A single number serves as both ends.
    // With Scale 10, "370-480" is stored as 3700 to 4800, and "410" as 4100 twice, which
    // CreateNumberValue takes as one number.
    const QStringList parts = text.split(QLatin1Char('-'));
    const double a = NumberOf(parts.value(0));
    const double b = parts.size() > 1 ? NumberOf(parts.value(1)) : a;
    CreateNumberValue(system, owner, property.Definition, a * property.Scale, b * property.Scale);
}

// The units the demo's values are written in become the units of their entities: the catalog's own, which every user
// who chose none reads the values in, and the loading user's; stored as measurement bindings (when the catalog keeps
// configurations) and given to the entities already read.
void BindDemoUnits(om::System& system, const QHash<QString, TDemoProperty>& properties) {
    TRegistryConfig* config = nullptr;
    try {
        config = GetRegistryConfig();
    } catch (const EMaterialsError&) {
        config = nullptr;  // a catalog without a user configuration keeps the units for this run only
    }
    const om::ClassInfo* entityClass = system.typeSystem().classInfo(u"MeasurementEntity");
    // The hash gives its properties in no fixed order and a later one overwrites the unit of an
    // earlier one, so properties that share an entity need the same unit in the description.
    for (const TDemoProperty& p : properties) {
        if (p.Entity.isEmpty() || p.Unit.isEmpty()) continue;
        if (config) {
            config->WriteMeasurementBinding(p.Entity, p.Unit);
            // The catalog's own binding is written only when the configuration has a catalog root;
            // the user's binding above does not depend on it.
            if (config->CatalogRoot()) config->WriteCatalogBinding(p.Entity, p.Unit);
        }
        if (!entityClass) continue;
        for (om::Object* entity : system.allInstances(*entityClass))
            if (entity->get(u"ID").toString() == p.Entity) entity->set(u"userUnitID", p.Unit);
    }
}

// A field of the instance pattern: an attribute of the designated instance, with its prefix.
struct TDemoField {
    QString Attribute;
    QString Prefix;
};

// A missing element is a null node without children, so a pattern that leaves out one of its sides
// simply yields no fields for it.
std::vector<TDemoField> FieldsOf(const pugi::xml_node& node) {
    std::vector<TDemoField> fields;
    for (pugi::xml_node f : node.children("field")) fields.push_back({Attr(f, "attribute"), Attr(f, "prefix")});
    return fields;
}

// Each field is attached to the pattern as it is made; the returned vector keeps the file's order,
// which tells ApplyPatternControl how the fields of one side follow each other.
std::vector<TFieldDef*> MakeFields(TDesignationPattern* pattern, const std::vector<TDemoField>& fields) {
    std::vector<TFieldDef*> made;
    for (const TDemoField& f : fields) {
        auto* field = pattern->objectSystem().create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setFieldType(0);
        field->setExpression(f.Attribute);
        field->setPrefix(f.Prefix);
        made.push_back(field);
    }
    return made;
}

// Replaces the fields a new TU document's pattern starts with by the instance pattern of the file.
void SetInstancePattern(om::Object* document, const pugi::xml_node& pattern) {
    // The cast is unchecked: the caller must pass an object of a class derived from
    // TPropHavingObject.
    TDesignationPattern* target = static_cast<TPropHavingObject*>(document)->designationPattern();
    // The fields are copied out of the list first, so that deleting them cannot disturb the walk;
    // they go from last to first.
    const std::vector<om::Object*> old = target->list(u"fieldDef").items();
    for (auto it = old.rbegin(); it != old.rend(); ++it) (*it)->deleteObject();
    // The braces evaluate from left to right, so fields are created for the left side, then the
    // top, then the bottom; the fourth group stays empty. Renumbering has to wait until the fields
    // are placed.
    ApplyPatternControl(target, {MakeFields(target, FieldsOf(pattern.child("left"))),
                                 MakeFields(target, FieldsOf(pattern.child("top"))),
                                 MakeFields(target, FieldsOf(pattern.child("bottom"))), {}});
    RenumberDesignationFields(target);
}

// The typo-sizes of a sortament: the sizes of the file; a new sortament's placeholder typo-size goes first, as it
// does when objects are created from a description. With dimensions, the sortament gets its defined sizes (in the
// order given) and each typo-size its values.
void AddTypoSizes(om::System& system, om::Object* sortament, const pugi::xml_node& node,
                  const QHash<QString, TDemoProperty>& properties, QHash<QString, om::Object*>& sizes,
                  TDemoCatalogCounts& counts) {
    const QStringList names = SizesOf(QString::fromUtf8(node.child_value("sizes")));
    // Without sizes the sortament keeps its placeholder typo-size, and a dimensions element is not
    // looked at either.
    if (names.isEmpty()) return;
    // Collected first and deleted in a second pass, because deleting while walking the sortament's
    // own list could change it under the loop.
    std::vector<om::Object*> placeholders;
    for (om::Object* t : sortament->list(u"typoSizeValue")) placeholders.push_back(t);
    for (om::Object* t : placeholders) t->deleteObject();
    for (const QString& size : names) {
        // The size as its standard writes it is the typo-size's designation, kept in the auxiliary property that
        // the sortament's pattern shows.
        om::Object* typoSize = CreateTypoSize(system, sortament, size);
        CreateHiddenPropValue(static_cast<TTypoSizeValue*>(typoSize));
        // The caller looks typo-sizes up in this table when it makes the instances. A size written
        // twice makes two typo-sizes, and the table keeps the later one.
        sizes.insert(size, typoSize);
        ++counts.TypoSizes;
    }
    const pugi::xml_node dimensions = node.child("dimensions");
    if (!dimensions) return;
    std::vector<TDemoProperty> defined;
    for (const QString& id : SizesOf(Attr(dimensions, "props"))) {
        // An unknown id gives a default property, whose null definition is what the next line
        // detects.
        const TDemoProperty p = properties.value(id);
        if (!p.Definition) FailDemo(QStringLiteral("Нет свойства \"%1\"").arg(id));
        sortament->list(u"propDef").add(p.Definition);
        defined.push_back(p);
    }
    // The links are numbered from zero in their options: three defined sizes get 0, 1 and 2. This
    // must follow the loop above, which puts the definitions into the sortament.
    int order = 0;
    for (om::Object* link : sortament->list(u"sortamentPropDef")) link->set(u"options", qint32(order++));
    for (pugi::xml_node size : dimensions.children("size")) {
        // Dimensions can only be given for a size named in the sizes element; any other name stops
        // the load.
        om::Object* typoSize = sizes.value(Attr(size, "name"));
        if (!typoSize) FailDemo(QStringLiteral("Нет типоразмера \"%1\"").arg(Attr(size, "name")));
        const QStringList values = SizesOf(Attr(size, "values"));
        // Values are matched to the defined sizes by position, and the shorter list ends the loop:
        // with three props and values "20 2", the first two are set and the third stays without a
        // value. As blanks separate the values, a set property can take a single code here.
        for (size_t i = 0; i < defined.size() && i < size_t(values.size()); ++i) {
            AddValueText(system, typoSize, defined[i], values[int(i)]);
            ++counts.PropValues;
        }
    }
}

}  // namespace

// A copy beside the program goes before the path fixed when the program was built. That second
// path is returned without a check that it exists; LoadDemoCatalog reports a file it cannot open.
QString DemoCatalogFile() {
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DemoCatalog.xml"));
    if (QFileInfo::exists(installed)) return installed;
    return QStringLiteral(SUITE_CATALOG_DEMO_FILE);
}

// Without a group the element gets no partOf link and stands at the top level. The class must have
// both a name and, when a group is given, a partOf attribute.
om::Object* CreateTreeElement(om::System& system, const QString& className, const QString& name, om::Object* group) {
    om::Object* o = system.create(className);
    o->set(u"name", name);
    if (group) o->set(u"partOf", group);
    return o;
}

// The type is kept in the group's options. The loader passes the same number it uses to choose the
// proxy class of the group's documents.
om::Object* CreateDocumentGroup(om::System& system, const QString& name, int groupType, om::Object* parent) {
    om::Object* g = CreateTreeElement(system, QStringLiteral("GostGroup"), name, parent);
    g->set(u"options", qint32(groupType));
    return g;
}

// A document is two objects: the GOST, which carries the title, and a proxy of the given class,
// which sits in the group and points to it. Both get the name. The proxy is returned, and it is
// what materials, sortaments and pairs are linked to.
om::Object* CreateDocument(om::System& system, const QString& proxyClass, const QString& name, const QString& title,
                           om::Object* group) {
    om::Object* gost = system.create(u"GOST");
    gost->set(u"name", name);
    gost->set(u"title", title);
    om::Object* proxy = system.create(proxyClass);
    proxy->set(u"name", name);
    proxy->set(u"gost", gost);
    if (group) proxy->set(u"partOf", group);
    return proxy;
}

// Answers the pair object that joins the two, making it on demand. It is not created directly:
// adding the sortament to the material's list is what brings it about, and a second search then
// fetches it. Calling this again for the same two objects returns the existing pair.
om::Object* EnsureSortamentMaterial(om::Object* sortament, om::Object* material) {
    auto find = [&]() -> om::Object* {
        for (om::Object* pair : material->list(u"sortamentMaterial"))
            if (pair->get(u"sortament").toObject() == sortament) return pair;
        return nullptr;
    };
    if (om::Object* pair = find()) return pair;
    material->list(u"sortament").add(sortament);
    return find();
}

// The designation is stored whole in itemValue, while itemKey holds its first 80 characters at
// most: a text of 100 characters gets a key of 80, and a shorter one is its own key.
om::Object* CreateTypoSize(om::System& system, om::Object* sortament, const QString& itemValue) {
    om::Object* t = system.create(u"TypoSizeValue");
    t->set(u"itemValue", itemValue);
    t->set(u"itemKey", itemValue.left(80));
    t->set(u"sortament", sortament);
    return t;
}

// An instance joins a sortament-material pair with one typo-size. That the typo-size belongs to
// the pair's sortament is not checked here; the loader ensures it by taking the size from that
// sortament's own table.
om::Object* CreateSortamentEx(om::System& system, om::Object* pair, om::Object* typoSize, const QString& name,
                              int options) {
    om::Object* e = system.create(u"SortamentEx");
    e->set(u"name", name);
    e->set(u"sortamentMaterial", pair);
    e->set(u"typoSizeValue", typoSize);
    e->set(u"options", qint32(options));
    return e;
}

// Both numbers are expected in basic units. Only a max above min makes a range: 370 and 480 are
// stored as bu_Min and bu_Max with format 2. Otherwise min alone counts and fills all three fields
// with format 1, so 410 and 410 give 410 in bu_Origin, bu_Min and bu_Max, and a max below min is
// dropped.
om::Object* CreateNumberValue(om::System& system, om::Object* owner, om::Object* propDef, double min, double max) {
    om::Object* v = system.create(u"PropValue");
    v->set(u"propDef", propDef);
    v->set(u"propHavingObject", owner);
    if (max > min) {
        v->set(u"formatType", qint32(2));
        v->set(u"bu_Min", min);
        v->set(u"bu_Max", max);
    } else {
        v->set(u"formatType", qint32(1));
        v->set(u"bu_Origin", min);
        v->set(u"bu_Min", min);
        v->set(u"bu_Max", min);
    }
    return v;
}

// Makes one library, one routine linked to it and two filters linked to the routine. It does not
// look for an existing library, so each call adds another set; the loader calls it once, inside
// its edit.
void RegisterDemoClassifier(om::System& system) {
    om::Object* library = system.create(u"ClassificationLibrary");
    library->set(u"fileName", QStringLiteral("Classifier"));
    library->set(u"options", qint32(0x8000));  // enabled
    om::Object* routine = system.create(u"ClassificationRoutine");
    routine->set(u"code", QStringLiteral("DEM"));
    routine->set(u"name", QStringLiteral("Демонстрационный классификатор"));
    routine->set(u"options", qint32(0x4000));  // active
    routine->set(u"classificationLibrary", library);
    const std::pair<const char*, const char*> filters[] = {{"MAT", "Только материалы"}, {"INS", "Только экземпляры сортамента"}};
    for (const auto& [code, name] : filters) {
        om::Object* filter = system.create(u"ClassificationFilter");
        filter->set(u"code", QString::fromUtf8(code));
        filter->set(u"name", QString::fromUtf8(name));
        filter->set(u"classificationRoutine", routine);
    }
}

TDemoCatalogCounts LoadDemoCatalog(TCatalogSpace& space, const QString& fileName) {
    // The file is opened and parsed, its root found and the catalog's emptiness confirmed before
    // the edit begins, so a failure in any of these creates no catalog objects.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        FailDemo(QStringLiteral("Невозможно открыть файл \"%1\".").arg(fileName));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed) FailDemo(QStringLiteral("Ошибка в файле \"%1\": %2").arg(fileName, QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.child("catalog");
    if (!root) FailDemo(QStringLiteral("Ошибка в файле \"%1\": нет элемента catalog").arg(fileName));

    om::System& system = space.System();
    // Typo-size designations and instance names come from the patterns: the designation engine builds them.
    InstallDesignationServices(system);
    if (!CatalogTakesDemo(space))
        FailDemo(QStringLiteral("Демонстрационный справочник загружается только в пустой справочник."));

    TDemoCatalogCounts counts;
    space.RunEdit(QStringLiteral("DemoCatalog"), [&] {
        // Documents are keyed by their id, the other three by name. Names must therefore be unique
        // across all groups of a kind: of two materials with the same name, sortaments would reach
        // only the later one.
        QHash<QString, om::Object*> docs, materials, shapes, processings;
        QHash<QString, TDemoProperty> props;
        QStringList propOrder;  // the properties in the file's order: a material's values are made in it
        std::vector<om::Object*> sortaments, instances;
        // Fetched before the sections are read, since each TU document takes it at the moment it
        // is created.
        const pugi::xml_node instancePattern = root.child("instancePattern");
        for (pugi::xml_node group : root.children("properties")) {
            om::Object* g = CreateTreeElement(system, QStringLiteral("PropDefGroup"), Attr(group, "group"), nullptr);
            // The group's property domain (the catalog's fixed domains by kind), when the catalog has it.
            if (const pugi::xml_attribute kind = group.attribute("domain")) {
                const int k = kind.as_int(-1);
                // A kind outside the table, or a domain the catalog does not have, leaves the
                // group without a domain instead of stopping the load.
                if (k >= 0 && k < int(kPropDefDomains.size()))
                    if (om::Object* domain = FindPropDefDomain(
                            system, GuidToIdentifier(QString::fromLatin1(kPropDefDomains[size_t(k)].Guid))))
                        g->set(u"propDefDomainNative", domain);
            }
            for (pugi::xml_node p : group.children("property")) {
                TDemoProperty property;
                property.Definition = CreateTreeElement(system, QStringLiteral("PropDef"), Attr(p, "name"), g);
                property.Set = Attr(p, "type") == u"set";
                property.Definition->set(u"propType", qint32(property.Set ? 4 : 0));
                // The items must exist before any material is read, because AddValueText looks
                // each written code up in the definition.
                for (pugi::xml_node item : p.children("item")) {
                    om::Object* enumItem = system.create(u"PropDefEnumItem");
                    enumItem->set(u"code", Attr(item, "code"));
                    enumItem->set(u"itemValue", Attr(item, "value"));
                    enumItem->set(u"propDef", property.Definition);
                }
                property.Entity = Attr(p, "entity");
                property.Unit = Attr(p, "unit");
                // Without a scale attribute values are stored as written; one that is present but
                // not a number stops the load.
                property.Scale = p.attribute("scale") ? NumberOf(Attr(p, "scale")) : 1.0;
                if (!property.Entity.isEmpty()) property.Definition->set(u"MEntityReference", property.Entity);
                props.insert(Attr(p, "id"), property);
                propOrder << Attr(p, "id");
            }
        }
        // The document type selects the proxy class, so a documents group has to be of type 1, 2
        // or 4.
        static const QHash<int, QString> proxyOfType{{1, QStringLiteral("GOST_Mat")}, {2, QStringLiteral("GOST_SORT")},
                                                      {4, QStringLiteral("GOST_TU")}};
        for (pugi::xml_node group : root.children("documents")) {
            const int type = group.attribute("type").as_int();
            om::Object* g = CreateDocumentGroup(system, Attr(group, "group"), type);
            for (pugi::xml_node d : group.children("document")) {
                om::Object* proxy = CreateDocument(system, proxyOfType.value(type), Attr(d, "name"), Attr(d, "title"), g);
                docs.insert(Attr(d, "id"), proxy);
                // Only TU documents get the file's pattern; the instance names built at the end of
                // the edit come from it.
                if (type == 4 && instancePattern) SetInstancePattern(proxy, instancePattern);
                ++counts.Documents;
            }
        }
        for (pugi::xml_node top : root.children("materials")) {
            om::Object* g = CreateTreeElement(system, QStringLiteral("MaterialGroup"), Attr(top, "group"), nullptr);
            for (pugi::xml_node sub : top.children("group")) {
                om::Object* sg = CreateTreeElement(system, QStringLiteral("MaterialGroup"), Attr(sub, "name"), g);
                // The document is named on the subgroup and applies to each material in it; an id
                // that is not found leaves those materials without one.
                om::Object* proxy = docs.value(Attr(sub, "document"));
                for (pugi::xml_node m : sub.children("material")) {
                    om::Object* mat = CreateTreeElement(system, QStringLiteral("Material"), Attr(m, "name"), sg);
                    if (proxy) mat->set(u"gost_Mat", proxy);
                    mat->set(u"ability", qint32(1));
                    materials.insert(Attr(m, "name"), mat);
                    ++counts.Materials;
                    for (const QString& prop : propOrder) {
                        // The property's id doubles as the name of an attribute on the material
                        // element: a property with the id "density" is read from density="...". An
                        // id must thus be a valid attribute name other than "name", which holds
                        // the material's own.
                        const QString text = Attr(m, prop.toUtf8().constData());
                        if (text.isEmpty()) continue;
                        AddValueText(system, mat, props.value(prop), text);
                        ++counts.PropValues;
                    }
                }
            }
        }
        for (pugi::xml_node group : root.children("shapes")) {
            om::Object* g = CreateTreeElement(system, QStringLiteral("ShapeGroup"), Attr(group, "group"), nullptr);
            for (pugi::xml_node s : group.children("shape"))
                shapes.insert(Attr(s, "name"), CreateTreeElement(system, QStringLiteral("Shape"), Attr(s, "name"), g));
        }
        for (pugi::xml_node group : root.children("processings")) {
            om::Object* g = CreateTreeElement(system, QStringLiteral("ProcessingGroup"), Attr(group, "group"), nullptr);
            for (pugi::xml_node p : group.children("processing"))
                processings.insert(Attr(p, "name"),
                                   CreateTreeElement(system, QStringLiteral("Processing"), Attr(p, "name"), g));
        }
        for (pugi::xml_node group : root.children("sortaments")) {
            om::Object* g = CreateTreeElement(system, QStringLiteral("SortamentGroup"), Attr(group, "group"), nullptr);
            for (pugi::xml_node s : group.children("sortament")) {
                om::Object* sort = CreateTreeElement(system, QStringLiteral("Sortament"), Attr(s, "name"), g);
                // These three links are optional: a document, shape or processing that is not
                // found is left unset. The materials and sizes further down are required, and a
                // wrong name there stops the load.
                om::Object* sortDoc = docs.value(Attr(s, "document"));
                if (sortDoc) sort->set(u"gost_SORT", sortDoc);
                if (om::Object* shape = shapes.value(Attr(s, "shape"))) sort->set(u"shape", shape);
                if (om::Object* proc = processings.value(Attr(s, "processing"))) sort->set(u"processing", proc);
                ++counts.Sortaments;
                sortaments.push_back(sort);
                // A new table for each sortament, so that the same size name in two sortaments
                // leads each to its own typo-size.
                QHash<QString, om::Object*> sizes;
                AddTypoSizes(system, sort, s, props, sizes, counts);
                for (pugi::xml_node m : s.children("material")) {
                    om::Object* mat = materials.value(Attr(m, "name"));
                    if (!mat) FailDemo(QStringLiteral("Нет материала \"%1\"").arg(Attr(m, "name")));
                    // A material listed twice under one sortament shares a single pair, and its
                    // instances gather there. The TU document is set on the pair, not on the
                    // material, so one material can follow different documents in different
                    // sortaments.
                    om::Object* pair = EnsureSortamentMaterial(sort, mat);
                    om::Object* tu = docs.value(Attr(m, "tu"));
                    if (tu) pair->set(u"gost_TU", tu);
                    for (const QString& size : SizesOf(Attr(m, "sizes"))) {
                        om::Object* ts = sizes.value(size);
                        if (!ts) FailDemo(QStringLiteral("Нет типоразмера \"%1\"").arg(size));
                        // The size serves as a provisional name until the designation replaces it
                        // after the builder has run.
                        instances.push_back(CreateSortamentEx(system, pair, ts, size, 0));
                        ++counts.Instances;
                    }
                }
            }
        }
        BindDemoUnits(system, props);
        // The builder forms every typo-size designation (its window shows meanwhile); the instances are then named
        // by their TU documents' pattern, as the renaming after a save would name them.
        TDesignationBuilder& builder = GetDesignationBuilder();
        // All sortaments are queued first, and a single Execute then handles them together;
        // UpdateDatabase has to be cleared before that call to affect it.
        for (om::Object* sortament : sortaments) builder.AddObject(sortament);
        builder.UpdateDatabase = false;
        builder.Execute(system, space.UndoManager(), 2);
        // The designation is cut to kMaxDesignationLength characters before it replaces the
        // provisional name.
        for (om::Object* instance : instances)
            instance->set(u"name", BuildDesignation(instance, dmPlain).left(kMaxDesignationLength));
        RegisterDemoClassifier(system);
    });
    // The sample classifier opens at once, as it does when the program starts next.
    for (om::Object* dispatcher : system.allInstances(*system.typeSystem().classInfo(u"ClassificationDispatcher")))
        if (TClassificationEngine* engine = TClassificationEngine::EngineOf(*dispatcher)) engine->OpenLibraries();
    return counts;
}

// Asked through the interpreter, which loads the class extent from the database: the objects in memory alone
// say nothing of a catalog just connected.
bool CatalogTakesDemo(TCatalogSpace& space) {
    // Only material groups are counted: a catalog holding other objects but no such group still
    // takes the demo. A loaded description with a materials section creates at least one, so a
    // second load is refused.
    return space.EvaluateList(QStringLiteral("MaterialGroup.allInstances"), nullptr).empty();
}

}  // namespace materials
