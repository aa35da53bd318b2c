/*
 * Reads and writes the comments of library nodes, walks a library's tree for its documents, and
 * rebuilds the library file from that tree. The catalog part enters the current entry's directory
 * with cd and leaves it with up; the store part moves the tree's current node and puts it back
 * after a walk. A rebuild loads the documents, writes the tree into a sibling file and renames
 * that over the old one. Small scope objects restore the cursor, the read-level flag and the
 * source bracket when they go.
 */
#include "ornil2/trees/DocLibrary.h"

#include <QFile>
#include <QGuiApplication>
#include <filesystem>

#include "ornil2/base/FileServices.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// The wait cursor while a walk over every document runs (when there is a screen to show it on).
class WaitCursor {
public:
    // The cast gives null both without an application object and for a plain QCoreApplication, so
    // a console program leaves the cursor alone.
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Qt stacks override cursors, so one restore must match one set; this flag keeps the pair
    // together.
    bool shown_;
};

// Puts the read-level flag back when it goes.
class ReadLevelScope {
public:
    // The setter returns the previous value, so one call both sets and remembers; nested scopes
    // therefore unwind to the outermost value.
    ReadLevelScope(IfTreeStore& store, bool on) : store_(store), old_(store.SetReadLevelFormNode(on)) {}
    ~ReadLevelScope() { store_.SetReadLevelFormNode(old_); }
    ReadLevelScope(const ReadLevelScope&) = delete;
    ReadLevelScope& operator=(const ReadLevelScope&) = delete;

private:
    IfTreeStore& store_;
    bool old_;
};

// The order matters: a failed catalog or a null entry ends the test before mine is called.
bool usableDir(o1::Catalog& cat, o1::DirEntry* dir) { return cat.good() && dir && dir->mine(cat); }

} // namespace

// ---- VDStore

VDStore::~VDStore() {
    // The document is reference counted and so is released, while the two records are plainly
    // owned and deleted.
    ClearObjectStore(true);
    delete addInfo_;
    delete info_;
}

// With free false the pointer is forgotten without a Release, so someone else must hold that
// reference. A second call finds null and releases nothing.
void VDStore::ClearObjectStore(bool free) {
    if (free && doc_) doc_->Release();
    doc_ = nullptr;
}

// ---- ILvdCat

bool ILvdCat::IsOwnRootName(const o1::EntryName& root) const {
    if (ICatTree::IsOwnRootName(root)) return true;
    if (root.isSimple()) return false;
    for (const o1::string* name : alternatives_)
        if (name && *name == root.text()) return true;
    return false;
}

// An item's comments come from the document information in data.object, those of a section or the
// root from the comment file in its directory. An item without a VDStore is refused before the
// flush, so data.comments keeps its lines.
bool ILvdCat::GetCommentFromCurrent(FieldNodeInit& data) {
    if (!cat_) return false;
    auto* store = dynamic_cast<VDStore*>(data.object);
    const bool sectionOrRoot = current_ && (current_ == cat_->root() || (current_->attr() & sectionMask_));
    if (!store && !sectionOrRoot) return false;
    data.comments.Flush();
    if (store) {
        if (const VantrelDocInfo* info = store->GetDocInfo())
            for (const o1::string& line : info->Comments()) data.comments.Add(new o1::string(line));
        return true;
    }
    // Once cd succeeds, the way out must pass cat_->up(). A missing comment file is no failure:
    // the list stays empty and the answer is true.
    if (!usableDir(*cat_, current_) || !cat_->cd(current_)) return false;
    if (!commentFile_.empty())
        if (o1::FileEntry* file = current_->findFile(o1::EntryName(commentFile_))) {
            if (o1::reader* in = cat_->openr(file, 0)) ReadStringList(*in, data.comments);
            cat_->close();
        }
    cat_->up();
    return true;
}

bool ILvdCat::WriteCommentToCurrent(FieldNodeInit& data) {
    if (!current_ || !cat_) return false;
    if ((current_->attr() & itemMask_) && data.type != nodeNone) {
        auto* store = dynamic_cast<VDStore*>(data.object);
        VantrelDocInfo* info = store ? store->GetDocInfo() : nullptr;
        if (!info || !usableDir(*cat_, current_) || !cat_->cd(current_)) return false;
        info->Comments().clear();
        // A null line is stored as an empty string, so the lines after it keep their positions.
        for (const o1::string* line : data.comments) info->Comments().push_back(line ? *line : o1::string());
        o1::spool::Reg::FlushRegistered();
        const bool ok = info->Write(*cat_, false, nullptr);
        cat_->up();
        return ok;
    }
    const bool root = current_ == cat_->root();
    // The root needs no section bit, a section needs both its bit and a usable entry. cd is tried
    // last, so the earlier refusals do not move the catalog.
    if (commentFile_.empty() || !(root || ((current_->attr() & sectionMask_) && usableDir(*cat_, current_))) ||
        !cat_->cd(current_))
        return false;
    o1::FileEntry* file = current_->findFile(o1::EntryName(commentFile_));
    if (!file) file = cat_->create(o1::EntryName(commentFile_), 1, o1::defaultVersion());
    o1::writer* out = file ? cat_->openw(file, 4) : nullptr;
    if (out) {
        WriteStringList(*out, data.comments);
        cat_->close();
    }
    cat_->up();
    // The stream state is asked for after the close, and up() has run by then whether or not the
    // writer opened.
    return out && (cat_->lastStreamState() & o1::kStateFailMask) == 0;
}

// ---- ILvdStore

bool ILvdStore::CanTreeBeModified() {
    CatInfo info;
    if (!GetDataSourceInfo(info)) return false;
    return !info.IsReadOnly();
}

// Each known kind gives four numbers, for a section 0, 1, 6, 7; any other kind leaves the list
// empty.
void ILvdStore::GetImageIndexesFromCurrent(SArray<int>& indexes) {
    indexes.Flush();
    static const int kRoot[] = {4, 5, 10, 10};
    static const int kSection[] = {0, 1, 6, 7};
    static const int kItem[] = {2, 3, 8, 9};
    const int* row = nullptr;
    switch (GetCurrentType()) {
    case nodeRoot: row = kRoot; break;
    case nodeDir: row = kSection; break;
    case nodeFile: row = kItem; break;
    default: return;
    }
    for (int i = 0; i < 4; ++i) indexes.Add(row[i]);
}

bool ILvdStore::CopyToBufFromCurrent() {
    // The scope lives until the base call has returned, so the whole copy runs with the flag on.
    ReadLevelScope level(*this, true);
    return TreeStore::CopyToBufFromCurrent();
}

bool ILvdStore::CutToBufByPath(TreePath& path) {
    ReadLevelScope level(*this, true);
    return TreeStore::CutToBufByPath(path);
}

bool ILvdStore::PrepareForInsertFromClip(RPArray<FieldNodeInit>& items, int count) {
    ReadLevelScope level(*this, true);
    return TreeStore::PrepareForInsertFromClip(items, count);
}

bool ILvdStore::InsertFromClip(int maxCount) {
    ReadLevelScope level(*this, true);
    return TreeStore::InsertFromClip(maxCount);
}

const o1::string& ILvdStore::GetStrNameCatalog() {
    // The string is static so that the returned reference outlives the call. All stores share it,
    // so a caller that needs the name for longer should copy it.
    static o1::string name;
    CatInfo info;
    if (GetDataSourceInfo(info)) name = info.GetStrNameCatalog();
    return name;
}

void ILvdStore::externalFilesOfLevel(int& count, SPArray<VanDocExternalFileUse>& names,
                                     ExternalFilesHandlingParam* param) {
    // The level is kept in a local because the recursion below moves the current node.
    TreeNode* level = Current();
    for (std::size_t i = 0; i < level->children.size(); ++i) {
        SetCurrent(level->children[i].get());
        if (IsCurrentFile()) {
            if (auto* store = dynamic_cast<VDStore*>(GetObjectFromCurrent(GetReadLevelFormNode()))) {
                ++count;
                if (VantrelDocument* doc = store->GetVantrelDocument()) {
                    doc->GetExternalFilesNames(names, true, param);
                    // In this mode the document was read for this visit, so it is let go at once
                    // and the walk does not pile up a library's worth of documents.
                    if (GetReadLevelFormNode()) store->ClearObjectStore(true);
                }
            }
        } else if (IsCurrentDir()) {
            externalFilesOfLevel(count, names, param);
        }
    }
    SetCurrent(level);
}

void ILvdStore::GetExternalFilesNames(int& count, SPArray<VanDocExternalFileUse>& names,
                                      ExternalFilesHandlingParam* param) {
    count = 0;
    if (!Root()) return;
    SaveCurrentPoint();
    SetCurrentToRoot();
    WaitCursor wait;
    std::unique_ptr<AccessBracket> bracket;
    // Only read-level mode reads the source during the walk. One outer bracket keeps it open, so
    // brackets inside it neither open nor close it again.
    if (GetReadLevelFormNode() && GetDataSource())
        bracket = std::make_unique<AccessBracket>(*GetDataSource(), accessReadWrite);
    externalFilesOfLevel(count, names, param);
    bracket.reset();
    RestoreSavedPointToCurrent(true);
}

// Unlike externalFilesOfLevel, this walk releases nothing: the loaded documents are what the
// rebuild writes out after the bracket on the old file has ended.
void ILvdStore::loadDocuments(bool absorb) {
    TreeNode* level = Current();
    for (std::size_t i = 0; i < level->children.size(); ++i) {
        SetCurrent(level->children[i].get());
        if (IsCurrentFile()) {
            auto* store = dynamic_cast<VDStore*>(GetObjectFromCurrent(true));
            if (absorb && store && store->GetVantrelDocument()) store->GetVantrelDocument()->AbsorbExternalFiles();
        } else if (IsCurrentDir()) {
            loadDocuments(absorb);
        }
    }
    SetCurrent(level);
}

bool ILvdStore::AbsorbCatalog(bool absorb) {
    ReadLevelScope level(*this, true);
    if (!CanTreeBeModified() || IsFrozenTree() || !Root()) return false;
    auto* catalog = dynamic_cast<ILvdCat*>(GetDataSource());
    if (!catalog) return false;
    WaitCursor wait;
    CatInfo info;
    // Held from the reading to the rename: a change another writer made in between would go with the old file.
    std::shared_ptr<suite::files::WriteLock> lock;
    {
        AccessBracket bracket(*catalog, accessReadWrite);
        if (!bracket.ok()) return false;
        // Taken while the bracket still holds the source; without a container the lock stays empty
        // and the rebuild goes on.
        if (catalog->Container()) lock = catalog->Container()->writeLock();
        SaveCurrentPoint();
        SetCurrentToRoot();
        loadDocuments(absorb);
        RestoreSavedPointToCurrent(true);
        catalog->GetInfo(info);
        // Ended by hand because a failed close must stop the rebuild, and the destructor would
        // drop that answer.
        if (!bracket.end()) return false;
    }
    const std::u16string file = info.GetStrNameCatalog().u16();
    // Asked before the sibling name is made, so a refusal leaves nothing to give back.
    if (!GetSyFileObserver().ConfirmWrite(file.c_str())) return false;
    // The new library is written beside the old one and takes its place only when it is whole.
    const std::u16string fresh = MakeSiblingName(file);
    if (fresh.empty()) return false;
    bool ok = CreateFragOrModelLib(o1::string(fresh), info.GetControlName());
    if (ok) {
        catalog->SetCatalogFileName(o1::string(fresh));
        ok = RewriteTreeToSource();
        // The old name is put back whether or not the rewrite worked; otherwise later access would
        // go to a sibling that has been renamed or released.
        catalog->SetCatalogFileName(o1::string(file));
    }
    if (ok) {
        const QString target = QString::fromStdU16String(file);
        // The mode is copied before the rename, since the renamed file brings its own permissions
        // with it.
        QFile::setPermissions(QString::fromStdU16String(fresh), QFile::permissions(target));
        std::error_code error;
        // With the error_code form a refused rename is reported in error, so control still reaches
        // the release of the sibling.
        std::filesystem::rename(std::filesystem::path(fresh), std::filesystem::path(file), error);
        ok = !error;
    }
    if (ok)
        GetSyFileObserver().UpdateFileStamp(file.c_str(), true);
    else
        ReleaseSiblingName(fresh);
    return ok;
}

bool ILvdStore::SourceOptimize() {
    // With false the documents are read and rewritten but their external files are not absorbed. A
    // failed rebuild ends here, before Optimize.
    if (!AbsorbCatalog(false)) return false;
    auto* tree = dynamic_cast<ICatTree*>(GetDataSource());
    return tree && tree->Optimize();
}

// ---- new libraries

bool CreateFragOrModelLib(const o1::string& fileName, const o1::string& rootName) {
    CatalogForTree cat(fileName, o1::Catalog::kCreate, o1::EntryName(rootName), false);
    if (!cat.good() || (cat.rdstate() & o1::kStateFailMask)) return false;
    cat.SetRoot();
    o1::FileEntry* entry = cat.create(o1::EntryName(kCatTreeRootNameFile), 1, o1::defaultVersion());
    o1::writer* out = entry ? cat.openw(entry, 4) : nullptr;
    if (!out) return false;
    PArray<o1::string> list(0, 1, true);
    list.Add(new o1::string(kCatTreeEmptyRootName));
    WriteStringList(*out, list);
    cat.close();
    const bool written = (cat.lastStreamState() & o1::kStateFailMask) == 0;
    // closeCatalog stands first so that the container is closed even when writing the entry
    // failed.
    return cat.closeCatalog() && written;
}

} // namespace ornil2
