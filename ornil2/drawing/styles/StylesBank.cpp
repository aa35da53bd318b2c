/*
 * Answers a style for an identifier and stores the user's collections of style definitions. A
 * lookup enters at GetStyle, which takes system numbers from the options styles, sends the others,
 * hidden ones apart, through GetUserId to follow substitutes, and ends at the default style when
 * nothing is found. The collections are stored as one catalog item, with left, right and current
 * indices where -1 means none. The current identifier is kept in the local container when there is
 * one, and SetLocalStyles and SetCurrentId keep it in step with the current collection.
 */
#include "ornil2/drawing/styles/StylesBank.h"

#include "ornil2/base/ArrayStream.h"
#include "ornil2/base/FileServices.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {
// Up to this version the collections' file names are stored as plain texts.
constexpr std::int32_t kPlainNamesUpTo = 0x05400004;
// Substitutes leading to substitutes are followed this deep.
constexpr int kMaxResolving = 32;
} // namespace

// ---------------------------------------------------------------- WsStyleCollections

WsStyleCollections::WsStyleCollections(const char16_t* name, unsigned group, unsigned item, unsigned def,
                                       bool loadAtStart, ModuleHandle module, int value)
    : ItConfigItem(name, group, item, def, loadAtStart, module, value) {}

// The members start from their in-class defaults, and Assign then duplicates the collections, so
// the two items share no containers. Assign also marks the new copy modified.
WsStyleCollections::WsStyleCollections(const WsStyleCollections& other) : ItConfigItem(other) { Assign(other); }

WsStyleCollections::~WsStyleCollections() = default;

// The modified mark comes before the self-assignment test, so assigning an item to itself still
// marks it. That test has to precede Flush, which would otherwise empty the very list about to be
// copied.
void WsStyleCollections::Assign(const WsStyleCollections& other) {
    SetModified(true);
    if (&other == this) return;
    left_ = other.left_;
    right_ = other.right_;
    current_ = other.current_;
    firstFile_ = other.firstFile_;
    secondFile_ = other.secondFile_;
    flag_ = other.flag_;
    collections_.Flush();
    for (const WsStyleDefinitionContainer* c : other.collections_)
        if (c) collections_.Add(c->Duplicate());
}

int WsStyleCollections::indexOf(const WsStyleDefinitionContainer* c) const {
    const unsigned i = collections_.FindIt(c);
    return i == kNotFound ? -1 : int(i);
}

// Left and right may not name the same collection: with left at 0 and right at 1, SetLeft(1) gives
// -1. To swap them, clear one side first, then set the other, then the first.
void WsStyleCollections::SetLeft(int i) { left_ = (i < 0 || i >= Count() || i == right_) ? -1 : i; }
void WsStyleCollections::SetRight(int i) { right_ = (i < 0 || i >= Count() || i == left_) ? -1 : i; }
void WsStyleCollections::SetCurrent(int i) { current_ = (i < 0 || i >= Count()) ? -1 : i; }

WsStyleDefinitionContainer* WsStyleCollections::operator[](int i) const {
    return (i < 0 || i >= Count()) ? nullptr : collections_[unsigned(i)];
}

// An index at the removed collection becomes -1 and a higher one moves down with its collection.
// With left 0, right 2 and current 1, Remove(1) leaves left 0, right 1 and current -1.
void WsStyleCollections::Remove(int i) {
    if (i < 0 || i >= Count()) return;
    for (int* index : {&left_, &right_, &current_}) {
        if (*index == i)
            *index = -1;
        else if (*index > i)
            --*index;
    }
    collections_.RemoveInd(unsigned(i));
}

void WsStyleCollections::Shake() {
    for (WsStyleDefinitionContainer* c : collections_)
        if (c) c->Shake(static_cast<const char16_t*>(nullptr));
}

// Compares plain members first and definitions last. Position counts: the same definitions in
// another order make the items differ.
bool WsStyleCollections::operator!=(WsStyleCollections& other) {
    if (left_ != other.left_ || right_ != other.right_ || current_ != other.current_) return true;
    if (!(firstFile_ == other.firstFile_) || !(secondFile_ == other.secondFile_) || flag_ != other.flag_) return true;
    if (Count() != other.Count()) return true;
    for (unsigned i = 0; i < collections_.Count(); ++i) {
        WsStyleDefinitionContainer* mine = collections_[i];
        WsStyleDefinitionContainer* theirs = other.collections_[i];
        // Two null slots count as equal, a null against a collection as a difference; the
        // definitions below are treated alike.
        if (!mine || !theirs) {
            if (mine != theirs) return true;
            continue;
        }
        if (mine->Count() != theirs->Count() || !(mine->GetName() == theirs->GetName())) return true;
        for (unsigned j = 0; j < mine->Count(); ++j) {
            WsStyleDefinition* a = (*mine)[j];
            WsStyleDefinition* b = (*theirs)[j];
            if (!a || !b) {
                if (a != b) return true;
                continue;
            }
            if (b->IsNotFullEquivalent(*a, mine->GetLibType())) return true;
        }
    }
    return false;
}

void WsStyleCollections::Read(o1::reader& in) {
    // The catalog entry is a file of its own: its objects are numbered apart.
    o1::spool::Reg::Scope registry;
    in >> collections_;
    // The indices are read after the collections because the check below needs Count(). With 3
    // collections a stored 3 becomes -1 and a stored 2 stays.
    short left = -1, right = -1, current = -1;
    in >> left >> right >> current;
    in >> flag_;
    const bool old = in.version() <= kPlainNamesUpTo;
    const std::u16string first = ReadSmartFileName(in, kStyleLibrarySearchOrder, old);
    const std::u16string second = ReadSmartFileName(in, kStyleLibrarySearchOrder, old);
    // Indices read from a file are kept only when they name a collection.
    auto checked = [this](short i) { return (i < 0 || i >= Count()) ? -1 : int(i); };
    left_ = checked(left);
    right_ = checked(right);
    current_ = checked(current);
    firstFile_ = o1::string(first);
    secondFile_ = o1::string(second);
    o1::spool::Reg::DeleteUnclaimed();
}

// The order and the 16-bit width of the indices must match Read. The version test uses the same
// inclusive limit on both sides, so a stream at exactly kPlainNamesUpTo gets plain names and is
// read that way.
void WsStyleCollections::Write(o1::writer& out) {
    o1::spool::Reg::Scope registry;
    out << collections_;
    out << static_cast<short>(left_) << static_cast<short>(right_) << static_cast<short>(current_) << flag_;
    if (out.version() <= kPlainNamesUpTo) {
        out << firstFile_ << secondFile_;
    } else {
        WriteSmartFileName(out, firstFile_.c_str());
        WriteSmartFileName(out, secondFile_.c_str());
    }
}

// ---------------------------------------------------------------- IniStyle

IniStyle::IniStyle(unsigned group, unsigned item, ModuleHandle module)
    : ItOptionContainer(u"IniStyle", 1), iniCollStyles(u"iniCollStyles", group, item, 0, false, module, 0) {}

IniStyle::IniStyle(const IniStyle& other) : ItOptionContainer(other), iniCollStyles(other.iniCollStyles) {}

// The base call goes first, so that the false set here is what stands when the pass begins,
// whatever the base has done.
void IniStyle::ReadWriteOptionsTuning(bool after) {
    ItOptionContainer::ReadWriteOptionsTuning(after);
    if (!after) SetSaveOptions(false);
}

// ---------------------------------------------------------------- WsStylesBank

PArray<WsStyle>* WsStylesBank::SetOptionsStyles(PArray<WsStyle>* styles) {
    // The bank deletes neither the old list nor the new one; the caller gets the old pointer back
    // and can restore it later.
    PArray<WsStyle>* previous = options_;
    options_ = styles;
    return previous;
}

AbstractDefContainer* WsStylesBank::SetFrgContainer(AbstractDefContainer* container) {
    AbstractDefContainer* previous = fragments_;
    fragments_ = container;
    return previous;
}

WsStyle* WsStylesBank::optionsStyle(unsigned short number) {
    // A number past the end and an empty slot both fall through to the default style: with 3
    // options styles, number 3 gives the default.
    if (options_ && number < options_->Count() && (*options_)[number]) return (*options_)[number];
    return GetDefStyle();
}

WsStyle* WsStylesBank::GetStyle(const WsStyleId& id) {
    WsStyle* style = nullptr;
    if (id.IsSystemStyle()) {
        style = optionsStyle(id.GetId());
    } else {
        // Hidden identifiers skip substitution. Others may come back as a system identifier,
        // either as a substitute or as the fallback, which is why the kind is tested again on the
        // result.
        const WsStyleId resolved = id.IsHiddenStyle() ? id : GetUserId(id);
        style = resolved.IsSystemStyle() ? optionsStyle(resolved.GetId()) : GetUserStyle(resolved);
    }
    return style ? style : GetDefStyle();
}

// Expects an identifier that is already resolved: it looks up the definition itself and follows no
// substitutes. A local identifier that is not found, or whose definition yields no style, gives
// the default style.
WsStyle* WsStylesBank::GetUserStyle(const WsStyleId& id) {
    if (id.IsLocalStyle()) {
        WsStyleDefinitionContainer* local = GetLocalStyles();
        const int i = local ? local->GetNumb(id) : -1;
        WsStyle* style = i >= 0 ? (*local)[unsigned(i)]->GetStyle(local->GetLibType()) : nullptr;
        return style ? style : GetDefStyle();
    }
    if (id.IsEmpty()) return GetEmptyStyle();
    return GetDefStyle();
}

WsStyleId WsStylesBank::SubstStyle(WsStyleDefinition* def) {
    if (def) def->SetIdSubst(WsStyleId());
    return WsStyleId();
}

WsStyleId WsStylesBank::GetUserId(const WsStyleId& id) { return GetUserId(id, true); }

// Follows substitutes until a live definition, a system style or a hidden style is reached. If
// local A is deleted in favour of B, and B in favour of the live C, the result is C. An identifier
// with no local definition drops to the fallback at the end.
WsStyleId WsStylesBank::GetUserId(const WsStyleId& id, bool fallback) {
    WsStyleDefinitionContainer* local = GetLocalStyles();
    if (id.IsLocalStyle() && local) {
        const int i = local->GetNumb(id);
        if (i >= 0) {
            WsStyleDefinition* def = (*local)[unsigned(i)];
            // Two deleted definitions that name each other would recurse without end. Each level
            // adds one to resolving_, so the 33rd nested lookup finds 32 and gives undefined. The
            // Depth destructor takes the level back on each return path, leaving the counter at 0
            // for the next lookup.
            if (resolving_ >= kMaxResolving) return WsStyleId();
            struct Depth {
                int& d;
                explicit Depth(int& depth) : d(++depth) {}
                ~Depth() { --d; }
            } depth(resolving_);
            if (def->IsDelete()) {
                // A deleted definition without a substitute asks the virtual SubstStyle, so a
                // derived bank can choose one here.
                const WsStyleId substitute = def->IsSubstitutionStyle() ? def->GetIdSubst() : SubstStyle(def);
                if (substitute.IsSystemStyle() || substitute.IsHiddenStyle()) return substitute;
                // This is the one-argument virtual overload, so a derived bank's own resolution
                // applies to each further step.
                return GetUserId(substitute);
            }
            // A library definition follows its substitute even when it is not deleted.
            if (def->IsLibrary() && def->IsSubstitutionStyle()) return GetTrueId(def->GetIdSubst());
            return id;
        }
    }
    if (id.IsEmpty()) return id;
    if (fallback && options_ && options_->Count() > 0) return WsStyleId(0, WsStyleId::SystemStyle);
    return WsStyleId();
}

WsStyleId WsStylesBank::GetTrueId(const WsStyleId& id) {
    if (id.IsSystemStyle() || id.IsHiddenStyle()) return id;
    return GetUserId(id);
}

WsStyleDefinitionContainer* WsStylesBank::SetLocalStyles(WsStyleDefinitionContainer* container) {
    WsStyleDefinitionContainer* previous = local_;
    if (container == local_) return previous;
    // Must be set before the calls below, since SetCurrentIdIn and SetCurrentIdColl write to
    // local_.
    local_ = container;
    WsStyleCollections* collections = GetCollections();
    const bool collectionCurrent = collections && collections->GetCurrent() >= 0;
    if (container) {
        if (collectionCurrent) {
            WsStyleDefinitionContainer* current = (*collections)[collections->GetCurrent()];
            const int i = current ? current->GetNumb(GetCurrentIdColl()) : -1;
            if (i >= 0) {
                // The current definition of the current collection is copied into the document's
                // container and made current there under the identifier Add returns, as the
                // collection's own identifier has no meaning in this container.
                WsStyleDefinition* copy = (*current)[unsigned(i)]->Duplicate();
                SetCurrentIdIn(container->Add(*copy, true, WsStyleId::LocalStyle));
            }
        } else {
            // With no current collection this writes to the new container: its own current
            // identifier if it has one, else the one the bank remembers.
            SetCurrentIdColl(container->GetCurrentId().IsUndef() ? currentId_ : container->GetCurrentId());
        }
    } else if (!collectionCurrent && !options_ && currentId_.IsSystemStyle()) {
        // Without a container and options styles, a remembered system number would have no list to
        // refer to.
        currentId_.SetUndef();
    }
    return previous;
}

// The bank itself remembers system identifiers only; a local one makes sense just within its
// container and is kept there.
void WsStylesBank::SetCurrentIdIn(const WsStyleId& id) {
    if (local_) local_->SetCurrentId(id);
    if (id.IsSystemStyle()) currentId_ = id;
}

WsStyleId WsStylesBank::GetCurrentId() { return local_ ? local_->GetCurrentId() : currentId_; }

// With no current collection the local container takes its place, here and in GetCurrentIdColl.
// Without collections nothing is set.
void WsStylesBank::SetCurrentIdColl(const WsStyleId& id) {
    WsStyleCollections* collections = GetCollections();
    if (!collections) return;
    if (collections->GetCurrent() < 0) {
        if (local_) local_->SetCurrentId(id);
    } else if (WsStyleDefinitionContainer* current = (*collections)[collections->GetCurrent()]) {
        current->SetCurrentId(id);
    }
}

WsStyleId WsStylesBank::GetCurrentIdColl() {
    WsStyleCollections* collections = GetCollections();
    if (!collections) return WsStyleId();
    if (collections->GetCurrent() < 0) return local_ ? local_->GetCurrentId() : WsStyleId();
    WsStyleDefinitionContainer* current = (*collections)[collections->GetCurrent()];
    return current ? current->GetCurrentId() : WsStyleId();
}

void WsStylesBank::SetCurrentId(const WsStyleId& id) {
    SetCurrentIdIn(id);
    if (!id.IsLocalStyle() || !local_) return;
    WsStyleCollections* collections = GetCollections();
    if (!collections) return;
    bool matched = false;
    // A current index of -1 gives null here, and the search is skipped.
    WsStyleDefinitionContainer* current = (*collections)[collections->GetCurrent()];
    const int i = local_->GetNumb(id);
    if (current && i >= 0) {
        WsStyleDefinition* d = (*local_)[unsigned(i)];
        for (WsStyleDefinition* c : *current) {
            // The match is by style value, not by identifier, since the two containers number
            // their definitions separately. Deleted definitions on either side do not take part.
            if (!c || c->IsDelete() || d->IsDelete()) continue;
            WsStyle* cs = c->GetStyle(current->GetLibType());
            WsStyle* ds = d->GetStyle(local_->GetLibType());
            if (!cs || !ds || !(*cs == *ds)) continue;
            // Equal looks are not enough for a library definition: it must also come from the same
            // path, directory entry and library type. The local one may be of another class, hence
            // the dynamic_cast.
            if (c->IsLibrary()) {
                auto* cl = static_cast<WsStyleLibDefinition*>(c);
                auto* dl = dynamic_cast<WsStyleLibDefinition*>(d);
                if (!dl || !(cl->GetPath() == dl->GetPath()) || cl->GetDir() != dl->GetDir() ||
                    std::u16string(current->GetLibType()) != std::u16string(local_->GetLibType()))
                    continue;
            }
            SetCurrentIdColl(c->GetStyleId());
            matched = true;
            break;
        }
    }
    // No counterpart in the current collection means that it no longer reflects the current style,
    // so none stays current.
    if (!matched) collections->SetCurrent(-1);
}

} // namespace ornil2
