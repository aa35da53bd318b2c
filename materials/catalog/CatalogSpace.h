#pragma once
// What the catalog windows share of one object system: the interpreter their trees and grids evaluate model
// expressions with, the undo manager their edits run under, and small helpers over model objects.
//
//   TCatalogSpace space(system);            // the system's derived members need its RuntimeEvaluator installed
//   space.SetUndoManager(&undo);            // optional: edits then run in undo blocks and are saved
//   auto list = space.EvaluateList("MaterialGroup.allInstances", nullptr);

#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <functional>
#include <vector>

namespace materials {

class TUndoManager;

// The object model the catalog's expressions read. It answers `visible` of selectable objects by the user's
// visibility rule (the object passes the user's access categories and, when the configuration's abilityChecked is
// set, it is applicable) wherever the model leaves that member underived, so that the trees show what the user
// may see even before a derivation of the member is installed.
class TCatalogObjectModel : public om::ocl::RuntimeModel {
public:
    explicit TCatalogObjectModel(om::System& system);
    om::ocl::Value readAttribute(om::ocl::ObjectRef object, om::ocl::MemberRef member) override;
    // The visibility rule itself.
    bool IsObjectVisible(om::Object* object);
    void SetInterpreter(om::ocl::Interpreter* interpreter) { interpreter_ = interpreter; }

private:
    const om::MemberInfo* visible_ = nullptr;
    om::ocl::Interpreter* interpreter_ = nullptr;
    bool modelDerivesVisible_ = false;
};

class TCatalogSpace {
public:
    explicit TCatalogSpace(om::System& system);
    TCatalogSpace(const TCatalogSpace&) = delete;
    TCatalogSpace& operator=(const TCatalogSpace&) = delete;

    om::System& System() const { return system_; }
    om::ocl::Interpreter& Interpreter() { return interpreter_; }
    TCatalogObjectModel& Model() { return model_; }

    // Edits run inside one undo block of this manager (Start / Commit, RollBack on an error) and are written
    // when the outermost block ends; without a manager they stay in memory.
    void SetUndoManager(TUndoManager* undo) { undo_ = undo; }
    TUndoManager* UndoManager() const { return undo_; }
    void RunEdit(const QString& label, const std::function<void()>& edit);
    // Writes pending changes unless a transaction is open.
    void UpdateDatabase();

    om::ocl::Value Evaluate(const QString& expression, om::Object* self, const om::ocl::Variables& vars = {});
    std::vector<om::Object*> EvaluateList(const QString& expression, om::Object* self,
                                          const om::ocl::Variables& vars = {});
    QString EvaluateText(const QString& expression, om::Object* self);

    static om::ocl::Value ValueOf(const om::Object* object) { return om::ocl::RuntimeModel::value(object); }
    static om::Object* ObjectOf(const om::ocl::Value& value) {
        return om::ocl::RuntimeModel::object(value.toObject());
    }
    static std::vector<om::Object*> ObjectsOf(const om::ocl::Value& value);

private:
    om::System& system_;
    TCatalogObjectModel model_;
    om::ocl::Interpreter interpreter_;
    TUndoManager* undo_ = nullptr;
};

// Helpers over model objects that the catalog's logic reads often. Members missing on an object read as empty.
QString TextOf(om::Object* object, QStringView member);
int IntOf(om::Object* object, QStringView member);
om::Object* LinkOf(om::Object* object, QStringView member);
bool IsKindOf(const om::Object* object, QStringView className);
bool IsTypeOf(const om::Object* object, QStringView className);
// The class name of an object's group (MaterialGroup for a Material, GostGroup for a document proxy, ...).
QString TreeGroupClassOf(const om::Object* object);

}  // namespace materials
