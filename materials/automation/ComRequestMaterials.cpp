/*
 * Answers two requests about materials with trees of answer objects. For a group,
 * RequestGroupMaterials validates the parameters and hands the group to TGroupMaterials, which
 * walks down through subgroups, materials, sortaments, typo-sizes and instances; the option bits
 * decide how deep it goes and which documents it adds. Each level is fetched in bulk before it is
 * answered, so the fetches have to follow the same links as the walk. For substitutes,
 * RequestSubstitutes branches on the kind of object, and both branches start from the same ordered
 * list of substitutions.
 */
#include "materials/automation/ComRequestMaterials.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/services/DatabaseLink.h"
#include "platform/objectmodel/ocl/Semantics.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace materials {

namespace bo = outside::bosimple;

namespace {

QString memberText(om::Object* object, QStringView member) { return object->get(member).toString(); }

bo::Object& addAnswer(bo::ObjectCollection& list, om::Object* object, const QString& name) {
    // The class identifier is the name of the object's class; read straight, it makes none of the derived members
    // of the object (the model derives "classID" from the same name).
    return *list.Add(object->classInfo().name, memberText(object, u"objectID"), name);
}

// The answer of a document proxy: its own identifiers and the name of its document.
void addDocument(bo::ObjectCollection& list, TGOST_Proxy* proxy, bool reallyName) {
    // A missing proxy adds nothing, while a proxy without a document is still answered, with a
    // blank name unless reallyName asks for the proxy's own.
    if (!proxy) return;
    TGOST* document = proxy->gost();
    addAnswer(list, proxy, reallyName ? proxy->reallyName() : document ? document->name() : QString());
}

// The objects ordered by a text the way the model's orderby orders texts (Russian collation, no regard to case).
std::vector<om::Object*> orderedBy(const std::vector<om::Object*>& objects, QString (*key)(om::Object*)) {
    // The two lists run in parallel: the key at one index belongs to the object at the same index,
    // so both must grow together.
    om::ocl::ValueList items, keys;
    items.reserve(objects.size());
    keys.reserve(objects.size());
    for (om::Object* object : objects) {
        items.push_back(RequestValue(object));
        keys.emplace_back(key(object));
    }
    std::vector<om::Object*> ordered;
    ordered.reserve(objects.size());
    for (const om::ocl::Value& item : om::ocl::OrderBy(items, keys, false)) ordered.push_back(RequestObjectOf(item));
    return ordered;
}

QString plainNameOf(om::Object* object) { return memberText(object, u"name"); }
QString shownTextOf(om::Object* object) { return memberText(object, u"displayValue"); }
QString sizeTextOf(om::Object* object) { return memberText(object, u"itemValue"); }
bool applicable(om::Object* object) { return object->get(u"abilited").toBool(); }

// Builds the answer tree of one request. What the materials of a group answer is read from the database together,
// one statement a link, before the first of them is answered.
class TGroupMaterials {
public:
    TGroupMaterials(om::System& system, int options) : system_(system), options_(options) {}

    // Handles one level: reads the parts, drops the unwanted ones, fetches what the rest will need
    // and only then answers them in display order, calling itself for each subgroup. Parts that
    // are neither materials nor material groups add no answer.
    void FillGroup(om::Object* group, bo::ObjectCollection& list) {
        std::vector<om::Object*> parts = group->list(u"parts").items();
        FetchObjects(system_, parts);
        // The flag is read from each part, so this comes after the parts are fetched. A subgroup
        // dropped here takes everything below it out of the answer.
        if (options_ & gmoOnlyApplicable) std::erase_if(parts, [](om::Object* part) { return !applicable(part); });
        std::vector<om::Object*> materials, subgroups;
        for (om::Object* part : parts) {
            if (ModelCast<TMaterial>(part)) materials.push_back(part);
            else if (ModelCast<TMaterialGroup>(part)) subgroups.push_back(part);
        }
        Prefetch(materials);
        // The parts of all subgroups are fetched in one go, ahead of the recursive calls that list
        // them one subgroup at a time.
        if (!subgroups.empty()) FetchLink(system_, subgroups, QStringLiteral("parts"));
        for (om::Object* part : orderedBy(parts, shownTextOf)) {
            if (auto* subgroup = ModelCast<TMaterialGroup>(part)) {
                FillGroup(subgroup, *addAnswer(list, subgroup, subgroup->displayValue()).Objects());
            } else if (auto* material = ModelCast<TMaterial>(part)) {
                AddMaterial(material, list);
            }
        }
    }

private:
    // Every object of the links a list of objects holds.
    static std::vector<om::Object*> targetsOf(const std::vector<om::Object*>& objects, QStringView member) {
        std::vector<om::Object*> targets;
        for (om::Object* object : objects) {
            const om::MemberInfo* link = object->classInfo().member(member);
            if (!link) continue;
            if (link->isMulti()) {
                for (om::Object* target : object->list(member)) targets.push_back(target);
            } else if (om::Object* target = object->get(member).toObject()) {
                targets.push_back(target);
            }
        }
        return targets;
    }

    // Reads ahead, level by level, what AddMaterial and AddTypoSizes will follow. Each step
    // collects its objects from the links read by an earlier step, so the order matters. A link
    // newly followed in those methods belongs here too, under the same option bit, or it is no
    // longer read in bulk.
    void Prefetch(const std::vector<om::Object*>& materials) {
        if (materials.empty()) return;
        if (options_ & gmoMaterialDocument) FetchLink(system_, materials, QStringLiteral("gost_Mat"));
        if (options_ & gmoStopAtMaterials) return;
        FetchLink(system_, materials, QStringLiteral("SortamentMaterial"));
        const std::vector<om::Object*> links = targetsOf(materials, u"SortamentMaterial");
        FetchLink(system_, links, QStringLiteral("sortament"));
        FetchLink(system_, links, QStringLiteral("sortamentEx"));
        if (options_ & gmoInstanceDocument) FetchLink(system_, links, QStringLiteral("gost_TU"));
        if (options_ & gmoSortamentDocument) FetchLink(system_, targetsOf(links, u"sortament"), QStringLiteral("gost_SORT"));
        // The instances name their typo-sizes in their own rows: only the typo-sizes are read, each once.
        std::vector<om::Object*> sizes;
        // Several instances may share one typo-size. The set lets each through once, so five
        // instances of two sizes put two objects in the fetch.
        QSet<om::Object*> seen;
        for (om::Object* instance : targetsOf(links, u"sortamentEx"))
            if (om::Object* size = instance->get(u"typoSizeValue").toObject(); size && !seen.contains(size)) {
                seen.insert(size);
                sizes.push_back(size);
            }
        FetchObjects(system_, sizes);
    }

    void AddMaterial(TMaterial* material, bo::ObjectCollection& list) {
        bo::ObjectCollection& below = *addAnswer(list, material, material->name()).Objects();
        if (options_ & gmoMaterialDocument) addDocument(below, material->gost_Mat(), false);
        // The material's document is added before this stop. With options 5 (1 + 4) a material
        // answers its document and no sortaments, while 4 alone goes on down to the instances.
        if (options_ & gmoStopAtMaterials) return;
        // The sortaments of the material's applicable links; the typo-sizes below come from all its links to each.
        std::vector<om::Object*> sortaments;
        // With three links to one sortament, one of them applicable, the sortament is listed once
        // and this map holds all three links. With none applicable it is not listed, though the
        // map still has its entry.
        QHash<om::Object*, std::vector<TSortamentMaterial*>> links;
        for (TSortamentMaterial* link : material->SortamentMaterial()) {
            TSortament* sortament = link->sortament();
            if (!sortament) continue;
            links[sortament].push_back(link);
            if (applicable(link) && std::find(sortaments.begin(), sortaments.end(), sortament) == sortaments.end())
                sortaments.push_back(sortament);
        }
        for (om::Object* object : orderedBy(sortaments, plainNameOf)) {
            // Tested whatever the options say: gmoOnlyApplicable governs just the parts of groups.
            // This is the sortament's own flag, separate from the flag of the link tested above.
            if (!applicable(object)) continue;
            auto* sortament = ModelCast<TSortament>(object);
            bo::ObjectCollection& sizes = *addAnswer(below, sortament, sortament->name()).Objects();
            if (options_ & gmoSortamentDocument) addDocument(sizes, sortament->gost_SORT(), false);
            AddTypoSizes(links.value(sortament), sizes);
        }
    }

    // The typo-sizes of the instances of the links, each with the instances of its item value in link order.
    void AddTypoSizes(const std::vector<TSortamentMaterial*>& links, bo::ObjectCollection& list) {
        std::vector<om::Object*> sizes;
        QHash<QString, std::vector<TSortamentEx*>> byValue;
        for (TSortamentMaterial* link : links)
            for (TSortamentEx* instance : link->sortamentEx()) {
                // Sizes are told apart as objects and kept in order of first sight. An instance
                // without a size adds none, and so gets no node of its own.
                TTypoSizeValue* size = instance->typoSizeValue();
                if (size && std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
                byValue[size ? size->itemValue() : QString()].push_back(instance);
            }
        for (om::Object* size : orderedBy(sizes, sizeTextOf)) {
            const QString value = sizeTextOf(size);
            bo::ObjectCollection& below = *list.Add(QString(), QString(), value)->Objects();
            for (TSortamentEx* instance : byValue.value(value)) {
                // An instance shows its name.
                bo::ObjectCollection& documents = *addAnswer(below, instance, instance->name()).Objects();
                if (options_ & gmoInstanceDocument)
                    if (TSortamentMaterial* link = instance->sortamentMaterial()) addDocument(documents, link->gost_TU(), false);
            }
        }
    }

    // Held by reference, so the builder must not outlive the system; RequestGroupMaterials uses it
    // as a temporary within one statement.
    om::System& system_;
    int options_;
};

// "Description" and "Location" of a material answer, and its document below it.
bo::Object& addSubstituteMaterial(bo::ObjectCollection& list, TMaterial* material, const QString& description) {
    // The caller chooses the description: the substitution's for a given material, the owning
    // material's for a given instance.
    bo::Object& answer = addAnswer(list, material, material->displayValue());
    answer.Attributes()->Add(QStringLiteral("Description"), description);
    answer.Attributes()->Add(QStringLiteral("Location"), material->simpleLocation());
    addDocument(*answer.Objects(), material->gost_Mat(), true);
    return answer;
}

// Substitutions that name no substitute are dropped, so both callers use substitutes() without a
// null test.
std::vector<TSubstitution*> substitutionsOf(TComRequestEvaluator& e, TMaterial* material) {
    std::vector<TSubstitution*> substitutions;
    for (om::Object* object : RequestObjects(e, QStringLiteral("substitutesSubstitution->orderby(substitutes.name)"), material))
        if (auto* substitution = ModelCast<TSubstitution>(object); substitution && substitution->substitutes())
            substitutions.push_back(substitution);
    return substitutions;
}

void substitutesOfMaterial(TComRequestEvaluator& e, TMaterial* material) {
    for (TSubstitution* substitution : substitutionsOf(e, material))
        addSubstituteMaterial(*e.GetResponse()->Objects(), substitution->substitutes(), substitution->descriptionAsString());
}

void substitutesOfInstance(TComRequestEvaluator& e, TSortamentEx* given) {
    TSortamentMaterial* link = given->sortamentMaterial();
    TTypoSizeValue* size = given->typoSizeValue();
    TMaterial* material = link ? link->material() : nullptr;
    TSortament* sortament = link ? link->sortament() : nullptr;
    // Without a material, a size and a sortament there is nothing to match on, and the response
    // stays empty with no error added.
    if (!material || !size || !sortament) return;
    // The twins in the same link first, then the same size in the same sortament of every substitute.
    std::vector<om::Object*> candidates;
    // Within one link the size is compared as an object; for the substitutes the expression below
    // compares its text and the sortament's ID.
    for (TSortamentEx* twin : link->sortamentEx())
        if (twin != given && twin->typoSizeValue() == size) candidates.push_back(twin);
    // Passed as variables and not written into the expression, so a quote mark or an operator
    // inside a size text cannot change what is selected.
    const om::ocl::Variables variables{{QStringLiteral("varItemValue"), om::ocl::Value(size->itemValue())},
                                       {QStringLiteral("varSortamentID"), om::ocl::Value(sortament->objectID())}};
    for (TSubstitution* substitution : substitutionsOf(e, material)) {
        const std::vector<om::Object*> found = RequestObjects(
            e,
            QStringLiteral("sortamentMaterial.sortamentEx->select((typoSizeValue.itemValue = varItemValue) and "
                           "(sortamentMaterial.sortament.objectID = varSortamentID))->orderby(name)"),
            substitution->substitutes(), variables);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    // Candidates are not grouped by material: each one gives its own material answer with one
    // instance below it, so a substitute with two matching instances is answered twice. A twin
    // appears below the given instance's own material.
    for (om::Object* object : candidates) {
        auto* instance = ModelCast<TSortamentEx>(object);
        TSortamentMaterial* own = instance->sortamentMaterial();
        TMaterial* owner = own ? own->material() : nullptr;
        if (!owner) continue;
        bo::Object& answer = addSubstituteMaterial(*e.GetResponse()->Objects(), owner, owner->descriptionAsString());
        bo::AttributeCollection& attributes = *addAnswer(*answer.Objects(), instance, instance->name()).Attributes();
        attributes.Add(QStringLiteral("Code"), instance->code());
        attributes.Add(QStringLiteral("Status"), QString::number(instance->options()));
        attributes.Add(QStringLiteral("Location"), instance->simpleLocation());
        attributes.Add(QStringLiteral("Designation"),
                       ModelServicesOf(*instance).Designations().BuildDesignation(*instance, 0));
    }
}

}  // namespace

void RequestGroupMaterials(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("MaterialGroup")), QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    // When left out, Options is 255, which includes gmoStopAtMaterials, so the tree ends at the
    // applicable materials and their documents. A client that wants everything applicable down to
    // the instances sends 30 (2 + 4 + 8 + 16).
    p.AddParam(QStringLiteral("Options"), 0, ptInteger)->Default = bo::Variant(std::int32_t(255));
    if (!p.ValidateAll()) return;
    const int options = p.Items(2)->Value.toInt();
    om::Object* group = p.ObjectOf(1);
    bo::Object& answer = addAnswer(*e.GetResponse()->Objects(), group, shownTextOf(group));
    TGroupMaterials(*p.System(), options).FillGroup(group, *answer.Objects());
}

void RequestSubstitutes(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("Material")), QStringLiteral("ClassID"));
    cls->AddAllowedClass(RequestClass(e, QStringLiteral("SortamentEx")));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    if (auto* material = ModelCast<TMaterial>(object)) {
        substitutesOfMaterial(e, material);
    } else if (auto* instance = ModelCast<TSortamentEx>(object)) {
        substitutesOfInstance(e, instance);
    }
}

}  // namespace materials
