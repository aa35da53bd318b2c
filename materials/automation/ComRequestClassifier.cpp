/*
 * Both requests declare their parameters, validate them and then add answers made of class, ID and
 * shown text to the response. The group tree is built by a recursion that fetches the children of
 * one group at a time and hangs them below the answer of their parent. The members of a group come
 * from a model expression filtered by the leaf class that the group itself names.
 */
#include "materials/automation/ComRequestClassifier.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

void addAnswer(bo::ObjectCollection& into, om::Object* object, bo::ObjectPtr* made = nullptr) {
    bo::ObjectPtr answer = into.Add(object->get(u"classID").toString(), object->get(u"objectID").toString(),
                                    object->get(u"displayValue").toString());
    if (made) *made = answer;
}

// RequestClassifier starts this with a null parent at depth 0. Groups at depths 0 to 256 are
// answered; a call at depth 257 returns before adding any.
void fillGroups(TObjectSpace* space, const om::ClassInfo& cls, om::Object* parent, bo::ObjectCollection& into, int depth) {
    std::vector<om::Object*> groups;
    TObjectSpaceTool(space).FetchChildren(cls, cls, ffGroups, false, parent, groups);
    // A tree of groups is finite; a cycle in stored data is not followed forever.
    if (depth > 256) return;
    for (om::Object* group : groups) {
        // A group skipped here takes its whole branch with it.
        if (!group || group->isDeleted() || !group->isA(u"AbsTreeNode")) continue;
        bo::ObjectPtr answer;
        addAnswer(into, group, &answer);
        if (answer) fillGroups(space, cls, group, *answer->Objects(), depth + 1);
    }
}

}  // namespace

void RequestClassifier(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClassParam(RequestClass(e, QStringLiteral("AbsTreeNode")), QStringLiteral("ClassID"));
    if (!p.ValidateAll()) return;
    const om::ClassInfo* cls = p.ClassOf(0);
    if (!cls) return;
    fillGroups(e.ObjectSpace(), *cls, nullptr, *e.GetResponse()->Objects(), 0);
}

void RequestGroupMembers(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(RequestClass(e, QStringLiteral("AbsTreeNode")), QStringLiteral("ClassID"));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    auto* group = ModelCast<TAbsTreeNode>(p.ObjectOf(1));
    if (!group) return;
    const QString leafClass = group->leafClassID();
    // The class name goes into the expression below, so a group whose leaf class cannot be found
    // ends here with an empty answer.
    if (!RequestClass(e, leafClass)) return;
    for (om::Object* member :
         RequestObjects(e, QStringLiteral("parts->filterOnType(%1)->orderby(displayValue)").arg(leafClass), group))
        if (member && !member->isDeleted()) addAnswer(*e.GetResponse()->Objects(), member);
}

}  // namespace materials
