#pragma once
// The road by which a document goes into a container (a file or a memory buffer) and comes back.
// VantrelDocWriter writes the preview data first, then the document's entries; the file is written
// to a temporary file beside it and renamed over the old one only after the whole write succeeded,
// so a failed or killed save leaves the previous file as it was. VantrelDocReader opens a container,
// checks the document type and lets the host's concrete reader build the document.
#include <cstdint>
#include <memory>

#include "ornil2/base/FileServices.h"
#include "ornil2/docfiles/Document.h"
#include "outside/ornil1/Catalog.h"

namespace ornil2 {

class VantrelDocAddInfo;

// "No additional data" as a value the caller may pass in place of a record.
inline VantrelDocAddInfo* const kNoAddInfo = reinterpret_cast<VantrelDocAddInfo*>(~std::uintptr_t(0));
// The library's text for a document that cannot be stored for the earlier version asked for.
inline constexpr unsigned kNotStorableTextId = 2047;
inline constexpr unsigned kNotStorableHelpContext = 2029;

// Keeps the base library's I/O-message switch for the writer's life. This base library shows no
// messages of its own (every failure is a returned code), so there is nothing to switch back on.
class AntiDeprecateIOError {
public:
    AntiDeprecateIOError();
    bool Previous() const { return previous_; }

private:
    bool previous_;
};

// Backup copies of the file about to be written: the original copy once per run and the previous
// copy before, the mirror copy after a good write. The old file itself is never moved aside.
class VantrelBackupSaver {
public:
    VantrelBackupSaver(const char16_t* name, bool backupCopies);
    ~VantrelBackupSaver();
    VantrelBackupSaver(const VantrelBackupSaver&) = delete;
    VantrelBackupSaver& operator=(const VantrelBackupSaver&) = delete;
    void SetGood(bool good) { good_ = good; }
    bool IsGood() const { return good_; }
    const std::u16string& FileName() const { return name_; }

private:
    std::u16string name_;
    bool backupCopies_;
    bool good_ = false;
};

class VantrelDocWriter : public VantrelAccessServer, public VantrelBackupSaver {
public:
    // A new container on the file, rooted by the document's type.
    VantrelDocWriter(VantrelDocument* doc, const char16_t* fileName, VantrelDocAddInfo* addInfo, bool showMessages,
                     bool backupCopies);
    // In a memory buffer the writer makes and owns.
    VantrelDocWriter(VantrelDocument* doc, VantrelDocAddInfo* addInfo, bool showMessages);
    // In the caller's buffer.
    VantrelDocWriter(VantrelDocument* doc, outside::ornil1::membuf& buffer, VantrelDocAddInfo* addInfo,
                     bool showMessages);
    VantrelDocWriter(SysDocumentType type, const char16_t* fileName, VantrelDocAddInfo* addInfo, bool showMessages);
    VantrelDocWriter(SysDocumentType type, outside::ornil1::membuf& buffer, VantrelDocAddInfo* addInfo,
                     bool showMessages);
    virtual ~VantrelDocWriter();

    // Preview data, then the document; the container is then saved (a file: to a temporary file that
    // replaces it). True when everything reached its place.
    virtual bool Write(bool autosave, bool asMainFile);
    virtual bool JustWrite(bool autosave);
    outside::ornil1::Catalog& GetCatalog() { return *catalog_; }
    bool good() const { return catalog_->good(); }
    // The buffer the writer made (memory writer without a buffer of the caller's).
    outside::ornil1::membuf* OwnBuffer() const { return ownBuffer_.get(); }

private:
    void init(VantrelDocument* doc, SysDocumentType type, VantrelDocAddInfo* addInfo, bool useDocDefault);

    std::unique_ptr<outside::ornil1::membuf> ownBuffer_;
    std::unique_ptr<outside::ornil1::Catalog> catalog_;
    VantrelDocument* doc_ = nullptr;
    std::u16string fileName_;
    bool showMessages_;
    bool result_ = false;
    VantrelDocAddInfo* addInfo_ = nullptr;
    std::unique_ptr<AntiDeprecateIOError> ioGuard_;
};

class VantrelDocReader : public VantrelAccessServer {
public:
    VantrelDocReader(const char16_t* fileName, SysDocumentType expected, bool showMessages, bool extraOpen);
    VantrelDocReader(bool closeAtEnd, outside::ornil1::Catalog& catalog, SysDocumentType expected, bool showMessages);
    VantrelDocReader(outside::ornil1::membuf& buffer, SysDocumentType expected, bool showMessages);
    virtual ~VantrelDocReader();

    // Read with the wait cursor and the file-search caches on; the document read, or null.
    virtual VantrelDocument* ReadDocument(ReadingRegime& regime, bool flag);
    virtual bool Read(ReadingRegime& regime, bool flag);
    virtual void SetQuietChecking(bool) {}
    virtual bool WasExternalFilesProblems() { return false; }
    // The host's concrete reader creates the document of that type, reads it and keeps it (SetDocument).
    virtual bool ReadDocumentOfType(SysDocumentType type, ReadingRegime& regime, bool flag) = 0;

    SysDocumentType GetDocType() const;
    // Width, height (types 1 and 2, from directory 115 file 122) and the file's length; the type.
    int GetInfo(double& width, double& height, unsigned long& length);
    // The information record, the caller's; null when there is none or it cannot be read.
    VantrelDocInfo* ReadDocInfo();
    bool ReadDocStamps(DocumentUpdateStamps& stamps);
    void CheckLayout(bool on) { checkLayout_ = on; }
    outside::ornil1::Catalog& GetCatalog() { return *catalog_; }
    bool good() const { return catalog_->good(); }
    VantrelDocument* GetDocument() const { return doc_; }

protected:
    void SetDocument(VantrelDocument* doc) { doc_ = doc; }

private:
    outside::ornil1::Catalog* catalog_;
    std::unique_ptr<outside::ornil1::Catalog> owned_;
    bool closeAtEnd_;
    VantrelDocument* doc_ = nullptr;
    std::u16string fileName_;
    SysDocumentType expected_;
    bool showMessages_;
    bool result_ = false;
    bool checkLayout_ = true;
};

// The document type of a file (1-6); 0 for a text-named root (no message), a bad file or a number
// outside 1-6 (with a message when asked); 1 with the message for a file of a newer version.
int GetDocType(const char16_t* path, bool showErrors);
// The message of a failed read: a newer version, or the open or structure error.
int DocReadErrorMessage(std::uint32_t state, unsigned char flags, const char16_t* name);
// The text before the first "|" and the rest; without a bar all of it and an empty text.
void DivideString(const char16_t* text, outside::ornil1::string& first, outside::ornil1::string& second);

// Positions a library container at a tree path; installed by the catalog trees. Returns the entry
// reached, or null.
using CatalogPointerFunction = outside::ornil1::Entry* (*)(outside::ornil1::Catalog& catalog,
                                                          const outside::ornil1::string& treePath);
void SetCatalogPointerFunction(CatalogPointerFunction function);
// A library container ("Fragments library" or "3D Vantrel-Documents library" unless a root name is
// given) opened for reading and positioned at the tree path (an empty path: the root); the caller's,
// or null.
outside::ornil1::Catalog* CreateCatalogFromFileForLibrary(const outside::ornil1::string& path,
                                                          const outside::ornil1::string& treePath, bool showErrors,
                                                          const char16_t* rootName);

} // namespace ornil2
