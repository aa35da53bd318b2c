#pragma once
// What the catalog windows share of one object system: the interpreter their trees and grids evaluate model
// expressions with, the undo manager their edits run under, the registry of the windows other subsystems add
// (Extensions.h), and small helpers over model objects.
//
//   TCatalogSpace space(system);            // the system's derived members need its RuntimeEvaluator installed
//   space.SetUndoManager(&undo);            // optional: edits then run in undo blocks and are saved
//   auto list = space.EvaluateList("MaterialGroup.allInstances", nullptr);

#include "materials/model/LivingObjects.h"
#include "platform/objectmodel/System.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TExtensionRegistry;
class TUndoManager;

// The object model the catalog's expressions read: the object space's model (which reads what is not in memory
// yet from the database) or, without one, the runtime's.
class TCatalogWindowModel : public om::ocl::ObjectModel {
public:
    TCatalogWindowModel(om::System& system, om::ocl::ObjectModel* base);
    void Rebind(om::System& system, om::ocl::ObjectModel* base);
    om::ocl::ObjectModel& Base() const { return *base_; }

    om::ocl::ClassRef findClass(const QString& name) const override { return base_->findClass(name); }
    QString className(om::ocl::ClassRef cls) const override { return base_->className(cls); }
    om::ocl::ClassRef superClass(om::ocl::ClassRef cls) const override { return base_->superClass(cls); }
    om::ocl::ClassRef classOf(om::ocl::ObjectRef object) const override { return base_->classOf(object); }
    om::ocl::MemberRef findMember(om::ocl::ClassRef cls, const QString& name) const override {
        return base_->findMember(cls, name);
    }
    QString memberName(om::ocl::MemberRef member) const override { return base_->memberName(member); }
    om::ocl::Value readAttribute(om::ocl::ObjectRef object, om::ocl::MemberRef member) override {
        return base_->readAttribute(object, member);
    }
    om::ocl::ObjectRef readSingleLink(om::ocl::ObjectRef object, om::ocl::MemberRef member) override {
        return base_->readSingleLink(object, member);
    }
    void readMultiLink(om::ocl::ObjectRef object, om::ocl::MemberRef member,
                       std::vector<om::ocl::ObjectRef>& out) override {
        base_->readMultiLink(object, member, out);
    }
    void allInstances(om::ocl::ClassRef cls, std::vector<om::ocl::ObjectRef>& out) override {
        base_->allInstances(cls, out);
    }
    void allLoadedObjects(om::ocl::ClassRef cls, std::vector<om::ocl::ObjectRef>& out) override {
        base_->allLoadedObjects(cls, out);
    }
    void findByAttribute(om::ocl::ClassRef cls, const QString& attribute, const om::ocl::Value& value,
                         std::vector<om::ocl::ObjectRef>& out) override {
        base_->findByAttribute(cls, attribute, value, out);
    }
    QString objectIdText(om::ocl::ObjectRef object) const override { return base_->objectIdText(object); }
    om::ocl::PersistenceState persistenceState(om::ocl::ObjectRef object) const override {
        return base_->persistenceState(object);
    }
    bool isExisting(om::ocl::ObjectRef object) const override { return base_->isExisting(object); }
    qint64 identityNumber(om::ocl::ObjectRef object) const override { return base_->identityNumber(object); }
    om::ocl::ObjectRef objectByIdentity(qint64 number) const override { return base_->objectByIdentity(number); }
    om::ocl::ObjectRef objectByDatabaseId(qint64 id) override { return base_->objectByDatabaseId(id); }
    QString objectText(om::ocl::ObjectRef object, int representation) const override {
        return base_->objectText(object, representation);
    }
    om::ocl::ObjectRef createObject(om::ocl::ClassRef cls) override { return base_->createObject(cls); }
    void writeMember(om::ocl::ObjectRef object, om::ocl::MemberRef member, const om::ocl::Value& value) override {
        base_->writeMember(object, member, value);
    }
    quint64 subscribeMember(om::ocl::ObjectRef object, om::ocl::MemberRef member, Listener listener) override {
        return base_->subscribeMember(object, member, std::move(listener));
    }
    quint64 subscribeExtent(om::ocl::ClassRef cls, Listener listener) override {
        return base_->subscribeExtent(cls, std::move(listener));
    }
    void unsubscribe(quint64 id) override { base_->unsubscribe(id); }

private:
    std::unique_ptr<om::ocl::RuntimeModel> own_;  // when no base is given
    om::ocl::ObjectModel* base_ = nullptr;
};

// Listeners told of one kind of event, each under the id that removes it again. A listener may remove itself or
// another one while it is told; one removed is not told.
template <class... Args>
class TListenerList {
public:
    int Add(std::function<void(Args...)> listener) {
        const int id = nextId_++;
        listeners_.emplace_back(id, std::move(listener));
        return id;
    }
    void Remove(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void Tell(Args... args) const {
        const auto now = listeners_;
        for (const auto& [id, listener] : now)
            if (std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; }))
                listener(args...);
    }

private:
    std::vector<std::pair<int, std::function<void(Args...)>>> listeners_;
    int nextId_ = 1;
};

class TCatalogSpace {
public:
    // `base`: the object space's expression model (it must adapt the same system); none: the runtime's own.
    // The registry of the windows other subsystems add (Extensions()) is that of the object space holding the
    // system; over a system of no object space (tests, tools), that of the oldest living space over the system,
    // else one of the space's own.
    explicit TCatalogSpace(om::System& system, om::ocl::ObjectModel* base = nullptr);
    ~TCatalogSpace();
    TCatalogSpace(const TCatalogSpace&) = delete;
    TCatalogSpace& operator=(const TCatalogSpace&) = delete;

    // After the object space reloaded: its new system and model. Everything bound to the old ones must have let
    // go of them before (detached trees, grids without roots).
    void Rebind(om::System& system, om::ocl::ObjectModel* base = nullptr);
    // Lets go of the system before it goes (a reload frees it): each detach listener hears of it first, while the
    // system still stands, and lets go of every object it holds; Rebind attaches to the next one.
    void Detach();
    int AddDetachListener(std::function<void()> listener) { return detachListeners_.Add(std::move(listener)); }
    void RemoveDetachListener(int id) { detachListeners_.Remove(id); }

    // The edit mode of the window the space serves (the main window's): the windows opened from it take it when
    // they open and follow it while they are open, so that no window reads "Чтение" while the catalog is edited.
    bool EditMode() const { return editMode_; }
    // Tells every listener when the mode changes.
    void SetEditMode(bool on);
    int AddEditModeListener(std::function<void(bool)> listener) { return editModeListeners_.Add(std::move(listener)); }
    void RemoveEditModeListener(int id) { editModeListeners_.Remove(id); }

    om::System& System() const { return *system_; }
    om::ocl::Interpreter& Interpreter() { return interpreter_; }
    TCatalogWindowModel& Model() { return model_; }
    // The windows other subsystems registered for the catalog's windows.
    TExtensionRegistry& Extensions() const { return *extensions_; }
    // The registry over a system by the rule above; none when neither an object space nor a catalog space holds it.
    static std::shared_ptr<TExtensionRegistry> ExtensionsOf(const om::System& system);
    // The objects of a list member, read through the model (link objects of stored objects included).
    std::vector<om::Object*> ListOf(om::Object* object, QStringView member);

    // Edits run inside one undo block of this manager (Start / Commit, RollBack on an error) and are written
    // when the outermost block ends; without a manager they stay in memory.
    void SetUndoManager(TUndoManager* undo) { undo_ = undo; }
    TUndoManager* UndoManager() const { return undo_; }
    void RunEdit(const QString& label, const std::function<void()>& edit);
    // A modal window's edits in one undo block: `window` shows it and answers whether it was accepted. Accepted,
    // the block is kept (and written unless `save` is off, when an enclosing block writes); cancelled or failed,
    // it is rolled back. Answers whether the window was accepted.
    bool RunModalEdit(const QString& label, const std::function<bool()>& window, bool save = true);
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

    // Everything that keeps an object of the system (a grid's root and rows, a tree's nodes, a window's current
    // object) lets go of it when it is deleted: the listener hears of each deleted object once its links are
    // removed and before it may be freed. Answers the id that removes the listener again.
    int AddDeletionListener(std::function<void(om::Object*)> listener);
    void RemoveDeletionListener(int id);

    // The objects a window made in this run that a list's filter may hide (the typo-size window's new typo-sizes,
    // which have no instance yet): the list where they belong shows them all the same. Kept by the oldest space
    // over the system (the main window's), whichever space notes or asks; an object leaves when it is deleted, and
    // all leave when the space lets go of its system.
    void NoteMade(om::Object* object);
    bool MadeInThisRun(const om::Object* object) const;
    std::vector<om::Object*> MadeInThisRun() const;

    // What must go before a catalog space does (the windows made for it): every handler hears of each space at the
    // start of its end, while it still stands. For the life of the process.
    static void AddEndHandler(std::function<void(TCatalogSpace&)> handler);

private:
    class TDeletionWatch;
    TListenerList<> detachListeners_;
    TListenerList<bool> editModeListeners_;
    bool editMode_ = false;
    om::System* system_;
    TCatalogWindowModel model_;
    om::ocl::Interpreter interpreter_;
    TUndoManager* undo_ = nullptr;
    std::unique_ptr<TDeletionWatch> deletions_;
    std::shared_ptr<TExtensionRegistry> extensions_;
    // The model's road to the windows of objects, installed on the services of the system while a catalog space
    // over it lives (shared by every space over those services).
    class TRegisteredObjectWindows;
    struct TObjectWindows;
    std::shared_ptr<TObjectWindows> objectWindows_;
    std::vector<om::Object*> made_;
    int madeListener_ = 0;
};

// A window's edit mode kept with its catalog space's (the main window's) while the window is open: Take (when it
// opens) tells `follow` the space's mode and every change until Stop (when it closes).
class TEditModeFollower {
public:
    TEditModeFollower(TCatalogSpace& space, std::function<void(bool)> follow)
        : space_(space), follow_(std::move(follow)), id_(space.AddEditModeListener([this](bool on) {
              if (following_) follow_(on);
          })) {}
    ~TEditModeFollower() { space_.RemoveEditModeListener(id_); }
    TEditModeFollower(const TEditModeFollower&) = delete;
    TEditModeFollower& operator=(const TEditModeFollower&) = delete;
    void Take() {
        following_ = true;
        follow_(space_.EditMode());
    }
    void Stop() { following_ = false; }

private:
    TCatalogSpace& space_;
    std::function<void(bool)> follow_;
    int id_;
    bool following_ = false;
};

// The oldest living catalog space over the system (the one of its main window); none when no window shows it. The
// windows opened for an object by its class (EditObjectByClass) run on it.
TCatalogSpace* FindCatalogSpace(const om::System& system);

// Helpers over model objects that the catalog's logic reads often (and the living ones, LivingObjects.h). Members
// missing on an object read as empty.
QString TextOf(om::Object* object, QStringView member);
int IntOf(om::Object* object, QStringView member);
om::Object* LinkOf(om::Object* object, QStringView member);
bool IsKindOf(const om::Object* object, QStringView className);
bool IsTypeOf(const om::Object* object, QStringView className);
// The class name of an object's group (MaterialGroup for a Material, GostGroup for a document proxy, ...).
QString TreeGroupClassOf(const om::Object* object);
// A document's designation and title; a document proxy (of a material, sortament or technical conditions) shows
// its document's.
QString DocumentTitleOf(om::Object* documentOrProxy);

}  // namespace materials
