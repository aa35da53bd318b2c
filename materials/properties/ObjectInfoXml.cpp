/*
 * Turns one catalog object into the text of an "ObjectInfo" XML document. BuildObjectInfoXml
 * checks the object's kind, creates the root and hands it to the Add... function of that kind,
 * which appends the sections whose bits are set in flags, in a fixed order. Object data comes in
 * two ways: Member, Text and Link read members by name, while List and EvalText run a model
 * expression through the interpreter of the object's system. Both give an empty result when a link
 * or member is absent, so chains of links need no checks in between. Where many objects are read
 * in a row, TMemberReader and TOrderedValues replace the repeated name lookups and expression
 * runs.
 */
#include "materials/properties/ObjectInfoXml.h"

#include "materials/foundation/Localizer.h"
#include "materials/foundation/XMLElement.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/Designations.h"

#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/objectmodel/ocl/Semantics.h"

#include <sstream>

namespace materials {

namespace {

// The bit is a position, not a mask: oiCode is 11, so it is set in flags 0x800.
bool Has(quint64 flags, int bit) { return (flags >> bit) & 1u; }

bool IsA(const om::Object* o, QStringView cls) { return o && o->isA(cls); }

// The class is asked for the member before get, so a name the class lacks yields an empty value.
// Text and Link rest on this: Link(Link(o, a), b) gives null as soon as one step is missing.
om::Value Member(om::Object* o, QStringView name) {
    if (!o || !o->classInfo().member(name)) return {};
    return o->get(name);
}
QString Text(om::Object* o, QStringView name) { return Member(o, name).toString(); }
om::Object* Link(om::Object* o, QStringView name) { return Member(o, name).toObject(); }

// self must not be null, since its object system is read at once; List and EvalText test it before
// they call. Without an interpreter in the system the result is an empty value.
om::ocl::Value Evaluate(om::Object* self, const QString& expression, const om::ocl::Variables& vars = {}) {
    om::ocl::Interpreter* ocl = om::ocl::InterpreterOf(self->objectSystem());
    if (!ocl) return {};
    return ocl->evaluate(expression, om::ocl::RuntimeModel::value(self), vars);
}

// A single object counts as a collection of one through asCollection. The order of the expression
// is kept, so an orderby in it decides the order of the rows. Elements that are not objects are
// dropped, and the result can be shorter than the collection.
std::vector<om::Object*> List(om::Object* self, const QString& expression, const om::ocl::Variables& vars = {}) {
    std::vector<om::Object*> out;
    if (!self) return out;
    const om::ocl::Value list = Evaluate(self, expression, vars).asCollection();
    for (const om::ocl::Value& e : list.elements())
        if (om::Object* o = om::ocl::RuntimeModel::object(e.toObject())) out.push_back(o);
    return out;
}

// Has the interpreter write the result as text, for expressions such as boldID that need not give
// a string.
QString EvalText(om::Object* self, const QString& expression) {
    if (!self) return {};
    om::ocl::Interpreter* ocl = om::ocl::InterpreterOf(self->objectSystem());
    return ocl ? om::ocl::ValueAsText(*ocl, Evaluate(self, expression)) : QString();
}

// The element names here are ASCII literals: they go to the document as they stand.
pugi::xml_node Add(pugi::xml_node parent, const char* name, const QString& text = {}) {
    pugi::xml_node node = parent.append_child(name);
    // Empty text leaves the element in place without a text node, so a requested section shows up
    // in the document even when it has no value.
    if (node && !text.isEmpty()) node.text().set(text.toUtf8().constData());
    return node;
}

// A member read from many objects: looked up by name once per class met (a member's number holds in the
// subclasses), then read by its number. A class without the member reads as nothing, as Member does.
class TMemberReader {
public:
    // The reader keeps a view of the name, not a copy, so the characters must outlive it; the
    // callers here pass literals.
    explicit TMemberReader(QStringView name) : name_(name) {}
    const om::MemberInfo* of(om::Object* o) {
        if (!o) return nullptr;
        // One class is remembered, by the address of its class info. Objects of classes A, A, B, A
        // cost three lookups, so the gain depends on runs of the same class. A failed lookup is
        // remembered too, as a null member.
        if (&o->classInfo() != class_) {
            class_ = &o->classInfo();
            member_ = class_->member(name_);
        }
        return member_;
    }
    om::Value operator()(om::Object* o) {
        const om::MemberInfo* m = of(o);
        return m ? o->get(m->index) : om::Value();
    }
    QString text(om::Object* o) { return (*this)(o).toString(); }
    om::Object* link(om::Object* o) { return (*this)(o).toObject(); }

private:
    QStringView name_;
    const om::ClassInfo* class_ = nullptr;
    const om::MemberInfo* member_ = nullptr;
};

// One header cell; without a span the cell gets no attribute.
struct THeadCell {
    QString text;
    const char* span = nullptr;  // "ROWSPAN" or "COLSPAN", value 2
};

// Each inner list becomes one "tr". Cells that span must add up across the rows: the header of
// Composites has one ROWSPAN cell and two COLSPAN cells, which is five columns, and its second row
// supplies four cells because the first column is already taken.
void AddHead(pugi::xml_node section, std::initializer_list<std::vector<THeadCell>> rows) {
    pugi::xml_node head = Add(section, "thead");
    for (const auto& row : rows) {
        pugi::xml_node tr = Add(head, "tr");
        for (const THeadCell& cell : row) {
            pugi::xml_node th = Add(tr, "th", cell.text);
            if (cell.span) th.append_attribute(cell.span).set_value("2");
        }
    }
}

// firstHeader changes the tag of the first cell alone, to "th"; the remaining cells stay "td".
void AddRow(pugi::xml_node section, const QStringList& cells, bool firstHeader = false) {
    pugi::xml_node tr = Add(section, "tr");
    for (qsizetype i = 0; i < cells.size(); ++i) Add(tr, i == 0 && firstHeader ? "th" : "td", cells[i]);
}

// The literals are UTF-8 Russian texts, looked up in the localizer section "ObjectInfo".
QString Tr(const char* text) { return materials::Tr(QString::fromUtf8(text), QStringLiteral("ObjectInfo")); }

// ---- parts every kind shares ----

void AddAttributes(pugi::xml_node root, om::Object* object) {
    // The element is added before the kind is tested, so objects without properties still get an
    // empty Attributes section.
    pugi::xml_node attributes = Add(root, "Attributes");
    if (!IsA(object, u"PropHavingObject")) return;
    // A typo-size lists its propValue in derivedOrder; other objects list inhPropValue by the name
    // of the definition.
    const bool typoSize = IsA(object, u"TypoSizeValue");
    const std::vector<om::Object*> values =
        List(object, typoSize ? QStringLiteral("propValue->orderby(derivedOrder)")
                              : QStringLiteral("inhPropValue->orderby(propDef.name)"));
    if (values.empty()) return;
    AddHead(attributes, {{{}, {Tr("Наименование")}, {Tr("Значение")}, {Tr("Ед. изм.")}, {Tr("Контекст")}}});
    for (om::Object* value : values) {
        om::Object* propDef = Link(value, u"propDef");
        // A value held by another object is marked by its empty first cell, which becomes "th";
        // for the object's own value it stays "td". The empty first caption of the header belongs
        // to this column.
        const bool own = Link(value, u"propHavingObject") == object;
        om::Object* unit = Link(Link(propDef, u"measurementEntity"), u"basicUnit");
        AddRow(attributes,
               {QString(), Text(propDef, u"name"), Text(value, u"formatBasic"), Text(unit, u"designation"),
                Text(Link(value, u"context"), u"name")},
               !own);
    }
}

void AddCommon(pugi::xml_node root, om::Object* object, const QString& header, quint64 flags) {
    // For a reference with a target, ClassName names the class of the target. The ID, the display
    // class name and the sections below still come from the reference itself.
    om::Object* classObject = object;
    if (IsA(object, u"SelReference") && Link(object, u"refObject")) classObject = Link(object, u"refObject");
    Add(root, "ClassName", classObject->classInfo().name);
    Add(root, "ID", EvalText(object, QStringLiteral("boldID")));
    Add(root, "DisplayHeader", header);
    Add(root, "DisplayClassName", Text(object, u"displayName"));
    // The path is that of the containing element, so the object's own name is not added here.
    if (Has(flags, oiObjectPath) && IsA(object, u"AbsTreeElement"))
        Add(root, "ObjectPath", Text(Link(object, u"partOf"), u"path"));
    // An object that is not nameable still gets the element, empty; the description below works
    // the same way.
    if (Has(flags, oiName)) Add(root, "Name", IsA(object, u"NameAbleObject") ? Text(object, u"reallyName") : QString());
    if (Has(flags, oiDescription))
        Add(root, "Description", IsA(object, u"SelectedAbleObject") ? Text(object, u"descriptionAsString") : QString());
    if (Has(flags, oiAttributes)) AddAttributes(root, object);
}

// ---- kinds ----

void AddMaterial(pugi::xml_node root, om::Object* material, quint64 flags) {
    // A missing link on the way to the document gives an empty GostName, not an error.
    if (Has(flags, oiGostName)) Add(root, "GostName", Text(Link(Link(material, u"gost_Mat"), u"gost"), u"nameAndTitle"));
    if (Has(flags, oiCode)) Add(root, "Code", Text(material, u"code"));
    if (Has(flags, oiAbility)) Add(root, "Ability", QString::number(Member(material, u"ability").toInt()));
    if (Has(flags, oiSubstitutes)) {
        pugi::xml_node section = Add(root, "Substitutes");
        const auto rows = List(material, QStringLiteral("substitutesSubstitution->orderby(substitutes.nameAndDocument)"));
        // The header is written when there are rows; without them the section element stays empty.
        if (!rows.empty()) AddHead(section, {{{Tr("Наименование")}, {Tr("Условие замены")}}});
        for (om::Object* s : rows)
            AddRow(section, {Text(Link(s, u"substitutes"), u"nameAndDocument"), Text(s, u"descriptionAsString")});
    }
    if (Has(flags, oiComposites)) {
        pugi::xml_node section = Add(root, "Composites");
        const auto rows = List(material, QStringLiteral("compositeMembersComposite->orderby(compositeMembers.name)"));
        if (!rows.empty())
            AddHead(section, {{{Tr("Компонент"), "ROWSPAN"}, {Tr("Состав"), "COLSPAN"}, {Tr("Рецептура"), "COLSPAN"}},
                              {{Tr("Содержание")}, {Tr("Ед. изм.")}, {Tr("Содержание")}, {Tr("Ед. изм.")}}});
        for (om::Object* c : rows) {
            // Either part may be absent. Its two cells are then written empty, which keeps the row
            // at five cells under the two-row header.
            om::Object* composition = Link(c, u"partSostav");
            om::Object* recipe = Link(c, u"partRecept");
            AddRow(section, {Text(Link(c, u"compositeMembers"), u"name"), Text(composition, u"format"),
                             Text(composition, u"derivedMUnitDesignation"), Text(recipe, u"format"),
                             Text(recipe, u"derivedMUnitDesignation")});
        }
    }
}

// A size's values as "propValue->orderby(derivedOrder)" gives them, read from the list and ordered by the
// expression language's own ordering of the keys, without reading the expression again for every size.
class TOrderedValues {
public:
    // Without an interpreter the expression gives nothing, and so does this.
    explicit TOrderedValues(const om::System& system) : evaluates_(om::ocl::InterpreterOf(system) != nullptr) {}
    // The returned reference points to a member that the next call refills, so the caller must
    // finish with one size before asking for the next.
    const std::vector<om::Object*>& of(om::Object* typoSize) {
        items_.clear();
        keys_.clear();
        values_.clear();
        const om::MemberInfo* list = propValue_.of(typoSize);
        if (!list || !evaluates_) return values_;
        for (om::Object* value : typoSize->list(list->index).items()) {
            // A null entry is skipped before either list grows, since OrderBy pairs items_ and
            // keys_ by position.
            if (!value) continue;
            items_.push_back(om::ocl::RuntimeModel::value(value));
            keys_.push_back(om::ocl::RuntimeModel::fromRuntime(derivedOrder_(value)));
        }
        for (const om::ocl::Value& v : om::ocl::OrderBy(items_, keys_, false))
            values_.push_back(om::ocl::RuntimeModel::object(v.toObject()));
        return values_;
    }

private:
    // Settled once, when the reader is made: an interpreter added to the system later is not
    // noticed.
    bool evaluates_;
    TMemberReader propValue_{u"propValue"}, derivedOrder_{u"derivedOrder"};
    // Parallel lists: keys_[i] is the sort key of items_[i]. They are members so that their
    // storage can be reused from one size to the next.
    om::ocl::ValueList items_, keys_;
    std::vector<om::Object*> values_;
};

// TypedSizes is the costly section: one row for each size and, in it, one cell for each shown
// value. That is why the members read inside the loops go through readers, and why the decision on
// a column is remembered.
void AddSortament(pugi::xml_node root, om::Object* sortament, quint64 flags) {
    if (Has(flags, oiGostName)) Add(root, "GostName", Text(Link(Link(sortament, u"gost_SORT"), u"gost"), u"nameAndTitle"));
    if (Has(flags, oiShape)) Add(root, "Shape", Text(Link(sortament, u"shape"), u"name"));
    if (Has(flags, oiProcessing)) Add(root, "Processing", Text(Link(sortament, u"processing"), u"name"));
    if (Has(flags, oiTypedSizes)) {
        pugi::xml_node section = Add(root, "TypedSizes");
        const auto typoSizes = List(sortament, QStringLiteral("typoSizeValue->orderby(itemKey)"));
        const auto propDefs = List(sortament, QStringLiteral("sortamentPropDef->orderby(options).propDef"));
        // Whether a definition has a column, decided once for each definition met.
        std::vector<std::pair<om::Object*, bool>> shownDefs;
        TMemberReader objectID(u"objectID");
        // A linear search is enough, as the list grows by distinct definitions and not by values.
        // The header and the rows ask the same function, so a definition hidden from the captions
        // is left out of the cells as well.
        auto shown = [&](om::Object* def) {
            for (const auto& [known, isShown] : shownDefs)
                if (known == def) return isShown;
            const bool isShown = objectID.text(def) != QString::fromUtf16(kHiddenPropDefObjectID);
            shownDefs.emplace_back(def, isShown);
            return isShown;
        };
        if (!typoSizes.empty()) {
            // Without definitions there is no header, but the rows of the sizes are still written.
            if (!propDefs.empty()) {
                pugi::xml_node tr = Add(Add(section, "thead"), "tr");
                Add(tr, "th", Tr("Типоразмер"));
                for (om::Object* def : propDefs) {
                    if (!shown(def)) continue;
                    QString caption = Text(def, u"name");
                    // The caption takes the unit in brackets: a name "Длина" with the unit "мм"
                    // becomes "Длина (мм)". A definition without a measurement entity keeps the
                    // bare name.
                    if (om::Object* entity = Link(def, u"measurementEntity")) {
                        QString unit;
                        // Reading the user's unit may throw. The exception stops here, so one
                        // unreadable unit leaves its text empty and does not cost the whole
                        // report.
                        try {
                            unit = Text(Link(entity, u"userUnit"), u"designation");
                        } catch (const std::exception&) {
                        }
                        caption += QStringLiteral(" (") + unit + u')';
                    }
                    Add(tr, "th", caption);
                }
            }
            // The readers are declared outside the loop so that what they remember carries over
            // from size to size.
            TMemberReader itemValue(u"itemValue"), propDef(u"propDef"), hintOfSize(u"hintOfSize");
            TOrderedValues values(sortament->objectSystem());
            for (om::Object* typoSize : typoSizes) {
                pugi::xml_node tr = Add(section, "tr");
                Add(tr, "td", itemValue.text(typoSize));
                // Cells follow the order of the size's values and are not matched to the captions
                // by definition.
                for (om::Object* value : values.of(typoSize))
                    if (shown(propDef.link(value))) Add(tr, "td", hintOfSize.text(value));
            }
        }
        Add(root, "TypedSizesColCount", QString::number(typoSizes.empty() ? 0 : int(propDefs.size()) + 1));
    }
    if (Has(flags, oiManufactureMaterials)) {
        pugi::xml_node section = Add(root, "ManufactureMaterials");
        const auto pairs = List(sortament, QStringLiteral("sortamentMaterial->orderby(material.name)"));
        if (!pairs.empty()) AddHead(section, {{{Tr("Материал")}, {Tr("Документ на ТУ")}}});
        for (om::Object* pair : pairs) {
            QStringList cells{Text(Link(pair, u"material"), u"nameAndDocument")};
            if (om::Object* tu = Link(pair, u"gost_TU")) cells << Text(Link(tu, u"gost"), u"name");
            AddRow(section, cells);
        }
    }
}

// Its three object lists have no header row, unlike the tables of materials and sortaments.
void AddDocument(pugi::xml_node root, om::Object* gost, quint64 flags) {
    if (Has(flags, oiTitle)) Add(root, "Title", Text(gost, u"title"));
    if (Has(flags, oiGostOn)) {
        QString on;
        if (Link(gost, u"gost_Mat")) on += Tr("материалы, ");
        if (Link(gost, u"gost_Sort")) on += Tr("сортаменты, ");
        if (Link(gost, u"gost_TU")) on += Tr("технические условия, ");
        // Each part ends in a comma and a space, and chop removes the last pair: "материалы,
        // сортаменты, " becomes "материалы, сортаменты". Translations of the parts must therefore
        // keep this two-character ending.
        if (!on.isEmpty()) on.chop(2);
        Add(root, "GOSTOn", on);
    }
    if (Has(flags, oiUrl)) Add(root, "URL", Text(gost, u"url"));
    // Writes one list section: the element if its bit is set, then a one-cell row for each object,
    // showing the given member.
    auto rows = [&](int bit, const char* name, const QString& expression, QStringView member) {
        if (!Has(flags, bit)) return;
        pugi::xml_node section = Add(root, name);
        for (om::Object* o : List(gost, expression)) AddRow(section, {Text(o, member)});
    };
    rows(oiGostMaterials, "GostMaterials", QStringLiteral("gost_Mat.material->orderby(name)"), u"nameAndDocument");
    rows(oiGostSortaments, "GostSortaments", QStringLiteral("gost_Sort.sortament->orderby(name)"), u"nameAndDocument");
    rows(oiGostSortamentExs, "GostSortamentExs",
         QStringLiteral("gost_TU.sortamentMaterial.sortamentEx->orderby(name)"), u"name");
}

// Calls AddCommon itself, since the picture elements have to come before the common part. The
// function for sortaments does not apply here; shape and processing are read through the linked
// sortament.
void AddSortamentEx(pugi::xml_node root, om::Object* instance, const QString& header, quint64 flags,
                    const QString& bitmapFileName) {
    if (!bitmapFileName.isEmpty() && Has(flags, oiName)) {
        // Just the part after the last slash is kept: "out/pic/a.png" gives "a.png", and a name
        // without a slash stays whole.
        Add(root, "NameBitMap", bitmapFileName.section(u'/', -1));
        Add(root, "Title");
    }
    AddCommon(root, instance, header, flags);
    // May be null. Designation then keeps its four elements with empty texts, and FieldDefs stays
    // empty.
    TDesignationPattern* pattern = DesignationPatternOf(instance);
    if (Has(flags, oiName)) {
        pugi::xml_node designation = Add(root, "Designation");
        Add(designation, "LeftStr", pattern ? GetSequenceText(instance, LeftSequence(pattern), 1) : QString());
        Add(designation, "RightStr", pattern ? GetSequenceText(instance, RightSequence(pattern), 1) : QString());
        Add(designation, "TopStr", pattern ? GetSequenceText(instance, TopSequence(pattern), 1) : QString());
        Add(designation, "BottomStr", pattern ? GetSequenceText(instance, BottomSequence(pattern), 1) : QString());
    }
    // The status goes out as its number, under the same bit that adds Ability for a material.
    if (Has(flags, oiAbility)) Add(root, "Status", QString::number(Member(instance, u"options").toInt()));
    if (Has(flags, oiCode)) Add(root, "Code", Text(instance, u"code"));
    om::Object* sortament = Link(instance, u"sortament");
    if (Has(flags, oiMaterial)) Add(root, "Material", Text(Link(instance, u"material"), u"nameAndDocument"));
    if (Has(flags, oiShape)) Add(root, "Shape", Text(Link(sortament, u"shape"), u"name"));
    if (Has(flags, oiProcessing)) Add(root, "Processing", Text(Link(sortament, u"processing"), u"name"));
    if (Has(flags, oiTypedSizes)) Add(root, "TypedSize", Text(Link(instance, u"typoSizeValue"), u"itemValue"));
    if (Has(flags, oiSortament)) Add(root, "Sortament", Text(sortament, u"nameAndDocument"));
    if (Has(flags, oiGostTU)) Add(root, "GostTU", Text(Link(Link(instance, u"gost_tu"), u"gost"), u"nameAndTitle"));
    // Added whatever the flags say; no section bit governs the fields.
    pugi::xml_node fields = Add(root, "FieldDefs");
    if (!pattern) return;
    for (om::Object* field : List(pattern, QStringLiteral("fieldDefOrdered->select(propDef<>nil)"))) {
        om::Object* propDef = Link(field, u"propDef");
        pugi::xml_node node = Add(fields, "FieldDef");
        Add(node, "Name", Text(field, u"shortName"));
        // The property's identifier reaches the expression as a variable.
        om::ocl::Variables vars;
        // Passing the identifier as a variable keeps its characters out of the expression text,
        // where a quote would change the parsing.
        vars.set(QStringLiteral("varObjectID"), om::ocl::Value(Text(propDef, u"objectID")));
        const auto values = List(instance, QStringLiteral("propValue->select(propDef.objectID=varObjectID)"), vars);
        // The first match is used if the instance has several values of the property. With none,
        // value is null and the Value element comes out empty.
        om::Object* value = values.empty() ? nullptr : values.front();
        Add(node, "Value", Text(Link(value, u"enumItem"), u"itemValue"));
        Add(node, "Description", Link(propDef, u"description") ? Text(propDef, u"descriptionAsString") : QString());
    }
}

// Repeats the common elements instead of calling AddCommon, because a definition shows its name
// and description without the kind tests and has no Attributes section.
void AddPropDef(pugi::xml_node root, om::Object* def, const QString& header, quint64 flags) {
    Add(root, "ClassName", def->classInfo().name);
    Add(root, "ID", EvalText(def, QStringLiteral("boldID")));
    Add(root, "DisplayHeader", header);
    Add(root, "DisplayClassName", Text(def, u"displayName"));
    if (Has(flags, oiObjectPath)) Add(root, "ObjectPath", Text(Link(def, u"partOf"), u"path"));
    if (Has(flags, oiName)) Add(root, "Name", Text(def, u"name"));
    if (Has(flags, oiDescription)) Add(root, "Description", Text(def, u"descriptionAsString"));
    if (Has(flags, oiCode)) Add(root, "Code", Text(def, u"code"));
    // The numbers are those of PropDefTypeName: 0 is numeric, 1 enumerated, 4 multiple. The other
    // types have no value section.
    const int type = Member(def, u"propType").toInt();
    if (Has(flags, oiPropDefType)) Add(root, "PropDefType", PropDefTypeName(type));
    if (!Has(flags, oiPropDefValues)) return;
    if (type == 0) {
        const QString caption = Text(Link(def, u"measurementEntity"), u"caption");
        if (!caption.isEmpty()) Add(root, "MNature", caption);
    } else if (type == 1 || type == 4) {
        const auto items = List(def, QStringLiteral("itemsOrdered"));
        if (items.empty()) return;
        // The two tables differ in their columns: an enumeration shows value and description, a
        // set shows code and value. The header and the rows below must change together.
        pugi::xml_node section = Add(root, type == 1 ? "PropDefEnum" : "PropDefEnumSet");
        if (type == 1) AddHead(section, {{{Tr("Значение")}, {Tr("Описание")}}});
        else AddHead(section, {{{Tr("Код")}, {Tr("Значение")}}});
        for (om::Object* item : items)
            AddRow(section, type == 1 ? QStringList{Text(item, u"itemValue"), Text(item, u"descriptionAsString")}
                                      : QStringList{Text(item, u"code"), Text(item, u"itemValue")});
    }
}

}  // namespace

std::vector<om::Object*> EvaluateObjectList(om::Object* self, const QString& expression) { return List(self, expression); }

// The number is the index into names, so the bound 5 must grow with the array. For example, 4
// gives "Множественное", while -1 or 6 gives an empty text.
QString PropDefTypeName(int propType) {
    static const char* const names[] = {"Числовое", "Перечислимое", "Текст", "Логическое", "Множественное",
                                        "Цвет и оптические свойства"};
    return propType >= 0 && propType <= 5 ? Tr(names[propType]) : QString();
}

// Names and values are paired by position. An empty name is skipped together with its value, and a
// missing value reads as empty: names {"a", "b"} with values {"1"} give a="1" and b="".
QString MakeXmlElementText(const QString& name, const QStringList& attributeNames, const QStringList& attributeValues) {
    if (name.isEmpty()) return {};
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(name.toUtf8().constData());
    for (qsizetype i = 0; i < attributeNames.size(); ++i)
        if (!attributeNames[i].isEmpty())
            element.append_attribute(attributeNames[i].toUtf8().constData())
                .set_value(attributeValues.value(i).toUtf8().constData());
    return GetNodeXML(element);
}

// On a missing parent or an empty name the result is a null node, on which pugixml calls do
// nothing.
pugi::xml_node AppendXmlElement(const QString& name, pugi::xml_node parent) {
    if (!parent || name.isEmpty()) return {};
    return parent.append_child(name.toUtf8().constData());
}

// An empty value gives an element without text, through Add.
pugi::xml_node AppendXmlTextElement(const QString& name, pugi::xml_node parent, const QString& value) {
    if (!parent || name.isEmpty()) return {};
    return Add(parent, name.toUtf8().constData(), value);
}

QString BuildObjectInfoXml(om::Object* object, const QString& header, quint64 flags, const QString& bitmapFileName) {
    if (!object) return {};
    // These kinds have no section function of their own; the common part is all they get.
    const bool simple = IsA(object, u"AbsTreeNode") || IsA(object, u"SortamentMember") || IsA(object, u"Supplier");
    const bool known = simple || IsA(object, u"Material") || IsA(object, u"Sortament") || IsA(object, u"GOST") ||
                       IsA(object, u"PropDef") || IsA(object, u"SortamentEx");
    if (!known) return {};
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("ObjectInfo");
    // Property definitions and instances are taken first because their functions write the common
    // part themselves; calling AddCommon for them here would double it.
    if (IsA(object, u"PropDef")) {
        AddPropDef(root, object, header, flags);
    } else if (IsA(object, u"SortamentEx")) {
        AddSortamentEx(root, object, header, flags, bitmapFileName);
    } else {
        AddCommon(root, object, header, flags);
        if (IsA(object, u"Material")) AddMaterial(root, object, flags);
        else if (IsA(object, u"Sortament")) AddSortament(root, object, flags);
        else if (IsA(object, u"GOST")) AddDocument(root, object, flags);
    }
    // The declaration is put in front by hand. It names UTF-8 while the result is a QString, so
    // whoever stores the text must encode it as UTF-8.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + GetNodeXML(root);
}

}  // namespace materials
