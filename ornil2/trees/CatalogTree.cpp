/*
 * Reads and edits the directories of a container file as tree nodes. The saving, reading,
 * creating, deleting and renaming methods open an AccessBracket, resolve the path through
 * SetCatalogPointer and work on the entry found, in most cases by way of current_ and the virtual
 * hooks. A stepwise walk (GetRoot, GetNextChild, GetNextSibling, GetParentOfLevel) needs a
 * container that is already open, and keeps current_, the iterator stack, the name stack and the
 * container's own current directory in step. Entries belong to the open container, so
 * DeleteCatalog clears the cursor and both stacks with it. Optimize works on the closed file and
 * swaps in a fresh copy by renaming.
 */
#include "ornil2/trees/CatalogTree.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/Runtime.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;
using o1::IOS_FAILURE;
using o1::IOS_OK;

namespace {
constexpr IOS_ERROR_CODE kRenameFailed = IOS_ERROR_CODE(7);
// Given when the container is already open in a mode that does not allow the access asked for.
constexpr IOS_ERROR_CODE kAccessNotAllowed = IOS_ERROR_CODE(8);
// Only an override of DeleteCatalog that leaves the pointer set leads to this code; the base
// version empties it in both branches.
constexpr IOS_ERROR_CODE kKeptByDerived = IOS_ERROR_CODE(15);
// The container opened well, but its version is above the limit and its root name is not this
// tree's.
constexpr IOS_ERROR_CODE kOtherKind = IOS_ERROR_CODE(16);


} // namespace

// ---- CatalogForTree

CatalogForTree::CatalogForTree(const o1::string& name, int mode, const o1::EntryName& rootName, bool backupCopies)
    : access_(name.c_str()) {
    // Only creating anew gets a saver, and it is in place before open() is given the file name.
    if (mode == kCreate) saver_ = std::make_unique<VantrelBackupSaver>(name.c_str(), backupCopies);
    open(name, mode, rootName);
}

// With no file, access_ gets a null name and the bytes move into a buffer this object owns; the
// catalog works directly on that buffer.
CatalogForTree::CatalogForTree(const o1::EntryName& rootName, std::vector<std::uint8_t> bytes)
    : access_(nullptr), memory_(std::make_unique<o1::membuf>(std::move(bytes))) {
    open(*memory_, kReadWrite, rootName);
}

// commit() must come first: the buffer lags behind the catalog's changes until then.
std::vector<std::uint8_t> CatalogForTree::MemoryImage() {
    if (!memory_ || !commit()) return {};
    return memory_->bytes();
}

// Closed here, not left to the base class: members are destroyed before the base, and the catalog
// may still need memory_ to save into. After DeleteCatalog or Optimize this is a second
// closeCatalog() on the same object.
CatalogForTree::~CatalogForTree() { closeCatalog(); }

// ---- CatIterator

CatIterator::CatIterator(const o1::DirEntry& dir, unsigned char sectionMask, unsigned char itemMask) {
    // A zero mask makes no iterator, so that kind is left out of the walk.
    if (sectionMask) sections_ = std::make_unique<o1::EntryIterator>(dir, o1::Catalog::kDirs, nullptr, sectionMask);
    if (itemMask) items_ = std::make_unique<o1::EntryIterator>(dir, o1::Catalog::kDirs, nullptr, itemMask);
    // The walk stands on its first hit from the start; a null dir() right after construction means
    // there is nothing to show.
    hit_ = nextHit();
}

// sectionsDone_ latches once the sections run out, so the section iterator is not asked again
// after its end. An entry with attributes 12 (4 and 8) is skipped in the item pass if there was a
// section pass, but given if there was none.
o1::DirEntry* CatIterator::nextHit() {
    if (!sectionsDone_ && sections_)
        if (o1::Entry* e = sections_->next()) return static_cast<o1::DirEntry*>(e);
    sectionsDone_ = true;
    if (items_)
        while (o1::Entry* e = items_->next()) {
            // A directory carrying both bits was given as a section already.
            if (sections_ && (e->attr() & 4) && (e->attr() & 8)) continue;
            return static_cast<o1::DirEntry*>(e);
        }
    return nullptr;
}

// A finished walk stays finished: from null it does not step the iterators again.
o1::DirEntry* CatIterator::operator++() {
    hit_ = hit_ ? nextHit() : nullptr;
    return hit_;
}

// ---- SetCatalogPointer

o1::DirEntry* SetCatalogPointer(o1::Catalog& cat, const TreePath& path, bool create, unsigned char attr) {
    if (!cat.good() || !cat.root()) return nullptr;
    cat.SetRoot();
    o1::DirEntry* dir = cat.root();
    if (!path.Count()) return dir;
    // The highest index is the top level and 0 is the leaf. For "a|b|c" the loop enters a (2) and
    // b (1) and stops at 0 with c still to be looked up.
    int i = path.MaxIndex();
    for (; i >= 1; --i) {
        o1::DirEntry* sub = dir->findDir(o1::EntryName(path.Name(i)));
        // Levels above the leaf must be sections (bit 4) of this same container; anything else
        // ends the descent with i at the unresolved level.
        if (!sub || !(sub->attr() & 4) || !sub->mine(cat)) break;
        dir = sub;
        cat.cd(dir);
    }
    if (i >= 1) {
        if (!create) return nullptr;
        o1::DirEntry* made = nullptr;
        // Makes the rest of the path, entering each new section so that the next is made inside
        // it. If only a exists of "a|b|c", i is 1 here and b, then c, are made.
        for (; i >= 0; --i) {
            made = cat.md(o1::EntryName(path.Name(i)), 4);
            if (!made || !cat.cd(made)) return nullptr;
        }
        made->setAttr(made->attr() | attr);
        // Steps back out of the leaf, so the container's current directory is the leaf's parent,
        // just as when the leaf was found. DeleteNodeByPath reads current() on that footing.
        cat.up();
        return made;
    }
    o1::DirEntry* leaf = dir->findDir(o1::EntryName(path.Name(0)));
    // The leaf may be a section or an item; a plain directory with neither bit counts as not
    // found.
    if (leaf && !(leaf->attr() & 4) && !(leaf->attr() & 8)) leaf = nullptr;
    if (!leaf && create) {
        leaf = cat.md(o1::EntryName(path.Name(0)), 4);
        if (leaf) leaf->setAttr(leaf->attr() | attr);
    }
    return leaf;
}

o1::DirEntry* SetCatalogPointer(o1::Catalog& cat, const o1::string& text, bool create, unsigned char attr) {
    if (text.empty()) {
        if (!cat.good()) return nullptr;
        cat.SetRoot();
        return cat.root();
    }
    TreePath path;
    o1::string rest(text);
    // Cutting from the right adds the leaf first, which gives it index 0 as the path form expects:
    // "a|b|c" adds c, then b, and a after the loop. "a||b" meets an empty tail and gives null.
    for (auto bar = rest.rfind(u'|'); bar != o1::string::npos; bar = rest.rfind(u'|')) {
        o1::string tail = rest.substr(bar + 1);
        if (tail.empty()) return nullptr;
        path.Add(new o1::string(tail));
        rest.remove(bar);
    }
    if (!rest.empty()) path.Add(new o1::string(rest));
    return SetCatalogPointer(cat, path, create, attr);
}

void InstallCatalogPointer() {
    // Passes create as false, so positioning a document at an unknown path gives null and adds
    // nothing to the library.
    SetCatalogPointerFunction([](o1::Catalog& cat, const o1::string& path) -> o1::Entry* {
        return SetCatalogPointer(cat, path, false, 0);
    });
}

namespace {
void uninstallCatalogPointer() { SetCatalogPointerFunction(nullptr); }
const StartupPart kCatalogPointerPart(StartupStep::TreeStoreStatics, 2, "library containers by tree path",
                                      InstallCatalogPointer, uninstallCatalogPointer);
} // namespace

// The name lies in the same folder as the file, so a later rename between the two does not cross
// file systems. "lib.dat" gives ".lib.dat." followed by six characters Qt picks.
std::u16string MakeSiblingName(const std::u16string& file) {
    const QFileInfo info(QString::fromStdU16String(file));
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // Without this the file would vanish with `temp` at the end of the function, and the name
    // would be free for others again.
    temp.setAutoRemove(false);
    if (!temp.open()) return {};
    const QString name = temp.fileName();
    temp.close();
    return name.toStdU16String();
}

// After a successful Optimize the file has been renamed away, so there is nothing left under the
// name to remove.
void ReleaseSiblingName(const std::u16string& name) {
    if (!name.empty()) QFile::remove(QString::fromStdU16String(name));
}

// ---- ICatTree

ICatTree::ICatTree(const o1::string& fileName, const o1::string& rootName, unsigned char sectionMask,
                   unsigned char itemMask)
    : sectionMask_(sectionMask), itemMask_(itemMask) {
    info_.SetNameCatalog(fileName);
    // The control name identifies the kind of tree and is compared with the container's root name;
    // the shown root name is a separate field, filled by ReadRootName.
    info_.SetControlName(rootName);
}

ICatTree::~ICatTree() {
    // A container in memory must not go through DeleteCatalog, which would let go of it undeleted;
    // the cat_ member frees it instead.
    if (cat_ && !info_.memory_) DeleteCatalog(cat_);
}

IfSomething* ICatTree::QueryInterface(unsigned number) {
    if (number != kDataSourceInterface) return nullptr;
    AddRef();
    return this;
}

// The count starts at 0, so a Release without any AddRef deletes the tree just as the last one
// does. No member may be touched after the delete.
unsigned ICatTree::Release() {
    if (refs_ <= 1) {
        refs_ = 0;
        delete this;
        return 0;
    }
    return --refs_;
}

std::unique_ptr<CatalogForTree> ICatTree::CreateCatalog(const o1::string& name, int mode, const o1::EntryName& rootName,
                                                        bool flag) {
    return std::make_unique<CatalogForTree>(name, mode, rootName, flag);
}

// Leaves `cat` null in both branches, which ErrorOpenCatalog tests afterwards. A null `cat` takes
// the second branch and counts as success.
bool ICatTree::DeleteCatalog(std::unique_ptr<CatalogForTree>& cat) {
    bool ok = true;
    if (cat && !cat->IsInMemory()) {
        ok = cat->closeCatalog();
        cat.reset();
    } else {
        cat.release();  // a container in memory stays with its owner
    }
    // These point into the container just let go of and would dangle.
    current_ = rootEntry_ = nullptr;
    iterators_.clear();
    names_.clear();
    return ok;
}

bool ICatTree::IsOwnRootName(const o1::EntryName& root) const {
    return !root.isSimple() && root.text() == info_.GetControlName();
}

IOS_ERROR_CODE ICatTree::ErrorOpenCatalog(std::unique_ptr<CatalogForTree>& cat) {
    // With a limit of 5, version 5 passes under any root name, while version 6 must carry this
    // tree's own.
    if (cat && cat->good() &&
        (std::uint32_t(cat->version()) <= versionLimit_ || IsOwnRootName(cat->rootName())))
        return IOS_OK;
    // Read now, because DeleteCatalog empties `cat` and the two failures could no longer be told
    // apart.
    const bool otherKind = cat && cat->good();
    // A container that did not open is dropped without saving anything into it.
    if (cat) cat->discard();
    DeleteCatalog(cat);
    if (otherKind) return kOtherKind;
    return cat ? kKeptByDerived : o1::IOS_OPEN_FAILED;
}

// Sets `opened` only when this call tried to open the container. A nested access finds cat_ set
// and leaves `opened` alone, so an AccessEndToData with false does not close the container under
// the outer access.
IOS_ERROR_CODE ICatTree::AccessPrepareToData(ThreeStates mode, bool& opened) {
    const int needed = mode == accessRead ? o1::Catalog::kRead : mode == accessReadWrite ? o1::Catalog::kReadWrite
                                                                                           : o1::Catalog::kCreate;
    if (cat_) {
        const int have = cat_->mode();
        // A read inside a write access is allowed; a write inside a read access is not, nor is any
        // access to a container being created.
        if (have == o1::Catalog::kCreate || (mode != accessRead && !cat_->writable())) return kAccessNotAllowed;
        return IOS_OK;
    }
    const char16_t* name = info_.GetNameCatalog();
    info_.readOnly_ = o1::IOSCheckWritableFile(name, true, false) != IOS_OK;
    o1::EntryName rootName;
    if (mode != accessRead) {
        // Only opening an existing file for writing is stopped by the read-only check; a create
        // access goes on to ask the observer.
        if (info_.readOnly_ && mode == accessReadWrite) return IOS_FAILURE;
        if (!GetSyFileObserver().ConfirmWrite(name)) return IOS_FAILURE;
        rootName = o1::EntryName(info_.GetControlName());
    }
    cat_ = CreateCatalog(info_.GetStrNameCatalog(), needed, rootName, false);
    const IOS_ERROR_CODE code = ErrorOpenCatalog(cat_);
    if (code == IOS_OK) {
        // The root's attribute bit 2 marks a system container, which IsReadOnly() then reports as
        // read-only even if the file can be written.
        info_.system_ = (cat_->root()->attr() & 2) != 0;
        if (mode != accessRead && !commentFile_.empty()) {
            SetRoot();
            if (!cat_->root()->findFile(o1::EntryName(commentFile_))) CreateFileForDir(cat_.get());
        }
    }
    opened = code == IOS_OK;
    return code;
}

IOS_ERROR_CODE ICatTree::OpenInMemory(const std::vector<std::uint8_t>* bytes) {
    if (cat_ && !info_.memory_) DeleteCatalog(cat_);
    // An earlier container in memory skipped DeleteCatalog above and is deleted here, with its
    // content.
    cat_.reset();
    info_.memory_ = false;
    // A new container is named after its kind; one read from bytes must say it is of this kind.
    const o1::EntryName rootName = bytes ? o1::EntryName() : o1::EntryName(info_.GetControlName());
    auto* made = new CatalogForTree(rootName, bytes ? *bytes : std::vector<std::uint8_t>());
    cat_.reset(made);
    const IOS_ERROR_CODE code = ErrorOpenCatalog(cat_);
    if (code != IOS_OK) {
        // DeleteCatalog lets go of a container in memory without deleting it: it is this tree's to delete.
        if (cat_) cat_.reset();
        else delete made;
        return code;
    }
    // Set only once the container is accepted. From here AccessEndToData leaves it open, and the
    // destructor leaves it to cat_.
    info_.memory_ = true;
    info_.readOnly_ = false;
    info_.system_ = (cat_->root()->attr() & 2) != 0;
    if (!commentFile_.empty()) {
        SetRoot();
        if (!cat_->root()->findFile(o1::EntryName(commentFile_))) CreateFileForDir(cat_.get());
    }
    return IOS_OK;
}

std::vector<std::uint8_t> ICatTree::MemoryImage() {
    return info_.memory_ && cat_ ? cat_->MemoryImage() : std::vector<std::uint8_t>();
}

bool ICatTree::AccessEndToData(bool& opened) {
    if (!opened || info_.memory_) return false;
    // Both this and the root's attribute must be read while the container exists. The observer is
    // told after the close, as closing may still write to the file.
    const bool writing = cat_ && cat_->writable();
    if (cat_ && cat_->root()) info_.system_ = (cat_->root()->attr() & 2) != 0;
    const bool closed = DeleteCatalog(cat_);
    opened = false;
    if (writing) GetSyFileObserver().UpdateFileStamp(info_.GetNameCatalog(), true);
    info_.readOnly_ = o1::IOSCheckWritableFile(info_.GetNameCatalog(), true, false) != IOS_OK;
    return closed;
}

// Puts the container's own position and the tree's cursor on the root together; any walk in
// progress is lost.
bool ICatTree::SetRoot() {
    if (!cat_ || !cat_->root()) return false;
    cat_->SetRoot();
    rootEntry_ = current_ = cat_->root();
    iterators_.clear();
    names_.clear();
    return true;
}

bool ICatTree::ReadRootName() {
    if (!cat_ || !cat_->good()) return false;
    // Set first, so a missing, empty or unreadable name entry leaves the blank default and not a
    // name from an earlier read.
    info_.SetRootName(o1::string(kCatTreeEmptyRootName));
    SetRoot();
    if (o1::FileEntry* entry = cat_->root()->findFile(o1::EntryName(kCatTreeRootNameFile))) {
        if (o1::reader* in = cat_->openr(entry, 0)) {
            PArray<o1::string> list(0, 1, true);
            ReadStringList(*in, list);
            if (in->good() && list.Count() && list[0]) info_.SetRootName(*list[0]);
        }
        cat_->close();
    }
    return true;
}

bool ICatTree::WriteRootName() {
    if (!cat_ || !cat_->good()) return false;
    SetRoot();
    o1::FileEntry* entry = cat_->root()->findFile(o1::EntryName(kCatTreeRootNameFile));
    if (!entry) entry = cat_->create(o1::EntryName(kCatTreeRootNameFile), 1, o1::defaultVersion());
    if (!entry) return false;
    o1::writer* out = cat_->openw(entry, 4);
    if (!out) return false;
    PArray<o1::string> list(0, 1, true);
    list.Add(new o1::string(info_.GetRootName()));
    WriteStringList(*out, list);
    cat_->close();
    // Judged after close(), so a failure while finishing the stream counts too.
    return (cat_->lastStreamState() & o1::kStateFailMask) == 0;
}

bool ICatTree::GetRoot(FieldNodeInit& data) {
    if (!cat_) return false;
    SetRoot();
    data.Reset();
    ReadRootName();
    data.name = info_.GetRootName();
    data.type = nodeRoot;
    data.sourceName = info_.GetControlName();
    GetInfoFromCurrentNode(data);
    return true;
}

// Enters current_ for a walk of its children; apart from the root only sections can be entered. If
// it has no children to show, up() undoes the cd so the container's position still matches the
// cursor.
bool ICatTree::ChangeDirForRead() {
    if (!cat_ || !current_) return false;
    if (current_ != rootEntry_ && !(current_->attr() & sectionMask_)) return false;
    if (!cat_->cd(current_)) return false;
    auto it = std::make_unique<CatIterator>(*current_, sectionMask_, itemMask_);
    if (!it->dir()) {
        cat_->up();
        return false;
    }
    iterators_.push_back(std::move(it));
    return true;
}

bool ICatTree::GetNextChild(FieldNodeInit& data) {
    if (!cat_ || !ChangeDirForRead()) return false;
    current_ = iterators_.back()->dir();
    PrepareInit(data);
    // Taken before GetInfoFromCurrentNode, whose hooks may change data.name, so the stack holds
    // the entry's own name.
    names_.push_back(data.name);
    GetInfoFromCurrentNode(data);
    return true;
}

bool ICatTree::GetNextSibling(FieldNodeInit& data) {
    if (!cat_ || iterators_.empty()) return false;
    o1::DirEntry* hit = ++*iterators_.back();
    // At the end of a level the cursor stays on the last sibling, and GetParentOfLevel is the way
    // on.
    if (!hit) return false;
    current_ = hit;
    PrepareInit(data);
    if (!names_.empty()) names_.back() = data.name;
    GetInfoFromCurrentNode(data);
    return true;
}

// From B in A in the root, the container's position goes from A to the root and current_ follows
// it. The stacks shrink to the root's level, so the next GetNextSibling goes on after A.
bool ICatTree::GetParentOfLevel() {
    if (!cat_ || !current_) return false;
    cat_->up();
    current_ = cat_->current();
    if (!iterators_.empty() && iterators_.size() >= names_.size()) iterators_.pop_back();
    if (!names_.empty()) names_.pop_back();
    return true;
}

o1::DirEntry* ICatTree::SetCtlgPointer(o1::Catalog& cat, TreePath& path, FieldNodeInit& data, bool create,
                                       unsigned char attr) {
    // An override may change the path and the data before the lookup. The path is the caller's own
    // object, so callers see the change.
    DynamicRenamePath(path, data);
    return SetCatalogPointer(cat, path, create, attr);
}

bool ICatTree::GetNodeByPath(TreePath& path, FieldNodeInit& data) {
    if (!cat_) return false;
    o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, true, 0);
    if (!entry) return false;
    // The root needs GetRoot to get its node type and shown name; PrepareInit would give it the
    // type of a directory or file.
    if (entry == cat_->root()) return GetRoot(data);
    current_ = entry;
    PrepareInit(data);
    if (!names_.empty()) names_.back() = data.name;
    GetInfoFromCurrentNode(data);
    return true;
}

bool ICatTree::PrepareInit(FieldNodeInit& data) {
    if (!cat_ || !current_) return false;
    data.Reset();
    // An entry with both bits shows as a directory, in line with CatIterator giving it as a
    // section.
    data.type = (current_->attr() & sectionMask_) ? nodeDir : nodeFile;
    data.name = current_->name().display();
    return true;
}

bool ICatTree::MakeNameFromCurrent(FieldNodeInit& data) {
    if (!cat_ || !current_) return false;
    // The root is named by its root-name entry, not by the container's nameless root.
    data.name = current_ == cat_->root() ? info_.GetRootName() : current_->name().display();
    return true;
}

bool ICatTree::GetInfoFromCurrentNode(FieldNodeInit& data) {
    if (!cat_ || !current_) return false;
    // The object is read first and the name set after it, so a name the object hook put into data
    // is replaced. The hooks' results do not affect the return value.
    GetObjectFromCurrent(data);
    MakeNameFromCurrent(data);
    GetCommentFromCurrent(data);
    return true;
}

bool ICatTree::WriteInfoToCurrentNode(FieldNodeInit& data, bool flag) {
    if (!current_) return false;
    // Bits are only added here, never cleared: with masks 4 and 8, an entry of 4 saved as nodeFile
    // ends as 12.
    unsigned char attr = current_->attr();
    if (data.freezeCount) attr |= 1;
    if (data.type == nodeDir) attr |= sectionMask_;
    else if (data.type == nodeFile) attr |= itemMask_;
    current_->setAttr(attr);
    bool ok = true;
    if (data.object) {
        ok = WriteObjectToCurrent(*data.object);
        // Called whether or not the object was written, so after a failure too the caller gets
        // back a store that went through ClearObjectStore.
        data.object->ClearObjectStore(flag);
    }
    WriteCommentToCurrent(data);
    return ok;
}

IOS_ERROR_CODE ICatTree::CreateChildNodeByPath(TreePath& pathIn, FieldNodeInit& data, bool replace, bool flag) {
    TreePath path(pathIn);
    // The last component stands for the new node, whose name comes from data.name; what remains is
    // the parent. An empty path has no leaf to cut and fails.
    if (!path.CutFile()) return IOS_FAILURE;
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok()) return bracket.code();
    if (!cat_) return IOS_OK;
    IOS_ERROR_CODE result = IOS_FAILURE;
    o1::DirEntry* before = current_;
    o1::DirEntry* dir = SetCtlgPointer(*cat_, path, data, true, 0);
    // SetCtlgPointer leaves the container in the directory above `dir`, so it must be entered
    // before md() makes the child.
    if (dir && dir->mine(*cat_) && cat_->cd(dir)) {
        const o1::EntryName name(data.name);
        if (replace)
            if (o1::Entry* old = dir->find(name)) cat_->del(old);
        if (o1::DirEntry* made = cat_->md(name, 0)) {
            current_ = made;
            result = WriteInfoToCurrentNode(data, flag) ? IOS_OK : IOS_FAILURE;
        }
    }
    // Put back before the bracket ends: if ending closes the container, the cursor is cleared and
    // no old pointer survives.
    if (result != IOS_OK) current_ = before;
    if (!bracket.end() && result == IOS_OK) result = IOS_FAILURE;
    return result;
}

bool ICatTree::ObjectSaveByPath(TreePath& path, FieldNodeInit& data, bool flag) {
    if (info_.IsReadOnly()) return false;
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok() || !cat_) return false;
    // The path and write hooks may change data.name; the caller gets back the name it passed.
    const o1::string name = data.name;
    bool ok = false;
    if (o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, true, 0)) {
        current_ = entry;
        ok = WriteInfoToCurrentNode(data, flag);
    }
    data.name = name;
    // end() stands first so that it runs even when the writing failed.
    return bracket.end() && ok;
}

bool ICatTree::ObjectReadingByPath(TreePath& path, FieldNodeInit& data) {
    AccessBracket bracket(*this, accessRead);
    if (!bracket.ok() || !cat_) return false;
    o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, false, 0);
    if (!entry) return false;
    current_ = entry;
    return GetObjectFromCurrent(data);
}

bool ICatTree::CommentSaveByPath(TreePath& path, FieldNodeInit& data) {
    if (info_.IsReadOnly()) return false;
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok() || !cat_) return false;
    // Unlike ObjectSaveByPath, a missing node is not made: a comment alone does not create one.
    o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, false, 0);
    bool ok = false;
    if (entry) {
        current_ = entry;
        ok = WriteCommentToCurrent(data);
    }
    return bracket.end() && ok;
}

bool ICatTree::DeleteNodeByPath(TreePath& path, FieldNodeInit& data) {
    // An empty path means the root, which cannot be deleted.
    if (!path.Count()) return false;
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok() || !cat_) return false;
    o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, false, 0);
    bool ok = false;
    // Only the entry the path's leaf names: not one found in its place under another kind.
    if (entry && entry != cat_->root() && !entry->name().isSimple() && entry->name().text() == path.Name(0)) {
        // Clears bits 1 and 2 before deleting; bit 1 is the one WriteInfoToCurrentNode sets for a
        // node with a freeze count. An entry of 7 becomes 4.
        entry->setAttr(entry->attr() & ~3u);
        ok = cat_->del(entry);
        // The deleted entry may not stay the cursor; the container's current directory, its
        // parent, takes its place.
        current_ = cat_->current();
    }
    return bracket.end() && ok;
}

IOS_ERROR_CODE ICatTree::RenameNodeByPath(TreePath& path, FieldNodeInit& data, const o1::string& name) {
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok()) return bracket.code();
    if (!cat_) return IOS_FAILURE;
    IOS_ERROR_CODE code;
    if (path.Count()) {
        o1::DirEntry* entry = SetCtlgPointer(*cat_, path, data, false, 0);
        if (!entry || entry->name().isSimple() || !(entry->name().text() == path.Name(0)))
            code = IOS_FAILURE;
        else
            code = entry->ren(o1::EntryName(name)) ? IOS_OK : kRenameFailed;
    } else {
        // An empty path renames the tree's shown root name, not the container's root, whose name
        // tells the kind. If writing fails, the old name returns to info_.
        const o1::string old = info_.GetRootName();
        info_.SetRootName(name);
        code = WriteRootName() ? IOS_OK : kRenameFailed;
        if (code != IOS_OK) info_.SetRootName(old);
    }
    if (!bracket.end() && code == IOS_OK) code = kRenameFailed;
    return code;
}

bool ICatTree::SetInfo(DataSourceInfo& info) {
    auto* cat = dynamic_cast<CatInfo*>(&info);
    if (!cat) return false;
    info_.AssignDistr(*cat);
    SaveInfo();
    return true;
}

bool ICatTree::GetInfo(DataSourceInfo& info) {
    auto* cat = dynamic_cast<CatInfo*>(&info);
    if (!cat) return false;
    cat->AssignWork(info_);
    return true;
}

bool ICatTree::SaveInfo() {
    if (info_.readOnly_) return false;
    // Opening the container rewrites fields of info_, so the values to save are set aside and put
    // back once it is open. AssignDistr leaves out the system flag, so the one just read from the
    // container stays.
    CatInfo kept;
    kept.AssignDistr(info_);
    AccessBracket bracket(*this, accessReadWrite);
    if (!bracket.ok() || !cat_) return false;
    info_.AssignDistr(kept);
    const bool written = WriteRootName();
    return bracket.end() && written;
}

IOS_ERROR_CODE ICatTree::RenameFile(const char16_t* from, const char16_t* to) { return o1::IOSRenameFile(from, to); }

bool ICatTree::Optimize() {
    // Also refuses a tree in memory, whose container stays open between accesses.
    if (cat_) return false;
    const std::u16string file = info_.GetStrNameCatalog().u16();
    const std::u16string fresh = MakeSiblingName(file);
    if (fresh.empty()) return false;
    bool copied = false;
    // Held past the bracket to the renames: a change another writer made after the copy would go with the old file.
    std::shared_ptr<suite::files::WriteLock> lock;
    {
        AccessBracket bracket(*this, accessReadWrite);
        if (bracket.ok() && cat_) {
            lock = cat_->writeLock();
            CatalogForTree target(o1::string(fresh), o1::Catalog::kCreate, o1::EntryName(info_.GetControlName()),
                                  false);
            copied = target.good() && o1::Catalog::CopyTo(*cat_->root(), *target.root()) == o1::Catalog::mcOk;
            // The copy is closed even when copying failed, and a failed save on closing spoils it.
            copied = target.closeCatalog() && copied;
        }
        copied = bracket.end() && copied;
    }
    bool ok = false;
    if (copied) {
        // The fresh file was created with mode 0600 and would otherwise take away other users'
        // access to the library.
        QFile::setPermissions(QString::fromStdU16String(fresh), QFile::permissions(QString::fromStdU16String(file)));
        const std::u16string backup = file + u".bak";
        // An older backup is removed first so that it does not stand in the way of the rename.
        o1::IOSDeleteFile(backup.c_str());
        if (RenameFile(file.c_str(), backup.c_str()) == IOS_OK) {
            if (RenameFile(fresh.c_str(), file.c_str()) == IOS_OK)
                ok = true;
            else
                RenameFile(backup.c_str(), file.c_str());  // the file keeps its name and content
        }
        if (ok) GetSyFileObserver().UpdateFileStamp(file.c_str(), true);
    }
    ReleaseSiblingName(fresh);
    return ok;
}

} // namespace ornil2
