/*
 * Holds what passes between a tree store and its source: node paths, node fields, image indexes
 * and parameter records, with the stored form of paths and string lists. A path keeps its
 * components leaf first, so its text is built from the highest index down, and index 0 is the file
 * name when file_ is set. Node fields own their object and additional data through plain pointers,
 * which Copy clones and TakeOver moves. Stream errors are left in the stream's state for the
 * caller to check. The start-up parts at the end release leftover parameter records and register
 * the path class.
 */
#include "ornil2/trees/TreeData.h"

#include <cstring>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/Strings.h"
#include "ornil2/trees/DataSource.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

void WriteStringList(o1::writer& out, const PArray<o1::string>& list) {
    out << static_cast<unsigned char>(list.OwnsElem() ? 1 : 0);
    o1::WriteCOUNT(out, list.Count());
    // The texts go out through their pointers, the form ReadStringList takes back, so the two must
    // change together.
    for (unsigned i = 0; i < list.Count() && out.good(); ++i) out << static_cast<const o1::string*>(list[i]);
}

// Appends to the list; a caller that wants only the stored texts flushes it first, as
// TreePath::Read does.
void ReadStringList(o1::reader& in, PArray<o1::string>& list) {
    unsigned char owns = 1;
    in >> owns;
    if (!in.good()) return;
    (void)owns;  // the list owns what it reads, whatever the writer kept
    // Each text takes at least its presence byte: a count above the bytes left fails the stream.
    const std::uint32_t count = o1::ReadCOUNT(in, true);
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        o1::string* text = nullptr;
        in >> text;
        if (!in.good()) {
            delete text;
            break;
        }
        // A refused text still belongs to this function, so it is deleted here, and the failed
        // state ends the loop.
        if (!list.Add(text)) {
            delete text;
            in.setstate(o1::kStateFailed);
        }
    }
}

void Comment::CopyFrom(const PArray<o1::string>& other) {
    Flush();
    // Null lines are copied as null, so line positions match the other list.
    for (const o1::string* line : other) Add(line ? new o1::string(*line) : nullptr);
}

// ---- TreePath

const o1::string& TreePath::Name(int i) const {
    static const o1::string empty;
    // A negative index or a null component yields the shared empty string instead of a null
    // dereference.
    const o1::string* c = i >= 0 ? (*this)[unsigned(i)] : nullptr;
    return c ? *c : empty;
}

// Like Insert, RemoveInd and Flush below, this leaves pathText_ as it was until refreshPath or
// GetPathAsString rebuilds it.
bool TreePath::Add(o1::string* name) { return components_.Add(name); }

bool TreePath::Insert(unsigned i, o1::string* name) { return components_.Insert(i, name); }

o1::string* TreePath::RemoveInd(unsigned i, DelType del) { return components_.RemoveInd(i, del); }

void TreePath::Flush(DelType del) { components_.Flush(del); }

void TreePath::Copy(const TreePath& other) {
    components_.Flush();
    for (const o1::string* c : other.components_) components_.Add(c ? new o1::string(*c) : nullptr);
    file_ = other.file_;
    refreshPath();
}

void TreePath::refreshPath() { GetPathAsString(); }

// Components "c", "b", "a" at indexes 0 to 2 give "a|b|c". The reference is to a member that the
// next call overwrites.
const o1::string& TreePath::GetPathAsString() {
    pathText_ = o1::string();
    for (int i = MaxIndex(); i >= 0; --i) {
        if (const o1::string* c = components_[unsigned(i)]) pathText_.append(*c);
        if (i > 0) pathText_.append(u'|');
    }
    return pathText_;
}

const o1::string& TreePath::GetDirAsString() {
    dirText_ = o1::string();
    // A file path stops at index 1, so "a|b|c" gives "a|b" and a lone file name gives an empty
    // text.
    const int last = file_ ? 1 : 0;
    for (int i = MaxIndex(); i >= last; --i) {
        if (const o1::string* c = components_[unsigned(i)]) dirText_.append(*c);
        if (i > last) dirText_.append(u'|');
    }
    return dirText_;
}

const o1::string& TreePath::GetFileAsString() {
    fileText_ = o1::string();
    if (file_ && Count() && components_[0]) fileText_ = *components_[0];
    return fileText_;
}

bool TreePath::CutPath() {
    if (!Count()) return false;
    components_.RemoveInd(0);
    // With the leaf gone, what remains names a directory, so "a|b|c" becomes the directory "a|b".
    file_ = false;
    refreshPath();
    return true;
}

bool TreePath::IsIdentical(const TreePath& other) const {
    if (Count() != other.Count() || file_ != other.file_) return false;
    for (unsigned i = 0; i < Count(); ++i) {
        const o1::string* a = components_[i];
        const o1::string* b = other.components_[i];
        if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b))) return false;
    }
    return true;
}

bool TreePath::IsIdenticalDir(const TreePath& other) const {
    // CutFile runs on copies, so neither path being compared is changed.
    TreePath a(*this), b(other);
    a.CutFile();
    b.CutFile();
    return a.IsIdentical(b);
}

// Consumes text from the right: "a|b|c" adds "c", then "b", and leaves "a" in the caller's string,
// which is also returned. With skipFirst that "a" is not made a component.
o1::string TreePath::MakePathFromString(o1::string& text, bool isFile, bool skipFirst) {
    file_ = isFile;
    components_.Flush();
    for (o1::string::size_type bar = text.rfind(u'|'); bar != o1::string::npos; bar = text.rfind(u'|')) {
        o1::string tail = text.substr(bar + 1);
        if (tail.empty()) {
            components_.Flush();
            break;
        }
        components_.Add(new o1::string(tail));
        text.remove(bar);
    }
    if (!skipFirst && !text.empty()) components_.Add(new o1::string(text));
    refreshPath();
    return text;
}

void TreePath::Write(o1::writer& out, const TreePath* path) {
    if (!path) return;
    // The version is tested before anything is written, so an older format gets a failed stream
    // and not half a path.
    if (out.version() <= kLastVersionWithoutTreePath) {
        out.setstate(o1::kStateNotStorable);
        return;
    }
    WriteStringList(out, path->components_);
    out << path->file_;
}

// Reads in the order Write uses, the list and then the flag. A null path consumes nothing, just as
// Write puts nothing out for one.
void TreePath::Read(o1::reader& in, TreePath* path) {
    if (!path) return;
    path->components_.Flush();
    ReadStringList(in, path->components_);
    in >> path->file_;
    path->refreshPath();
}

// ---- FieldNodeInit

FieldNodeInit::~FieldNodeInit() {
    delete addData;
    delete object;
}

void FieldNodeInit::Clear() {
    delete addData;
    addData = nullptr;
    delete object;
    object = nullptr;
    comments.Flush();
}

// Forgets addData and object without deleting them, so a record that still owns them needs Clear
// first.
void FieldNodeInit::Reset() {
    type = nodeNone;
    freezeCount = 0;
    name = o1::string();
    comments.Flush();
    // Set after the flush, so the old lines are dropped under the ownership they were added with.
    comments.OwnsElem(true);
    addData = nullptr;
    object = nullptr;
}

void FieldNodeInit::CopyInfo(const FieldNodeInit& other) {
    sourceName = other.sourceName;
    type = other.type;
    freezeCount = other.freezeCount;
    name = other.name;
}

// Expects a target that owns no addData or object, since both pointers are overwritten without a
// delete; TakeOver expects the same.
void FieldNodeInit::Copy(const FieldNodeInit& other) {
    if (&other == this) return;
    CopyInfo(other);
    comments.CopyFrom(other.comments);
    addData = other.addData ? other.addData->Clone() : nullptr;
    object = other.object ? other.object->Clone() : nullptr;
}

void FieldNodeInit::TakeOver(FieldNodeInit& other) {
    if (&other == this) return;
    CopyInfo(other);
    comments.Flush();
    for (o1::string* line : other.comments) comments.Add(line);
    // If this list owns its lines, the other must forget them undeleted, or both would delete the
    // same strings. If it does not, the other stays the owner.
    if (comments.OwnsElem()) other.comments.Flush(noDelete);
    addData = other.addData;
    other.addData = nullptr;
    object = other.object;
    other.object = nullptr;
}

void TreeNodeInit::Reset() {
    FieldNodeInit::Reset();
    bigBitmaps.clear();
    smallBitmaps.clear();
    bigIndexes.Flush();
    smallIndexes.Flush();
}

// ---- IndexesImage

int& IndexesImage::at(int k) {
    switch (k) {
    case 1: return selected;
    case 2: return frozen;
    case 3: return frozenSelected;
    default: return normal;
    }
}

// Each missing index takes the one before it, so the order counts: 4, 5, 0, -1 becomes 4, 5, 5, 5.
// Without a positive normal index nothing is filled.
void IndexesImage::FillRest() {
    if (normal <= 0) return;
    if (selected <= 0) selected = normal;
    if (frozen <= 0) frozen = selected;
    if (frozenSelected < 0) frozenSelected = frozen;
}

void IndexesImage::SetIndexes(const SArray<int>& values) {
    // Values past the fourth are ignored, and a shorter list leaves the remaining indexes
    // unchanged.
    for (unsigned i = 0; i < values.Count() && i < 4; ++i) at(int(i)) = values[i];
}

void IndexesImage::GetIndexes(SArray<int>& out) const {
    out.Add(normal);
    out.Add(selected);
    out.Add(frozen);
    out.Add(frozenSelected);
}

// ---- NodePar

namespace {
// Set while ReleaseAll deletes the records, so that their destructors do not change the list being
// flushed.
bool releasingNodePars = false;
}

// The list is built on first use, so a record made during static initialisation can already
// register. It deletes what is left at ReleaseAll, so a record alive until then must come from
// new.
PArray<NodePar>& NodePar::arrData() {
    static PArray<NodePar> list(0, 1, true);
    return list;
}

NodePar::NodePar() {
    std::memset(bytes, 0, sizeof bytes);
    arrData().Add(this);
}

NodePar::NodePar(const NodePar& other) {
    std::memcpy(bytes, other.bytes, sizeof bytes);
    arrData().Add(this);
}

NodePar& NodePar::Assign(const NodePar& other) {
    if (this != &other) std::memcpy(bytes, other.bytes, sizeof bytes);
    return *this;
}

NodePar::~NodePar() {
    // noDelete, because the object is already being destroyed and only its entry has to go.
    if (!releasingNodePars) arrData().RemoveObj(this, noDelete);
}

void NodePar::ReleaseAll() {
    releasingNodePars = true;
    arrData().Flush(doDelete);
    releasingNodePars = false;
}

// ---- text search

unsigned Search_Substring_In_String(const o1::string& text, const o1::string& pattern, bool caseSensitive) {
    constexpr unsigned kNone = 0xFFFFFFFFu;
    // An empty pattern counts as not found, where find alone would report position 0.
    if (text.empty() || pattern.empty() || text.length() < pattern.length()) return kNone;
    // Lowering works on copies, so the arguments stay as they are: "CD" in "Abcd" without case
    // gives 2.
    o1::string t(text), p(pattern);
    if (!caseSensitive) {
        NationalToLower(t);
        NationalToLower(p);
    }
    const auto at = t.find(p);
    return at == o1::string::npos ? kNone : unsigned(at);
}

namespace {
void noNodeParStatics() {}
// Start-up step 3: the node parameter list lives from the start; what is left goes at unload.
const StartupPart kNodeParPart(StartupStep::TreeStoreStatics, 1, "node parameter records", noNodeParStatics,
                               NodePar::ReleaseAll);

// Held by pointer so that registration waits for its start-up step and ends with the reset at
// unload.
std::unique_ptr<o1::SpoolClass> treePathClass;
void registerTreePath() { treePathClass = o1::MakeSpoolClass<TreePath>(kTreePathClassName); }
void unregisterTreePath() { treePathClass.reset(); }
// Step 4, first of the persistent classes (after the alias of its older stored name).
const StartupPart kTreePathPart(StartupStep::PersistentClasses, -900, "struct TreePath", registerTreePath,
                                unregisterTreePath);
} // namespace

} // namespace ornil2
