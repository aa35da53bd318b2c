/*
 * Carries option containers through registration, loading, saving and teardown. A new container
 * becomes the current one, joins the container it was built inside and registers with the
 * observer; its end marker then loads the items and puts the previous container back.
 * Configuration and project values pass through a catalog per family, which is post-written before
 * it is closed and whose file is stamped only after that, while INI containers save item by item
 * without one. In the observer a catalog given by the caller makes the pass strict and stays the
 * caller's to close; without one, reads skip containers already loaded.
 */
#include "ornil2/base/options/OptionContainer.h"

#include <memory>
#include <vector>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionStorages.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

struct ContainerStatics {
    bool iniWriteSuccess = true;
    bool cfgWriteSuccess = true;
    bool prjWriteSuccess = true;
    bool cfgCheck = true;
    bool prjCheck = true;
    ItOptionContainer* current = nullptr;
    ItOptionsObserver* observer = nullptr;
    std::vector<void (*)()> singletons;  // destroyers in order of first use
    // While all containers are built, each family's catalog is opened once for all their reads.
    int batch = 0;
    // Indexed by the observer's type number: 0 configuration, 1 project.
    std::unique_ptr<o1::Catalog> batchCatalogs[2];
};

ContainerStatics& statics() {
    static ContainerStatics s;
    return s;
}

bool delivers(const ItOptionContainer& c, int type) { return ItOptionsObserver::TypeOf(c) == type; }

// The storage file of a configuration (false) or project (true) container.
std::u16string familyFile(bool project) { return project ? GetProjectFileName() : GetConfigFileName(); }

// Callers here pass 1 to read and 19 to write.
o1::Catalog* openFamilyCatalog(bool project, unsigned short mode) {
    return project ? CreateProjectCatalog(mode) : CreateConfigCatalog(mode);
}

void postWrite(bool project, o1::Catalog* catalog) {
    if (project)
        PostWriteToProjectCatalog(catalog);
    else
        PostWriteToConfigCatalog(catalog);
}

} // namespace

// ---------------------------------------------------------------- statics

bool ItOptionContainer::IsINIWriteSuccess() { return statics().iniWriteSuccess; }
void ItOptionContainer::SetINIWriteSuccess(bool ok) { statics().iniWriteSuccess = ok; }
bool ItOptionContainer::IsCFGWriteSuccess() { return statics().cfgWriteSuccess; }
void ItOptionContainer::SetCFGWriteSuccess(bool ok) { statics().cfgWriteSuccess = ok; }
bool ItOptionContainer::IsPRJWriteSuccess() { return statics().prjWriteSuccess; }
void ItOptionContainer::SetPRJWriteSuccess(bool ok) { statics().prjWriteSuccess = ok; }
bool ItOptionContainer::IsCFGCheck() { return statics().cfgCheck; }
void ItOptionContainer::SetCFGCheck(bool ok) { statics().cfgCheck = ok; }
bool ItOptionContainer::IsPRJCheck() { return statics().prjCheck; }
void ItOptionContainer::SetPRJCheck(bool ok) { statics().prjCheck = ok; }
ItOptionContainer* ItOptionContainer::GetCurrentContainer() { return statics().current; }
void ItOptionContainer::SetCurrentContainer(ItOptionContainer* container) { statics().current = container; }

// Puts back only the success and check flags and the two item families' flags; the current
// container, the observer, the singleton list and a running batch stay as they are.
void ItOptionContainer::ResetStatics() {
    ContainerStatics& s = statics();
    s.iniWriteSuccess = s.cfgWriteSuccess = s.prjWriteSuccess = s.cfgCheck = s.prjCheck = true;
    ItConfigItem::Flags() = ItemFamilyFlags();
    ItProjectItem::Flags() = ItemFamilyFlags();
}

// ---------------------------------------------------------------- ItOptionContainer

ItOptionContainer::ItOptionContainer(const char16_t* name, unsigned capacity)
    : name_(name ? name : u""), items_(capacity, 0, false), children_(0, 0, false), flags_(kStartTime) {
    // A container that is current now is still being built, or is otherwise active, around this
    // one. parent_ only remembers it until the end marker makes it current again, while owner_
    // keeps the link for the children array and lasts until either of the two is destroyed.
    parent_ = GetCurrentContainer();
    if (parent_) {
        parent_->children_.Add(this);
        owner_ = parent_;
    }
    SetCurrentContainer(this);
    GetItOptionsObserver().Register(this);
}

ItOptionContainer::ItOptionContainer(const ItOptionContainer& other)
    : name_(other.name_), items_(other.items_.Count(), 0, false), children_(0, 0, false),
      flags_(kLoaded | kCopied) {
    // Only parent_ is set, not owner_: the copy joins no children array, and its end marker needs
    // parent_ to restore the current container. The configuration, project and save flags are not
    // carried over.
    parent_ = GetCurrentContainer();
    SetCurrentContainer(this);
}

ItOptionContainer::~ItOptionContainer() {
    SetCurrentContainer(this);
    // The derived class's members, end marker included, are already destroyed when this base
    // destructor runs. A refused write clears the save flag, which also turns off the post-write
    // and the stamp below.
    if (!IsCopied() && IsSaveOptions()) {
        const bool project = IsProject();
        if (IsConfig() || project) {
            const std::u16string file = familyFile(project);
            if (GetSyFileObserver().ConfirmWrite(file.c_str()))
                catalog_ = openFamilyCatalog(project, 19);
            else
                SetSaveOptions(false);
        }
    }
    // Asks first whether the observer exists, because GetItOptionsObserver would create a new one
    // just to unregister from it.
    if (!IsCopied() && HasItOptionsObserver()) GetItOptionsObserver().Unregister(this);
    if (catalog_) {
        const bool project = IsProject();
        if (IsSaveOptions()) postWrite(project, catalog_);
        const bool saved = CloseOptionCatalog(catalog_, project);
        catalog_ = nullptr;
        if (IsSaveOptions() && saved) GetSyFileObserver().UpdateFileStamp(familyFile(project).c_str(), true);
    }
    // Items and children that outlive the container forget it.
    for (ItOptionItem* item : items_) item->owner_ = nullptr;
    for (ItOptionContainer* child : children_) child->owner_ = nullptr;
    // The owner's array does not own its children, so a child has to take itself out before its
    // memory goes.
    if (owner_) owner_->children_.DetachObj(this);
    SetCurrentContainer(nullptr);
}

// TypeOf tests the configuration flag first and SaveOptionsItems the project flag first; clearing
// the other flag keeps both on the same storage.
void ItOptionContainer::SetProject(bool on) {
    setFlag(kProject, on);
    if (on) setFlag(kConfig, false);
}

void ItOptionContainer::addItem(ItOptionItem* item) {
    if (items_.Add(item)) item->owner_ = this;
}

void ItOptionContainer::removeItem(ItOptionItem* item) {
    items_.DetachObj(item);
    item->owner_ = nullptr;
}

// parent_ is the only slot for the previous container, so each enter needs its leave before the
// same container is entered again.
void ItOptionContainer::enter(o1::Catalog* catalog) {
    parent_ = GetCurrentContainer();
    catalog_ = catalog;
    SetCurrentContainer(this);
}

void ItOptionContainer::leave() {
    catalog_ = nullptr;
    SetCurrentContainer(parent_);
    parent_ = nullptr;
}

bool ItOptionContainer::ReadOptions(o1::Catalog* catalog, bool strict, SSArray<int>* changed) {
    if (!strict && IsLoaded()) return false;
    // A catalog that is not good affects only the result: the items are still loaded and the
    // container still ends up marked loaded.
    const bool result = !catalog || catalog->good();
    enter(catalog);
    // Has to run before the loop, since it decides which items are enabled for direct reads and
    // writes.
    if (strict) ReadWriteOptionsTuning(false);
    for (ItOptionItem* item : items_) {
        if (strict && !item->IsEnableDirectRW()) continue;
        // LoadStrict stands first so that the item is loaded even when no list of changes is
        // wanted.
        if (item->LoadStrict(strict) && changed) changed->Add(item->GetWPValue());
    }
    if (strict) ReadWriteOptionsTuning(true);
    leave();
    SetLoaded(true);
    return result;
}

void ItOptionContainer::WriteOptions(o1::Catalog* catalog, bool strict) {
    enter(catalog);
    if (strict) ReadWriteOptionsTuning(false);
    for (ItOptionItem* item : items_)
        if (!strict || item->IsEnableDirectRW()) item->SaveStop(strict);
    leave();
    // After an ordinary write the container counts as not loaded, so the next non-strict read
    // fetches its values again instead of returning early.
    if (!strict) SetLoaded(false);
}

void ItOptionContainer::ReadWriteOptionsTuning(bool after) {
    if (after) return;
    for (ItOptionItem* item : items_) item->SetEnableDirectRW(true);
}

void ItOptionContainer::SimpleRead(o1::reader&, bool) {}
void ItOptionContainer::SimpleWrite(o1::writer&, bool) {}

void ItOptionContainer::SaveOptions() { EndContainer::SaveOptions(this); }
void ItOptionContainer::SaveOptions(o1::Catalog* catalog) { EndContainer::SaveOptions(this, catalog); }

void ItOptionContainer::SetModified(bool modified) {
    for (ItOptionItem* item : items_) item->SetModified(modified);
    for (ItOptionContainer* child : children_) child->SetModified(modified);
}

// ---------------------------------------------------------------- EndContainer

ItOptionContainer::EndContainer::EndContainer(ItOptionContainer* container) : container_(container) {
    ItOptionContainer& c = *container_;
    if (!c.IsCopied()) {
        // Owns the catalog for this block only. The container merely borrows the pointer, which is
        // cleared before the catalog is destroyed; INI containers, those not loaded at start and
        // those whose catalog is not good load with a null pointer.
        std::unique_ptr<o1::Catalog> catalog;
        if (c.IsLoadAtStart() && (c.IsConfig() || c.IsProject()))
            catalog.reset(c.IsConfig() ? CreateConfigCatalog(1) : CreateProjectCatalog(1));
        if (catalog && !catalog->good()) catalog.reset();
        c.catalog_ = catalog.get();
        LoadOptions(&c);
        c.catalog_ = nullptr;
    }
    // A copy's end marker only puts the previous container back, as the marker of the original did.
    SetCurrentContainer(c.parent_);
    c.parent_ = nullptr;
}

// Unlike the other constructor it uses only the catalog given. One that is not good loads nothing
// and leaves the start-time flag set. The save flag is cleared so that destruction does not write
// these values to the container's own storage.
ItOptionContainer::EndContainer::EndContainer(ItOptionContainer* container, o1::Catalog* catalog)
    : container_(container) {
    ItOptionContainer& c = *container_;
    ItConfigItem::SetOpenSuccess(true);
    ItProjectItem::SetOpenSuccess(true);
    if (!catalog || catalog->good()) {
        c.catalog_ = catalog;
        LoadOptions(&c);
    }
    SetCurrentContainer(c.parent_);
    c.parent_ = nullptr;
    c.catalog_ = nullptr;
    c.SetSaveOptions(false);
}

// As the last member it is destroyed first, while the items still hold their values.
ItOptionContainer::EndContainer::~EndContainer() {
    if (!container_->IsCopied() && container_->IsSaveOptions()) SaveOptions(container_);
}

// The first load goes through LoadStart and later ones through Load. The loaded flag is not set
// here, so OptionSingleton can still have the observer read the container right after building it.
void ItOptionContainer::EndContainer::LoadOptions(ItOptionContainer* container) {
    for (ItOptionItem* item : container->items_) {
        if (container->IsStartTime())
            item->LoadStart();
        else
            item->Load();
    }
    container->SetStartTime(false);
}

// The previous container is kept in a local, not in parent_, so the recursion into children
// unwinds correctly at any depth.
void ItOptionContainer::EndContainer::SaveOptions(ItOptionContainer* container) {
    ItOptionContainer* previous = GetCurrentContainer();
    SetCurrentContainer(container);
    SaveOptionsItems(container);
    for (ItOptionContainer* child : container->children_) SaveOptions(child);
    SetCurrentContainer(previous);
}

void ItOptionContainer::EndContainer::SaveOptionsItems(ItOptionContainer* container) {
    ItOptionContainer& c = *container;
    if (!c.IsConfig() && !c.IsProject()) {
        if (IsINIWriteSuccess())
            for (ItOptionItem* item : c.items_) item->SaveStop(false);
        return;
    }
    const bool project = c.IsProject();
    if (!(project ? IsPRJWriteSuccess() : IsCFGWriteSuccess())) return;
    const std::u16string file = familyFile(project);
    const bool check = project ? IsPRJCheck() : IsCFGCheck();
    // One refusal turns the family's check flag off, so the remaining containers of that family
    // are skipped without asking again. With three configuration containers and a refusal at the
    // first, ConfirmWrite is called once.
    if (!check || !GetSyFileObserver().ConfirmWrite(file.c_str())) {
        if (project)
            SetPRJCheck(false);
        else
            SetCFGCheck(false);
        return;
    }
    // A catalog already set on the container is written to and left open; only one opened here is
    // post-written and closed here.
    const bool own = c.catalog_ == nullptr;
    if (own) c.catalog_ = openFamilyCatalog(project, 19);
    for (ItOptionItem* item : c.items_) item->SaveStop(false);
    bool saved = true;
    if (own) {
        postWrite(project, c.catalog_);
        saved = CloseOptionCatalog(c.catalog_, project);
        c.catalog_ = nullptr;
    }
    if (saved) GetSyFileObserver().UpdateFileStamp(file.c_str(), true);
}

// Children go into the same catalog, whatever their own storage. Each container then loses its
// save flag, so its destruction does not save it a second time.
void ItOptionContainer::EndContainer::SaveOptions(ItOptionContainer* container, o1::Catalog* catalog) {
    ItOptionContainer& c = *container;
    c.enter(catalog);
    for (ItOptionItem* item : c.items_) item->SaveStop(false);
    for (ItOptionContainer* child : c.children_) SaveOptions(child, catalog);
    c.SetSaveOptions(false);
    c.leave();
}

// ---------------------------------------------------------------- creators

ContainerCreater::ContainerCreater(void (*create)()) : create_(create) { GetArray().Add(this); }

ContainerCreater::~ContainerCreater() {
    SArray<ContainerCreater*>& creators = GetArray();
    for (unsigned i = 0; i < creators.Count(); ++i)
        if (creators[i] == this) {
            creators.RemoveInd(i);
            break;
        }
}

// Never destroyed: creators held by statics of other files may go after it at exit.
SArray<ContainerCreater*>& ContainerCreater::GetArray() {
    static auto* creators = new SArray<ContainerCreater*>(30);
    return *creators;
}

void ContainerCreater::CreateAllContainers() {
    // A copy: a creator may register more creators.
    std::vector<ContainerCreater*> creators(GetArray().begin(), GetArray().end());
    ContainerStatics& s = statics();
    ++s.batch;
    // The counter allows a creator to start a nested run: 1 goes to 2 and back to 1, and the
    // shared catalogs are closed only when the outermost run reaches 0.
    for (ContainerCreater* c : creators)
        if (c->create_) c->create_();
    if (--s.batch == 0)
        for (auto& catalog : s.batchCatalogs) catalog.reset();
}

// ---------------------------------------------------------------- observer

ItOptionsObserver& GetItOptionsObserver() {
    if (!statics().observer) statics().observer = new ItOptionsObserver;
    return *statics().observer;
}

bool HasItOptionsObserver() { return statics().observer != nullptr; }

int ItOptionsObserver::TypeOf(const ItOptionContainer& c) {
    return c.IsConfig() ? kConfig : c.IsProject() ? kProject : kIni;
}

void ItOptionsObserver::Register(ItOptionContainer* container) { Add(container); }

// The early return keeps a container that was not registered from triggering the deletion. The
// shared pointer is cleared before the delete, so a later GetItOptionsObserver makes a new
// observer; callers must not use this one afterwards.
void ItOptionsObserver::Unregister(ItOptionContainer* container) {
    if (!DetachObj(container)) return;
    if (Count() == 0) {
        if (statics().observer == this) statics().observer = nullptr;
        delete this;
    }
}

// Reads by type rather than singly, so other registered containers of that type that are still
// unloaded are filled in the same pass.
void ItOptionsObserver::ReadContainer(ItOptionContainer* container) {
    if (container->IsLoaded()) return;
    ReadOptions(container->IsConfig() ? kConfig : kProject, nullptr, nullptr);
}

void ItOptionsObserver::ReadOptions(int type, o1::Catalog* catalog, SSArray<int>* changed) {
    // IsWillRead is false for INI containers, so without a catalog they are not read through here.
    if (!catalog && !IsWillRead(type)) return;
    std::unique_ptr<o1::Catalog> own;
    o1::Catalog* used = catalog;
    if (catalog) {
        if (!catalog->good()) return;
    } else if (type == kConfig || type == kProject) {
        ContainerStatics& s = statics();
        std::unique_ptr<o1::Catalog>& kept = s.batchCatalogs[type];
        if (s.batch && kept) {
            // With a null catalog the containers are still read, and marked loaded, so they are
            // not left pending.
            used = kept->good() ? kept.get() : nullptr;
        } else {
            if (!familyFile(type == kProject).empty()) own.reset(openFamilyCatalog(type == kProject, 1));
            if (own && !own->good()) own.reset();
            used = own.get();
            // Moving the pointer does not move the catalog, so used stays valid. A failed opening
            // is not kept, and the next read in the batch tries again.
            if (s.batch && own) kept = std::move(own);
        }
    }
    // Reading may build or drop containers: walk a copy.
    std::vector<ItOptionContainer*> containers(begin(), end());
    for (ItOptionContainer* c : containers) {
        // A given catalog rereads loaded containers too; without one only the pending ones are
        // read.
        if (!delivers(*c, type) || (!catalog && c->IsLoaded())) continue;
        c->ReadOptions(used, catalog != nullptr, changed);
    }
}

void ItOptionsObserver::WriteOptions(int type, o1::Catalog* catalog) {
    const bool strict = catalog != nullptr;
    std::vector<ItOptionContainer*> containers(begin(), end());
    if (type == kIni) {
        for (ItOptionContainer* c : containers)
            if (delivers(*c, kIni)) c->WriteOptions(catalog, strict);
        return;
    }
    if (type != kConfig && type != kProject) return;
    const bool project = type == kProject;
    const std::u16string file = familyFile(project);
    o1::Catalog* used = catalog;
    // Asking and opening apply only to the observer's own catalog; with a given one neither the
    // success flag nor ConfirmWrite is consulted.
    if (!used) {
        const bool allowed = project ? ItOptionContainer::IsPRJWriteSuccess() : ItOptionContainer::IsCFGWriteSuccess();
        if (!allowed || !GetSyFileObserver().ConfirmWrite(file.c_str())) return;
        used = openFamilyCatalog(project, 19);
    }
    if (!used->good()) {
        if (!catalog) {
            // Shown once: the family's later writes are skipped.
            ReportCatalogWriteError(file.c_str(), project);
            delete used;
        }
        return;
    }
    for (ItOptionContainer* c : containers) {
        // Checked before each container, so a catalog that fails midway gets no further writes.
        if (!used->good()) break;
        if (delivers(*c, type)) c->WriteOptions(used, strict);
    }
    if (catalog) return;
    postWrite(project, used);
    if (CloseOptionCatalog(used, project)) GetSyFileObserver().UpdateFileStamp(file.c_str(), true);
}

bool ItOptionsObserver::IsWillRead(int type) const {
    if (type != kConfig && type != kProject) return false;
    for (const ItOptionContainer* c : *this)
        if (delivers(*c, type) && !c->IsLoaded()) return true;
    return false;
}

// Will-read is the inverse of the loaded flag: passing true clears it, and the next non-strict
// read takes the container again.
void ItOptionsObserver::SetWillRead(bool willRead, int type) {
    for (ItOptionContainer* c : *this)
        if (type == kAll || delivers(*c, type)) c->SetLoaded(!willRead);
}

void ItOptionsObserver::EnableDCTORSave(bool enable) {
    for (ItOptionContainer* c : *this) c->SetSaveOptions(enable);
}

// ---------------------------------------------------------------- singletons and creators

void AddOptionSingleton(void (*destroy)()) { statics().singletons.push_back(destroy); }

void DestroyOptionSingletons() {
    std::vector<void (*)()>& list = statics().singletons;
    // Each entry is removed before its destroyer runs, and the loop tests the list afresh, so a
    // singleton first used during teardown is appended and destroyed next. First uses A, B, C are
    // destroyed as C, B, A.
    while (!list.empty()) {
        void (*destroy)() = list.back();
        list.pop_back();
        destroy();
    }
}

} // namespace ornil2
