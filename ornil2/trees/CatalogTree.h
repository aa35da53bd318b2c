#pragma once
// Catalog trees: the data source that shows the inside of one container file as a tree. Every node
// below the root is a sub-directory, a section or an item by its attribute bits; the root's shown
// name is kept in the string list "CAT_TREE_ROOTNAME_FILE" of the container's root. The container is
// open only for one access bracket at a time, so other programs and the file observer may use the
// file between accesses; the observer is asked before each write bracket and told after it.
#include <memory>
#include <vector>

#include "ornil2/docfiles/DocReaderWriter.h"
#include "ornil2/trees/DataSource.h"
#include "outside/ornil1/Catalog.h"

namespace ornil2 {

inline constexpr const char16_t* kCatTreeRootNameFile = u"CAT_TREE_ROOTNAME_FILE";
// The shown name of a root that has no name entry, and of a new library.
inline constexpr const char16_t* kCatTreeEmptyRootName = u"      ";

// The container a catalog tree opens: the file observer keeps off the file while it is open.
class CatalogForTree : public outside::ornil1::Catalog {
public:
    // Modes 1 read, 2 create anew, 3 read and write.
    CatalogForTree(const outside::ornil1::string& name, int mode, const outside::ornil1::EntryName& rootName,
                   bool backupCopies);
    // A container in memory, read and write: a new one of the root name, or the container `bytes` hold.
    explicit CatalogForTree(const outside::ornil1::EntryName& rootName, std::vector<std::uint8_t> bytes = {});
    ~CatalogForTree() override;
    // The container's bytes as they stand now (saved into its buffer first); empty for a container on a file or
    // when saving failed.
    std::vector<std::uint8_t> MemoryImage();

private:
    VantrelAccessServer access_;
    std::unique_ptr<VantrelBackupSaver> saver_;
    std::unique_ptr<outside::ornil1::membuf> memory_;
};

// The description of a catalog tree.
class CatInfo : public DataSourceInfo {
public:
    const outside::ornil1::string& GetStrNameCatalog() const { return fileName_; }
    const char16_t* GetNameCatalog() const { return fileName_.c_str(); }
    void SetNameCatalog(const outside::ornil1::string& name) { fileName_ = name; }
    const outside::ornil1::string& GetRootName() const { return rootName_; }
    void SetRootName(const outside::ornil1::string& name) { rootName_ = name; }
    bool IsReadOnly() const { return readOnly_ || system_; }
    bool IsSetMemory() const { return memory_; }
    bool IsSystem() const { return system_; }
    void AssignWork(const CatInfo& other) { *this = other; }
    // Every field but the system flag.
    void AssignDistr(const CatInfo& other) {
        const bool system = system_;
        *this = other;
        system_ = system;
    }

private:
    friend class ICatTree;
    outside::ornil1::string fileName_;
    bool readOnly_ = false;
    bool memory_ = false;
    bool system_ = false;
    outside::ornil1::string rootName_;
};

// Walks the sub-directories of one directory: the sections, then the items.
class CatIterator {
public:
    CatIterator(const outside::ornil1::DirEntry& dir, unsigned char sectionMask, unsigned char itemMask);
    outside::ornil1::DirEntry* operator()() const { return hit_; }
    outside::ornil1::DirEntry* dir() const { return hit_; }
    outside::ornil1::DirEntry* operator++();

private:
    outside::ornil1::DirEntry* nextHit();
    std::unique_ptr<outside::ornil1::EntryIterator> sections_, items_;
    bool sectionsDone_ = false;
    outside::ornil1::DirEntry* hit_ = nullptr;
};

class ICatTree : public IfDataSource {
public:
    ICatTree(const outside::ornil1::string& fileName, const outside::ornil1::string& rootName,
             unsigned char sectionMask, unsigned char itemMask);

    IfSomething* QueryInterface(unsigned number) override;
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;

    IOS_ERROR_CODE AccessPrepareToData(ThreeStates mode, bool& opened) override;
    bool AccessEndToData(bool& opened) override;
    bool GetRoot(FieldNodeInit& data) override;
    bool GetNextSibling(FieldNodeInit& data) override;
    bool GetNextChild(FieldNodeInit& data) override;
    bool GetParentOfLevel() override;
    bool GetNodeByPath(TreePath& path, FieldNodeInit& data) override;
    bool CommentSaveByPath(TreePath& path, FieldNodeInit& data) override;
    bool ObjectSaveByPath(TreePath& path, FieldNodeInit& data, bool flag) override;
    bool ObjectReadingByPath(TreePath& path, FieldNodeInit& data) override;
    IOS_ERROR_CODE CreateChildNodeByPath(TreePath& path, FieldNodeInit& data, bool replace, bool flag) override;
    bool DeleteNodeByPath(TreePath& path, FieldNodeInit& data) override;
    IOS_ERROR_CODE RenameNodeByPath(TreePath& path, FieldNodeInit& data, const outside::ornil1::string& name) override;
    bool SetInfo(DataSourceInfo& info) override;
    bool SaveInfo() override;
    bool GetInfo(DataSourceInfo& info) override;
    bool GetReadLevelFormNode() override { return readLevel_; }
    bool SetReadLevelFormNode(bool on) override {
        const bool old = readLevel_;
        readLevel_ = on;
        return old;
    }

    // Makes the tree work on a container kept in memory, open from now on across accesses: a new one of the
    // control name as its root name, or a copy of the container `bytes` hold (of this tree's kind). The file name
    // stays as it was (for the host to save the image to). The code of the opening.
    IOS_ERROR_CODE OpenInMemory(const std::vector<std::uint8_t>* bytes = nullptr);
    // The bytes of the container in memory as they stand; empty for a tree on a file.
    std::vector<std::uint8_t> MemoryImage();

    // Copies the container into a new file and puts it in the file's place, the old file kept as
    // "<file>.bak"; when a rename fails the renames done are undone, so the file keeps its name and
    // content. Only between accesses.
    bool Optimize();

    const CatInfo& Info() const { return info_; }
    void SetCommentFileName(const outside::ornil1::string& name) { commentFile_ = name; }
    // Containers whose version is not above the limit are accepted whatever their root name.
    void SetVersionLimit(std::uint32_t limit) { versionLimit_ = limit; }
    // The open container (null between accesses).
    CatalogForTree* Container() const { return cat_.get(); }

protected:
    ~ICatTree() override;

    virtual IOS_ERROR_CODE ErrorOpenCatalog(std::unique_ptr<CatalogForTree>& cat);
    virtual std::unique_ptr<CatalogForTree> CreateCatalog(const outside::ornil1::string& name, int mode,
                                                          const outside::ornil1::EntryName& rootName, bool flag);
    // Closes and deletes the container (one in memory stays); false when saving it failed.
    virtual bool DeleteCatalog(std::unique_ptr<CatalogForTree>& cat);
    virtual bool CheckAndMakeConvertOldVersion(std::unique_ptr<CatalogForTree>&, const outside::ornil1::string&) {
        return true;
    }
    virtual bool CreateFileForDir(CatalogForTree*) { return true; }
    virtual bool GetObjectFromCurrent(FieldNodeInit&) { return false; }
    virtual bool PrepareInit(FieldNodeInit& data);
    virtual bool MakeNameFromCurrent(FieldNodeInit& data);
    virtual bool GetCommentFromCurrent(FieldNodeInit&) { return false; }
    virtual bool GetInfoFromCurrentNode(FieldNodeInit& data);
    virtual bool WriteObjectToCurrent(ObjectStore&) { return false; }
    virtual bool WriteCommentToCurrent(FieldNodeInit&) { return false; }
    // The attributes, the object and the comments of the current entry; false when the object
    // could not be written.
    virtual bool WriteInfoToCurrentNode(FieldNodeInit& data, bool flag);
    virtual void DynamicRenamePath(TreePath&, FieldNodeInit&) {}
    // Whether a usable container's root name says it is of this tree's kind.
    virtual bool IsOwnRootName(const outside::ornil1::EntryName& root) const;
    // Renames a file (Optimize's steps).
    virtual IOS_ERROR_CODE RenameFile(const char16_t* from, const char16_t* to);

    bool SetRoot();
    bool ChangeDirForRead();
    bool ReadRootName();
    bool WriteRootName();
    outside::ornil1::DirEntry* SetCtlgPointer(outside::ornil1::Catalog& cat, TreePath& path, FieldNodeInit& data,
                                              bool create, unsigned char attr);

    CatInfo info_;
    outside::ornil1::string commentFile_;
    std::uint32_t versionLimit_ = 0;
    unsigned char sectionMask_, itemMask_;
    std::unique_ptr<CatalogForTree> cat_;
    std::vector<std::unique_ptr<CatIterator>> iterators_;
    outside::ornil1::DirEntry* current_ = nullptr;
    outside::ornil1::DirEntry* rootEntry_ = nullptr;
    std::vector<outside::ornil1::string> names_;
    bool readLevel_ = false;
    unsigned refs_ = 0;
};

// The directory of a path in a container (components from the top level down); with `create` the
// missing sections are made, the last one gaining `attr`. Null when not found.
outside::ornil1::DirEntry* SetCatalogPointer(outside::ornil1::Catalog& cat, const TreePath& path, bool create,
                                             unsigned char attr);
// The same for a "|" path text; an empty text is the root, an empty component gives null.
outside::ornil1::DirEntry* SetCatalogPointer(outside::ornil1::Catalog& cat, const outside::ornil1::string& path,
                                             bool create, unsigned char attr);
// Lets the document files position library containers at tree paths.
void InstallCatalogPointer();

// A name no file has yet in the folder of `file`, created empty (mode 0600) so nobody else takes it;
// empty when none can be made. ReleaseSiblingName deletes what is left under it.
std::u16string MakeSiblingName(const std::u16string& file);
void ReleaseSiblingName(const std::u16string& name);

} // namespace ornil2
