/*
 * Saves documents into container files or memory buffers and opens them again. A writer takes any
 * backup copies, builds the container beside the target, and commits it only when the document was
 * written whole; its destructor then cleans up and lets the backup base make the mirror copy. A
 * reader checks the number in the root name against the expected type before it reads, and can
 * also fetch the size, information record or stamps alone. The free functions at the end find a
 * file's type and open library containers at a place inside them.
 */
#include "ornil2/docfiles/DocReaderWriter.h"

#include <QApplication>
#include <QCursor>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "ornil2/documents/FileAutosaver.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/docfiles/DocAddInfo.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// kNoAddInfo is a marker and not an object: being non-null it keeps init from making a default
// record, and it must not be called or deleted.
bool hasAddInfo(const VantrelDocAddInfo* info) { return info && info != kNoAddInfo; }

CatalogPointerFunction catalogPointer = nullptr;

// A wait cursor while a document is read (only where there is a screen to show it on).
class WaitCursor {
public:
    // The answer is kept, so the destructor restores a cursor only if one was set here.
    WaitCursor() : on_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_) QApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};

} // namespace

AntiDeprecateIOError::AntiDeprecateIOError() : previous_(o1::IsIOErrorShowDeprecated()) {}

// ---------------------------------------------------------------- backup copies

VantrelBackupSaver::VantrelBackupSaver(const char16_t* name, bool backupCopies) : backupCopies_(backupCopies) {
    // For a missing name or a file that cannot be written, name_ stays empty, which also turns off
    // the mirror copy in the destructor.
    if (!name || o1::IOSCheckWritableFile(name, true, false) != o1::IOS_OK) return;
    name_ = name;
    if (!backupCopies_) return;
    const FileServiceSettings& settings = GetFileServiceSettings();
    // As a base of the writer this runs before the writer opens its catalog, so both copies show
    // the file as it was before the save.
    if (settings.OriginalYes()) MakeBackupCopy(name, settings.BackupOriginalDir().c_str(), kBackupOriginal);
    if (settings.BackupYes()) MakeBackupCopy(name, settings.BackupBackupDir().c_str(), kBackupPrevious);
}

// The mirror is a copy of the finished file, so it is made only after the writer has reported
// success through SetGood.
VantrelBackupSaver::~VantrelBackupSaver() {
    if (name_.empty() || !backupCopies_ || !good_) return;
    const FileServiceSettings& settings = GetFileServiceSettings();
    if (settings.MirrorYes()) MakeBackupCopy(name_.c_str(), settings.BackupMirrorDir().c_str(), kBackupMirror);
}

// ---------------------------------------------------------------- writer

VantrelDocWriter::VantrelDocWriter(VantrelDocument* doc, const char16_t* fileName, VantrelDocAddInfo* addInfo,
                                   bool showMessages, bool backupCopies)
    : VantrelAccessServer(fileName), VantrelBackupSaver(fileName, backupCopies),
      fileName_(fileName ? fileName : u""), showMessages_(showMessages) {
    catalog_ = std::make_unique<o1::Catalog>(o1::string(fileName_), o1::Catalog::kCreate,
                                             o1::EntryName(doc ? int(doc->GetDocumentType()) : 0));
    init(doc, doc ? doc->GetDocumentType() : kNoDocument, addInfo, true);
}

VantrelDocWriter::VantrelDocWriter(VantrelDocument* doc, VantrelDocAddInfo* addInfo, bool showMessages)
    : VantrelAccessServer(nullptr), VantrelBackupSaver(nullptr, false), showMessages_(showMessages) {
    // The buffer has to exist before the catalog that works on it, and the destructor releases the
    // two in the opposite order.
    ownBuffer_ = std::make_unique<o1::membuf>();
    catalog_ = std::make_unique<o1::Catalog>(*ownBuffer_, o1::Catalog::kCreate,
                                             o1::EntryName(doc ? int(doc->GetDocumentType()) : 0));
    catalog_->SetRoot();
    init(doc, doc ? doc->GetDocumentType() : kNoDocument, addInfo, true);
}

VantrelDocWriter::VantrelDocWriter(VantrelDocument* doc, o1::membuf& buffer, VantrelDocAddInfo* addInfo,
                                   bool showMessages)
    : VantrelAccessServer(nullptr), VantrelBackupSaver(nullptr, false), showMessages_(showMessages) {
    catalog_ = std::make_unique<o1::Catalog>(buffer, o1::Catalog::kCreate,
                                             o1::EntryName(doc ? int(doc->GetDocumentType()) : 0));
    init(doc, doc ? doc->GetDocumentType() : kNoDocument, addInfo, true);
}

// Without a document there is no default preview record, and JustWrite as defined here gives
// false.
VantrelDocWriter::VantrelDocWriter(SysDocumentType type, const char16_t* fileName, VantrelDocAddInfo* addInfo,
                                   bool showMessages)
    : VantrelAccessServer(fileName), VantrelBackupSaver(fileName, false), fileName_(fileName ? fileName : u""),
      showMessages_(showMessages) {
    catalog_ = std::make_unique<o1::Catalog>(o1::string(fileName_), o1::Catalog::kCreate, o1::EntryName(int(type)));
    init(nullptr, type, addInfo, false);
}

VantrelDocWriter::VantrelDocWriter(SysDocumentType type, o1::membuf& buffer, VantrelDocAddInfo* addInfo,
                                   bool showMessages)
    : VantrelAccessServer(nullptr), VantrelBackupSaver(nullptr, false), showMessages_(showMessages) {
    catalog_ = std::make_unique<o1::Catalog>(buffer, o1::Catalog::kCreate, o1::EntryName(int(type)));
    init(nullptr, type, addInfo, false);
}

// Each constructor ends with this call, once its catalog is made. It suspends the file observer's
// checking, which the destructor resumes, so the two must stay paired.
void VantrelDocWriter::init(VantrelDocument* doc, SysDocumentType, VantrelDocAddInfo* addInfo, bool useDocDefault) {
    doc_ = doc;
    addInfo_ = addInfo;
    if (useDocDefault && doc && !addInfo) addInfo_ = doc->CreateDefaultVantrelAddInfo(BkColorForAddInfo(), nullptr);
    ioGuard_ = std::make_unique<AntiDeprecateIOError>();
    GetSyFileObserver().SuspendChecking();
}

// The order matters: the result goes to the backup base before that base's own destructor runs,
// and the catalog is gone by the time the mirror copy is made. A record passed as `addInfo` is
// deleted here, so it must come from new and the caller must not delete it.
VantrelDocWriter::~VantrelDocWriter() {
    GetSyFileObserver().ResumeChecking(false);
    SetGood(result_);
    // What was not written whole never replaces the file (nor fills the caller's buffer).
    catalog_->discard();
    catalog_.reset();
    ownBuffer_.reset();
    if (hasAddInfo(addInfo_)) delete addInfo_;
    ioGuard_.reset();
}

// False when there is no document to write.
bool VantrelDocWriter::JustWrite(bool autosave) { return doc_ && doc_->Write(*catalog_, autosave); }

bool VantrelDocWriter::Write(bool autosave, bool asMainFile) {
    // Stays false until the very end, so each early return leaves the writer marked as failed for
    // its destructor.
    result_ = false;
    if (!catalog_->good()) {
        if (showMessages_) WriteFileErrorMessage(fileName_.c_str(), (catalog_->rdstate() & o1::kStateReadOnly) != 0);
        return false;
    }
    bool ok;
    {
        std::u16string mainName;
        // The target file's name is preferred; a save to memory falls back on the document's own
        // name. If asMainFile is false the scope gets an empty name.
        if (asMainFile) mainName = !fileName_.empty() ? fileName_ : doc_ ? doc_->GetFileName().u16() : std::u16string();
        MainFileNameScope mainFile(mainName);
        // The preview goes in ahead of the document. Its result is not used, since a record
        // without a picture also gives false.
        if (hasAddInfo(addInfo_)) addInfo_->WriteToCatalog(*catalog_);
        ok = JustWrite(autosave);
    }
    // The container's state with that of the stream that failed.
    catalog_->close();
    // Taken after the close, so that errors which show only when the stream ends are included. The
    // stream contributes just its failure bits.
    std::uint32_t state = catalog_->isOpen() ? catalog_->rdstate() | (catalog_->lastStreamState() & o1::kStateFailMask)
                                             : o1::kStateNotOpen;
    // Saved in place of the old file only now, whole.
    if (ok) {
        // A commit can fail too, and then the state is fetched again so that the message below
        // fits that failure.
        ok = catalog_->commit();
        if (!ok) state = catalog_->rdstate();
    }
    if (!ok) {
        catalog_->discard();
        if (showMessages_) {
            if (state & o1::kStateNotStorable)
                SysMessageBox(LoadResString(kNotStorableTextId, LibraryModule()), u"", MB_ICONWARNING | MB_TASKMODAL,
                              kNotStorableHelpContext);
            else
                WriteFileErrorMessage(fileName_.c_str(), false);
        }
        return false;
    }
    // Autosaves and saves to memory leave the observer's stamp alone.
    if (!fileName_.empty() && !autosave) GetSyFileObserver().UpdateFileStamp(fileName_.c_str(), false);
    result_ = true;
    return true;
}

// ---------------------------------------------------------------- reader

VantrelDocReader::VantrelDocReader(const char16_t* fileName, SysDocumentType expected, bool showMessages, bool extraOpen)
    : VantrelAccessServer(fileName), closeAtEnd_(true), fileName_(fileName ? fileName : u""), expected_(expected),
      showMessages_(showMessages) {
    // The catalog belongs to this reader; catalog_ merely points at it, so the other methods need
    // not know whether it is owned or borrowed.
    owned_ = std::make_unique<o1::Catalog>(o1::string(fileName_), extraOpen ? o1::Catalog::kReadExtra : o1::Catalog::kRead);
    catalog_ = owned_.get();
}

// The catalog is borrowed and must outlive the reader. With closeAtEnd false it stays open for the
// caller.
VantrelDocReader::VantrelDocReader(bool closeAtEnd, o1::Catalog& catalog, SysDocumentType expected, bool showMessages)
    : VantrelAccessServer(nullptr), catalog_(&catalog), closeAtEnd_(closeAtEnd), fileName_(catalog.path().u16()),
      expected_(expected), showMessages_(showMessages) {}

VantrelDocReader::VantrelDocReader(o1::membuf& buffer, SysDocumentType expected, bool showMessages)
    : VantrelAccessServer(nullptr), closeAtEnd_(true), expected_(expected), showMessages_(showMessages) {
    owned_ = std::make_unique<o1::Catalog>(buffer, o1::Catalog::kRead);
    catalog_ = owned_.get();
}

// The file is let go before its writability is tested. A document that was read is still used
// here, so it must not be deleted before the reader.
VantrelDocReader::~VantrelDocReader() {
    if (closeAtEnd_) catalog_->closeCatalog();
    owned_.reset();
    if (doc_ && result_ && !fileName_.empty() && GetFileServiceSettings().VisRO())
        doc_->SetWritable(o1::IOSCheckWritableFile(fileName_.c_str(), true, true) == o1::IOS_OK);
}

// Only the simple root names 1 to 6 stand for documents; a textual name or another number gives
// kNoDocument.
SysDocumentType VantrelDocReader::GetDocType() const {
    const o1::EntryName& root = catalog_->rootName();
    if (!catalog_->good() || !root.isSimple() || root.simple() < 1 || root.simple() > 6) return kNoDocument;
    return SysDocumentType(root.simple());
}

bool VantrelDocReader::Read(ReadingRegime& regime, bool flag) {
    result_ = false;
    if (!catalog_->good()) {
        if (showMessages_) DocReadErrorMessage(catalog_->rdstate(), 0, fileName_.c_str());
        return false;
    }
    const o1::EntryName& root = catalog_->rootName();
    catalog_->SetRoot();
    // An expected type of kNoDocument accepts any of the six. If 2 is expected and the root says
    // 1, nothing is read and the result stays false.
    if (root.isSimple() && root.simple() >= 1 && root.simple() <= 6 &&
        (expected_ == kNoDocument || int(expected_) == root.simple()))
        result_ = ReadDocumentOfType(SysDocumentType(root.simple()), regime, flag);
    if (!result_ && showMessages_) ReadFileErrorMessage(fileName_.c_str(), true, false);
    return result_;
}

VantrelDocument* VantrelDocReader::ReadDocument(ReadingRegime& regime, bool flag) {
    WaitCursor wait;
    SetMultiCache(1);
    // Kept in a variable so that the cache setting is put back on failure as well as on success.
    const bool ok = Read(regime, flag);
    SetMultiCache(0);
    return ok ? doc_ : nullptr;
}

// Returns the root's number as it stands, without the 1 to 6 limit of GetDocType, and 0 for a
// textual name or a bad container. Width and height stay 0 if the type is neither 1 nor 2 or the
// entry cannot be read.
int VantrelDocReader::GetInfo(double& width, double& height, unsigned long& length) {
    width = height = 0;
    length = 0;
    if (!catalog_->good()) return 0;
    length = catalog_->DOSFileLen();
    const o1::EntryName& root = catalog_->rootName();
    if (!root.isSimple()) return 0;
    const int type = root.simple();
    catalog_->SetRoot();
    if ((type == 1 || type == 2) && catalog_->cd(o1::EntryName(115))) {
        if (o1::reader* r = OpenEntryForReading(*catalog_, o1::EntryName(122))) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            *r >> x1 >> y1 >> x2 >> y2;
            if (r->good()) {
                // Two corners are stored: (10, 20) and (110, 70) give 100 by 50.
                width = x2 - x1;
                height = y2 - y1;
            }
            catalog_->close();
        }
    }
    return type;
}

VantrelDocInfo* VantrelDocReader::ReadDocInfo() {
    if (!catalog_->good() || catalog_->version() < kDocInfoFirstVersion) return nullptr;
    // Filled from the options first because Read does not load the separators and the state-file
    // number. On success the caller owns the record.
    auto info = std::make_unique<VantrelDocInfo>(true);
    catalog_->SetRoot();
    return info->Read(*catalog_, true) ? info.release() : nullptr;
}

bool VantrelDocReader::ReadDocStamps(DocumentUpdateStamps& stamps) {
    if (!catalog_->good() || catalog_->version() < kUpdateStampsVersion) return false;
    // Reading into a local list keeps the caller's stamps unchanged on failure. The version test
    // above is needed because the list's own Read reports success for older containers.
    DocumentUpdateStamps read;
    catalog_->SetRoot();
    if (!read.Read(*catalog_)) return false;
    stamps.Assign(read);
    return true;
}

// ---------------------------------------------------------------- free functions

int DocReadErrorMessage(std::uint32_t state, unsigned char, const char16_t* name) {
    // The newer-version bit is tested first, so it decides the message even when other failure
    // bits are set.
    if (state & o1::kStateNewerVersion) return FileVersionErrorMessage(name);
    return ReadFileErrorMessage(name, !(state & o1::kStateOpenFailed), false);
}

int GetDocType(const char16_t* path, bool showErrors) {
    o1::Catalog c(o1::string(path ? path : u""), o1::Catalog::kRead);
    const std::uint32_t state = c.rdstate();
    int type = 0;
    bool error = false;
    if (c.good()) {
        const o1::EntryName& root = c.rootName();
        // A container with a textual root name gives 0 but is not an error, so no message appears
        // for it.
        if (root.isSimple()) {
            if (root.simple() >= 1 && root.simple() <= 6) type = root.simple();
            else error = true;
        }
    } else {
        error = true;
        // A container from a newer version is reported as type 1 although its root was not
        // examined, and still counts as an error.
        if (state & o1::kStateNewerVersion) type = 1;
    }
    if (error && showErrors) DocReadErrorMessage(state, 0, path);
    return type;
}

// Splits at the first bar only: "a|b|c" gives "a" and "b|c". Without a bar the whole text is the
// first part and the second is made null.
void DivideString(const char16_t* text, o1::string& first, o1::string& second) {
    const std::u16string s(text ? text : u"");
    const std::size_t bar = s.find(u'|');
    if (bar == std::u16string::npos) {
        first = o1::string(s);
        second.assign(nullptr);
        return;
    }
    first = o1::string(s.substr(0, bar));
    second = o1::string(s.substr(bar + 1));
}

void SetCatalogPointerFunction(CatalogPointerFunction function) { catalogPointer = function; }

// Opens a library, recognised by its textual root name, and places it at `treePath`. The caller
// owns the result; on each null return the catalog is destroyed here. `showErrors` covers just the
// check of the root, so a path that is not found gives null without a message.
o1::Catalog* CreateCatalogFromFileForLibrary(const o1::string& path, const o1::string& treePath, bool showErrors,
                                             const char16_t* rootName) {
    auto c = std::make_unique<o1::Catalog>(path, o1::Catalog::kRead);
    const o1::EntryName& root = c->rootName();
    const bool accepted = c->good() && !root.isSimple() &&
                          (rootName ? root.text() == o1::string(rootName)
                                    : root.text() == o1::string(u"Fragments library") ||
                                          root.text() == o1::string(u"3D Vantrel-Documents library"));
    if (!accepted) {
        if (showErrors) ReadFileErrorMessage(path.c_str(), c->good(), true);
        return nullptr;
    }
    c->SetRoot();
    if (treePath.empty()) return c.release();
    // A tree path can be resolved only if SetCatalogPointerFunction was given a function before;
    // otherwise the result is null.
    o1::Entry* entry = catalogPointer ? catalogPointer(*c, treePath) : nullptr;
    if (!entry) return nullptr;
    o1::DirEntry* current = c->current();
    if (entry->isDir()) {
        auto* dir = static_cast<o1::DirEntry*>(entry);
        // The directory must lie under the root set above, and it becomes the current one.
        if (current && dir->within(*current)) return c->cd(dir) ? c.release() : nullptr;
        return nullptr;
    }
    // For a file entry the catalog is placed in the directory that holds it, under the same
    // condition.
    if (current && entry->parent() && entry->parent()->within(*current) && c->cd(entry->parent())) return c.release();
    return nullptr;
}

} // namespace ornil2
