#pragma once
// The base of every document of the host: reference counts and the numbered interfaces (the document,
// 11504, and its preview face, 11509), the file name and open mode, the information record and update
// stamps, the satellite lock file, the external files a document refers to and their registration with
// the file observer, the automatic-sorting letters, the counter of unique variable names, and the base
// part of writing and reading a document container. The host derives its concrete documents and
// supplies the operations only they can answer.
#include <cstdint>
#include <memory>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/base/PArray.h"
#include "ornil2/documents/IfSomething.h"
#include "ornil2/docfiles/DocInfo.h"
#include "ornil2/docfiles/Satellite.h"
#include "outside/ornil1/Catalog.h"

class QObject;

namespace ornil2 {

class VantrelDocAddInfo;
class UserLibDataStoragesMng;
class IfAdditionalPropertyTypeCash;

// The root of a document container is named by the document's type.
enum SysDocumentType : int {
    kNoDocument = 0,
    kDrawingSheet = 1,
    kFragment = 2,
    kTextDocument = 3,
    kPart3D = 4,
    kPartsList = 5,  // the bill of materials of an assembly
    kAssembly3D = 6,
};

inline constexpr unsigned kIfDocument = 11504;
inline constexpr unsigned kIfDocPreviewInfo = 11509;
inline constexpr std::uint16_t kStylesEntry = 114;
inline constexpr std::int32_t kStylesEntryVersion = 0x0800012B;
inline constexpr std::int32_t kStylesCounterAbove = 0x08000158;

// 0 editable; 1 the default read-only kind; 1, 2 and 4 not writable; 4 watched through another
// user's satellite.
using ReadOnlyFileOpenType = std::int32_t;

// Object types that the sorting letters stand for: B 28, C 35, V 36, R 41; 63 none.
using MdeObjectType = int;

class VantrelDocument : public IfSomething {
public:
    // The preview face: its reference count is the document's.
    class PreviewFace : public IfSomething {
    public:
        explicit PreviewFace(VantrelDocument& doc) : doc_(doc) {}
        IfSomething* QueryInterface(unsigned number) override { return doc_.QueryInterface(number); }
        unsigned AddRef() override { return doc_.AddRef(); }
        unsigned Release() override { return doc_.Release(); }
        SysDocumentType GetDocumentType() const { return doc_.GetDocumentType(); }
        int GetDocumentType2() const { return 7; }
        int CountPageInDocument() const { return 1; }
        int GetNumStartPage() const { return 1; }
        void DestroyDocumentFromPrintPreview() { delete &doc_; }
        const outside::ornil1::string& GetPreviewFileName() const { return doc_.GetFileName(); }
        VantrelDocument& Document() { return doc_; }

    private:
        VantrelDocument& doc_;
    };

    // ---- the numbered interface
    IfSomething* QueryInterface(unsigned number) override;
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;

    // ---- unique variable names
    virtual outside::ornil1::string MakeUniqueVarName();
    virtual void MakeUniqueVarName(outside::ornil1::string& s) { s.insert(0, MakeUniqueVarName()); }
    virtual void AnalyzeUniqueVarName(const outside::ornil1::string& name);
    void UndoUniqueVarName() {
        if (counter_ > 0) --counter_;
    }
    long GetUniqueCounter() const { return counter_; }

    // ---- what the host's documents answer
    virtual SysDocumentType GetDocumentType() const = 0;
    virtual bool HasViewAssociatedWithObject(void*) { return true; }
    virtual void ChangeFileName(const char16_t* name, const char16_t* other);
    virtual UserLibDataStoragesMng* GetUserLibDataStoragesMng() { return nullptr; }
    // With a reference added for the caller; null without one.
    virtual IfAdditionalPropertyTypeCash* GetAdditionalPropertyTypeCash() { return nullptr; }
    virtual void RegisterObservedFiles(QObject* owner);
    // The files the document refers to (the host adds those of its own containers, then calls this).
    virtual void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files, bool flag, ExternalFilesHandlingParam* param);
    // Takes the external files the document uses into it (the host's documents); false when that failed.
    virtual bool AbsorbExternalFiles() { return true; }
    virtual VantrelDocAddInfo* CreateDefaultVantrelAddInfo(const std::uint32_t* background, VantrelDocAddInfo* source) {
        (void)background, (void)source;
        return nullptr;
    }
    // The base part: file 114, the information record, the update stamps; the host writes its own
    // entries before calling it.
    virtual bool Write(outside::ornil1::Catalog& catalog, bool autosave);
    virtual bool WriteToOtherDocType(outside::ornil1::Catalog& catalog, VantrelDocument& other);
    // The base part of reading; the regime becomes one of the document's (type 0 on failure).
    virtual bool Read(outside::ornil1::Catalog& catalog, ReadingRegime& regime);
    virtual bool IsAutoSortEnable() { return false; }
    virtual void SetAutoSortEnable(bool) {}
    // The sorting letters (host); null without them.
    virtual outside::ornil1::string* GetAutoSortObjsString() { return nullptr; }
    virtual void VanDocClean(double, bool, const ReadingRegime& regime);
    virtual void CleanForReRead();

    // ---- the base's own
    VantrelDocInfo* GetDocInfo() const { return info_.get(); }
    void SetDocInfo(VantrelDocInfo* info) { info_.reset(info); }
    DocumentUpdateStamps* GetUpdateStamps() const { return stamps_.get(); }
    const outside::ornil1::string& GetFileName() const { return fileName_; }
    // The name, or for an unnamed document with `orDefault` the type prefix and this object's number.
    outside::ornil1::string GetFileName(bool orDefault) const;
    void SimpleChangeFileName(const outside::ornil1::string& name);
    const outside::ornil1::string& GetStylesName() const { return stylesName_; }
    void SetStylesName(const outside::ornil1::string& name) { stylesName_ = name; }
    bool IsReadOnly() const { return openType_ != 0; }
    ReadOnlyFileOpenType GetDocumentFileOpenType() const { return openType_; }
    void SetDocumentFileOpenType(ReadOnlyFileOpenType type, bool checkSatellite);
    bool IsWritable() const { return !notWritable_; }
    void SetWritable(bool on) { notWritable_ = !on; }
    bool IsAskForSave() const { return (flags_ & 4) != 0; }
    void SetAskForSave(bool on) { flags_ = on ? flags_ | 4 : flags_ & ~4; }
    std::int32_t GetReadingVersion() const { return readingVersion_; }
    std::int32_t GetDocVersion() const { return docVersion_; }
    unsigned RefCount() const { return refs_; }
    PreviewFace& Preview() { return preview_; }
    FileSatellite* GetSatellite() const { return satellite_.get(); }

    bool IsAutoSortObjTypes(MdeObjectType type);
    bool SetAutoSortObjTypes(MdeObjectType type, bool on);
    MdeObjectType FirstAutoSortObjTypes();
    MdeObjectType NextAutoSortObjTypes(MdeObjectType type);

    // Reads the autosaved document's name from a file of that type (empty when there is none).
    static void GetAutosavedDocName(const char16_t* path, SysDocumentType type, outside::ornil1::string& name,
                                    bool extraOpen);
    // True, after a message, when the file cannot be used as a document: bad, or an autosave copy.
    static bool CheckAutosavedDocument(const char16_t* path, bool extraOpen);

    void RegisterSatelliteFile(QObject* owner);

protected:
    // With an information record filled from the options and empty stamps; read-only: open type 1.
    explicit VantrelDocument(bool readOnly);
    // Without record or stamps, open type 1.
    explicit VantrelDocument(int);
    ~VantrelDocument() override;
    // Called at the start of every write.
    virtual void PrepareUpdateStamps() {}
    bool JustWrite(outside::ornil1::Catalog& catalog);
    // Makes or drops the satellite after the name or the open type changed.
    void CheckFileSatellite();

private:
    friend class PreviewFace;
    bool ReadDocInfo(outside::ornil1::Catalog& catalog);
    bool ReadDocStamps(outside::ornil1::Catalog& catalog);

    std::unique_ptr<FileSatellite> satellite_;
    std::unique_ptr<VantrelDocInfo> info_;
    std::unique_ptr<DocumentUpdateStamps> stamps_;
    outside::ornil1::string fileName_;
    outside::ornil1::string stylesName_;
    ReadOnlyFileOpenType openType_ = 1;
    bool notWritable_ = true;
    unsigned char flags_ = 4;
    long counter_ = 0;
    unsigned refs_ = 1;
    std::int32_t readingVersion_ = -1;
    std::int32_t docVersion_ = -1;
    PreviewFace preview_{*this};
};

// The process-wide flags the host sets and reads, and the background of default preview data.
bool& IsNeedSaveDrawingData();
bool& IsReopenSavedDocument();
std::uint32_t* BkColorForAddInfo();

} // namespace ornil2
