/*
 * Keeps a tree of nodes in memory in step with a data source, with navigation, editing, scans,
 * pictures and copy and paste on top. Much of the work goes through current_: a method moves it,
 * acts on the node there, and the recursive walks put it back. Edits mostly go to the source first
 * and reach memory once it has agreed. Raw node pointers also sit in savedPoints_ and
 * selectedLibs_, so a subtree has to pass through forget before it is destroyed. The clipboard is
 * one static tree shared by all stores. After ResetData there is no tree until BuildTree runs.
 */
#include "ornil2/trees/TreeStore.h"

#include <algorithm>
#include <unordered_set>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/SystemVariables.h"

namespace ornil2 {

namespace o1 = outside::ornil1;
using o1::IOS_FAILURE;
using o1::IOS_OK;

namespace {

// Node pictures are drawn on a white ground, and this is the colour that turns transparent when
// they enter an image list.
constexpr QRgb kWhiteMask = 0xFFFFFFu;

// One tree for the whole program, made on first use, so what one store copies another can paste.
// Callers get a reference and replace the tree through it.
std::unique_ptr<TreeNode>& clipboard() {
    static std::unique_ptr<TreeNode> tree;
    return tree;
}

// The lookup key of a name: a hash of its lower-cased characters (candidates are compared after).
std::uint64_t nameKey(const o1::string& name) {
    // Names that differ only in case get the same key, so one equal_range call yields the
    // candidates for exact and for case-blind searches alike.
    std::uint64_t h = 1469598103934665603ull;
    for (char16_t c : name.u16()) {
        h ^= ToLover(c);
        h *= 1099511628211ull;
    }
    return h;
}

// AreStringsEq without copies of the texts.
bool namesEqual(const o1::string& a, const o1::string& b, bool exact) {
    // The length test also keeps b[i] within range in the loop below.
    if (a.length() != b.length()) return false;
    if (exact) return a == b;
    for (std::size_t i = 0; i < a.length(); ++i)
        if (a[i] != b[i] && ToLover(a[i]) != ToLover(b[i])) return false;
    return true;
}


QImage masked(QImage image, QRgb mask, QSize size) {
    // Fast scaling picks existing pixels and does not blend them; blended edge colours would no
    // longer equal the mask and would stay visible.
    if (size.isValid() && image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The loop below reads each line as QRgb values, which needs this 32-bit format.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is left out of the comparison, so a pixel of the mask colour matches whatever
    // its opacity, and it becomes fully transparent.
    const QRgb key = mask & 0xFFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
    }
    return image;
}

} // namespace

// ---- ImageList

std::unique_ptr<ImageList> ImageList::Load(const ImageListInit& init) {
    // Null stands for having no images at all, and the store's image methods accept a null list.
    if (init.resource.isEmpty() || !init.size.isValid()) return nullptr;
    const QImage strip(init.resource);
    if (strip.isNull()) return nullptr;
    auto list = std::make_unique<ImageList>(init.size);
    const int width = init.size.width();
    // A rest at the right that is narrower than one image is dropped: a strip 100 wide cut at 32
    // gives images at 0, 32 and 64, since 96 + 32 exceeds 100. A strip lower than the image size
    // is stretched to it by masked.
    for (int x = 0; x + width <= strip.width(); x += width)
        list->images_.push_back(masked(strip.copy(x, 0, width, std::min(strip.height(), init.size.height())),
                                       init.mask, init.size));
    return list;
}

const QImage& ImageList::Image(int i) const {
    // Indexes out of range, -1 for "not set" among them, get a shared null image, so callers test
    // isNull and need no range check of their own.
    static const QImage none;
    return i >= 0 && i < Count() ? images_[std::size_t(i)] : none;
}

int ImageList::AddMasked(const QImage& image, QRgb mask) {
    images_.push_back(masked(image, mask, size_));
    return Count() - 1;
}

// ---- TreeNode

namespace {
// Without a list nothing is touched. Bitmaps win over ready indexes: each is added to the list,
// and the first four give the node its normal, selected, frozen and frozen selected index.
void fillImages(ImageList* list, std::vector<QImage>& bitmaps, const SArray<int>& ready, IndexesImage& indexes) {
    if (!list) return;
    if (bitmaps.empty()) {
        indexes.SetIndexes(ready);
        return;
    }
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const int index = list->AddMasked(bitmaps[i], kWhiteMask);
        if (i < 4) indexes.at(int(i)) = index;
    }
    bitmaps.clear();
}
} // namespace

TreeNode::TreeNode(TreeNodeInit& init, TreeNode* parent, TreeStore* store) : parent(parent), store(store) {
    // The comment lines, object and additional data move out of init, so the caller can clear or
    // reuse it without harming the node.
    data.TakeOver(init);
    if (store) {
        fillImages(store->bigList_.get(), init.bigBitmaps, init.bigIndexes, bigImages);
        fillImages(store->smallList_.get(), init.smallBitmaps, init.smallIndexes, smallImages);
    }
    // A node that arrives frozen adds one to each ancestor whatever its own counter says: a node
    // with count 3 raises its parent by 1, not by 3.
    if (data.freezeCount)
        for (TreeNode* p = parent; p; p = p->parent) p->Freeze(freezeUp);
}

// Makes a deep copy. Image indexes are not carried over, as they belong to the image lists of the
// source's store; the copy starts with none set.
TreeNode::TreeNode(const TreeNode& source, TreeNode* parent)
    : parent(parent), store(parent ? parent->store : source.store) {
    data.Copy(source.data);
    // A node may rely on an ancestor for its source name. The copy can end up without those
    // ancestors, so the nearest name above is written into it; IsInsertFromClipEnable compares
    // this name.
    if (data.sourceName.empty())
        for (const TreeNode* a = source.parent; a; a = a->parent)
            if (!a->data.sourceName.empty()) {
                data.sourceName = a->data.sourceName;
                break;
            }
    // Children are placed in sorted order here, even when the source's tree is kept unsorted.
    for (const auto& child : source.children) InsertChild(std::make_unique<TreeNode>(*child, this), true);
}

// The higher type value comes first, so files (8) stand before directories (4); within a type the
// names are compared by character code, case included. Binary searches in the children rely on
// this order.
bool TreeNode::Less(const TreeNode& a, const TreeNode& b) {
    if (a.data.type != b.data.type) return a.data.type > b.data.type;
    return a.data.name.u16() < b.data.name.u16();
}

// Identity within a sorted level: a file and a directory may share a name, and so may two names
// that differ in case.
bool TreeNode::Same(const TreeNode& a, const TreeNode& b) {
    return a.data.type == b.data.type && a.data.name == b.data.name;
}

// The node whose data is `except` is passed over by address, so a node already on the level does
// not clash with itself.
bool TreeNode::HasOtherNamed(const o1::string& name, const FieldNodeInit* except, bool exact) const {
    auto [first, last] = byName_.equal_range(nameKey(name));
    for (auto it = first; it != last; ++it)
        if (&it->second->data != except && namesEqual(it->second->data.name, name, exact)) return true;
    return false;
}

TreeNode* TreeNode::FindChild(const o1::string& name) const {
    auto [first, last] = byName_.equal_range(nameKey(name));
    TreeNode* found = nullptr;
    int best = -1;
    for (auto it = first; it != last; ++it) {
        if (!namesEqual(it->second->data.name, name, false)) continue;
        if (!found) {
            found = it->second;
            // With a single candidate left the linear IndexOf is not needed, which is the usual
            // case.
            if (std::next(it) == last) break;
            best = IndexOf(found, false);
            continue;
        }
        // Several children of one name but for case: the first in the children order.
        if (const int i = IndexOf(it->second, false); i < best) {
            best = i;
            found = it->second;
        }
    }
    return found;
}

// The sorted search goes by type and name and not by address, so it can also find the place of an
// equal node. The unsorted search looks for this very pointer.
int TreeNode::IndexOf(const TreeNode* child, bool sorted) const {
    if (!child) return -1;
    if (sorted) {
        auto it = std::lower_bound(children.begin(), children.end(), child,
                                   [](const std::unique_ptr<TreeNode>& a, const TreeNode* b) { return Less(*a, *b); });
        return it != children.end() && Same(**it, *child) ? int(it - children.begin()) : -1;
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child) return int(i);
    return -1;
}

bool TreeNode::InsertChild(std::unique_ptr<TreeNode> node, bool sorted) {
    auto at = children.end();
    if (sorted) {
        at = std::lower_bound(children.begin(), children.end(), node,
                              [](const std::unique_ptr<TreeNode>& a, const std::unique_ptr<TreeNode>& b) {
                                  return Less(*a, *b);
                              });
        // An equal node refuses the insertion, and since the argument was passed by value the new
        // node is destroyed on return. Unsorted levels append without this test.
        if (at != children.end() && Same(**at, *node)) return false;
    }
    node->parent = this;
    // The name key and the raw pointer have to be taken before the move below empties node.
    byName_.emplace(nameKey(node->data.name), node.get());
    children.insert(at, std::move(node));
    return true;
}

std::unique_ptr<TreeNode> TreeNode::Detach(TreeNode* child) {
    auto it = std::find_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children.end()) return nullptr;
    // byName_ is searched under the child's present name, so the name must not change while the
    // node is listed; RenameChild exists for that. The address then picks the right entry among
    // equal keys.
    auto [first, last] = byName_.equal_range(nameKey(child->data.name));
    for (auto i = first; i != last; ++i)
        if (i->second == child) {
            byName_.erase(i);
            break;
        }
    std::unique_ptr<TreeNode> out = std::move(*it);
    children.erase(it);
    return out;
}

// Takes the child out under its old name, renames it and inserts it again, which keeps both
// byName_ and the order right. The caller must first rule out a sibling of the same type and name,
// because a refused insertion destroys the node. On an unsorted level the child moves to the end.
void TreeNode::RenameChild(TreeNode* child, const o1::string& name, bool sorted) {
    std::unique_ptr<TreeNode> own = Detach(child);
    if (!own) return;
    own->data.name = name;
    InsertChild(std::move(own), sorted);
}

void TreeNode::ClearChildren() {
    byName_.clear();
    children.clear();
}

TreeNode* TreeNode::AddChild(TreeNodeInit& init, bool replace, bool sorted) {
    // The search ignores case and type, so a directory "Abc" is found for a file "abc". Without
    // replace that node is returned and init stays untouched.
    TreeNode* existing = FindChild(init.name);
    if (existing && !replace) return existing;
    auto node = std::make_unique<TreeNode>(init, this, store);
    if (existing) {
        // Pointers to the old node must be cleared while it still stands, because the result of
        // Detach is dropped and the node dies on the next line.
        if (store) store->forget(existing);
        Detach(existing);
    }
    TreeNode* made = node.get();
    return InsertChild(std::move(node), sorted) ? made : nullptr;
}

// The counter stays between 0 and kMaxFreezeCount: counting down at 0 or up at the limit changes
// nothing.
void TreeNode::Freeze(FreezeReg reg) {
    if (reg == freezeKeep) return;
    if (reg == freezeUp) {
        if (data.freezeCount < kMaxFreezeCount) ++data.freezeCount;
    } else if (data.freezeCount > 0) {
        --data.freezeCount;
    }
}

// ---- TreeStore: life

TreeStore::TreeStore(const ImageListInit& big, const ImageListInit& small, IfDataSource& source, ITreeFilter* filter,
                     bool sorted)
    : bigInit_(big), smallInit_(small), sorted_(sorted) {
    // This loads the image lists and marks the tree as unbuilt; reading the source is left to
    // BuildTree.
    ResetData(source, filter);
}

TreeStore::~TreeStore() {
    FlushTree(true);
    // The paste copy is not part of what FlushTree drops. The clipboard tree outlives the store,
    // since it belongs to the whole program.
    pasteOwn_.reset();
}

IfSomething* TreeStore::QueryInterface(unsigned number) {
    if (number == kTreeStoreInterface) {
        AddRef();
        return this;
    }
    // Numbers the store does not know are passed on to its data source, so a caller can reach the
    // source's interfaces through the store.
    return source_ ? source_->QueryInterface(number) : nullptr;
}

unsigned TreeStore::Release() {
    // A count of 0 or 1 ends the store, so a store that was never referenced goes with its first
    // Release. Nothing of it may be used after a result of 0.
    if (refs_ <= 1) {
        refs_ = 0;
        delete this;
        return 0;
    }
    return --refs_;
}

void TreeStore::loadImageLists() {
    bigList_ = ImageList::Load(bigInit_);
    smallList_ = ImageList::Load(smallInit_);
}

void TreeStore::ResetData(IfDataSource& source, ITreeFilter* filter) {
    // The caller may pass the source the store already holds. This extra hold keeps it alive while
    // FlushTree lets go of it.
    Held<IfDataSource> keep(&source);
    FlushTree(true);
    source_.reset(&source);
    filter_.reset(filter);
    loadImageLists();
    needsBuild_ = true;
}

void TreeStore::FlushTree(bool releaseSource) {
    // Everything that points into the tree is dropped together with the nodes, so no saved point
    // or selected library outlives them.
    current_ = nullptr;
    if (releaseSource) source_.reset();
    root_.reset();
    savedPoints_.clear();
    selectedLibs_.clear();
    bigList_.reset();
    smallList_.reset();
    filter_.reset();
}

IOS_ERROR_CODE TreeStore::MakeNewTree(const ImageListInit& big, const ImageListInit& small, IfDataSource& source,
                                      ITreeFilter* filter) {
    bigInit_ = big;
    smallInit_ = small;
    ResetData(source, filter);
    return BuildTree();
}

IOS_ERROR_CODE TreeStore::UpdateTree() {
    FlushTree(false);
    // FlushTree has dropped the image lists too, and new nodes put their bitmaps into them, so
    // they are loaded again before the build.
    loadImageLists();
    needsBuild_ = true;
    return BuildTree();
}

bool TreeStore::SetDataSourceInfo(DataSourceInfo& info) { return source_ && source_->SetInfo(info); }

bool TreeStore::GetDataSourceInfo(DataSourceInfo& info) { return source_ && source_->GetInfo(info); }

// Clears the store's pointers into a subtree about to go, and must run while the subtree still
// stands, as it walks the children. Saved points become null but keep their place, so saves and
// restores still pair up. Selected libraries are removed, which shifts the indexes after them. A
// current node inside the subtree gives way to the subtree's parent.
void TreeStore::forget(TreeNode* subtree) {
    if (!subtree) return;
    std::unordered_set<const TreeNode*> gone;
    std::vector<const TreeNode*> stack{subtree};
    while (!stack.empty()) {
        const TreeNode* n = stack.back();
        stack.pop_back();
        gone.insert(n);
        for (const auto& c : n->children) stack.push_back(c.get());
    }
    for (TreeNode*& p : savedPoints_)
        if (gone.count(p)) p = nullptr;
    std::erase_if(selectedLibs_, [&](TreeNode* p) { return gone.count(p) != 0; });
    if (gone.count(current_)) current_ = subtree->parent;
}

// ---- building

IOS_ERROR_CODE TreeStore::BuildTree() {
    // With nothing to build this is a success, so callers may call it at any time.
    if (!needsBuild_ || !source_) return IOS_OK;
    IOS_ERROR_CODE code;
    {
        AccessBracket bracket(*source_, accessRead);
        code = bracket.code();
        TreeNodeInit rootData;
        source_->GetRoot(rootData);
        savedPoints_.clear();
        selectedLibs_.clear();
        // The root is made even when the source could not be opened. The tree then has no
        // children, and the returned code tells why.
        root_ = std::make_unique<TreeNode>(rootData, nullptr, this);
        current_ = root_.get();
        if (bracket.ok()) AddChildLevel();
    }
    current_ = root_.get();
    // A failed build counts as done as well; another attempt needs ResetData or UpdateTree.
    needsBuild_ = false;
    return code;
}

// Reads one level and, by recursion, all below it. The source keeps its own position, which moves
// in step with current_: GetNextChild goes down, GetNextSibling along, and GetParentOfLevel back
// up. Each successful GetNextChild therefore has to meet one GetParentOfLevel, and without a child
// the method returns before it.
void TreeStore::AddChildLevel() {
    TreeNodeInit data;
    if (!source_->GetNextChild(data)) return;
    TreeNode* start = current_;
    bool added = AddChildNodeToCurrent(data);
    while (!added) {
        // Clear deletes what the refused node brought along, and Reset empties the remaining
        // fields, so nothing leaks into the next sibling.
        data.Clear();
        data.Reset();
        if (!source_->GetNextSibling(data)) break;
        added = AddChildNodeToCurrent(data);
    }
    // From here on current_ is the first child accepted, which is why the later ones are added as
    // siblings. The recursive call returns with current_ unchanged.
    if (added) {
        if (IsCurrentDir()) AddChildLevel();
        TreeNodeInit next;
        while (source_->GetNextSibling(next)) {
            if (AddSiblingNodeToCurrent(next) && IsCurrentDir()) AddChildLevel();
            next.Clear();
            next.Reset();
        }
    }
    source_->GetParentOfLevel();
    current_ = start;
}

// Reads a tree for the clipboard with the same code that builds the store's own. That code works
// on root_ and current_, so both and the saved points are set aside and put back at the end. With
// a path, the named node goes under a bare root and its children are read below it.
IOS_ERROR_CODE TreeStore::BuildTreeForClip(TreePath& path) {
    if (!source_) return IOS_FAILURE;
    std::unique_ptr<TreeNode> ownRoot = std::move(root_);
    TreeNode* ownCurrent = current_;
    std::vector<TreeNode*> ownPoints;
    ownPoints.swap(savedPoints_);
    IOS_ERROR_CODE code;
    {
        AccessBracket bracket(*source_, accessRead);
        code = bracket.code();
        TreeNodeInit rootData;
        source_->GetRoot(rootData);
        // Clipboard nodes belong to no store: they make no images.
        root_ = std::make_unique<TreeNode>(rootData, nullptr, nullptr);
        current_ = root_.get();
        if (bracket.ok()) {
            TreeNodeInit nodeData;
            if (path.Count() && source_->GetNodeByPath(path, nodeData)) AddChildNodeToCurrent(nodeData);
            AddChildLevel();
        }
    }
    // The finished tree must leave root_ before the store's own root returns there.
    clipboard() = std::move(root_);
    root_ = std::move(ownRoot);
    current_ = ownCurrent;
    savedPoints_.swap(ownPoints);
    return code;
}

// ---- navigation

bool TreeStore::SetCurrentToRoot() {
    if (!root_) return false;
    current_ = root_.get();
    return true;
}

bool TreeStore::SetCurrentToParent() {
    if (!current_) return false;
    // At the root the call still succeeds and stays where it is; false means that there is no
    // current node.
    if (current_->parent) current_ = current_->parent;
    return true;
}

bool TreeStore::SetCurrentToNextChild(unsigned long mask) {
    if (!current_) return false;
    for (const auto& c : current_->children)
        if (static_cast<unsigned long>(c->data.type) & mask) {
            current_ = c.get();
            return true;
        }
    return false;
}

bool TreeStore::moveAmongSiblings(bool forward, unsigned long mask) {
    if (!current_) return false;
    // The root has no siblings, so its own children serve as the level. It is not found among
    // them, and index -1 makes both directions start at 0.
    TreeNode* level = current_->parent ? current_->parent : current_;
    const int index = level->IndexOf(current_, sorted_);
    if (!forward && index == 0) return false;
    // Both search forward: the next sibling from the one after, the previous from the one before.
    const std::size_t start = forward ? std::size_t(index + 1) : index < 0 ? 0 : std::size_t(index - 1);
    for (std::size_t i = start; i < level->children.size(); ++i)
        if (static_cast<unsigned long>(level->children[i]->data.type) & mask) {
            TreeNode* before = current_;
            current_ = level->children[i].get();
            // Going back can end at the node it began from: from index 3 the search starts at 2,
            // and if 2 does not match the mask but 3 does, nothing has moved and the answer is
            // false.
            return current_ != before;
        }
    return false;
}

bool TreeStore::SetCurrentToNextSibling(unsigned long mask) { return moveAmongSiblings(true, mask); }

bool TreeStore::SetCurrentToPrevSibling(unsigned long mask) { return moveAmongSiblings(false, mask); }

// Walks from the highest index, the child of the root, down to the leaf at 0; an empty path
// selects the root. On a missing name current_ stays at the deepest node found, and the counters
// already changed on the way are not set back.
bool TreeStore::SetCurrentByPath(TreePath& path, FreezeReg reg) {
    if (!root_) return false;
    current_ = root_.get();
    current_->Freeze(reg);
    for (int i = path.MaxIndex(); i >= 0; --i) {
        TreeNode* child = current_->FindChild(path.Name(i));
        if (!child) return false;
        current_ = child;
        child->Freeze(reg);
    }
    return true;
}

// Leaves current_ alone. After a miss, type holds the kind of the last node found, so it counts
// only when the result is true.
bool TreeStore::IsPathExist(TreePath& path, NodeType& type) {
    if (!root_) return false;
    const TreeNode* node = root_.get();
    type = NodeType(node->data.type);
    for (int i = path.MaxIndex(); i >= 0; --i) {
        if (node->children.empty()) return false;
        node = node->FindChild(path.Name(i));
        if (!node) return false;
        type = NodeType(node->data.type);
    }
    return true;
}

bool TreeStore::GetPathFromNode(TreeNode& node, TreePath& path, FreezeReg reg) {
    path.Flush();
    path.SetFile(node.data.type == nodeFile);
    // Going upward from the node and appending gives the leaf index 0, as TreePath demands. The
    // root is left out because it has no parent.
    for (TreeNode* n = &node; n && n->parent; n = n->parent) path.Add(new o1::string(n->data.name));
    // The counters are changed up to and including the root, the same nodes SetCurrentByPath
    // touches, so a freeze by one can be undone by the other.
    if (reg != freezeKeep)
        for (TreeNode* n = &node; n; n = n->parent) n->Freeze(reg);
    path.GetPathAsString();
    return true;
}

bool TreeStore::GetPathFromCurrent(TreePath& path, FreezeReg reg) {
    if (!current_) return false;
    return GetPathFromNode(*current_, path, reg);
}

bool TreeStore::SaveCurrentPoint() {
    savedPoints_.push_back(current_);
    return true;
}

// Compares addresses on a walk over the whole tree and does not read through node, so the node
// asked about need not be in the tree. The cost grows with the size of the tree.
bool TreeStore::contains(const TreeNode* node) const {
    if (!node || !root_) return false;
    std::vector<const TreeNode*> stack{root_.get()};
    while (!stack.empty()) {
        const TreeNode* n = stack.back();
        stack.pop_back();
        if (n == node) return true;
        for (const auto& c : n->children) stack.push_back(c.get());
    }
    return false;
}

void TreeStore::RestoreSavedPointToCurrent(bool check) {
    if (savedPoints_.empty()) return;
    TreeNode* node = savedPoints_.back();
    savedPoints_.pop_back();
    // A point that forget has set to null, or that is no longer in the tree, leaves current_ as it
    // is. The entry is taken off the stack in either case.
    if (check && node && contains(node)) current_ = node;
}

void TreeStore::AddLibToArrSelectLib() {
    if (current_) selectedLibs_.push_back(current_);
}

bool TreeStore::SetCurrentLib(int i) {
    if (i < 0 || i >= GetCountArrSelectLib() || !selectedLibs_[std::size_t(i)]) return false;
    current_ = selectedLibs_[std::size_t(i)];
    return true;
}

// ---- queries

const o1::string& TreeStore::GetCurrentName() {
    static const o1::string empty;
    return current_ ? current_->data.name : empty;
}

FieldNodeInit* TreeStore::GetNodeFromCurrent() {
    // Gives data just for a node that holds an object; scanItems uses this to tell items from
    // levels to descend into.
    return current_ && source_ && current_->data.object ? &current_->data : nullptr;
}

bool TreeStore::GetDataFromCurrentNode(FieldNodeInit& out) {
    if (!current_) return false;
    // Copy overwrites the object and additional data pointers, so what out held has to be deleted
    // first.
    out.Clear();
    out.Copy(current_->data);
    return true;
}

bool TreeStore::IsCurrentFilteredOut() {
    if (!current_) return false;
    if (!filter_) return true;
    return filter_->TestNode(current_->data);
}

bool TreeStore::IsCurrentGreaterThan(const TreeNode& other) const {
    if (!current_ || !current_->parent || !other.parent) return true;
    if (current_ == &other) return false;
    const auto less = [this](const TreeNode& a, const TreeNode& b) {
        // A sorted tree can compare by type and name; an unsorted one has to look up both places
        // among the siblings.
        const TreeNode* p = a.parent;
        return sorted_ ? TreeNode::Less(a, b) : p->IndexOf(&a, false) < p->IndexOf(&b, false);
    };
    if (current_->parent == other.parent) return less(other, *current_);
    // The chain from the current node up to the root.
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = current_; n; n = n->parent) chain.push_back(n);
    // Nodes on different branches are judged where their ancestors are siblings: for a current
    // node a|x and another b|y, it is a and b that are compared.
    for (const TreeNode* o = &other; o && o->parent; o = o->parent) {
        for (const TreeNode* c : chain) {
            if (c == o) return true;  // an ancestor of the current node comes before it
            if (c->parent == o->parent && c->parent) return less(*o, *c);
        }
    }
    return true;
}

// A file cannot take children, so for a current file the level is that of its parent.
TreeNode* TreeStore::levelNode(bool siblingLevel) const {
    if (!current_) return nullptr;
    TreeNode* level = siblingLevel && current_->parent ? current_->parent : current_;
    if (level->data.type == nodeFile && level->parent) level = level->parent;
    return level;
}

bool TreeStore::IsSameNameOnCurrentLevel(FieldNodeInit& data, bool siblingLevel) {
    const TreeNode* level = levelNode(siblingLevel);
    return level && level->HasOtherNamed(data.name, &data, data.caseSensitive);
}

// ---- changing the tree

bool TreeStore::addToLevel(TreeNodeInit& data, bool siblingLevel) {
    if (!current_) return false;
    // The name is made unique first. AddChild would otherwise return the node already there, and
    // the new data would be lost.
    TestingNewTreeStoreNodeName(*this, data, siblingLevel, false);
    TreeNode* level = siblingLevel && current_->parent ? current_->parent : current_;
    TreeNode* node = level->AddChild(data, false, sorted_);
    if (!node) return false;
    current_ = node;
    return true;
}

bool TreeStore::AddChildNodeToCurrent(TreeNodeInit& data) { return addToLevel(data, false); }

bool TreeStore::AddSiblingNodeToCurrent(TreeNodeInit& data) { return addToLevel(data, true); }

// Builds the missing directories in memory and writes nothing to the source. Each new node becomes
// the current one, so the next name is looked for inside it. On success current_ is the directory
// that the path names.
bool TreeStore::SetCurrentByPathWithCreateMissingNode(TreePath& path) {
    if (!root_) return false;
    // Works on a copy because CutFile removes the leaf, and the caller's path has to stay whole.
    TreePath dir(path);
    dir.CutFile();
    current_ = root_.get();
    for (int i = dir.MaxIndex(); i >= 0; --i) {
        if (TreeNode* child = current_->FindChild(dir.Name(i))) {
            current_ = child;
            continue;
        }
        TreeNodeInit made;
        // Made directories inherit the source name from the node above them.
        made.sourceName = current_->data.sourceName;
        made.type = nodeDir;
        made.name = dir.Name(i);
        if (!AddChildNodeToCurrent(made)) return false;
    }
    return true;
}

IOS_ERROR_CODE TreeStore::CreateChildNodeByPath(TreePath& path, TreeNodeInit& data, bool replace, bool flag) {
    // For a file path the caller's own path loses its leaf here, so path and current_ both name
    // the directory in which the source then creates the node.
    if (!path.CutFile() || !source_ || !SetCurrentByPathWithCreateMissingNode(path)) return IOS_FAILURE;
    const IOS_ERROR_CODE code = source_->CreateChildNodeByPath(path, data, replace, flag);
    if (code == IOS_OK) {
        if (replace) {
            // The source replaced a node of that name: so does memory.
            if (TreeNode* node = current_->AddChild(data, true, sorted_)) current_ = node;
        } else {
            AddChildNodeToCurrent(data);
        }
    }
    return code;
}

IOS_ERROR_CODE TreeStore::AddArrChildNodesByPath(TreePath& path, PArray<TreeNodeInit>& items, bool replace, bool flag) {
    if (!path.CutFile() || !source_) return IOS_FAILURE;
    if (!SetCurrentByPath(path, freezeKeep)) return IOS_FAILURE;
    AccessBracket bracket(*source_, accessReadWrite);
    IOS_ERROR_CODE code = bracket.code();
    if (!bracket.ok()) return code;
    for (unsigned i = 0; i < items.Count(); ++i) {
        TreeNodeInit& item = *items[i];
        TestingNewTreeStoreNodeName(*this, item, false, false);
        code = source_->CreateChildNodeByPath(path, item, replace, flag);
        // When an item fails, it and all after it are deleted from the list, so on return
        // items.Count() is the number the source accepted.
        if (code != IOS_OK) {
            while (items.Count() > i) items.RemoveInd(items.Count() - 1);
            break;
        }
        // Goes straight to AddChild so that current_ stays at the directory; AddChildNodeToCurrent
        // would make the new node current, and the next item would land inside it.
        current_->AddChild(item, replace, sorted_);
    }
    // Ending the access can fail too, and that turns a success into a failure; an earlier error
    // code is kept.
    if (!bracket.end() && code == IOS_OK) code = IOS_FAILURE;
    return code;
}

bool TreeStore::DeleteNodeByPath(TreePath& path) {
    // Only the node the whole path names: a path that stops early must not delete its last node found.
    if (!SetCurrentByPath(path, freezeKeep) || !current_ || !source_) return false;
    if (!source_->DeleteNodeByPath(path, current_->data)) return false;
    if (current_ == root_.get()) return false;
    removeCurrent();
    return true;
}

// Needs a current node that has a parent. The order matters: forget reads the subtree, and Detach
// then destroys it because its result is dropped.
void TreeStore::removeCurrent() {
    TreeNode* parent = current_->parent;
    TreeNode* gone = current_;
    forget(gone);
    parent->Detach(gone);
    current_ = parent;
}

IOS_ERROR_CODE TreeStore::SetCurrentName(const o1::string& name, bool memoryOnly) {
    if (name.empty() || !current_ || !source_) return IOS_FAILURE;
    TreeNode* parent = current_->parent;
    // This test also protects RenameChild, whose sorted insertion would otherwise refuse the node
    // and destroy it.
    if (parent)
        for (const auto& sibling : parent->children)
            if (sibling.get() != current_ && sibling->data.type == current_->data.type && sibling->data.name == name)
                return IOS_FAILURE;  // two nodes of one kind and name cannot share a level
    if (!memoryOnly) {
        TreePath path;
        // The source finds the node by its old path, so the path is taken and the rename done
        // there before memory changes. If the source refuses, memory keeps the old name.
        GetPathFromNode(*current_, path, freezeKeep);
        if (const IOS_ERROR_CODE code = source_->RenameNodeByPath(path, current_->data, name); code != IOS_OK)
            return code;
    }
    // The root stands in no parent's name index, so its name can be set directly; any other node
    // has to be listed anew.
    if (!parent)
        current_->data.name = name;
    else
        parent->RenameChild(current_, name, sorted_);
    return IOS_OK;
}

bool TreeStore::GetCommentFromCurrent(Comment& out) {
    if (!current_) return false;
    out.CopyFrom(current_->data.comments);
    return true;
}

bool TreeStore::SetCommentToCurrent(const Comment& comment) {
    if (!current_ || !source_) return false;
    current_->data.comments.CopyFrom(comment);
    TreePath path;
    GetPathFromNode(*current_, path, freezeKeep);
    return source_->CommentSaveByPath(path, current_->data);
}

namespace {
void replaceData(TreeNode& node, FieldNodeInit& data) {
    // Clear comes first because Copy overwrites the object and additional data pointers without
    // deleting them.
    node.data.Clear();
    node.data.Copy(data);
    // With no index set, CheckAndMakeImageOfCurrent makes new pictures for the new object when
    // they are next asked for.
    node.bigImages.Clear();
    node.smallImages.Clear();
}
} // namespace

bool TreeStore::SetObjectToCurrent(FieldNodeInit& data, bool flag) {
    if (!current_ || !source_) return false;
    TreePath path;
    GetPathFromNode(*current_, path, freezeKeep);
    if (!source_->ObjectSaveByPath(path, data, flag)) return false;
    replaceData(*current_, data);
    return true;
}

bool TreeStore::SetObjectByPath(TreePath& path, FreezeReg reg, FieldNodeInit& data, bool flag) {
    if (!SetCurrentByPath(path, reg) || !source_) return false;
    if (!source_->ObjectSaveByPath(path, data, flag)) return false;
    replaceData(*current_, data);
    return true;
}

ObjectStore* TreeStore::GetObjectFromCurrent(bool reread) {
    if (!current_ || !source_) return nullptr;
    if (reread) {
        // The node owns its object, so a reread deletes the old one and pointers handed out
        // earlier end here. The pointer is set to null so that a failed read does not leave it
        // behind.
        delete current_->data.object;
        current_->data.object = nullptr;
        TreePath path;
        GetPathFromNode(*current_, path, freezeKeep);
        source_->ObjectReadingByPath(path, current_->data);
    }
    return current_->data.object;
}

// ---- writing back

bool TreeStore::RewriteTreeToSource() {
    if (!source_ || !root_) return false;
    // Turned on for the length of the rewrite, with the old setting put back at the end.
    // RewriteNodeToSource receives the store's setting as its flag.
    const bool oldLevel = source_->SetReadLevelFormNode(true);
    SaveCurrentPoint();
    current_ = root_.get();
    bool ok = false;
    {
        AccessBracket bracket(*source_, accessReadWrite);
        if (bracket.ok()) {
            const bool info = source_->SaveInfo();
            ok = RewriteNodeToSource(*root_, GetReadLevelFormNode()) == IOS_OK && info;
        }
        // end stands first in the expression so that the access is closed even when the writing
        // failed.
        ok = bracket.end() && ok;
    }
    RestoreSavedPointToCurrent(true);
    source_->SetReadLevelFormNode(oldLevel);
    return ok;
}

// Writes node under the current one, then makes node current and writes its children the same way,
// stopping at the first error. The caller must therefore have the parent as current_; the root is
// the exception, as it is not written itself and only its children are.
IOS_ERROR_CODE TreeStore::RewriteNodeToSource(TreeNode& node, bool flag) {
    if (!current_ || !source_) return IOS_FAILURE;
    TreeNode* remembered = current_;
    if (current_->data.type == nodeFile && current_->parent) current_ = current_->parent;
    TreePath path;
    GetPathFromNode(*current_, path, freezeKeep);
    IOS_ERROR_CODE code = IOS_OK;
    if (&node != root_.get()) code = source_->CreateChildNodeByPath(path, node.data, true, flag);
    if (code == IOS_OK) {
        current_ = &node;
        for (std::size_t i = 0; i < node.children.size() && code == IOS_OK; ++i)
            code = RewriteNodeToSource(*node.children[i], flag);
    }
    current_ = remembered;
    return code;
}

// ---- scans

void TreeStore::scanLevel(RPArray<ObjectStore>& found, ScanCallback callback, ObjectStore* pattern) {
    TreeNode* level = current_;
    for (std::size_t i = 0; i < level->children.size(); ++i) {
        current_ = level->children[i].get();
        // Each node is passed to the callback before its children, and its object may be null.
        // With reading per level switched on, the object is read afresh from the source.
        if (ObjectStore* hit = callback(GetObjectFromCurrent(GetReadLevelFormNode()), pattern)) found.Add(hit);
        scanLevel(found, callback, pattern);
    }
    current_ = level;
}

bool TreeStore::ScanTree(RPArray<ObjectStore>& found, ScanCallback callback, ObjectStore* pattern) {
    // The list is emptied before the arguments are tested, so after a false result no hits of an
    // earlier scan are left in it.
    found.Flush();
    if (!pattern || !callback || !root_) return false;
    SaveCurrentPoint();
    current_ = root_.get();
    scanLevel(found, callback, pattern);
    RestoreSavedPointToCurrent(true);
    return found.Count() != 0;
}

void TreeStore::scanItems(TreePath& working, PArray<TreePath>& out) {
    TreeNode* level = current_;
    for (std::size_t i = 0; i < level->children.size(); ++i) {
        current_ = level->children[i].get();
        // Inserting at 0 pushes the ancestors to higher indexes, which keeps the leaf first: in
        // directory a the path is [a], and for item b inside it [b, a]. The RemoveInd at the end
        // of the round undoes it.
        working.Insert(0, new o1::string(current_->data.name));
        if (GetNodeFromCurrent()) {
            // The working path goes on changing, so the list gets a copy of its own. An item is
            // not searched for children.
            auto* item = new TreePath(working);
            item->SetFile(true);
            item->GetPathAsString();
            out.Add(item);
        } else {
            scanItems(working, out);
        }
        working.RemoveInd(0);
    }
    current_ = level;
}

void TreeStore::ScanTreeAndGetItems(PArray<TreePath>& out) {
    if (!root_) return;
    SaveCurrentPoint();
    current_ = root_.get();
    TreePath working;
    scanItems(working, out);
    RestoreSavedPointToCurrent(true);
}

// ---- clipboard

void TreeStore::ClearClip() {
    clipboard().reset();
    pasteOwn_.reset();
    paste_ = nullptr;
}

bool TreeStore::IsInsertFromClipEnable() {
    const auto& clip = clipboard();
    // Pasting is offered when the clipboard comes from a source of the same name as this tree's
    // root.
    return root_ && clip && clip->data.sourceName == root_->data.sourceName;
}

bool TreeStore::CopyToBufFromCurrent() {
    ClearClip();
    const bool readLevel = GetReadLevelFormNode();
    // With reading per level on, the tree in memory may not hold everything below the node, so the
    // copy is read from the source. Otherwise the nodes in memory are copied, and the paste will
    // work on its own copy.
    pasteCopyOwned_ = !readLevel;
    if (readLevel) {
        TreePath path;
        if (current_) GetPathFromNode(*current_, path, freezeKeep);
        BuildTreeForClip(path);
        return true;
    }
    if (!current_) return false;
    clipboard() = std::make_unique<TreeNode>(*current_, nullptr);
    clipboard()->store = nullptr;
    return true;
}

bool TreeStore::CutToBufByPath(TreePath& path) {
    if (!SetCurrentByPath(path, freezeKeep) || !current_ || !source_) return false;
    bool deleted;
    {
        AccessBracket bracket(*source_, accessReadWrite);
        if (!bracket.ok()) return false;
        const bool readLevel = GetReadLevelFormNode();
        pasteCopyOwned_ = !readLevel;
        // The source can supply the copy just as long as the node exists there, so it is read
        // before the deletion.
        if (readLevel) {
            TreePath nodePath;
            GetPathFromNode(*current_, nodePath, freezeKeep);
            BuildTreeForClip(nodePath);
        }
        deleted = source_->DeleteNodeByPath(path, current_->data);
        deleted = bracket.end() && deleted;
    }
    if (!deleted) return false;
    // The copy from memory waits until the deletion has succeeded, so a failed cut leaves the old
    // clipboard as it was. It has to come before the node is removed below.
    if (pasteCopyOwned_) {
        ClearClip();
        clipboard() = std::make_unique<TreeNode>(*current_, nullptr);
        clipboard()->store = nullptr;
    }
    // The root itself stays in place and merely loses its children. Each child goes through forget
    // first, because ClearChildren destroys them all.
    if (current_ == root_.get()) {
        for (const auto& c : root_->children) forget(c.get());
        root_->ClearChildren();
        root_->data.freezeCount = 0;
        current_ = root_.get();
    } else {
        removeCurrent();
    }
    return true;
}

bool TreeStore::PrepareForInsertFromClip(RPArray<FieldNodeInit>& items, int) {
    items.Flush();
    const bool enabled = IsInsertFromClipEnable();
    const auto& clip = clipboard();
    if (!enabled || !clip) return enabled;
    if (GetReadLevelFormNode()) {
        pasteOwn_.reset();
        paste_ = clip.get();
    } else {
        // The items handed out point into this tree. With a copy of its own, what the caller
        // changes through them does not reach the clipboard.
        pasteOwn_ = std::make_unique<TreeNode>(*clip, nullptr);
        paste_ = pasteOwn_.get();
    }
    // A root on the clipboard is just a holder, so its children are the items; any other node is
    // itself the single item. InsertFromClip makes the same distinction.
    if (paste_->data.type == nodeRoot)
        for (const auto& c : paste_->children) items.Add(&c->data);
    else
        items.Add(&paste_->data);
    return enabled;
}

IOS_ERROR_CODE TreeStore::pasteOne(const TreeNode& node) {
    // The copy gets the current node as its parent at once and through it this store, while the
    // clipboard keeps its own node for further pastes.
    return AddNodeToSource(std::make_unique<TreeNode>(node, current_), nullptr, false);
}

bool TreeStore::InsertFromClip(int maxCount) {
    pasteCopyOwned_ = !GetReadLevelFormNode();
    // A paste node that is the clipboard counts only while it still is.
    TreeNode* paste = pasteOwn_ ? pasteOwn_.get() : (paste_ && paste_ == clipboard().get() ? paste_ : nullptr);
    bool ok = false;
    if (paste && source_ && current_) {
        AccessBracket bracket(*source_, accessReadWrite);
        if (bracket.ok()) {
            ok = true;
            if (paste->data.type == nodeRoot) {
                // maxCount limits the children of a root: with 5 children and 2 allowed, the first
                // two are pasted. A negative value counts as 0.
                const std::size_t n = std::min(std::size_t(std::max(maxCount, 0)), paste->children.size());
                for (std::size_t i = 0; i < n && ok; ++i) ok = pasteOne(*paste->children[i]) == IOS_OK;
            } else {
                ok = pasteOne(*paste) == IOS_OK;
            }
        }
        ok = bracket.end() && ok;
    }
    if (pasteCopyOwned_) pasteOwn_.reset();
    // A prepared paste is used up here, whether it worked or not; PrepareForInsertFromClip sets up
    // the next one.
    paste_ = nullptr;
    return ok;
}

// Writes a node and everything below it to the source. `fresh` is a new node that still has to
// enter the tree, `placed` one that already stands under the current node. A fresh node is
// inserted after the source took it, and its children, which came along with it, are then written
// as placed nodes.
IOS_ERROR_CODE TreeStore::AddNodeToSource(std::unique_ptr<TreeNode> fresh, TreeNode* placed, bool flag) {
    if (!current_ || !source_ || (!fresh && !placed)) return IOS_FAILURE;
    TreeNode* remembered = current_;
    if (current_->data.type == nodeFile && current_->parent) current_ = current_->parent;
    TreeNode& node = fresh ? *fresh : *placed;
    TreePath path;
    GetPathFromNode(*current_, path, freezeKeep);
    const o1::string before = node.data.name;
    TestingNewTreeStoreNodeName(*this, node.data, false, false);
    if (placed && !(before == node.data.name)) {
        const o1::string unique = node.data.name;
        // The old name goes back first, because RenameChild finds the entry in byName_ under the
        // name the node was listed with.
        node.data.name = before;
        current_->RenameChild(placed, unique, sorted_);
    }
    IOS_ERROR_CODE code = source_->CreateChildNodeByPath(path, node.data, true, flag);
    if (code == IOS_OK) {
        TreeNode* written = placed;
        if (fresh) {
            if (TreeNode* same = current_->FindChild(fresh->data.name)) {
                // The node to return to may be the one replaced here, so the return point moves to
                // the level's own node before the old one is destroyed.
                if (same == remembered || !contains(remembered) || same == current_) remembered = current_;
                forget(same);
                current_->Detach(same);
            }
            fresh->store = this;
            // The pointer is taken before the move; should the insertion be refused the node is
            // gone, so it is set to null.
            written = fresh.get();
            if (!current_->InsertChild(std::move(fresh), sorted_)) written = nullptr;
        }
        if (written) {
            current_ = written;
            // The recursion needs written as the current node, since it builds the path from
            // there. The first error ends the loop.
            for (std::size_t i = 0; i < written->children.size() && code == IOS_OK; ++i)
                code = AddNodeToSource(nullptr, written->children[i].get(), flag);
        } else {
            code = IOS_FAILURE;
        }
    }
    current_ = remembered;
    return code;
}

// ---- images

int TreeStore::imageIndex(bool big, bool selected) {
    ImageList* list = big ? bigList_.get() : smallList_.get();
    if (!list || !current_) return -1;
    IndexesImage& indexes = big ? current_->bigImages : current_->smallImages;
    const bool frozen = IsCurrentFrozen();
    CheckAndMakeImageOfCurrent(list, list->Size(), indexes, frozen, selected);
    // The place in the four indexes is worked out from the state: normal 0, selected 1, frozen 2,
    // frozen selected 3.
    return indexes.at((frozen ? 2 : 0) + (selected ? 1 : 0));
}

void TreeStore::CheckAndMakeImageOfCurrent(ImageList* list, const QSize& size, IndexesImage& indexes, bool frozen,
                                           bool selected) {
    const int k = (frozen ? 2 : 0) + (selected ? 1 : 0);
    // An index once set is kept, so a picture is drawn at most once for each state until the
    // indexes are cleared.
    if (indexes.at(k) >= 0 || !list) return;
    // Node pictures are drawn on white in the object colours, whatever the work window and the
    // colour scheme are set to.
    BaseOpt& options = GetBaseOptB();
    // These settings are shared beyond this store, so they are saved, changed for the one drawing
    // call and put back before its result is looked at.
    const auto override = options.workWindowOverride;
    const ColorSchemeItem scheme = SyVars::colorScheme;
    options.workWindowOverride = {true, 0xFFFFFFu};
    SyVars::colorScheme.objectMode = 0;
    const QImage picture = MakeBitmapOfCurrent(size, frozen, selected);
    options.workWindowOverride = override;
    SyVars::colorScheme = scheme;
    if (!picture.isNull()) {
        indexes.at(k) = list->AddMasked(picture, kWhiteMask);
        return;
    }
    // No picture was drawn, so AddImageToImageList may supply an index; when that gives none
    // either, the node's fixed indexes fill all four states at once.
    const int index = AddImageToImageList(list, size, frozen, selected);
    if (index >= 0) {
        indexes.at(k) = index;
        return;
    }
    SArray<int> fixed;
    GetImageIndexesFromCurrent(fixed);
    indexes.SetIndexes(fixed);
}

// ---- free functions

void TestingNewTreeStoreNodeName(IfTreeStore& store, FieldNodeInit& data, bool siblingLevel, bool renaming) {
    if (!store.IsSameNameOnCurrentLevel(data, siblingLevel)) return;
    // In a rename, the current node may keep its own name even though that name is found on the
    // level.
    if (renaming && AreStringsEq(store.GetCurrentName(), data.name, data.caseSensitive)) return;
    const o1::string base = data.name;
    for (unsigned n = 1;; ++n) {
        // Each try starts again from the original name: for "a" it goes through "a::1", "a::2" and
        // so on until one is free, without piling up the endings.
        data.name = base + o1::string(u"::") + o1::string(QString::number(n).toStdU16String());
        if (!store.IsSameNameOnCurrentLevel(data, siblingLevel)) return;
    }
}

bool SetCurrentTreeStoreNode(IfTreeStore& store, TreePath& path, bool create) {
    if (create && !store.CanTreeBeModified()) return false;
    NodeType type = nodeNone;
    if (store.IsPathExist(path, type)) {
        path.SetFile(type == nodeFile);
        store.SetCurrentByPath(path, freezeKeep);
        return true;
    }
    if (!create || !path.Count()) return false;
    TreeNodeInit data;
    data.type = nodeDir;
    // The leaf's name has to be copied before RemoveInd deletes that component. For the path a|b
    // the new directory is b, and the path left over is a.
    data.name = *path[0];
    path.RemoveInd(0);
    // What is left names the parent directory. Were the file flag still set, CreateChildNodeByPath
    // would cut one more component off it.
    path.SetFile(false);
    if (store.CreateChildNodeByPath(path, data, true, false) != IOS_OK) return false;
    store.SetCurrentByPath(path, freezeKeep);
    return true;
}

void ShutDownTreeStore() { clipboard().reset(); }

const TreeNode* TreeStoreClipboard() { return clipboard().get(); }

namespace {
// Nothing has to be done at the start, as clipboard() makes its tree pointer on first use; the
// entry is there for the shutdown function.
void noClipboardYet() {}
// Start-up step 3: the clipboard starts empty and is emptied at unload.
const StartupPart kClipboardPart(StartupStep::TreeStoreStatics, 0, "tree store clipboard", noClipboardYet,
                                 ShutDownTreeStore);
} // namespace

} // namespace ornil2
