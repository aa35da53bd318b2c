/*
 * Evaluates model expressions for the catalog and wraps edits in undo blocks. An expression passes
 * from the space to its interpreter, which reads attributes back through the object model, where
 * `visible` may be computed by running a second expression on the same interpreter. Results return
 * as values that the list and text variants convert to objects or strings. The free functions at
 * the end read members directly, without the interpreter.
 */
#include "materials/catalog/CatalogSpace.h"

#include "materials/model/services/UndoManager.h"

namespace materials {

using om::ocl::ObjectRef;
using om::ocl::MemberRef;

// Looks the member up once. If the class or member is absent, visible_ stays null and
// readAttribute passes every read to the base model.
TCatalogObjectModel::TCatalogObjectModel(om::System& system) : om::ocl::RuntimeModel(system) {
    if (const om::ClassInfo* cls = system.typeSystem().classInfo(u"SelectedAbleObject"))
        visible_ = cls->member(u"visible");
}

bool TCatalogObjectModel::IsObjectVisible(om::Object* object) {
    if (!interpreter_) return true;
    try {
        // Reads the model's own members: categories through `permited`, applicability through `abilited`.
        const om::ocl::Value v = interpreter_->evaluate(
            QStringLiteral("permited and ((currentConfig = nil) or (not currentConfig.abilityChecked) or abilited)"),
            value(object));
        return v.toBool();
    } catch (const std::exception&) {
        return true;
    }
}

om::ocl::Value TCatalogObjectModel::readAttribute(ObjectRef o, MemberRef member) {
    // A stored false is ambiguous: the member may be underived or derived as false. The rule
    // therefore decides until some object reads true.
    if (visible_ && memberInfo(member) == visible_ && !modelDerivesVisible_) {
        om::Object* obj = object(o);
        const bool derived = obj->get(visible_->index).toBool();
        // A model that derives the member answers true for some object; from then on its answer is taken.
        if (derived) {
            // The flag covers the whole model, not one object, and is not reset. If A reads false,
            // the rule answers for it; once B reads true, later reads of A go to the base model.
            modelDerivesVisible_ = true;
            return om::ocl::Value(true);
        }
        return om::ocl::Value(IsObjectVisible(obj));
    }
    return om::ocl::RuntimeModel::readAttribute(o, member);
}

// The interpreter is built on model_, so model_ must stay declared before it. The link back can
// only be set in the body, once both exist.
TCatalogSpace::TCatalogSpace(om::System& system) : system_(system), model_(system), interpreter_(model_) {
    model_.SetInterpreter(&interpreter_);
}

void TCatalogSpace::RunEdit(const QString& label, const std::function<void()>& edit) {
    if (!undo_) {
        edit();
        return;
    }
    undo_->Start(label);
    try {
        edit();
    } catch (...) {
        undo_->RollBack();
        throw;
    }
    // Commit and the write sit outside the try block, so RollBack runs only for an exception
    // thrown by the edit itself.
    undo_->Commit();
    undo_->UpdateDatabase();
}

void TCatalogSpace::UpdateDatabase() {
    if (undo_) undo_->UpdateDatabase();
}

om::ocl::Value TCatalogSpace::Evaluate(const QString& expression, om::Object* self, const om::ocl::Variables& vars) {
    return interpreter_.evaluate(expression, self ? ValueOf(self) : om::ocl::Value(), vars);
}

std::vector<om::Object*> TCatalogSpace::EvaluateList(const QString& expression, om::Object* self,
                                                     const om::ocl::Variables& vars) {
    return ObjectsOf(Evaluate(expression, self, vars));
}

QString TCatalogSpace::EvaluateText(const QString& expression, om::Object* self) {
    const om::ocl::Value v = Evaluate(expression, self);
    if (v.isString()) return v.toText();
    if (v.isInteger()) return QString::number(v.toInteger());
    // QString::number keeps six significant digits by default, so 1234567.5 becomes "1.23457e+06".
    if (v.isReal()) return QString::number(v.toReal());
    return QString();
}

// Keeps the order and duplicates of the collection but drops elements that yield no object, so the
// result can be shorter than the count reserved.
std::vector<om::Object*> TCatalogSpace::ObjectsOf(const om::ocl::Value& value) {
    std::vector<om::Object*> out;
    const om::ocl::Value list = value.asCollection();
    out.reserve(size_t(list.count()));
    for (const om::ocl::Value& e : list.elements())
        if (om::Object* o = ObjectOf(e)) out.push_back(o);
    return out;
}

QString TextOf(om::Object* object, QStringView member) {
    if (!object || !object->classInfo().member(member)) return QString();
    return object->get(member).toString();
}

int IntOf(om::Object* object, QStringView member) {
    // Zero can mean a null object, a missing member or a stored zero.
    if (!object || !object->classInfo().member(member)) return 0;
    return object->get(member).toInt();
}

om::Object* LinkOf(om::Object* object, QStringView member) {
    if (!object || !object->classInfo().member(member)) return nullptr;
    return object->get(member).toObject();
}

bool IsKindOf(const om::Object* object, QStringView className) { return object && object->isA(className); }

bool IsTypeOf(const om::Object* object, QStringView className) {
    // Compares the object's own class name, ignoring case, so an instance of a descendant class
    // does not match, unlike in IsKindOf.
    return object && object->classInfo().name.compare(className, Qt::CaseInsensitive) == 0;
}

QString TreeGroupClassOf(const om::Object* object) {
    if (!object) return QString();
    static const std::pair<const char16_t*, const char16_t*> groups[] = {
        {u"MaterialGroup", u"MaterialGroup"}, {u"Material", u"MaterialGroup"},
        {u"SortamentGroup", u"SortamentGroup"}, {u"Sortament", u"SortamentGroup"},
        {u"ProcessingGroup", u"ProcessingGroup"}, {u"Processing", u"ProcessingGroup"},
        {u"ShapeGroup", u"ShapeGroup"}, {u"Shape", u"ShapeGroup"},
        {u"GostGroup", u"GostGroup"}, {u"GOST_Proxy", u"GostGroup"},
        {u"ClassificationNode", u"ClassificationNode"}, {u"ClassificationLeaf", u"ClassificationNode"}};
    // The first matching pair wins, and isA lets descendants of a listed class share its group.
    for (const auto& [cls, group] : groups)
        if (object->isA(QStringView(cls))) return QString::fromUtf16(group);
    return QString();
}

}  // namespace materials
