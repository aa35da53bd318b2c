/*
 * Writes a model object into an answer object of attributes and nested objects. AddObjectAnswer
 * sets the identifiers and the name, then lets the helpers add names, property values, class
 * details and related objects as the option bits ask; options 33 (1 + 32) on a sortament, for
 * example, bring its property values and its typo sizes. The helpers find out what they were given
 * through ModelCast and skip classes they do not handle. Related objects go through
 * AddObjectAnswer again with the same filter and options, so an answer is a tree.
 */
#include "materials/automation/ObjectAnswers.h"

#include "materials/automation/Location.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "outside/bosimple/Copy.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

// An object that is not a TBusinessClassesRoot gets an empty identifier, and its answer is still
// made.
QString derivedObjectIdOf(om::Object* object) {
    auto* root = ModelCast<TBusinessClassesRoot>(object);
    return root ? root->derivedObjectID() : QString();
}

QString displayValueOf(om::Object* object) {
    auto* root = ModelCast<TBusinessClassesRoot>(object);
    return root ? root->displayValue() : QString();
}

// The basic unit of a property definition's measurement entity; none when it has no entity.
TMeasurementUnit* basicUnitOf(TPropDef* definition) {
    TMeasurementEntity* entity = definition ? definition->measurementEntity() : nullptr;
    return entity ? entity->basicUnit() : nullptr;
}

void setText(bo::AttributeCollection& attributes, const QString& name, const QString& value) {
    attributes.AttributeByName(name)->SetAsString(value);
}

void addNames(om::Object* x, bo::AttributeCollection& attributes) {
    // A proxy is named after its document when it has one. Only the local pointer changes, so the
    // caller goes on with the proxy itself.
    if (auto* proxy = ModelCast<TGOST_Proxy>(x); proxy && proxy->gost()) x = proxy->gost();
    if (auto* named = ModelCast<TNameAbleObject>(x)) {
        setText(attributes, QStringLiteral("Name"), named->reallyName());
        setText(attributes, QStringLiteral("Description"), named->descriptionAsString());
    } else if (auto* member = ModelCast<TAssemblyMember>(x)) {
        setText(attributes, QStringLiteral("Name"), member->designation());
        setText(attributes, QStringLiteral("Description"), member->descriptionAsString());
    }
}

// The value's definition fields that every property entry starts with.
void addDefinitionFields(TPropDef* definition, bo::AttributeCollection& entry) {
    // A missing definition gives empty texts rather than missing fields, so a reader finds the
    // same fields in every entry.
    entry.Add(QStringLiteral("PropName"), definition ? definition->name() : QString());
    entry.Add(QStringLiteral("PropID"), definition ? definition->objectID() : QString());
    AddUnitFields(basicUnitOf(definition), entry);
}

// Gives an external property the fields of a catalog value, up to its value, so that both kinds
// can stand in one "Properties" list.
void addExternalProperty(TExternalProp* prop, bo::AttributeCollection& properties) {
    TExternalPropDef* definition = prop->externalPropDef();
    bo::AttributeCollection& entry =
        *properties.Add(QStringLiteral("PropCode"), definition ? definition->code() : QString())->Attributes();
    entry.Add(QStringLiteral("PropName"), definition ? definition->name() : QString());
    // The "EK_" mark goes before the external key, here and in "Inherited" below. Without a
    // definition the mark stands alone.
    entry.Add(QStringLiteral("PropID"), QStringLiteral("EK_") + (definition ? definition->extKey() : QString()));
    TMeasurementUnit* unit = definition ? definition->measurementUnit() : nullptr;
    AddUnitFields(unit, entry);
    entry.Add(QStringLiteral("ContextID"), QString());
    entry.Add(QStringLiteral("ContextName"), QString());
    TClassificationNode* node = prop->inhFrom();
    entry.Add(QStringLiteral("Inherited"), node ? node->classID() + QStringLiteral(":EK_") + node->extKey() : QString());
    const int type = prop->propType();
    // Translates the external type to the codes AddValueFields writes: 0 becomes 1 (number), 1
    // becomes 5 (list item), 2 becomes 4 (text), 3 becomes 6 (yes or no). Any other type becomes 0
    // and gets no "Value".
    const int valueType = type == 0 ? 1 : type == 1 ? 5 : type == 2 ? 4 : type == 3 ? 6 : 0;
    entry.Add(QStringLiteral("ValueType"), std::int32_t(valueType));
    switch (type) {
    case 0: entry.Add(QStringLiteral("Value"), prop->numberOriginal()); break;
    case 1:
        // With no item chosen the entry has no "Value" at all, so a reader must not count on the
        // field for type 5.
        if (auto* item = prop->enumValue()) entry.Add(QStringLiteral("Value"), item->value());
        break;
    case 2: entry.Add(QStringLiteral("Value"), prop->value()); break;
    // Only the exact text "0" is false; any other text, an empty one included, is true.
    case 3: entry.Add(QStringLiteral("Value"), prop->value() != QStringLiteral("0")); break;
    default: break;
    }
}

// Collects the values from the one relation that fits the owner, then drops those the filter, an
// own value or the options rule out. An assembly member is tested first, so its direct values are
// used whatever else it can be cast to.
void addPropertyValues(om::Object* owner, bo::Object& answer, const QStringList* filter, int options) {
    bo::AttributeCollection& properties = *answer.AttributeByName(QStringLiteral("Properties"))->Attributes();
    std::vector<TPropValue*> values;
    auto* having = ModelCast<TPropHavingObject>(owner);
    auto* leaf = ModelCast<TClassificationLeaf>(owner);
    if (auto* member = ModelCast<TAssemblyMember>(owner)) {
        for (TPropValue* value : member->propValue()) values.push_back(value);
    } else if (having) {
        for (TPropValue* value : having->inhPropValue()) values.push_back(value);
    } else if (leaf) {
        for (TPropValue* value : leaf->inhProp()) values.push_back(value);
    }
    for (TPropValue* value : values) {
        TPropDef* definition = value->propDef();
        // A null or empty filter lets every value through. A value without a definition counts as
        // having an empty code, so a filter of real codes drops it.
        if (filter && !filter->isEmpty() && !filter->contains(definition ? definition->code() : QString())) continue;
        const bool inherited = value->propHavingObject() != owner;
        // An own value hides the inherited one with the same definition and context: if the owner
        // and its class both set a property in one context, only the owner's is answered. In a
        // different context the inherited value stays.
        if (inherited && having) {
            TContext* context = value->context();
            TPropValue* own = FindPropValue(having, definition, context ? context->objectID() : QString());
            if (own && own->propHavingObject() == owner) continue;
        }
        if (inherited && (options & optExcludeInherited)) continue;
        AddPropertyValue(value, owner, properties);
    }
    // External properties are added after the catalog values and are not checked against the
    // filter; only optExcludeInherited can leave them out.
    if (leaf)
        for (TExternalProp* prop : leaf->externalProp()) {
            if (prop->inhFrom() && (options & optExcludeInherited)) continue;
            addExternalProperty(prop, properties);
        }
}

void addDefSizeFields(TPropDef* definition, bo::AttributeCollection& entry) {
    entry.Add(QStringLiteral("DefSizeName"), definition ? definition->name() : QString());
    AddUnitFields(basicUnitOf(definition), entry);
}

void addSortamentDetails(TSortament* sortament, bo::Object& answer, int options) {
    bo::AttributeCollection& attributes = *answer.Attributes();
    TGOST_SORT* document = sortament->gost_SORT();
    setText(attributes, QStringLiteral("Document"), document ? document->reallyName() : QString());
    // Without this bit the answer holds just the document, which spares reading the size
    // definitions and the typo sizes.
    if (!(options & optGetTypoSizes)) return;
    std::vector<TPropDef*> definitions;
    for (TPropDef* definition : sortament->propDef()) definitions.push_back(definition);
    // Sorts a copy of the relation, so the order in the model stays. The sort is stable:
    // definitions with equal codes keep their relation order.
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](TPropDef* a, TPropDef* b) { return a->code() < b->code(); });
    bo::AttributeCollection& sizes = *attributes.AttributeByName(QStringLiteral("DefSizes"))->Attributes();
    for (TPropDef* definition : definitions) {
        bo::AttributeCollection& entry = *sizes.Add(QStringLiteral("DefSize"), definition->code())->Attributes();
        addDefSizeFields(definition, entry);
        entry.Add(QStringLiteral("ObjectID"), definition->objectID());
        entry.Add(QStringLiteral("Description"), definition->descriptionAsString());
    }
    std::vector<TTypoSizeValue*> typoSizes;
    for (TTypoSizeValue* value : sortament->typoSizeValue()) typoSizes.push_back(value);
    // Ordered by key and not by the text shown, so the list can differ from an alphabetical one.
    std::stable_sort(typoSizes.begin(), typoSizes.end(),
                     [](TTypoSizeValue* a, TTypoSizeValue* b) { return a->itemKey() < b->itemKey(); });
    bo::AttributeCollection& list = *attributes.AttributeByName(QStringLiteral("TypoSizes"))->Attributes();
    bo::SetMarkerAttribute(list, 0);
    for (TTypoSizeValue* value : typoSizes) {
        // With optAbility a typo size is listed only if at least one instance of it exists.
        if ((options & optAbility) && value->sortamentEx().IsEmpty()) continue;
        // The size's text is the attribute's name here and the value is empty, the reverse of the
        // "DefSize" entries, which carry their code as the value.
        list.Add(value->itemValue(), QString());
    }
    bo::SetMarkerAttribute(list, 1);
}

void addInstanceDetails(TSortamentEx* instance, bo::Object& answer, int options) {
    bo::AttributeCollection& attributes = *answer.Attributes();
    TSortamentMaterial* link = instance->sortamentMaterial();
    // The document belongs to the link between sortament and material, so an instance without a
    // link gets an empty "Document".
    TGOST_TU* document = link ? link->gost_TU() : nullptr;
    setText(attributes, QStringLiteral("Document"), document ? document->reallyName() : QString());
    setText(attributes, QStringLiteral("Code"), instance->code());
    TTypoSizeValue* typoSize = instance->typoSizeValue();
    bo::AttributePtr size = attributes.AttributeByName(QStringLiteral("TypoSize"));
    size->SetAsString(typoSize ? typoSize->itemValue() : QString());
    // The single sizes go below the "TypoSize" attribute, whose own value stays the whole size
    // text. Each entry has the definition's fields first and the value's after them.
    if ((options & optGetSizes) && typoSize)
        for (TPropValue* value : typoSize->propValue()) {
            TPropDef* definition = value->propDef();
            bo::AttributeCollection& entry =
                *size->Attributes()->Add(QStringLiteral("DefSize"), definition ? definition->code() : QString())->Attributes();
            addDefSizeFields(definition, entry);
            AddValueFields(value, entry);
        }
    AddDesignationField(instance, attributes);
    // This is the instance's own options() from the model, not the request's options parameter of
    // the same name.
    attributes.AttributeByName(QStringLiteral("Status"))->SetAsInteger(instance->options());
}

void addDetails(om::Object* x, bo::Object& answer, int options) {
    bo::AttributeCollection& attributes = *answer.Attributes();
    if (auto* material = ModelCast<TMaterial>(x)) {
        TGOST_Mat* document = material->gost_Mat();
        // The text is taken only when the material's document record points to a document;
        // otherwise the field is set to an empty text.
        setText(attributes, QStringLiteral("Document"), document && document->gost() ? document->displayValue() : QString());
        setText(attributes, QStringLiteral("Code"), material->code());
        attributes.AttributeByName(QStringLiteral("Ability"))->SetAsInteger(material->ability());
        attributes.AttributeByName(QStringLiteral("Status"))->SetAsInteger(material->options());
    } else if (auto* sortament = ModelCast<TSortament>(x)) {
        addSortamentDetails(sortament, answer, options);
    } else if (auto* instance = ModelCast<TSortamentEx>(x)) {
        addInstanceDetails(instance, answer, options);
    }
    // Tested apart from the chain above, so an object could receive details from both.
    if (auto* proxy = ModelCast<TGOST_Proxy>(x)) {
        setText(attributes, QStringLiteral("URL"), proxy->gost() ? proxy->gost()->url() : QString());
    } else if (auto* favourite = ModelCast<TSelReference>(x)) {
        setText(attributes, QStringLiteral("Location"), favourite->name());
    }
}

// Collects the neighbours of x first, empty links included, and answers them in one loop at the
// end. The first class that matches decides the list; the tree parent and the classification leaf
// are added independently of it.
void addRelatedObjects(om::Object* x, bo::Object& answer, const QStringList* filter, int options) {
    std::vector<om::Object*> related;
    if (auto* material = ModelCast<TMaterial>(x)) {
        related.push_back(material->gost_Mat());
    } else if (auto* instance = ModelCast<TSortamentEx>(x)) {
        if (TSortamentMaterial* link = instance->sortamentMaterial())
            related.insert(related.end(), {link->sortament(), link->material(), link->gost_TU()});
    } else if (auto* sortament = ModelCast<TSortament>(x)) {
        related.insert(related.end(), {sortament->shape(), sortament->processing(), sortament->gost_SORT()});
    } else if (auto* value = ModelCast<TPropValue>(x)) {
        related.insert(related.end(), {value->propDef(), value->context()});
    } else if (auto* favourite = ModelCast<TSelReference>(x)) {
        related.push_back(favourite->refObject());
    } else if (auto* leaf = ModelCast<TClassificationLeaf>(x)) {
        // The parent comes only on request. As the options pass on unchanged, the parent is then
        // answered with its own parent inside, and so on up to the root.
        if (options & optGetParentObject) related.push_back(leaf->partOfM());
    } else if (auto* node = ModelCast<TClassificationNode>(x)) {
        if (options & optGetParentObject) related.push_back(node->partOfG());
    } else if (auto* proxy = ModelCast<TExtObjectProxy>(x)) {
        related.push_back(proxy->propHavingObject());
    } else if (auto* member = ModelCast<TAssemblyMember>(x)) {
        related.push_back(CoatingOfMember(member));
    }
    if (auto* element = ModelCast<TAbsTreeElement>(x); element && (options & optGetParentObject))
        related.push_back(element->partOf());
    if (auto* having = ModelCast<TPropHavingObject>(x)) related.push_back(having->activeClassificationLeaf());
    // Empty links are dropped here, so the branches above need not test them. The recursion has no
    // depth limit and keeps no record of visited objects: a new relation must not lead back to an
    // object that is being answered.
    for (om::Object* object : related)
        if (object) AddObjectAnswer(object, *answer.Objects(), nullptr, nullptr, filter, options);
}

}  // namespace

QString AnswerName(om::Object* x, om::Object* listLeaf) { return displayValueOf(PropertyOwner(x, listLeaf)); }

// A sortament material listed under a material stands for its sortament, and under a sortament for
// its material. Any other object, or another kind of leaf, gives x itself.
om::Object* PropertyOwner(om::Object* x, om::Object* listLeaf) {
    if (auto* link = ModelCast<TSortamentMaterial>(x)) {
        if (ModelCast<TMaterial>(listLeaf)) return link->sortament();
        if (ModelCast<TSortament>(listLeaf)) return link->material();
    }
    return x;
}

void AddUnitFields(TMeasurementUnit* unit, bo::AttributeCollection& into) {
    into.Add(QStringLiteral("MUnitID"), unit ? unit->ID() : QString());
    into.Add(QStringLiteral("MUnitDesignation"), unit ? unit->designation() : QString());
}

// The format type decides which fields follow. Type 3 with origin 10, minimum 9 and maximum 11
// gives "Value" 10, "MinValue" 9 and "MaxValue" 11; type 2 gives the two limits without a "Value".
// An unknown type leaves only "ValueType".
void AddValueFields(TPropValue* value, bo::AttributeCollection& into) {
    const int type = value->formatType();
    into.Add(QStringLiteral("ValueType"), std::int32_t(type));
    switch (type) {
    case 1: into.Add(QStringLiteral("Value"), value->bu_Origin()); break;
    case 2:
        into.Add(QStringLiteral("MinValue"), value->bu_Min());
        into.Add(QStringLiteral("MaxValue"), value->bu_Max());
        break;
    case 3:
        into.Add(QStringLiteral("Value"), value->bu_Origin());
        into.Add(QStringLiteral("MinValue"), value->bu_Min());
        into.Add(QStringLiteral("MaxValue"), value->bu_Max());
        break;
    case 4:
    case 8: into.Add(QStringLiteral("Value"), value->textValue()); break;
    case 5: into.Add(QStringLiteral("Value"), value->enumItem() ? value->enumItem()->itemValue() : QString()); break;
    // The yes or no is kept as a number: 0.0 is false, anything else is true.
    case 6: into.Add(QStringLiteral("Value"), value->bu_Origin() != 0.0); break;
    case 7: into.Add(QStringLiteral("Value"), value->format()); break;
    default: break;
    }
}

void AddPropertyValue(TPropValue* value, om::Object* owner, bo::AttributeCollection& properties) {
    TPropDef* definition = value->propDef();
    bo::AttributeCollection& entry =
        *properties.Add(QStringLiteral("PropCode"), definition ? definition->code() : QString())->Attributes();
    addDefinitionFields(definition, entry);
    TContext* context = value->context();
    entry.Add(QStringLiteral("ContextID"), context ? context->objectID() : QString());
    entry.Add(QStringLiteral("ContextName"), context ? context->name() : QString());
    TPropHavingObject* holder = value->propHavingObject();
    // A value without a holder is written as the owner's own, with "Inherited" and "InheritedName"
    // empty.
    const bool inherited = holder && holder != owner;
    // The holder is given as class and object identifier with a colon between them, so a client
    // can tell where the value comes from.
    entry.Add(QStringLiteral("Inherited"), inherited ? holder->classID() + u':' + holder->derivedObjectID() : QString());
    AddValueFields(value, entry);
    entry.Add(QStringLiteral("DisplayValue"), value->format());
    entry.Add(QStringLiteral("InheritedName"), inherited ? holder->displayValue() : QString());
}

void AddDesignationField(TSortamentEx* instance, bo::AttributeCollection& into) {
    into.AttributeByName(QStringLiteral("Designation"))
        ->SetAsString(ModelServicesOf(*instance).Designations().BuildDesignation(*instance, 0));
}

void AddObjectAnswer(om::Object* x, bo::ObjectCollection& collection, bo::Object* target, om::Object* listLeaf,
                     const QStringList* filter, int options) {
    // An empty object adds nothing to the collection and leaves a given target as it was.
    if (!x) return;
    auto* root = ModelCast<TBusinessClassesRoot>(x);
    const QString classId = root ? root->derivedClassID() : x->classInfo().name;
    const QString objectId = derivedObjectIdOf(x);
    // Only the name follows the list leaf; the identifiers remain those of x. A sortament material
    // listed under a material thus shows the sortament's name with its own identifier.
    const QString name = AnswerName(x, listLeaf);
    // Holds a reference to the new object while the code below works through the plain pointer.
    bo::ObjectPtr added;
    bo::Object* answer = target;
    if (target) {
        target->SetClassID(classId);
        target->SetObjectID(objectId);
        bo::SetObjectNameByMarker(*target, name);
    } else {
        added = collection.Add(classId, objectId, name);
        answer = added.get();
    }
    // The sign must be tested apart from the bits, because a negative number has high bits set.
    // Options -1 have every bit set and answer the values without the inherited ones; -2 lack bit
    // 1 and answer the identifiers and the name alone.
    if (options >= 0) addNames(x, *answer->Attributes());
    // The values come from the other side of a sortament material, like the name, while details
    // and related objects are taken from x.
    if (options & optGetProperties) addPropertyValues(PropertyOwner(x, listLeaf), *answer, filter, options);
    if (options >= 0) {
        addDetails(x, *answer, options);
        addRelatedObjects(x, *answer, filter, options);
    }
}

}  // namespace materials
