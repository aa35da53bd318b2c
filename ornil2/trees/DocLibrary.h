#pragma once
// Document libraries: one container file holding many documents in sections ("Fragments library"
// or "3D Vantrel-Documents library"), shown as a sorted tree store over a library catalog. Items are
// sub-directories carrying bit 8, each holding one document's entries; sections carry bit 4. The
// host derives its own catalog to read and write the documents and its own store to draw nodes.
#include "ornil2/base/ExternalFiles.h"
#include "ornil2/docfiles/DocAddInfo.h"
#include "ornil2/docfiles/DocInfo.h"
#include "ornil2/docfiles/Document.h"
#include "ornil2/trees/CatalogTree.h"
#include "ornil2/trees/TreeStore.h"

namespace ornil2 {

inline constexpr const char16_t* kFragmentsLibraryRoot = u"Fragments library";
inline constexpr const char16_t* kModelsLibraryRoot = u"3D Vantrel-Documents library";

// The object of an item node: its document, the document's additional data and information.
class VDStore : public ObjectStore {
public:
    VDStore(VantrelDocument* doc, VantrelDocAddInfo* addInfo, VantrelDocInfo* info)
        : doc_(doc), addInfo_(addInfo), info_(info) {}
    ~VDStore() override;
    VantrelDocument* GetVantrelDocument() const { return doc_; }
    VantrelDocAddInfo* GetAddInfo() const { return addInfo_; }
    VantrelDocInfo* GetDocInfo() const { return info_; }
    // With `free` the document is let go (its reference released); the pointer is cleared in any case.
    void ClearObjectStore(bool free) override;

private:
    VantrelDocument* doc_;
    VantrelDocAddInfo* addInfo_;
    VantrelDocInfo* info_;
};

class ILvdCat : public ICatTree {
public:
    ILvdCat(const outside::ornil1::string& fileName, const outside::ornil1::string& rootName,
            unsigned char sectionMask = 4, unsigned char itemMask = 8)
        : ICatTree(fileName, rootName, sectionMask, itemMask), alternatives_(0, 2, true) {}
    // Further kinds of container the catalog accepts besides its control name.
    PArray<outside::ornil1::string>& AlternativeRootNames() { return alternatives_; }
    // The file the catalog reads and writes (a rebuild points it at the new file for the rewrite).
    void SetCatalogFileName(const outside::ornil1::string& name) { info_.SetNameCatalog(name); }

protected:
    bool IsOwnRootName(const outside::ornil1::EntryName& root) const override;
    bool GetCommentFromCurrent(FieldNodeInit& data) override;
    bool WriteCommentToCurrent(FieldNodeInit& data) override;

private:
    PArray<outside::ornil1::string> alternatives_;
};

class ILvdStore : public TreeStore {
public:
    ILvdStore(const ImageListInit& big, const ImageListInit& small, IfDataSource& source, ITreeFilter* filter)
        : TreeStore(big, small, source, filter, true) {}

    bool CanTreeBeModified() override;
    void GetImageIndexesFromCurrent(SArray<int>& indexes) override;
    // Copies, cuts and pastes of a library always read the nodes from the file.
    bool CopyToBufFromCurrent() override;
    bool CutToBufByPath(TreePath& path) override;
    bool PrepareForInsertFromClip(RPArray<FieldNodeInit>& items, int count) override;
    bool InsertFromClip(int maxCount) override;

    // Rebuilds the library file from the tree, taking the documents' external files into them.
    virtual bool AbsorbCatalog() { return AbsorbCatalog(true); }
    // The library file's name.
    const outside::ornil1::string& GetStrNameCatalog();
    // Counts the item documents and collects the external files they use.
    void GetExternalFilesNames(int& count, SPArray<VanDocExternalFileUse>& names, ExternalFilesHandlingParam* param);
    // The library file rewritten from its tree, then the container optimised.
    bool SourceOptimize();

protected:
    // The rebuild: every document is read, the whole tree is written into a new library beside the
    // file, which replaces the file (keeping its mode) only when everything was written; otherwise
    // the file stays as it was and the answer is false.
    bool AbsorbCatalog(bool absorb);

private:
    void externalFilesOfLevel(int& count, SPArray<VanDocExternalFileUse>& names, ExternalFilesHandlingParam* param);
    void loadDocuments(bool absorb);
};

// A new empty library file of that kind: its root-name entry holds six spaces. False when the file
// could not be made.
bool CreateFragOrModelLib(const outside::ornil1::string& fileName, const outside::ornil1::string& rootName);

} // namespace ornil2
