/*
 * Serves three codification requests, each in two forms: a plain request function and a topic
 * class. Both forms share the static helpers of this file for declaring parameters and for
 * executing, so a change in a helper reaches both. Parameters are declared first, then validated,
 * then read by position, which ties the order of declaration to the indexes used later. Answers go
 * into the response's object collection, nested for the group tree and flat for coded objects.
 */
#include "materials/automation/windows/ComRequestCodification.h"

#include "materials/automation/ComRequest.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/automation/windows/WindowRequests.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/Codification.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

// The chosen word ends up inside the text of a query in executeTree and addGroups, so the allowed
// values must stay names that exist as attributes of the groups once lower-cased: "Code" becomes
// orderby(code).
void declareOrderBy(TComRequestEvaluator& e) {
    e.Params()
        .AddParam(QStringLiteral("orderby"), kParamRequired, ptText)
        ->SetAllowedValues({bo::Variant(QStringLiteral("Code")), bo::Variant(QStringLiteral("Name"))});
}

// The groups with their members below them, each level ordered by the word ("code" or "name").
void addGroups(TComRequestEvaluator& e, const std::vector<om::Object*>& groups, const QString& order,
               bo::ObjectCollection& into) {
    for (om::Object* group : groups) {
        bo::ObjectPtr answer = into.Add(QStringLiteral("CodificationGroup"), TextOf(group, u"derivedObjectID"),
                                        TextOf(group, u"name"));
        answer->Attributes()->Add(QStringLiteral("Code"), TextOf(group, u"code"));
        answer->Attributes()->Add(QStringLiteral("Description"), TextOf(group, u"descriptionAsString"));
        // The new answer's own collection is the target of the next level, so the nesting of the
        // answers follows the tree. The recursion ends at a group whose members query returns
        // nothing.
        addGroups(e, RequestObjects(e, QStringLiteral("members->orderby(%1)").arg(order), group), order,
                  *answer->Objects());
    }
}

void executeTree(TComRequestEvaluator& e) {
    const QString order = e.Params().Items(0)->Value.toString().toLower();
    // Only groups without a parent start the walk; the others are reached through their parent's
    // members. The status condition applies to these roots alone.
    addGroups(e,
              RequestObjects(e, QStringLiteral("CodificationGroup.allInstances->select((partOf=nil)and(status=0))->orderby(%1)")
                                    .arg(order),
                             nullptr),
              order, *e.GetResponse()->Objects());
}

// The coded-object answer: the coded object with its full code and its location.
void addCodedObject(TComRequestEvaluator& e, om::Object* native) {
    // Null is accepted here so that callers can pass a link or a result unchecked; it adds no
    // answer.
    if (!native) return;
    bo::ObjectPtr answer = e.GetResponse()->Objects()->Add(TextOf(native, u"classID"), TextOf(native, u"objectID"),
                                                           TextOf(native, u"displayValue"));
    answer->Attributes()->Add(QStringLiteral("Code"), TextOf(native, u"persistentCodificationCode"));
    answer->Attributes()->Add(QStringLiteral("Location"), TextOf(native, u"simpleLocation"));
}

// The entries in codificationObjects are not answered themselves: each leads through nativeObject
// to the object that is. A null group gives an empty answer without an error, which is how an
// unknown code ends in the topic.
void answerGroupObjects(TComRequestEvaluator& e, om::Object* group) {
    if (!group) return;
    for (om::Object* coded : RequestObjects(e, QStringLiteral("codificationObjects"), group))
        addCodedObject(e, LinkOf(coded, u"nativeObject"));
}

// The order fixes the positions that executeDialog reads: client 0, Code 1, Location 2.
void declareDialog(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClientParam();
    p.AddParam(QStringLiteral("Code"), 0, ptText);
    p.AddParam(QStringLiteral("Location"), 0, ptText);
}

void executeDialog(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    const QString code = p.Items(1)->Value.toString();
    const QString location = p.Items(2)->Value.toString();
    // The first letter tells the two kinds of start apart, and a code wins over a location. Code
    // "12" with any location gives "C12", a location "x" alone gives "Lx", and neither gives an
    // empty string.
    const QString start = !code.isEmpty()       ? QStringLiteral("C") + code
                          : !location.isEmpty() ? QStringLiteral("L") + location
                                                : QString();
    // The window runs on the catalog space of the main window, or on one of its own over the object space's model.
    std::unique_ptr<TCatalogSpace> own;
    TCatalogSpace* catalog = RequestCatalogSpace(e, own);
    if (!catalog) return;
    const qint64 client = p.Items(0)->Value.toInt();
    if (!ExecuteCodeClassifier(*catalog, true, start, client, nullptr)) return;
    // The result is read from the catalog's form after the window has run, so `own` must live
    // until this loop ends.
    for (om::Object* object : GetCodeClassifierForm(*catalog)->Logic().Result()) addCodedObject(e, object);
}

}  // namespace

void RequestCodificationTree(TComRequestEvaluator& e) {
    declareOrderBy(e);
    if (!e.Params().ValidateAll()) return;
    executeTree(e);
}

void RequestCodificationObjects(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddObjectParamOfClass(RequestClass(e, QStringLiteral("CodificationGroup")), QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    answerGroupObjects(e, p.ObjectOf(0));
}

void RequestCodificationDialog(TComRequestEvaluator& e) {
    declareDialog(e);
    if (!e.Params().ValidateAll()) return;
    executeDialog(e);
}

void TComRequestCodificationTree::DeclareParams(TComRequestEvaluator& e) { declareOrderBy(e); }

void TComRequestCodificationTree::Execute(TComRequestEvaluator& e) {
    if (e.Params().ValidateAll()) executeTree(e);
}

void TComRequestCodificationObjects::DeclareParams(TComRequestEvaluator& e) {
    e.Params().AddParam(QStringLiteral("Code"), kParamRequired, ptText);
}

void TComRequestCodificationObjects::Execute(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    // The search below dereferences the system, hence the check for a missing one.
    if (!p.ValidateAll() || !p.System()) return;
    answerGroupObjects(e, FindCodificationGroupByCode(*p.System(), p.Items(0)->Value.toString()));
}

void TComRequestCodificationDialog::DeclareParams(TComRequestEvaluator& e) { declareDialog(e); }

void TComRequestCodificationDialog::Execute(TComRequestEvaluator& e) {
    if (e.Params().ValidateAll()) executeDialog(e);
}

// Each name is checked separately, so a topic already registered under one of them stays while the
// others are still added.
void RegisterCodificationTopics() {
    if (!FindTopic(QStringLiteral("codificationtree"))) RegisterTopic(std::make_unique<TComRequestCodificationTree>());
    if (!FindTopic(QStringLiteral("codificationobjects"))) RegisterTopic(std::make_unique<TComRequestCodificationObjects>());
    if (!FindTopic(QStringLiteral("codificationdialog"))) RegisterTopic(std::make_unique<TComRequestCodificationDialog>());
}

}  // namespace materials
