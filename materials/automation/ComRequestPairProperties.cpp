/*
 * Answers the property values stored for a pair of objects, each a material or a material group.
 * The property group's name selects both the group and the external application whose assemblies
 * hold the values. The request then walks the pairs formed by the two objects and, unless
 * excluded, their parent groups, and writes one entry per value with its definition, unit and
 * origin.
 */
#include "materials/automation/ComRequestPairProperties.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

// The object followed, unless excluded, by its parent groups, nearest first.
std::vector<TPropHavingObject*> withParents(TPropHavingObject* object, bool parents) {
    // The object itself stays at the front; the pair loop depends on this to meet the requested
    // pair before the inherited ones.
    std::vector<TPropHavingObject*> chain{object};
    if (!parents) return chain;
    auto* element = ModelCast<TAbsTreeElement>(object);
    for (TAbsTreeNode* parent = element ? element->partOf() : nullptr; parent; parent = parent->partOf())
        chain.push_back(parent);
    return chain;
}

// Gives class name and ID joined by a colon, such as "MaterialGroup:12".
QString referenceOf(om::Object* object) {
    return object->classInfo().name + u':' + object->get(u"objectID").toString();
}

// Null when the definition is missing or has no measurement entity.
TMeasurementUnit* pairBasicUnitOf(TPropDef* definition) {
    TMeasurementEntity* entity = definition ? definition->measurementEntity() : nullptr;
    return entity ? entity->basicUnit() : nullptr;
}

}  // namespace

void RequestPairProperties(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("PropDefGroup"), kParamRequired, ptText);
    p.AddParam(QStringLiteral("PropDef"), 0, ptText);
    // Each pass adds two parameters, so the positions are: PropDefGroup 0, PropDef 1, the first
    // class and object 2 and 3, the second 4 and 5, Options 6.
    for (const QString& prefix : {QStringLiteral("Object1."), QStringLiteral("Object2.")}) {
        TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("Material")), prefix + QStringLiteral("ClassID"));
        cls->AddAllowedClass(RequestClass(e, QStringLiteral("MaterialGroup")));
        p.AddObjectParam(cls, prefix + QStringLiteral("ObjectID"));
    }
    p.AddParam(QStringLiteral("Options"), kParamRequired, ptInteger);
    if (!p.ValidateAll()) return;
    const QString groupName = p.Items(0)->Value.toString();
    const QString propName = p.Items(1)->Value.toString();
    auto* first = ModelCast<TPropHavingObject>(p.ObjectOf(3));
    auto* second = ModelCast<TPropHavingObject>(p.ObjectOf(5));
    const int options = p.Items(6)->Value.toInt();
    if (!first || !second) return;

    // The client's texts reach the expressions as variables only (an apostrophe in a name stays a letter).
    const std::vector<om::Object*> groups =
        RequestObjects(e, QStringLiteral("PropDefGroup.allInstances->select(name.toUpper=varName)->first"), nullptr,
                       {{QStringLiteral("varName"), om::ocl::Value(groupName.toUpper())}});
    om::Object* group = groups.empty() ? nullptr : groups.front();
    if (!group) {
        p.AddError(114, QStringLiteral("Объект класса %1 с наименованием \"%2\" не найден.")
                            .arg(QStringLiteral("PropDefGroup"), groupName));
        return;
    }
    // Null lets values of every definition through.
    TPropDef* filter = nullptr;
    if (!propName.isEmpty()) {
        const std::vector<om::Object*> found = RequestObjects(
            e, QStringLiteral("allMembers->filterOnType(PropDef)->select(name.toUpper=varName)->first"), group,
            {{QStringLiteral("varName"), om::ocl::Value(propName.toUpper())}});
        filter = found.empty() ? nullptr : ModelCast<TPropDef>(found.front());
    }
    TExtApp* app = nullptr;
    for (om::Object* candidate : RequestObjects(e, QStringLiteral("ExtApp.allInstances"), nullptr))
        if (candidate->get(u"displayName").toString().compare(groupName, Qt::CaseInsensitive) == 0) {
            app = ModelCast<TExtApp>(candidate);
            break;
        }
    // Without an application of that name the response has no Properties entry at all.
    if (!app) return;

    bo::AttributeCollection& properties =
        *e.GetResponse()->Attributes()->Add(QStringLiteral("Properties"), QStringLiteral("Properties"))->Attributes();
    const bool parents = !(options & optExcludeInherited);
    const bool hideInherited = options & optHideInherited;
    // Both are set by values of the requested pair that pass the filter. For M in group G and N in
    // group H the order is M-N, M-H, G-N, G-H, so they are settled before an inherited value is
    // judged.
    bool ownAnswered = false;
    TContext* ownContext = nullptr;
    for (TPropHavingObject* a : withParents(first, parents))
        for (TPropHavingObject* b : withParents(second, parents)) {
            // A pair without an assembly for this application has no values and is passed over.
            TAssembly* pair = FindOrCreateExtAppAssembly(app, a, b, false);
            if (!pair) continue;
            const bool own = a == first && b == second;
            for (TPropValue* value : pair->propValue()) {
                TPropDef* definition = value->propDef();
                if (filter && definition != filter) continue;
                // With optHideInherited, an inherited value is dropped when the requested pair has
                // answered and the contexts are the same. If the pair's own value is in context C,
                // a group value in C is hidden and one in D is still answered.
                if (!own && ownAnswered && hideInherited && value->context() == ownContext) continue;
                if (own) {
                    ownContext = value->context();
                    ownAnswered = true;
                }
                // A value without a definition still gets an entry, with empty code, name and ID.
                bo::AttributeCollection& entry =
                    *properties.Add(QStringLiteral("PropCode"), definition ? definition->code() : QString())->Attributes();
                entry.Add(QStringLiteral("PropName"), definition ? definition->name() : QString());
                entry.Add(QStringLiteral("PropID"), definition ? definition->objectID() : QString());
                AddUnitFields(pairBasicUnitOf(definition), entry);
                AddValueFields(value, entry);
                // Empty for the requested pair's own values; otherwise it names both holders,
                // first object's side first, such as "Material:7;MaterialGroup:12". One of the two
                // may be the requested object itself.
                entry.Add(QStringLiteral("Inherited"),
                          own ? QString() : referenceOf(a) + u';' + referenceOf(b));
            }
        }
}

}  // namespace materials
