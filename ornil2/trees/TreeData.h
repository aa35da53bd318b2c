#pragma once
// The small value types that tree stores, data sources and the host pass around: the path of a node
// (persistent as "struct TreePath"), the data of one node, node data with bitmaps and image indexes
// for adding nodes, comment lines, image-list descriptions and a node's four image indexes, the
// fixed parameter record NodePar, and the string lists that catalog trees keep in their entries.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class NodeAddData;
class ObjectStore;

// Kinds of tree nodes, bit values tested with masks (12 selects directories and files).
enum NodeType : int { nodeNone = 0, nodeRoot = 1, nodeDir = 4, nodeFile = 8 };
inline constexpr unsigned long kDirsAndFiles = nodeDir | nodeFile;

// How a path walk touches the freeze counters: 0 leaves them, 1 counts up, anything else down.
enum FreezeReg : int { freezeKeep = 0, freezeUp = 1, freezeDown = 2 };

// The access a data source is opened for: -1 read, 0 read and write, 1 create anew.
enum ThreeStates : int { accessRead = -1, accessReadWrite = 0, accessCreate = 1 };

// The newest stream version that cannot store a tree path.
inline constexpr std::int32_t kLastVersionWithoutTreePath = 0x590005C;
// Freeze counters stop here when counting up.
inline constexpr std::uint32_t kMaxFreezeCount = 0xFFFFFF;

// A string list as the catalog trees keep it in a file entry: the owning flag (a byte), the count,
// then each text as a text that may be absent. Reading stops at the first stream error; a count
// larger than the bytes left fails the stream and reads nothing.
void WriteStringList(outside::ornil1::writer& out, const PArray<outside::ornil1::string>& list);
void ReadStringList(outside::ornil1::reader& in, PArray<outside::ornil1::string>& list);

// Comment lines of a node, owning their texts unless told otherwise.
class Comment : public PArray<outside::ornil1::string> {
public:
    explicit Comment(unsigned upper = 0, unsigned short delta = 1, bool owns = true)
        : PArray<outside::ornil1::string>(upper, delta, owns) {}
    // Copies of every line of `other` after emptying this one.
    void CopyFrom(const PArray<outside::ornil1::string>& other);
};

// The path of a node: the node names, the leaf at index 0 and the child of the root at the last
// index (the root's own name is never part of a path), and whether the leaf names an item.
class TreePath : public virtual outside::ornil1::SpoolBase {
public:
    TreePath(unsigned upper = 0, unsigned short delta = 1, bool owns = true) : components_(upper, delta, owns) {}
    explicit TreePath(outside::ornil1::SpoolReading) {}
    TreePath(const TreePath& other) : outside::ornil1::SpoolBase(other) { Copy(other); }
    TreePath& operator=(const TreePath& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    ~TreePath() override = default;

    unsigned Count() const { return components_.Count(); }
    int MaxIndex() const { return int(Count()) - 1; }
    outside::ornil1::string* operator[](unsigned i) const { return i < Count() ? components_[i] : nullptr; }
    // Component i as a text (empty for a missing one).
    const outside::ornil1::string& Name(int i) const;
    bool IsFile() const { return file_; }
    void SetFile(bool file) { file_ = file; }

    // Appends a new top-level component; Insert at i (past the end: appends). The path takes it.
    bool Add(outside::ornil1::string* name);
    bool Insert(unsigned i, outside::ornil1::string* name);
    // Takes component i out: the component when only detached, else null.
    outside::ornil1::string* RemoveInd(unsigned i, DelType del = defDelete);
    void Flush(DelType del = defDelete);
    void DetachAll() { components_.Flush(noDelete); }
    void Copy(const TreePath& other);

    // Top level down to the leaf, joined with "|"; without the leaf of a file; the leaf of a file.
    const outside::ornil1::string& GetPathAsString();
    const outside::ornil1::string& GetDirAsString();
    const outside::ornil1::string& GetFileAsString();
    // Removes the leaf; false when the path was empty. CutFile cuts only the leaf of a file.
    bool CutPath();
    bool CutFile() { return file_ ? CutPath() : true; }
    bool IsIdentical(const TreePath& other) const;
    bool IsIdenticalDir(const TreePath& other) const;
    // Cuts `text` at its last "|" again and again, each tail becoming the next component, leaf
    // first; an empty tail empties the path and stops. Unless skipFirst, what is left (when not
    // empty) becomes the top-level component. Returns what is left; `text` is changed.
    outside::ornil1::string MakePathFromString(outside::ornil1::string& text, bool isFile, bool skipFirst);

    // The stream form: the components as a string list, then the file flag. Streams of version
    // 0x590005C or older cannot hold it: nothing is written and the stream is marked not storable.
    static void Write(outside::ornil1::writer& out, const TreePath* path);
    static void Read(outside::ornil1::reader& in, TreePath* path);

private:
    void refreshPath();
    outside::ornil1::string fileText_, dirText_, pathText_;
    PArray<outside::ornil1::string> components_{0, 1, true};
    bool file_ = false;
};

class FieldNodeInit {
public:
    FieldNodeInit() = default;
    FieldNodeInit(const FieldNodeInit&) = delete;
    FieldNodeInit& operator=(const FieldNodeInit&) = delete;
    virtual ~FieldNodeInit();

    // Deletes the additional data and the object, empties the comment lines.
    void Clear();
    // Type, counter, name and comment lines emptied; the object and additional data forgotten
    // without deleting them. The source name and the case flag stay.
    void Reset();
    void CopyInfo(const FieldNodeInit& other);
    // CopyInfo, copies of the comment lines, clones of the object and the additional data (the
    // pointers held before are overwritten: Clear first).
    void Copy(const FieldNodeInit& other);
    // CopyInfo, then the other's comment lines, object and additional data move here.
    void TakeOver(FieldNodeInit& other);

    outside::ornil1::string sourceName;
    int type = nodeNone;
    std::uint32_t freezeCount = 0;
    outside::ornil1::string name;
    Comment comments;
    NodeAddData* addData = nullptr;
    ObjectStore* object = nullptr;
    bool caseSensitive = false;
};

// Node data with the node's bitmaps (at most four a side: normal, selected, frozen, frozen
// selected) or, when there are none, ready image indexes in the same order.
class TreeNodeInit : public FieldNodeInit {
public:
    TreeNodeInit() = default;
    ~TreeNodeInit() override { Reset(); }
    void Reset();

    std::vector<QImage> bigBitmaps, smallBitmaps;
    SArray<int> bigIndexes{0, 1}, smallIndexes{0, 1};
};

// An image strip and how to cut it: the strip's resource (a file or a Qt resource path), the image
// size and the colour that becomes transparent.
struct ImageListInit {
    ImageListInit() = default;
    ImageListInit(QString resource, QSize size, QRgb mask) : resource(std::move(resource)), size(size), mask(mask) {}
    void Assign(const ImageListInit& other) { *this = other; }
    QString resource;
    QSize size;
    QRgb mask = 0xFFFFFFu;
};

// Four indexes into an image list; -1 is not set.
struct IndexesImage {
    int normal = -1, selected = -1, frozen = -1, frozenSelected = -1;
    void Clear() { normal = selected = frozen = frozenSelected = -1; }
    int& at(int k);
    // With a normal index above 0: a selected index of 0 or less takes the normal one, then a
    // frozen one of 0 or less the selected one, then a frozen-selected one below 0 the frozen one.
    void FillRest();
    // The first up to four values go to normal, selected, frozen, frozen selected.
    void SetIndexes(const SArray<int>& values);
    // Appends the four (the array is not emptied first).
    void GetIndexes(SArray<int>& out) const;
};

// A fixed record of 528 bytes whose contents its users define: zeroed when made, copied whole.
// Every live record is listed in NodePar::arrData, which deletes those left when the library goes.
class NodePar {
public:
    NodePar();
    NodePar(const NodePar& other);
    NodePar& operator=(const NodePar& other) { return Assign(other); }
    NodePar& Assign(const NodePar& other);
    ~NodePar();
    unsigned char bytes[528];

    static PArray<NodePar>& arrData();
    // Deletes every listed record (start-up's release of this library).
    static void ReleaseAll();
};

// The 0-based place of the first occurrence of `pattern` in `text`, or 0xFFFFFFFF; without
// caseSensitive both are compared lower-cased.
unsigned Search_Substring_In_String(const outside::ornil1::string& text, const outside::ornil1::string& pattern,
                                    bool caseSensitive);

} // namespace ornil2
