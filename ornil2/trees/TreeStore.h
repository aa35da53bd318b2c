#pragma once
// The tree store: the in-memory tree of named nodes the host shows, with a big and a small image a
// node. It reads its tree from a data source and changes it through the source first: memory
// follows only when the source succeeded. One process-wide clipboard tree serves copy, cut and
// paste between stores whose sources are of one kind. GUI thread only; no locks.
#include <QImage>
#include <QSize>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ornil2/trees/DataSource.h"

namespace ornil2 {

class TreeStore;

// Images of one size cut from a strip; added images are masked with their mask colour.
class ImageList {
public:
    explicit ImageList(QSize size) : size_(size) {}
    // The strip of the description cut into images of its size; null when it cannot be read.
    static std::unique_ptr<ImageList> Load(const ImageListInit& init);
    QSize Size() const { return size_; }
    int Count() const { return int(images_.size()); }
    const QImage& Image(int i) const;
    // The image scaled to the list's size, pixels of `mask` transparent; its index.
    int AddMasked(const QImage& image, QRgb mask);
    void RemoveAll() { images_.clear(); }

private:
    QSize size_;
    std::vector<QImage> images_;
};

// The host's filter of nodes.
class ITreeFilter {
public:
    virtual ~ITreeFilter() = default;
    virtual bool TestNode(FieldNodeInit& data) = 0;
};

class TreeNode {
public:
    // A node made from data: takes over its strings, comment lines, object and additional data and
    // turns its bitmaps (or ready indexes) into image indexes in the store's lists.
    TreeNode(TreeNodeInit& init, TreeNode* parent, TreeStore* store);
    // A deep copy under `parent` (its store; without a parent, the store of the node copied).
    TreeNode(const TreeNode& source, TreeNode* parent);
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode() = default;

    // Children order of a sorted store: files before directories, then names by 16-bit units.
    static bool Less(const TreeNode& a, const TreeNode& b);
    static bool Same(const TreeNode& a, const TreeNode& b);

    // The child of that name (not case-sensitive), or null.
    TreeNode* FindChild(const outside::ornil1::string& name) const;
    int IndexOf(const TreeNode* child, bool sorted) const;
    // A child other than the one owning `except` whose name equals `name` (exact: with case).
    bool HasOtherNamed(const outside::ornil1::string& name, const FieldNodeInit* except, bool exact) const;
    // The add rule: the child of that name is returned unless `replace`; otherwise a new node from
    // the data replaces it, inserted by the order (sorted) or appended.
    TreeNode* AddChild(TreeNodeInit& data, bool replace, bool sorted);
    // Puts a node in (sorted: refused when a same node is there); the node is then the parent's.
    bool InsertChild(std::unique_ptr<TreeNode> node, bool sorted);
    std::unique_ptr<TreeNode> Detach(TreeNode* child);
    // Gives a child a new name, keeping the order and the lookup by name.
    void RenameChild(TreeNode* child, const outside::ornil1::string& name, bool sorted);
    // Deletes every child.
    void ClearChildren();
    // Counts the freeze counter up or down within 0..0xFFFFFF.
    void Freeze(FreezeReg reg);

    std::vector<std::unique_ptr<TreeNode>> children;
    TreeNode* parent = nullptr;
    TreeStore* store = nullptr;
    FieldNodeInit data;
    IndexesImage bigImages, smallImages;

private:
    // The children by a hash of their lower-cased names, so that lookups of a level do not walk it.
    std::unordered_multimap<std::uint64_t, TreeNode*> byName_;
};

// What the host's window code works through.
class IfTreeStore : public IfSomething {
public:
    virtual bool AddSiblingNodeToCurrent(TreeNodeInit& data) = 0;
    virtual bool AddChildNodeToCurrent(TreeNodeInit& data) = 0;
    virtual IOS_ERROR_CODE CreateChildNodeByPath(TreePath& path, TreeNodeInit& data, bool replace, bool flag) = 0;
    virtual IOS_ERROR_CODE AddArrChildNodesByPath(TreePath& path, PArray<TreeNodeInit>& items, bool replace,
                                                  bool flag) = 0;
    virtual IOS_ERROR_CODE BuildTree() = 0;
    virtual IOS_ERROR_CODE BuildTreeForClip(TreePath& path) = 0;
    virtual IOS_ERROR_CODE MakeNewTree(const ImageListInit& big, const ImageListInit& small, IfDataSource& source,
                                       ITreeFilter* filter) = 0;
    virtual IOS_ERROR_CODE UpdateTree() = 0;
    virtual bool GetCommentFromCurrent(Comment& out) = 0;
    virtual bool SetCommentToCurrent(const Comment& comment) = 0;
    virtual bool SetObjectToCurrent(FieldNodeInit& data, bool flag) = 0;
    virtual bool SetObjectByPath(TreePath& path, FreezeReg reg, FieldNodeInit& data, bool flag) = 0;
    virtual bool DeleteNodeByPath(TreePath& path) = 0;
    // A picture of the current node (null: none); the host's derived store draws it.
    virtual QImage MakeBitmapOfCurrent(const QSize& size, bool frozen, bool selected) = 0;
    virtual int AddImageToImageList(ImageList* list, const QSize& size, bool frozen, bool selected) = 0;
    virtual void GetImageIndexesFromCurrent(SArray<int>& indexes) = 0;
    virtual void ClearClip() = 0;
    virtual bool CopyToBufFromCurrent() = 0;
    virtual bool CutToBufByPath(TreePath& path) = 0;
    virtual bool PrepareForInsertFromClip(RPArray<FieldNodeInit>& items, int) = 0;
    virtual bool InsertFromClip(int maxCount) = 0;
    virtual bool RewriteTreeToSource() = 0;
    virtual bool SetDataSourceInfo(DataSourceInfo& info) = 0;
    virtual bool GetDataSourceInfo(DataSourceInfo& info) = 0;
    virtual ImageList* GetSmallImageList() = 0;
    virtual ImageList* GetBigImageList() = 0;
    virtual const outside::ornil1::string& GetCurrentName() = 0;
    virtual IOS_ERROR_CODE SetCurrentName(const outside::ornil1::string& name, bool memoryOnly) = 0;
    virtual int GetCurrentType() = 0;
    virtual int GetCurBigImageIndex() = 0;
    virtual int GetCurSmallImageIndex() = 0;
    virtual int GetCurBigSelImageIndex() = 0;
    virtual int GetCurSmallSelImageIndex() = 0;
    virtual bool IsCurrentFrozen() = 0;
    virtual bool IsCurrentFile() = 0;
    virtual bool IsCurrentDir() = 0;
    virtual bool IsCurrentRoot() = 0;
    virtual ObjectStore* GetObjectFromCurrent(bool reread) = 0;
    virtual FieldNodeInit* GetNodeFromCurrent() = 0;
    virtual bool IsCurrentFilteredOut() = 0;
    virtual bool IsSameNameOnCurrentLevel(FieldNodeInit& data, bool siblingLevel) = 0;
    virtual bool IsInsertFromClipEnable() = 0;
    virtual bool IsPathExist(TreePath& path, NodeType& type) = 0;
    virtual bool IsFrozenTree() = 0;
    virtual bool CanTreeBeModified() = 0;
    virtual bool GetDataFromCurrentNode(FieldNodeInit& out) = 0;
    virtual bool GetReadLevelFormNode() = 0;
    virtual bool SetReadLevelFormNode(bool on) = 0;
    using ScanCallback = ObjectStore* (*)(ObjectStore* object, ObjectStore* pattern);
    virtual bool ScanTree(RPArray<ObjectStore>& found, ScanCallback callback, ObjectStore* pattern) = 0;
    virtual bool IsSorted() = 0;
    virtual bool SetCurrentToRoot() = 0;
    virtual bool SetCurrentToNextChild(unsigned long mask) = 0;
    virtual bool SetCurrentToNextSibling(unsigned long mask) = 0;
    virtual bool SetCurrentToPrevSibling(unsigned long mask) = 0;
    virtual bool SetCurrentToParent() = 0;
    virtual bool SetCurrentByPath(TreePath& path, FreezeReg reg) = 0;
    virtual bool GetPathFromCurrent(TreePath& path, FreezeReg reg) = 0;
    virtual bool SaveCurrentPoint() = 0;
    virtual void RestoreSavedPointToCurrent(bool check) = 0;
    virtual void AddLibToArrSelectLib() = 0;
    virtual void FlushArrSelectLib() = 0;
    virtual int GetCountArrSelectLib() = 0;
    virtual bool SetCurrentLib(int i) = 0;
    virtual void ScanTreeAndGetItems(PArray<TreePath>& out) = 0;
};

class TreeStore : public IfTreeStore {
public:
    TreeStore(const ImageListInit& big, const ImageListInit& small, IfDataSource& source, ITreeFilter* filter,
              bool sorted);
    ~TreeStore() override;

    IfSomething* QueryInterface(unsigned number) override;
    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override;

    bool AddSiblingNodeToCurrent(TreeNodeInit& data) override;
    bool AddChildNodeToCurrent(TreeNodeInit& data) override;
    IOS_ERROR_CODE CreateChildNodeByPath(TreePath& path, TreeNodeInit& data, bool replace, bool flag) override;
    IOS_ERROR_CODE AddArrChildNodesByPath(TreePath& path, PArray<TreeNodeInit>& items, bool replace,
                                          bool flag) override;
    IOS_ERROR_CODE BuildTree() override;
    IOS_ERROR_CODE BuildTreeForClip(TreePath& path) override;
    IOS_ERROR_CODE MakeNewTree(const ImageListInit& big, const ImageListInit& small, IfDataSource& source,
                               ITreeFilter* filter) override;
    IOS_ERROR_CODE UpdateTree() override;
    bool GetCommentFromCurrent(Comment& out) override;
    bool SetCommentToCurrent(const Comment& comment) override;
    bool SetObjectToCurrent(FieldNodeInit& data, bool flag) override;
    bool SetObjectByPath(TreePath& path, FreezeReg reg, FieldNodeInit& data, bool flag) override;
    bool DeleteNodeByPath(TreePath& path) override;
    QImage MakeBitmapOfCurrent(const QSize&, bool, bool) override { return {}; }
    int AddImageToImageList(ImageList*, const QSize&, bool, bool) override { return -1; }
    void GetImageIndexesFromCurrent(SArray<int>&) override {}
    void ClearClip() override;
    bool CopyToBufFromCurrent() override;
    bool CutToBufByPath(TreePath& path) override;
    bool PrepareForInsertFromClip(RPArray<FieldNodeInit>& items, int) override;
    bool InsertFromClip(int maxCount) override;
    bool RewriteTreeToSource() override;
    bool SetDataSourceInfo(DataSourceInfo& info) override;
    bool GetDataSourceInfo(DataSourceInfo& info) override;
    ImageList* GetSmallImageList() override { return smallList_.get(); }
    ImageList* GetBigImageList() override { return bigList_.get(); }
    const outside::ornil1::string& GetCurrentName() override;
    IOS_ERROR_CODE SetCurrentName(const outside::ornil1::string& name, bool memoryOnly) override;
    int GetCurrentType() override { return current_ ? current_->data.type : 0; }
    int GetCurBigImageIndex() override { return imageIndex(true, false); }
    int GetCurSmallImageIndex() override { return imageIndex(false, false); }
    int GetCurBigSelImageIndex() override { return imageIndex(true, true); }
    int GetCurSmallSelImageIndex() override { return imageIndex(false, true); }
    bool IsCurrentFrozen() override { return current_ && current_->data.freezeCount != 0; }
    bool IsCurrentFile() override { return GetCurrentType() == nodeFile; }
    bool IsCurrentDir() override { return GetCurrentType() == nodeDir; }
    bool IsCurrentRoot() override { return GetCurrentType() == nodeRoot; }
    ObjectStore* GetObjectFromCurrent(bool reread) override;
    FieldNodeInit* GetNodeFromCurrent() override;
    bool IsCurrentFilteredOut() override;
    bool IsSameNameOnCurrentLevel(FieldNodeInit& data, bool siblingLevel) override;
    bool IsInsertFromClipEnable() override;
    bool IsPathExist(TreePath& path, NodeType& type) override;
    bool IsFrozenTree() override { return root_ && root_->data.freezeCount != 0; }
    bool CanTreeBeModified() override { return false; }
    bool GetDataFromCurrentNode(FieldNodeInit& out) override;
    bool GetReadLevelFormNode() override { return source_ && source_->GetReadLevelFormNode(); }
    bool SetReadLevelFormNode(bool on) override { return source_ && source_->SetReadLevelFormNode(on); }
    bool ScanTree(RPArray<ObjectStore>& found, ScanCallback callback, ObjectStore* pattern) override;
    bool IsSorted() override { return sorted_; }
    bool SetCurrentToRoot() override;
    bool SetCurrentToNextChild(unsigned long mask) override;
    bool SetCurrentToNextSibling(unsigned long mask) override;
    bool SetCurrentToPrevSibling(unsigned long mask) override;
    bool SetCurrentToParent() override;
    bool SetCurrentByPath(TreePath& path, FreezeReg reg) override;
    bool GetPathFromCurrent(TreePath& path, FreezeReg reg) override;
    bool SaveCurrentPoint() override;
    void RestoreSavedPointToCurrent(bool check) override;
    void AddLibToArrSelectLib() override;
    void FlushArrSelectLib() override { selectedLibs_.clear(); }
    int GetCountArrSelectLib() override { return int(selectedLibs_.size()); }
    bool SetCurrentLib(int i) override;
    void ScanTreeAndGetItems(PArray<TreePath>& out) override;

    // For views: the node current now (null when none), and making a node current.
    TreeNode* Current() const { return current_; }
    TreeNode* Root() const { return root_.get(); }
    void SetCurrent(TreeNode* node) { current_ = node; }
    bool IsCurrentDirEmpty() const { return current_ && current_->data.type == nodeDir && current_->children.empty(); }

protected:
    IfDataSource* GetDataSource() const { return source_.get(); }
    void ResetData(IfDataSource& source, ITreeFilter* filter);
    void FlushTree(bool releaseSource);
    bool IsCurrentGreaterThan(const TreeNode& other) const;
    bool GetPathFromNode(TreeNode& node, TreePath& path, FreezeReg reg);
    bool SetCurrentByPathWithCreateMissingNode(TreePath& path);
    void AddChildLevel();
    IOS_ERROR_CODE RewriteNodeToSource(TreeNode& node, bool flag);
    // Writes a node and its subtree below the current node: a new node (`fresh`) goes into the tree,
    // one already in place (`placed`) only into the source.
    IOS_ERROR_CODE AddNodeToSource(std::unique_ptr<TreeNode> fresh, TreeNode* placed, bool flag);
    // Index k of the node's record made when not yet there (a picture, an image of the derived
    // store, or the fixed indexes the derived store gives).
    void CheckAndMakeImageOfCurrent(ImageList* list, const QSize& size, IndexesImage& indexes, bool frozen,
                                    bool selected);

private:
    friend class TreeNode;
    int imageIndex(bool big, bool selected);
    void loadImageLists();
    bool contains(const TreeNode* node) const;
    void scanLevel(RPArray<ObjectStore>& found, ScanCallback callback, ObjectStore* pattern);
    void scanItems(TreePath& working, PArray<TreePath>& out);
    // Where a node of the current level goes: the current node's children, or its parent's.
    TreeNode* levelNode(bool siblingLevel) const;
    // A subtree about to go: saved points into it are blanked, selected libraries in it dropped.
    void forget(TreeNode* subtree);
    IOS_ERROR_CODE pasteOne(const TreeNode& node);
    bool addToLevel(TreeNodeInit& data, bool siblingLevel);
    // The current node leaves the tree; its parent becomes current.
    void removeCurrent();
    bool moveAmongSiblings(bool forward, unsigned long mask);

    Held<IfDataSource> source_;
    std::unique_ptr<ImageList> bigList_, smallList_;
    std::unique_ptr<TreeNode> root_;
    TreeNode* current_ = nullptr;
    std::unique_ptr<ITreeFilter> filter_;
    bool needsBuild_ = true;
    // The node prepared for pasting: the store's own copy of the clipboard, or (read from the
    // source) the clipboard itself, which another store may delete meanwhile.
    std::unique_ptr<TreeNode> pasteOwn_;
    TreeNode* paste_ = nullptr;
    bool pasteCopyOwned_ = false;
    ImageListInit bigInit_, smallInit_;
    std::vector<TreeNode*> selectedLibs_;
    std::vector<TreeNode*> savedPoints_;
    bool sorted_;
    unsigned refs_ = 0;
};

// Makes the name of `data` free on the current level: a clashing name N becomes N::1, N::2, ...
// (the clash follows the data's case flag). With `renaming`, the current node's own name is no clash.
void TestingNewTreeStoreNodeName(IfTreeStore& store, FieldNodeInit& data, bool siblingLevel, bool renaming);
// Makes the node of the path current. A missing path with `create` becomes a directory named by its
// leaf, which `path` loses; its parent is then current.
bool SetCurrentTreeStoreNode(IfTreeStore& store, TreePath& path, bool create);
// Empties the process-wide clipboard.
void ShutDownTreeStore();
// The clipboard tree (null when empty); for tests and views.
const TreeNode* TreeStoreClipboard();

} // namespace ornil2
