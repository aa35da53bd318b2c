/*
 * Keeps style definitions under numbered identifiers and merges a newcomer with an equal
 * definition already held. A second container can be read in on top: its definitions enter as
 * temporary duplicates, old identifiers are translated to the new ones, and the temporary
 * definitions are then stored or removed. Definitions merged away wait in absorbed_ until that
 * decision, because callers may still refer to them. Library definitions can also be checked
 * against their library and reloaded when they differ. WsMultiDefContainer shares library
 * definitions by counting users, with an optional process-wide cache that spares opening a library
 * again.
 */
#include "ornil2/drawing/styles/StyleContainer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "ornil2/base/ArrayStream.h"
#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/drawing/styles/StyleLibrary.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {
// Numbers of style identifiers: 0 .. 16383.
constexpr unsigned kIdNumbers = 0x4000;
} // namespace

// ---------------------------------------------------------------- WsStyleDefinitionContainer

WsStyleDefinitionContainer::WsStyleDefinitionContainer() : PArray<WsStyleDefinition>(0, 1, true) {}

WsStyleDefinitionContainer::WsStyleDefinitionContainer(const char16_t* libType, const char16_t* name, unsigned char owns)
    : PArray<WsStyleDefinition>(0, 1, owns != 0), name_(name ? name : u""), libType_(libType ? libType : u"") {}

WsStyleDefinitionContainer::WsStyleDefinitionContainer(o1::SpoolReading) : PArray<WsStyleDefinition>(0, 1, true) {}

// The array starts empty with the other's ownership mode, and Assign fills it with duplicates.
// Neither the container in added_ nor the definitions in absorbed_ come along.
WsStyleDefinitionContainer::WsStyleDefinitionContainer(const WsStyleDefinitionContainer& other)
    : SpoolBase(other), PArray<WsStyleDefinition>(0, 1, other.OwnsElem()) {
    WsStyleDefinitionContainer::Assign(other);
}

WsStyleDefinitionContainer::~WsStyleDefinitionContainer() { delete added_; }

WsStyleDefinitionContainer* WsStyleDefinitionContainer::Duplicate() const { return new WsStyleDefinitionContainer(*this); }

void WsStyleDefinitionContainer::Assign(const WsStyleDefinitionContainer& other) {
    // Without this test the Flush below would empty the source before it is copied.
    if (&other == this) return;
    name_ = other.name_;
    Flush();
    for (WsStyleDefinition* def : other)
        if (def) append(def->Duplicate());
    current_ = other.current_;
    libType_ = other.libType_;
}

// Gives the lowest number no definition here uses: with 0, 1 and 3 taken, the result is 2.
// Substituted and deleted definitions still occupy their numbers until ClearBadDefinition removes
// them.
unsigned short WsStyleDefinitionContainer::FreeNumber() const {
    std::vector<bool> used(kIdNumbers, false);
    for (const WsStyleDefinition* def : *this)
        if (def) used[def->GetStyleId().GetId()] = true;
    for (unsigned n = 0; n < kIdNumbers; ++n)
        if (!used[n]) return static_cast<unsigned short>(n);
    return WsStyleId::kUndefined;
}

WsStyleId WsStyleDefinitionContainer::AppendNew(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) {
    const unsigned short n = FreeNumber();
    // A container that uses every number gives the newcomer the undefined identifier.
    def.SetStyleId(n == WsStyleId::kUndefined ? WsStyleId() : WsStyleId(n, type));
    def.SetTemporary(temporary);
    // A definition the array refuses goes to absorbed_, which deletes it later, so the caller need
    // not find out whether it was taken.
    if (!append(&def)) absorbed_.Add(&def);
    return def.GetStyleId();
}

// Unless the object is already known, def ends up either in the array or in absorbed_, so the
// caller must not delete it. The result is the identifier of an equal definition if there is one,
// otherwise a new one.
WsStyleId WsStyleDefinitionContainer::Add(WsStyleDefinition& def, bool temporary, WsStyleId::WsStyleType type) {
    if ((added_ && added_->IsExist(&def)) || absorbed_.IsExist(&def)) return def.GetStyleId();
    const char16_t* libType = GetLibType();
    for (WsStyleDefinition* e : *this) {
        if (!e) continue;
        if (e == &def) return e->GetStyleId();
        if (e->IsSubstitutionStyle() || e->IsDelete()) continue;
        // Library styles with different paths stay separate even when their bodies are equal. A
        // library style and a plain one are still compared by body.
        if (e->IsLibrary() && def.IsLibrary() &&
            !(static_cast<WsStyleLibDefinition*>(e)->GetPath() == static_cast<WsStyleLibDefinition&>(def).GetPath()))
            continue;
        WsStyle* held = e->GetStyle(libType);
        WsStyle* offered = def.GetStyle(libType);
        if (!held || !offered) continue;
        if (*held == *offered) {
            // With the shared identifier set, a repeated Add of the same object finds it in
            // absorbed_ and returns the right answer at once.
            def.SetStyleId(e->GetStyleId());
            absorbed_.Add(&def);
            return e->GetStyleId();
        }
    }
    return AppendNew(def, temporary, type);
}

// With take, def passes to the container as in Add. Without it def stays the caller's with its
// identifier unchanged, and a duplicate is appended when nothing matches.
WsStyleId WsStyleDefinitionContainer::AddWithCompareDate(bool take, WsStyleDefinition& def, bool temporary,
                                                         WsStyleId::WsStyleType type) {
    const char16_t* libType = GetLibType();
    if (take) {
        for (WsStyleDefinition* q : absorbed_) {
            if (q && q->IsEquivalent(def, libType)) {
                if (!absorbed_.IsExist(&def)) absorbed_.Add(&def);
                return q->GetStyleId();
            }
        }
    }
    for (WsStyleDefinition* e : *this) {
        if (!e || e->IsSubstitutionStyle() || e->IsDelete()) continue;
        if (e == &def) return e->GetStyleId();
        if (e->GetStyle(libType) && def.GetStyle(libType) && e->IsEquivalent(def, libType)) {
            if (take) {
                def.SetStyleId(e->GetStyleId());
                absorbed_.Add(&def);
            }
            return e->GetStyleId();
        }
    }
    WsStyleDefinition& added = take ? def : *def.Duplicate();
    return AppendNew(added, temporary, type);
}

// Removal shifts the positions GetNumb has returned and lets FreeNumber hand out the removed
// numbers again.
void WsStyleDefinitionContainer::ClearBadDefinition() {
    DeleteWhere([](const WsStyleDefinition& d) { return d.IsSubstitutionStyle() || d.IsDelete(); });
}

int WsStyleDefinitionContainer::GetNumb(const WsStyleId& id) const {
    for (unsigned i = 0; i < Count(); ++i)
        if ((*this)[i] && (*this)[i]->GetStyleId() == id) return int(i);
    return -1;
}

bool WsStyleDefinitionContainer::IsLibraryStyle(const WsStyleId& id) const {
    if (!id.IsLocalStyle()) return false;
    const int i = GetNumb(id);
    return i >= 0 && (*this)[unsigned(i)]->IsLibrary();
}

// Counts up from 100 past the whole style numbers in use; fractional ones block nothing. With 100,
// 101 and 102.5 present the result is 102.
double WsStyleDefinitionContainer::GetFreeFirstNumberInContainer() {
    std::set<double> taken;
    for (WsStyleDefinition* def : *this) {
        WsStyle* style = def ? def->GetStyle(GetLibType()) : nullptr;
        if (style && style->GetNumber() == std::floor(style->GetNumber())) taken.insert(style->GetNumber());
    }
    double candidate = 100;
    while (taken.count(candidate)) ++candidate;
    return candidate;
}

// Begins a merge: the container read stays in added_ as the translation table for
// GetTrueIdAddedContainer, while duplicates of its definitions join this one as temporary.
void WsStyleDefinitionContainer::AddContainer(o1::reader& in) {
    delete added_;
    // Cleared before the read, so that a read that throws leaves no pointer to the deleted
    // container.
    added_ = nullptr;
    added_ = o1::readOwnedPointer<WsStyleDefinitionContainer>(in);
    if (!added_) return;
    for (WsStyleDefinition* def : *added_) {
        if (!def) continue;
        // The duplicate is essential: Add returns early for an object that belongs to added_, so
        // the original would keep its old identifier and never enter this container.
        const WsStyleId id = Add(*def->Duplicate(), true, WsStyleId::LocalStyle);
        def->SetIdSubst(id);
    }
}

// Translates an identifier used by the data that came with the added container. One that is not
// local passes unchanged; a local one the added container lacks becomes undefined.
WsStyleId WsStyleDefinitionContainer::GetTrueIdAddedContainer(const WsStyleId& id) const {
    if (!added_ || !id.IsLocalStyle()) return id;
    for (const WsStyleDefinition* def : *added_)
        if (def && def->GetStyleId() == id) return def->GetIdSubst();
    return WsStyleId();
}

// Undoes a merge. References to definitions that Add merged into absorbed_ are invalid afterwards.
void WsStyleDefinitionContainer::RemoveTmpStyles() {
    DeleteWhere([](const WsStyleDefinition& d) { return d.IsTemporary(); });
    absorbed_.Flush(doDelete);
}

// Ends a merge. To keep the new styles, StoreTmpStyles must run first, since whatever is still
// temporary is removed here; translation of old identifiers stops as well.
void WsStyleDefinitionContainer::DeleteAddedContainer() {
    if (!added_) return;
    RemoveTmpStyles();
    delete added_;
    added_ = nullptr;
}

// Makes the temporary definitions permanent and tells whether there were any. The new-library flag
// is raised if one of them uses a path no permanent library definition had.
bool WsStyleDefinitionContainer::StoreTmpStyles() {
    // The libraries the container used before its temporary styles came.
    std::vector<const o1::string*> paths;
    auto known = [&paths](const o1::string& path) {
        return std::any_of(paths.begin(), paths.end(), [&path](const o1::string* p) { return *p == path; });
    };
    for (const WsStyleDefinition* def : *this) {
        if (!def || !def->IsLibrary() || def->IsTemporary()) continue;
        const o1::string& path = static_cast<const WsStyleLibDefinition*>(def)->GetPath();
        // Only the address of the path is kept, so neither loop may remove definitions or change
        // paths.
        if (!known(path)) paths.push_back(&path);
    }
    bool kept = false;
    for (WsStyleDefinition* def : *this) {
        if (!def || !def->IsTemporary()) continue;
        if (!IsNewLib() && def->IsLibrary() && !known(static_cast<WsStyleLibDefinition*>(def)->GetPath()))
            SetNewLib(true);
        def->SetTemporary(0);
        kept = true;
    }
    absorbed_.Flush(doDelete);
    return kept;
}

void WsStyleDefinitionContainer::ClearRefresh() {
    for (WsStyleDefinition* def : *this)
        if (def) def->SetRefresh(false);
}

// Reloads the library definitions that no longer agree with their library, limited to one file if
// a path is given, and tells whether any changed.
bool WsStyleDefinitionContainer::Shake(const char16_t* path) {
    bool changed = false;
    for (WsStyleDefinition* def : *this) {
        auto* lib = dynamic_cast<WsStyleLibDefinition*>(def);
        if (!lib || (path && !FileNameCompare(lib->GetPath().c_str(), path))) continue;
        // Already marked as refreshed: reported as changed without another reload, until
        // ClearRefresh drops the mark.
        if (lib->IsRefresh()) {
            changed = true;
        } else if (!lib->Accordance(GetLibType())) {
            lib->RefreshStyleBody(GetLibType());
            changed = true;
        }
    }
    return changed;
}

// Lets each user of a shared definition learn once of a reload: 1 means changed, 0 unchanged, -1
// not held here or no style after reloading.
int WsStyleDefinitionContainer::Shake(WsStyleLibDefinition* def) {
    if (!def || !IsExist(def)) return -1;
    if (def->Accordance(GetLibType())) {
        if (def->GetRefreshCount() < 0) return 0;
        def->SetRefreshCount(def->GetRefreshCount() - 1);
        return 1;
    }
    def->RefreshStyleBody(GetLibType());
    if (!def->IsStyle()) return -1;
    // Use counts start at 0 for the first user. With three users the count is 2, so this call sets
    // 1 and returns 1; the next two calls lower it to 0 and -1, also returning 1, and the fourth
    // returns 0.
    def->SetRefreshCount(def->GetUseCount() - 1);
    return 1;
}

void WsStyleDefinitionContainer::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& list, VanDocExternalFileType type,
                                                       ExternalFilesHandlingParam* param) {
    for (unsigned i = Count(); i-- > 0;) {
        auto* lib = dynamic_cast<WsStyleLibDefinition*>((*this)[i]);
        if (!lib) continue;
        // A working copy, because a positive check makes it the definition's new path; the list
        // then receives the path as it stands after that.
        o1::string name = lib->GetPath();
        if (param && CheckExternalFilesHandling(name, type, param)) lib->SetPath(name.c_str(), true);
        AddFileNameWithCheck(list, type, lib->GetPath().c_str(), nullptr, true, false, false, false);
    }
}

void WsStyleDefinitionContainer::AbsorbExternalFiles(unsigned) {
    // Going backwards keeps the remaining indexes valid: replacements are appended behind i, and
    // RemoveInd shifts only what follows it.
    for (unsigned i = Count(); i-- > 0;) {
        auto* lib = dynamic_cast<WsStyleLibDefinition*>((*this)[i]);
        if (!lib) continue;
        if (WsStyle* body = lib->GetStyle(GetLibType())) {
            auto* own = new WsStyleDefinition(body->Duplicate(), WsStyleId::LocalStyle);
            // The replacement keeps the identifier, so whatever refers to the style still finds
            // it. A library definition without a body is removed with no replacement.
            own->SetStyleId(lib->GetStyleId());
            own->SetRefresh(true);
            if (!append(own)) delete own;
        }
        RemoveInd(i);
    }
}

void WsStyleDefinitionContainer::RegisterObservedFiles(QObject* window, unsigned char mode, int access) {
    for (WsStyleDefinition* def : *this)
        if (auto* lib = dynamic_cast<WsStyleLibDefinition*>(def))
            GetSyFileObserver().RegisterFile(window, mode, false, lib->GetPath().c_str(), 0, true, access, false, false,
                                             false, false);
}

void WsStyleDefinitionContainer::Read(o1::reader& in, WsStyleDefinitionContainer* c) {
    delete c->added_;
    c->added_ = nullptr;
    in >> static_cast<PArray<WsStyleDefinition>&>(*c);
    // A damaged stream may leave a place without a definition, which nothing that uses the container expects.
    for (unsigned i = c->Count(); i-- > 0;)
        if (!(*c)[i]) c->RemoveInd(i);
    in >> c->name_;
    // The current style is not in the stream, and an identifier from before the read may match
    // nothing now.
    c->current_.SetUndef();
}

// For kStyleStreamVersion this also removes definitions from the container, despite the const
// pointer, so positions and pointers taken earlier may not survive a save.
void WsStyleDefinitionContainer::Write(o1::writer& out, const WsStyleDefinitionContainer* c) {
    if (out.version() == kStyleStreamVersion) {
        // What is written holds no substituted or deleted definition, and neither does the container.
        const_cast<WsStyleDefinitionContainer*>(c)->ClearBadDefinition();
        out << static_cast<const PArray<WsStyleDefinition>&>(*c);
    } else {
        std::vector<const WsStyleDefinition*> kept;
        // For other versions the container stays untouched, and the selected definitions are
        // written from last to first.
        for (unsigned i = c->Count(); i-- > 0;) {
            WsStyleDefinition* def = (*c)[i];
            if (!def || def->IsSubstitutionStyle()) continue;
            auto* lib = dynamic_cast<WsStyleLibDefinition*>(def);
            if (lib && !lib->IsFindStyleInLib(c->GetLibType())) continue;
            kept.push_back(def);
        }
        out << static_cast<unsigned char>(1);
        // The count has to be that of the filtered list, since Read uses the same array operator
        // for every version.
        o1::WriteCOUNT(out, std::uint32_t(kept.size()));
        for (const WsStyleDefinition* def : kept) {
            if (!out.good()) break;
            o1::writeObjectPointer(out, def);
        }
    }
    out << c->name_;
}

// ---------------------------------------------------------------- WsMultiDefContainer

namespace {
// One instance serves the whole process; useCount tells how many SetCache(true) calls are still
// open.
struct DefinitionCache {
    std::unique_ptr<WsMultiDefContainer> container;
    unsigned useCount = 0;
};
DefinitionCache& cache() {
    static DefinitionCache c;
    return c;
}
} // namespace

WsMultiDefContainer::WsMultiDefContainer(const char16_t* libType, const char16_t* name)
    : WsStyleDefinitionContainer(libType, name, 1) {}

WsStyleDefinitionContainer* WsMultiDefContainer::Duplicate() const { return new WsMultiDefContainer(*this); }

// Compares addresses, not contents: an equal style held elsewhere is not found.
WsStyleLibDefinition* WsMultiDefContainer::FindDefinition(WsStyle* style) {
    if (!style) return nullptr;
    for (unsigned i = 0; i < Count(); ++i)
        if (WsStyleLibDefinition* def = at(i); def && def->IsStyle() && def->GetStyle(GetLibType()) == style) return def;
    return nullptr;
}

WsStyleLibDefinition* WsMultiDefContainer::FindDefinition(double number, const o1::string& path, unsigned dir) {
    for (unsigned i = 0; i < Count(); ++i) {
        WsStyleLibDefinition* def = at(i);
        if (def && std::fabs(def->GetStyleNumber() - number) < kStyleNumberEps &&
            FileNameCompare(def->GetPath().c_str(), path.c_str()) && def->GetDir() == dir)
            return def;
    }
    return nullptr;
}

// Looks among the held definitions, then in the cache, then in the library file. Each success
// counts one user, to be given back with FreeDefinition. Test the pointer as well as error: a
// refused append returns null with wsNoError.
WsStyleLibDefinition* WsMultiDefContainer::GetDefinition(double number, o1::string& path, const char16_t* libType,
                                                         WsError& error, unsigned dir) {
    error = wsNoError;
    if (WsStyleLibDefinition* held = FindDefinition(number, path, dir)) {
        held->SetUseCount(held->GetUseCount() + 1);
        return held;
    }
    if (IsCacheSet()) {
        if (WsStyleLibDefinition* cached = Cache().FindDefinition(number, path, dir)) {
            // A copy from the cache starts as one loaded from the file: its first user.
            auto* copy = static_cast<WsStyleLibDefinition*>(cached->Duplicate());
            copy->SetUseCount(0);
            if (!append(copy)) {
                delete copy;
                return nullptr;
            }
            return copy;
        }
    }
    std::unique_ptr<WsLibStyle> library(OpenStyleLibrary(path, libType, nullptr, dir, false, false, nullptr));
    if (!library) {
        error = wsLibraryNotOpened;
        return nullptr;
    }
    std::uint16_t time = 0, date = 0;
    WsStyle* style = library->FindStamped(number, dir, time, date);
    if (!style) {
        error = wsStyleNotFound;
        return nullptr;
    }
    // The library is closed before the style is wrapped, so the style must not depend on the open
    // library.
    library.reset();
    auto* def = new WsStyleLibDefinition(style, path.c_str(), time, date, dir);
    def->SetUseCount(def->GetUseCount() + 1);
    if (!append(def)) {
        delete def;
        return nullptr;
    }
    if (IsCacheSet()) {
        // The cache gets its own duplicate, so freeing the definition here leaves the cached one
        // intact.
        auto* copy = static_cast<WsStyleLibDefinition*>(def->Duplicate());
        copy->SetUseCount(1);
        if (!Cache().append(copy)) delete copy;
    }
    return def;
}

// The count is users minus one: two GetDefinition calls leave it at 1, the first release makes it
// 0, and the second makes it -1 and removes the definition.
bool WsMultiDefContainer::FreeDefinition(WsStyleLibDefinition* def) {
    if (!def || !IsExist(def)) return false;
    def->SetUseCount(def->GetUseCount() - 1);
    if (def->GetUseCount() < 0) RemoveObj(def);
    return true;
}

bool WsMultiDefContainer::FreeDefinition(double number, o1::string& path, unsigned dir) {
    WsStyleLibDefinition* def = FindDefinition(number, path, dir);
    if (!def) return false;
    def->SetUseCount(def->GetUseCount() - 1);
    if (def->GetUseCount() < 0) RemoveObj(def, defDelete);
    return true;
}

// Calls nest: after two calls with true, only the second call with false empties the cache. The
// container itself remains for reuse, and a surplus false cannot take the count below zero.
void WsMultiDefContainer::SetCache(bool on) {
    DefinitionCache& c = cache();
    if (on) {
        ++c.useCount;
        return;
    }
    if (c.useCount <= 1 && c.container) c.container->Flush(doDelete);
    if (c.useCount > 0) --c.useCount;
}

bool WsMultiDefContainer::IsCacheSet() { return cache().useCount != 0; }

WsMultiDefContainer& WsMultiDefContainer::Cache() {
    DefinitionCache& c = cache();
    if (!c.container) c.container = std::make_unique<WsMultiDefContainer>(nullptr, nullptr);
    return *c.container;
}

void WsMultiDefContainer::MakeCache() { Cache(); }

// Also zeroes the count, so the cache is off even for users who have not switched it off; a later
// Cache() call builds a new container.
void WsMultiDefContainer::DropCache() {
    cache().container.reset();
    cache().useCount = 0;
}

} // namespace ornil2
