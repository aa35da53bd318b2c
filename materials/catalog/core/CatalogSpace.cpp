/*
 * Ties the catalog's windows to one object system through a space that evaluates expressions, runs
 * edits in undo blocks and passes on deletions and mode changes. Living spaces stand in a
 * process-wide list, oldest first; the first one over a system keeps the objects made in this run
 * for the others. Before a system is freed, Detach must run while it still stands, and Rebind then
 * attaches the space to the next one. The free functions at the end read members of model objects
 * and accept null.
 */
#include "materials/catalog/core/CatalogSpace.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"

#include <algorithm>

namespace materials {

using om::ocl::ObjectRef;
using om::ocl::MemberRef;

TCatalogWindowModel::TCatalogWindowModel(om::System& system, om::ocl::ObjectModel* base) { Rebind(system, base); }

// Without a base the model makes and owns a runtime model over the system; a given base stays the
// caller's and must outlive its use here. The interpreter is built on this adapter, so swapping
// the base leaves it in place.
void TCatalogWindowModel::Rebind(om::System& system, om::ocl::ObjectModel* base) {
    own_.reset();
    if (!base) {
        own_ = std::make_unique<om::ocl::RuntimeModel>(system);
        base = own_.get();
    }
    base_ = base;
}

// Hears the deletions of one object system and passes each on to the listeners, in the order they came.
class TCatalogSpace::TDeletionWatch : public om::SystemObserver {
public:
    explicit TDeletionWatch(om::System& system) { Rebind(&system); }
    ~TDeletionWatch() override { Rebind(nullptr); }
    // Null only lets go. Leaving the old system comes first, so the watch observes at most one
    // system at a time.
    void Rebind(om::System* system) {
        if (system_) system_->removeObserver(this);
        system_ = system;
        if (system_) system_->addObserver(this);
    }
    void objectDeleted(om::Object& object) override {
        // A listener may remove itself or another one while it is told.
        const std::vector<std::pair<int, std::function<void(om::Object*)>>> now = listeners;
        // Walks the copy but looks each id up in the live list, so a listener removed meanwhile is
        // skipped. One added meanwhile is not in the copy and hears only of later deletions.
        for (const auto& [id, listener] : now)
            if (std::any_of(listeners.begin(), listeners.end(), [id = id](const auto& l) { return l.first == id; }))
                listener(&object);
    }

    std::vector<std::pair<int, std::function<void(om::Object*)>>> listeners;
    // Ids only count up and are not reused, so removing an old id a second time cannot take out
    // another listener.
    int nextId = 1;

private:
    // Null while detached; the destructor then has no system to leave.
    om::System* system_ = nullptr;
};

namespace {
// The living catalog spaces, oldest first.
std::vector<TCatalogSpace*>& CatalogSpaces() {
    static std::vector<TCatalogSpace*> spaces;
    return spaces;
}
// What hears of each space's end.
std::vector<std::function<void(TCatalogSpace&)>>& EndHandlers() {
    static std::vector<std::function<void(TCatalogSpace&)>> handlers;
    return handlers;
}
}  // namespace

std::shared_ptr<TExtensionRegistry> TCatalogSpace::ExtensionsOf(const om::System& system) {
    // The object space's registry outlives the spaces over its system: held without being owned.
    if (TObjectSpace* objectSpace = GetObjectSpace(&system); objectSpace && objectSpace->GetSystem() == &system)
        return std::shared_ptr<TExtensionRegistry>(std::shared_ptr<void>(), &objectSpace->Extensions());
    // Here the registry is shared in ownership, so it lives on if the oldest space goes before the
    // others.
    if (TCatalogSpace* first = FindCatalogSpace(system)) return first->extensions_;
    return nullptr;
}

// The model opens the window of an object by its class row through the window registered for the row in the registry
// of the object's system; the rest of the presentation as it was.
class TCatalogSpace::TRegisteredObjectWindows : public PresentationServices::Forward {
public:
    using Forward::Forward;
    TObjectWindowRoutine ObjectWindow(const om::Object& object, const QString& row) override {
        // The registry is looked up at each call from the object's own system, because one
        // installation may serve spaces over different systems that share the services.
        const std::shared_ptr<TExtensionRegistry> registry = TCatalogSpace::ExtensionsOf(object.objectSystem());
        if (const TObjectWindow* window = registry ? registry->Find<TObjectWindow>(row) : nullptr)
            return window->Routine();
        return Forward::ObjectWindow(object, row);
    }
};

struct TCatalogSpace::TObjectWindows {
    explicit TObjectWindows(TModelServices& services)
        : services(services), windows(services), installed(services, windows) {}
    TModelServices& services;
    TRegisteredObjectWindows windows;
    // Declared last because it is built from the two members above and must be destroyed before
    // the windows it refers to.
    TInstalledService<PresentationServices> installed;
};

TCatalogSpace::TCatalogSpace(om::System& system, om::ocl::ObjectModel* base)
    : system_(&system), model_(system, base), interpreter_(model_),
      deletions_(std::make_unique<TDeletionWatch>(system)) {
    extensions_ = ExtensionsOf(system);
    if (!extensions_) extensions_ = std::make_shared<TExtensionRegistry>();
    TModelServices& services = ModelServicesOf(system);
    // Spaces over the same services share one installation, so the presentation is not wrapped a
    // second time. The last space to let go of it ends it.
    for (TCatalogSpace* other : CatalogSpaces())
        if (other->objectWindows_ && &other->objectWindows_->services == &services) objectWindows_ = other->objectWindows_;
    if (!objectWindows_) objectWindows_ = std::make_shared<TObjectWindows>(services);
    CatalogSpaces().push_back(this);
    // This is the first listener added, so the later ones already find the deleted object gone
    // from made_.
    madeListener_ = AddDeletionListener([this](om::Object* object) {
        made_.erase(std::remove(made_.begin(), made_.end(), object), made_.end());
    });
}

// Passes the object to the oldest space over the system, which is its own home, so the call goes
// one step at most. Objects no longer living and ones already noted are ignored.
void TCatalogSpace::NoteMade(om::Object* object) {
    TCatalogSpace* home = FindCatalogSpace(*system_);
    if (home && home != this) return home->NoteMade(object);
    if (IsLiving(object) && !MadeInThisRun(object)) made_.push_back(object);
}

bool TCatalogSpace::MadeInThisRun(const om::Object* object) const {
    const std::vector<om::Object*> made = MadeInThisRun();
    return std::find(made.begin(), made.end(), object) != made.end();
}

std::vector<om::Object*> TCatalogSpace::MadeInThisRun() const {
    const TCatalogSpace* home = FindCatalogSpace(*system_);
    return home && home != this ? home->MadeInThisRun() : made_;
}

void TCatalogSpace::AddEndHandler(std::function<void(TCatalogSpace&)> handler) { EndHandlers().push_back(std::move(handler)); }

// The system must still stand here unless Detach ran before, since the deletion watch leaves it
// when the members are destroyed.
TCatalogSpace::~TCatalogSpace() {
    // A copy: a handler may add another.
    const auto handlers = EndHandlers();
    for (const auto& handler : handlers) {
        // An exception leaving a destructor would end the program, and the remaining handlers must
        // still hear of the end.
        try {
            handler(*this);
        } catch (...) {
            // Whatever a handler could not let go of, the space goes all the same.
        }
    }
    // The space leaves the list only after the handlers ran, so FindCatalogSpace can still find it
    // while they close their windows.
    auto& spaces = CatalogSpaces();
    spaces.erase(std::remove(spaces.begin(), spaces.end(), this), spaces.end());
}

TCatalogSpace* FindCatalogSpace(const om::System& system) {
    for (TCatalogSpace* space : CatalogSpaces())
        if (&space->System() == &system) return space;
    return nullptr;
}

void TCatalogSpace::Rebind(om::System& system, om::ocl::ObjectModel* base) {
    system_ = &system;
    model_.Rebind(system, base);
    // After Detach the watch holds no system, so this does not touch the old one, which may be
    // freed by now. The listeners and their ids carry over to the new system.
    deletions_->Rebind(&system);
}

void TCatalogSpace::Detach() {
    made_.clear();
    detachListeners_.Tell();
    // Comes last, so that deletions caused by the detach listeners are still heard.
    deletions_->Rebind(nullptr);
}

void TCatalogSpace::SetEditMode(bool on) {
    if (on == editMode_) return;
    // Set before the listeners are told, so one that reads EditMode() gets the new mode.
    editMode_ = on;
    editModeListeners_.Tell(on);
}

int TCatalogSpace::AddDeletionListener(std::function<void(om::Object*)> listener) {
    const int id = deletions_->nextId++;
    deletions_->listeners.emplace_back(id, std::move(listener));
    return id;
}

void TCatalogSpace::RemoveDeletionListener(int id) {
    auto& l = deletions_->listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

std::vector<om::Object*> TCatalogSpace::ListOf(om::Object* object, QStringView member) {
    std::vector<om::Object*> out;
    if (!object) return out;
    const om::MemberInfo* m = object->classInfo().member(member);
    // A null object, a missing member and a single-valued one all read as an empty list.
    if (!m || !m->isMulti()) return out;
    std::vector<om::ocl::ObjectRef> refs;
    model_.readMultiLink(om::ocl::RuntimeModel::ref(object), om::ocl::MemberRef{m, om::ocl::MemberKind::MultiLink}, refs);
    for (om::ocl::ObjectRef r : refs) out.push_back(om::ocl::RuntimeModel::object(r));
    return out;
}

// Without a manager the edit runs bare and an error leaves its changes in place. With one, an
// error in the edit rolls the block back and goes on to the caller.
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
    undo_->Commit();
    // Inside an enclosing block the transaction is still open, so nothing is written yet and the
    // outermost block's end does it.
    undo_->UpdateDatabase();
}

bool TCatalogSpace::RunModalEdit(const QString& label, const std::function<bool()>& window, bool save) {
    if (!undo_) return window();
    undo_->Start(label);
    bool accepted = false;
    try {
        accepted = window();
    } catch (...) {
        undo_->RollBack();
        throw;
    }
    // Cancelling undoes whatever the window changed while it was open, so the window may edit the
    // model directly.
    if (!accepted) {
        undo_->RollBack();
        return false;
    }
    undo_->Commit();
    if (save) undo_->UpdateDatabase();
    return true;
}

void TCatalogSpace::UpdateDatabase() {
    if (undo_) undo_->UpdateDatabase();
}

om::ocl::Value TCatalogSpace::Evaluate(const QString& expression, om::Object* self, const om::ocl::Variables& vars) {
    // A null self gives an empty value as context, enough for expressions that start from a class,
    // such as MaterialGroup.allInstances.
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
    // QString::number keeps six significant digits by default: 0.1234567 reads 0.123457. Values
    // that are no string or number give the empty text.
    if (v.isReal()) return QString::number(v.toReal());
    return QString();
}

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

// A missing member and a stored zero both read as 0; a caller that must tell them apart has to
// check the class.
int IntOf(om::Object* object, QStringView member) {
    if (!object || !object->classInfo().member(member)) return 0;
    return object->get(member).toInt();
}

om::Object* LinkOf(om::Object* object, QStringView member) {
    if (!object || !object->classInfo().member(member)) return nullptr;
    return object->get(member).toObject();
}

bool IsKindOf(const om::Object* object, QStringView className) { return object && object->isA(className); }

QString DocumentTitleOf(om::Object* documentOrProxy) {
    // A proxy without a document gives null here, which TextOf reads as the empty text.
    om::Object* document = IsKindOf(documentOrProxy, u"GOST_Proxy") ? LinkOf(documentOrProxy, u"gost") : documentOrProxy;
    return TextOf(document, u"nameAndTitle");
}

// Matches the object's own class only, ignoring case, where IsKindOf goes by isA and so takes
// subclasses too.
bool IsTypeOf(const om::Object* object, QStringView className) {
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
    // The first row that fits wins, and isA lets subclasses fit their base's row. A GOST_Proxy
    // passes the nine rows before its own and gives GostGroup; a class fitting no row gives the
    // empty text.
    for (const auto& [cls, group] : groups)
        if (object->isA(QStringView(cls))) return QString::fromUtf16(group);
    return QString();
}

}  // namespace materials
