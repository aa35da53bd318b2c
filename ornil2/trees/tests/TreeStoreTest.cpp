// The tree store over the empty source, catalog trees over container files and document libraries
// of the host's text documents: names, order, walking, freeze counters, the file-first changes, the
// clipboard, node images, rebuilding and the catalog's own checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ornil2/base/tests/FakeMessageService.h"
#include "ornil2/trees/TreeModel.h"
#include "outside/vantrel/TextLibrary.h"
#include "outside/vantrel/TreeWindow.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

namespace ornil2::testing {
namespace {

namespace o1 = outside::ornil1;
using outside::vantrel::TextDocument;
using outside::vantrel::TextLibraryCat;
using outside::vantrel::TextVDStore;

// The tests drive a tree store in three settings: over a source that keeps nothing, over catalog
// files in a temporary folder, and through the host's window logic and view. A typical test opens
// a store, calls BuildTree, fills it through the store's own calls, and then checks both the nodes
// in memory and the file, which is read afresh by a second reader. BuildTree must come first,
// since it makes the root that later calls start from. Most changes act on or move the store's
// current node, so the order of calls within a test matters.
std::u16string u16(const QString& s) { return s.toStdU16String(); }

// An empty text gives a path without components, which stands for the root. The file flag stays
// false unless asked for; the tests that delete a single document set it.
TreePath pathOf(const std::u16string& text, bool file = false) {
    TreePath p;
    o1::string t(text);
    p.MakePathFromString(t, file, false);
    return p;
}

// Returns the record it was given, so that filling it and passing it on fit in one call.
TreeNodeInit& init(TreeNodeInit& d, int type, const std::u16string& name, bool caseSensitive = false) {
    d.type = type;
    d.name = name;
    d.caseSensitive = caseSensitive;
    return d;
}

// Lists one level in stored order without sorting, so the tests can check the order itself.
std::vector<std::u16string> childNames(const TreeNode* node) {
    std::vector<std::u16string> out;
    for (const auto& c : node->children) out.push_back(c->data.name.u16());
    return out;
}

// A store kept by its reference.
template <class T>
struct Ref {
    // Takes a reference on a newly made store, which the destructor gives back. Tests that call
    // Release themselves do so for a further reference, not for this one.
    explicit Ref(T* p) : p(p) { p->AddRef(); }
    // The source is emptied, so the reference is released once, by the new holder. Copying is
    // deleted because a copied pointer would be released twice.
    Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
    Ref(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    T* p;
};

// ---- over the empty source: memory only

class MemoryStoreTest : public ::testing::Test {
protected:
    // The tree is built here, so Root and the current node exist before a test adds anything.
    Ref<TreeStore> make(bool sorted) {
        Ref<TreeStore> s(new TreeStore(LibraryImages(true), LibraryImages(false), *new EmptyDataSource, nullptr, sorted));
        s->BuildTree();
        return s;
    }
    // Goes to the root first because adding a node makes it current; without that, a second add
    // would nest its node under the first.
    void add(TreeStore& s, int type, const std::u16string& name, bool caseSensitive = false) {
        s.SetCurrentToRoot();
        TreeNodeInit d;
        ASSERT_TRUE(s.AddChildNodeToCurrent(init(d, type, name, caseSensitive)));
    }
};

TEST_F(MemoryStoreTest, TheEmptySourceGivesABareRootAndRefusesCreation) {
    auto s = make(true);
    ASSERT_NE(s->Root(), nullptr);
    EXPECT_TRUE(s->Root()->children.empty());
    EXPECT_EQ(s->GetCurrentType(), 0) << "GetRoot fills nothing";
    EXPECT_TRUE(s->GetCurrentName().empty());
    TreePath path = pathOf(u"A");
    TreeNodeInit d;
    EXPECT_EQ(s->CreateChildNodeByPath(path, init(d, nodeDir, u"B"), false, false), o1::IOS_FAILURE);
    EXPECT_EQ(s->SetCurrentName(o1::string(), false), o1::IOS_FAILURE) << "an empty name";
    // A successful query adds a reference, which the next line gives back; the holder's own one is
    // released when it goes out of scope.
    EXPECT_EQ(s->QueryInterface(kTreeStoreInterface), s.p);
    s->Release();
}

// A clashing name gets :: and the first number not in use. Bolt::1 is taken, so the second Bolt
// becomes Bolt::2; bolt then clashes regardless of case, finds 1 and 2 taken, and becomes bolt::3.
TEST_F(MemoryStoreTest, NewNamesGetTheFirstFreeNumber) {
    auto s = make(true);
    add(*s, nodeDir, u"Bolt");
    add(*s, nodeDir, u"Bolt::1");
    add(*s, nodeDir, u"Bolt");
    EXPECT_EQ(s->GetCurrentName().u16(), u"Bolt::2");
    add(*s, nodeDir, u"bolt");
    EXPECT_EQ(s->GetCurrentName().u16(), u"bolt::3") << "without the case flag bolt clashes with Bolt";
    s->SetCurrentToRoot();
    FieldNodeInit exact;
    exact.name = u"bolt";
    exact.caseSensitive = true;
    // Called directly, this checks a name against the children of the current node and rewrites it
    // in the record passed, without adding a node. The current node must therefore be the parent,
    // which is why the root is set first.
    TestingNewTreeStoreNodeName(*s, exact, false, false);
    EXPECT_EQ(exact.name.u16(), u"bolt") << "with the case flag bolt and Bolt are other names";
    // Renaming keeps a node's own name and makes a clashing one unique.
    s->SetCurrentToRoot();
    s->SetCurrentToNextChild(kDirsAndFiles);
    FieldNodeInit rename;
    rename.name = s->GetCurrentName();
    // For a rename the current node is the one being renamed, and its own name must not count as a
    // clash.
    TestingNewTreeStoreNodeName(*s, rename, true, true);
    EXPECT_EQ(rename.name, s->GetCurrentName());
}

TEST_F(MemoryStoreTest, SortedChildrenPutFilesFirstThenCodeUnitOrder) {
    auto s = make(true);
    add(*s, nodeDir, u"A");
    add(*s, nodeFile, u"B");
    EXPECT_EQ(childNames(s->Root()), (std::vector<std::u16string>{u"B", u"A"})) << "the file B before the directory A";
    // Names that differ only by case come in code-unit order (the store's own adding makes them unique).
    TreeNode* a = s->Root()->children[1].get();
    for (const char16_t* name : {u"b", u"B", u"a"}) {
        TreeNodeInit d;
        // Inserted straight into the node, so the store does not number the names. B is 0x42, a is
        // 0x61 and b is 0x62, which gives the order B, a, b.
        ASSERT_TRUE(a->InsertChild(std::make_unique<TreeNode>(init(d, nodeDir, name), a, s.p), true));
    }
    EXPECT_EQ(childNames(a), (std::vector<std::u16string>{u"B", u"a", u"b"}));
    TreeNodeInit same;
    EXPECT_FALSE(a->InsertChild(std::make_unique<TreeNode>(init(same, nodeDir, u"b"), a, s.p), true))
        << "a same node is not inserted twice";
    auto u = make(false);
    add(*u, nodeDir, u"b");
    add(*u, nodeFile, u"a");
    EXPECT_EQ(childNames(u->Root()), (std::vector<std::u16string>{u"b", u"a"})) << "unsorted: as added";
}

TEST_F(MemoryStoreTest, WalkingSiblingsPathsAndSavedPoints) {
    auto s = make(true);
    add(*s, nodeDir, u"A");
    TreeNodeInit d;
    // The new A is still current here, so x becomes its child and not a child of the root.
    ASSERT_TRUE(s->AddChildNodeToCurrent(init(d, nodeFile, u"x")));
    add(*s, nodeDir, u"B");
    add(*s, nodeDir, u"C");
    s->SetCurrentToRoot();
    ASSERT_TRUE(s->SetCurrentToNextChild(kDirsAndFiles));
    EXPECT_EQ(s->GetCurrentName().u16(), u"A");
    // A move that finds nothing returns false and leaves the current node where it was, as the
    // name check shows.
    EXPECT_FALSE(s->SetCurrentToPrevSibling(kDirsAndFiles)) << "the first child has no previous sibling";
    EXPECT_EQ(s->GetCurrentName().u16(), u"A");
    EXPECT_TRUE(s->SetCurrentToNextSibling(kDirsAndFiles));
    EXPECT_EQ(s->GetCurrentName().u16(), u"B");
    // The mask limits the kinds of node that count. From B it reaches the directory C, and the
    // next call fails because no sibling follows.
    EXPECT_TRUE(s->SetCurrentToNextSibling(nodeDir));
    EXPECT_FALSE(s->SetCurrentToNextSibling(nodeDir));
    EXPECT_EQ(s->GetCurrentName().u16(), u"C");
    EXPECT_FALSE(s->SetCurrentToNextChild(nodeFile));

    // The first component finds A, zz is not found below it, and the call returns false with A
    // current. After a failure the current node may thus differ from the one before the call.
    TreePath missing = pathOf(u"a|zz|x");
    EXPECT_FALSE(s->SetCurrentByPath(missing, freezeKeep));
    EXPECT_EQ(s->GetCurrentName().u16(), u"A") << "stops at the last component found (not case-sensitive)";
    // The path is written with X and without the file flag, yet the node is found. The path read
    // back takes its spelling and its file flag from the node.
    TreePath file = pathOf(u"A|X");
    ASSERT_TRUE(s->SetCurrentByPath(file, freezeKeep));
    TreePath back;
    s->GetPathFromCurrent(back, freezeKeep);
    EXPECT_EQ(back.GetPathAsString().u16(), u"A|x");
    EXPECT_TRUE(back.IsFile());
    NodeType type = nodeNone;
    EXPECT_TRUE(s->IsPathExist(file, type));
    EXPECT_EQ(type, nodeFile);

    // Saved points form a stack: x is pushed first, then the root. The first restore takes off the
    // root's entry without moving, the second takes off x and goes there.
    s->SaveCurrentPoint();
    s->SetCurrentToRoot();
    s->SaveCurrentPoint();
    s->SetCurrentToNextChild(kDirsAndFiles);
    s->RestoreSavedPointToCurrent(false);
    EXPECT_EQ(s->GetCurrentName().u16(), u"A") << "without the check the entry is only dropped";
    s->RestoreSavedPointToCurrent(true);
    EXPECT_EQ(s->GetCurrentName().u16(), u"x");
}

TEST_F(MemoryStoreTest, FreezeCountersStayWithinTheirBounds) {
    auto s = make(true);
    add(*s, nodeDir, u"A");
    TreePath a = pathOf(u"A");
    // Raising the counter along a path also raises it for the nodes above, so a single frozen node
    // makes the whole tree count as frozen.
    s->SetCurrentByPath(a, freezeUp);
    EXPECT_TRUE(s->IsCurrentFrozen());
    EXPECT_TRUE(s->IsFrozenTree());
    s->SetCurrentByPath(a, freezeDown);
    s->SetCurrentByPath(a, freezeDown);
    EXPECT_FALSE(s->IsCurrentFrozen()) << "down stops at 0";
    EXPECT_FALSE(s->IsFrozenTree());
    // The root is put at the upper bound by hand; the next call passes through it on the way to A
    // and must not carry it further.
    s->Root()->data.freezeCount = kMaxFreezeCount;
    s->SetCurrentByPath(a, freezeUp);
    EXPECT_EQ(s->Root()->data.freezeCount, kMaxFreezeCount) << "up stops at 0xFFFFFF";
    // A node made from frozen data counts its ancestors up once.
    s->Root()->data.freezeCount = 0;
    s->Root()->children[0]->data.freezeCount = 0;
    // Makes A current again with both counters left at 0, so the counts below come from the added
    // node alone.
    s->SetCurrentByPath(a, freezeKeep);
    TreeNodeInit d;
    init(d, nodeFile, u"f").freezeCount = 3;
    // The new node brings a count of 3, but the root and A each rise by 1: the ancestors count the
    // frozen node, not its depth of freezing.
    s->AddChildNodeToCurrent(d);
    EXPECT_EQ(s->Root()->data.freezeCount, 1u);
    EXPECT_EQ(s->Root()->children[0]->data.freezeCount, 1u);
}

// ---- over container files

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The message service is global, while boxes belongs to the fixture. The earlier one is
        // remembered and put back in TearDown, or the global pointer would refer to a destroyed
        // member.
        previous = GetMessageService();
        SetMessageService(&boxes);
        lib = at("lib.lib");
        ASSERT_TRUE(CreateFragOrModelLib(o1::string(lib), o1::string(kFragmentsLibraryRoot)));
    }
    void TearDown() override {
        SetMessageService(previous);
        ShutDownTreeStore();
    }
    std::u16string at(const char* name) const { return u16(dir.filePath(name)); }
    // A file that cannot be opened gives an empty array, the same as an empty file. The tests take
    // the bytes before and after an operation and compare the two.
    QByteArray bytesOf(const std::u16string& path) const {
        QFile f(QString::fromStdU16String(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Makes the store without building its tree; each test calls BuildTree itself, so it can set
    // up the catalog before that or check the code returned.
    Ref<ILvdStore> open(ICatTree* cat) {
        return Ref<ILvdStore>(new ILvdStore(LibraryImages(true), LibraryImages(false), *cat, nullptr));
    }
    // The root name tells which kind of container the tree accepts; a file with another root is
    // refused when the tree is built.
    TextLibraryCat* catalog(const std::u16string& file, const char16_t* root = kFragmentsLibraryRoot) {
        return new TextLibraryCat(o1::string(file), o1::string(root));
    }
    // Sections and documents made through the store: "S" a section, "S|d=text" a document in it.
    void fill(ILvdStore& s, std::initializer_list<std::u16string> nodes) {
        // Nodes are made in the order given, so the lists name a section before what lies in it.
        // For S|T|b=beta the text is beta, the parent path is S|T and the new name is b.
        for (const std::u16string& n : nodes) {
            const auto eq = n.find(u'=');
            // Without an equals sign find gives npos, and substr then takes the whole text as the
            // path.
            const std::u16string path = n.substr(0, eq);
            const auto bar = path.rfind(u'|');
            TreePath parent = pathOf(bar == std::u16string::npos ? u"" : path.substr(0, bar));
            TreeNodeInit d;
            d.name = bar == std::u16string::npos ? path : path.substr(bar + 1);
            if (eq == std::u16string::npos) {
                d.type = nodeDir;
            } else {
                auto* doc = new TextDocument;
                doc->content = QString::fromStdU16String(n.substr(eq + 1)).toUtf8();
                d.type = nodeFile;
                d.object = new TextVDStore(doc, new VantrelDocInfo(*doc->GetDocInfo()));
                // Gives up the reference held since the document was made; the object stored in
                // the node data goes on using the document.
                doc->Release();
            }
            ASSERT_EQ(s.CreateChildNodeByPath(parent, d, false, true), o1::IOS_OK) << std::string(n.begin(), n.end());
        }
    }
    // Opens the file with a window logic of its own, so the result shows what was written and not
    // what the tested store has in memory. The root's line starts with +, a section's with > and a
    // document's with -, after two spaces for each level. If opening fails, a single line says so,
    // and the comparison fails with a readable text.
    std::vector<std::u16string> listing(const std::u16string& file) {
        outside::vantrel::TreeWindowLogic logic;
        std::vector<std::u16string> out;
        if (!logic.Open(QString::fromStdU16String(file))) return {u"cannot open"};
        for (const QString& line : logic.List()) out.push_back(line.toStdU16String());
        return out;
    }

    QTemporaryDir dir;
    FakeMessageService boxes;
    MessageService* previous = nullptr;
    std::u16string lib;
};

TEST_F(CatalogTest, ANewLibraryHasARootOfSixSpacesAndNoChildren) {
    auto s = open(catalog(lib));
    EXPECT_EQ(s->BuildTree(), o1::IOS_OK);
    EXPECT_EQ(s->Root()->data.name.u16(), u"      ");
    // The node's name is what is shown, while sourceName keeps the name of the container's root
    // entry. The two differ here, so neither can stand in for the other.
    EXPECT_EQ(s->Root()->data.sourceName.u16(), kFragmentsLibraryRoot);
    EXPECT_TRUE(s->Root()->children.empty());
    EXPECT_TRUE(s->CanTreeBeModified());
    // Without a root-name entry the root is named by six spaces too.
    { o1::Catalog bare(o1::string(at("bare.lib")), o1::Catalog::kCreate, o1::EntryName(kFragmentsLibraryRoot)); }
    auto b = open(catalog(at("bare.lib")));
    EXPECT_EQ(b->BuildTree(), o1::IOS_OK);
    EXPECT_EQ(b->Root()->data.name.u16(), u"      ");
}

TEST_F(CatalogTest, OpeningCodesTellWhatIsWrongWithTheFile) {
    // A valid container whose root has another name: opening it succeeds as a file operation, but
    // the tree must refuse it as the wrong kind, with code 16. A missing file gives the ordinary
    // open error instead.
    ASSERT_TRUE(CreateFragOrModelLib(o1::string(at("3d.lib")), o1::string(kModelsLibraryRoot)));
    struct Case {
        const char* file;
        IOS_ERROR_CODE code;
    };
    const Case cases[] = {{"3d.lib", IOS_ERROR_CODE(16)}, {"missing.lib", o1::IOS_OPEN_FAILED}};
    for (const Case& c : cases) {
        auto s = open(catalog(at(c.file)));
        EXPECT_EQ(s->BuildTree(), c.code) << c.file;
        ASSERT_NE(s->Root(), nullptr) << "a root is left whatever the source gave";
    }
    auto* accepting = catalog(at("3d.lib"));
    // The extra root name has to be there before BuildTree, which does the check. With it, the
    // same file that was refused above is accepted.
    accepting->AlternativeRootNames().Add(new o1::string(kModelsLibraryRoot));
    auto s = open(accepting);
    EXPECT_EQ(s->BuildTree(), o1::IOS_OK);
    EXPECT_EQ(s->Root()->data.name.u16(), u"      ");

}

// ConfirmWrite is asked before the container is changed. A refusal makes the call fail, and
// neither the file's bytes nor the nodes in memory may differ afterwards; once it agrees, the same
// creation succeeds and the file is stamped.
TEST_F(CatalogTest, ObserverRefusalMeansNothingIsWrittenAndWritesAreStamped) {
    struct Observer : NullFileObserver {
        bool refuse = false;
        int confirmed = 0, stamped = 0;
        bool ConfirmWrite(const char16_t*) override {
            ++confirmed;
            return !refuse;
        }
        void UpdateFileStamp(const char16_t*, bool) override { ++stamped; }
    } observer;
    // Kept so that it can be put back at the end; the observer is a local object and must not stay
    // installed after the test.
    SyFileObserver* installed = &GetSyFileObserver();
    SetSyFileObserver(&observer);
    auto s = open(catalog(lib));
    s->BuildTree();
    EXPECT_EQ(observer.confirmed, 0) << "reading asks nothing";
    const QByteArray before = bytesOf(lib);
    observer.refuse = true;
    TreePath root;
    TreeNodeInit d;
    EXPECT_EQ(s->CreateChildNodeByPath(root, init(d, nodeDir, u"S"), false, false), o1::IOS_FAILURE);
    EXPECT_EQ(bytesOf(lib), before);
    EXPECT_TRUE(s->Root()->children.empty()) << "a failed write leaves memory as it was";
    observer.refuse = false;
    TreeNodeInit e;
    EXPECT_EQ(s->CreateChildNodeByPath(root, init(e, nodeDir, u"S"), false, false), o1::IOS_OK);
    // A lower bound, because one creation may open the file for writing more than once.
    EXPECT_GE(observer.stamped, 1);
    SetSyFileObserver(installed == &observer ? nullptr : installed);
}

TEST_F(CatalogTest, NodesAreMadeRenamedCommentedAndDeletedFileFirst) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Bolts", u"Bolts|M6=six", u"Bolts|M8=eight", u"Nuts"});
        s->SetCurrentToRoot();
        EXPECT_EQ(s->SetCurrentName(o1::string(u"Крепёж"), false), o1::IOS_OK) << "the root: the root-name entry";
        TreePath nuts = pathOf(u"Nuts");
        ASSERT_TRUE(s->SetCurrentByPath(nuts, freezeKeep));
        // A rename to a sibling's name is refused here and not numbered. Nuts stays current after
        // the failure, so the next rename still applies to it.
        EXPECT_EQ(s->SetCurrentName(o1::string(u"Bolts"), false), o1::IOS_FAILURE) << "two sections of one name";
        EXPECT_EQ(s->SetCurrentName(o1::string(u"Washers"), false), o1::IOS_OK);
        TreePath m8 = pathOf(u"Bolts|M8", true);
        EXPECT_TRUE(s->DeleteNodeByPath(m8));
        // Finding a node ignores case, so m6 leads to the node M6. Deleting then compares the
        // exact name and refuses, which keeps a loosely written path from removing an entry.
        TreePath wrongCase = pathOf(u"Bolts|m6", true);
        EXPECT_FALSE(s->DeleteNodeByPath(wrongCase)) << "the file holds M6, not m6";
        TreePath gone = pathOf(u"Bolts|M10", true);
        EXPECT_FALSE(s->DeleteNodeByPath(gone)) << "a path that stops early deletes nothing";
    }
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+ Крепёж", u"  > Bolts", u"    - M6", u"  > Washers"}));
    // A catalog tree refuses a leaf whose entry has another name than the path's leaf.
    auto* cat = catalog(lib);
    // No store holds this catalog, so the test takes the reference itself and releases it when
    // done.
    cat->AddRef();
    FieldNodeInit data;
    TreePath m6 = pathOf(u"Bolts|m6", true);
    EXPECT_FALSE(cat->DeleteNodeByPath(m6, data));
    // A path without components means the root, which cannot be deleted in this way.
    TreePath empty;
    EXPECT_FALSE(cat->DeleteNodeByPath(empty, data));
    cat->Release();
    // Root, Bolts, M6 and Washers: both refused deletions left the file with the same four lines.
    EXPECT_EQ(listing(lib).size(), 4u);
}

TEST_F(CatalogTest, ReadingWalksSectionsBeforeItemsAndEmptySectionsGoBackUp) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Empty", u"Full", u"Full|a=1"});
    }
    auto* cat = catalog(lib);
    cat->AddRef();
    {
        // Opens the container for reading until the end of the block. The calls inside work on
        // that one open container and keep their position in it.
        AccessBracket outer(*cat, accessRead);
        ASSERT_TRUE(outer.ok());
        {
            // A bracket inside an open one leaves the source open.
            bool opened = false;
            // The outer bracket is already open, so the call succeeds but leaves opened false.
            // Passing that flag to AccessEndToData keeps the inner end from closing the container
            // under the outer bracket.
            EXPECT_EQ(cat->AccessPrepareToData(accessRead, opened), o1::IOS_OK);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(cat->AccessEndToData(opened));
            EXPECT_NE(cat->Container(), nullptr);
            bool writing = false;
            EXPECT_EQ(cat->AccessPrepareToData(accessReadWrite, writing), IOS_ERROR_CODE(8)) << "read-only container";
        }
        FieldNodeInit data;
        ASSERT_TRUE(cat->GetRoot(data));
        ASSERT_TRUE(cat->GetNextChild(data));
        EXPECT_EQ(data.name.u16(), u"Empty");
        // Looking for a child enters the section first. Empty has none, so the container has to
        // step back up to the root; otherwise the sibling search below would start inside Empty
        // and miss Full.
        EXPECT_FALSE(cat->GetNextChild(data));
        EXPECT_EQ(cat->Container()->current(), cat->Container()->root()) << "the container went back up";
        ASSERT_TRUE(cat->GetNextSibling(data));
        EXPECT_EQ(data.name.u16(), u"Full");
        data.Clear();
    }
    // The outer bracket was the one that opened the container, and its end closed it.
    EXPECT_EQ(cat->Container(), nullptr);
    cat->Release();
}

TEST_F(CatalogTest, MissingPathsAreMadeAsDirectoriesWithTheParentCurrent) {
    auto s = open(catalog(lib));
    s->BuildTree();
    TreePath path = pathOf(u"A|B|C");
    // With true the call makes what is missing, then leaves the parent current and cuts the leaf
    // off the caller's path: A|B|C becomes A|B, with B current. The caller can then work on C by
    // name within B.
    ASSERT_TRUE(SetCurrentTreeStoreNode(*s, path, true));
    EXPECT_EQ(path.Count(), 2u) << "the path loses its leaf";
    EXPECT_EQ(s->GetCurrentName().u16(), u"B");
    TreePath full = pathOf(u"A|B|C");
    NodeType type = nodeNone;
    EXPECT_TRUE(s->IsPathExist(full, type));
    EXPECT_EQ(type, nodeDir);
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       ", u"  > A", u"    > B", u"      > C"}));
    // A new path is needed because the first one was shortened. With false the call goes to C
    // itself.
    TreePath again = pathOf(u"A|B|C");
    EXPECT_TRUE(SetCurrentTreeStoreNode(*s, again, false));
    EXPECT_EQ(s->GetCurrentName().u16(), u"C");
}

TEST_F(CatalogTest, CopyAndPasteWithinLibrariesReadTheFileAndMakeNamesUnique) {
    auto* cat = catalog(lib);
    auto s = open(cat);
    s->BuildTree();
    fill(*s, {u"Bolts", u"Bolts|M6=six", u"Bolts|M8=eight"});
    TreePath bolts = pathOf(u"Bolts");
    s->SetCurrentByPath(bolts, freezeKeep);
    // While this flag is false, nodes are read without their documents. Copying needs the
    // documents, so it turns the flag on for its own reading and must put it back afterwards.
    EXPECT_FALSE(s->GetReadLevelFormNode());
    const int before = cat->documentsRead;
    ASSERT_TRUE(s->CopyToBufFromCurrent());
    EXPECT_EQ(cat->documentsRead - before, 2) << "the subtree is read from the file";
    EXPECT_FALSE(s->GetReadLevelFormNode()) << "and the flag is false again";
    s->SetCurrentToRoot();
    RPArray<FieldNodeInit> items;
    ASSERT_TRUE(s->PrepareForInsertFromClip(items, 0));
    // One record for the top of the copied subtree; M6 and M8 come along below it and are not
    // counted. InsertFromClip is given this number.
    ASSERT_EQ(items.Count(), 1u);
    EXPECT_EQ(items[0]->name.u16(), u"Bolts");
    // The current node is the root, which already has a Bolts, so the pasted section becomes
    // Bolts::1 while the names inside it stay as they are.
    ASSERT_TRUE(s->InsertFromClip(int(items.Count())));
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       ", u"  > Bolts", u"    - M6", u"    - M8",
                                                         u"  > Bolts::1", u"    - M6", u"    - M8"}));
    outside::vantrel::TreeWindowLogic copy;
    ASSERT_TRUE(copy.Open(QString::fromStdU16String(lib)));
    // Reads a document out of the copy, since a listing would look the same if the names had been
    // copied without their contents.
    ASSERT_TRUE(copy.Select(QStringLiteral("Bolts::1|M8")));
    EXPECT_EQ(copy.ItemText(), QStringLiteral("eight"));

    // Another kind of file takes nothing from this clipboard.
    auto other = open(new outside::vantrel::ContainerTree(o1::string(at("plain.cat"))));
    { o1::Catalog plain(o1::string(at("plain.cat")), o1::Catalog::kCreate, o1::EntryName(u"Other kind")); }
    // The store was made before its file existed. That works because the file is opened here,
    // after the block above has created and closed it.
    EXPECT_EQ(other->BuildTree(), o1::IOS_OK);
    RPArray<FieldNodeInit> none;
    EXPECT_FALSE(other->PrepareForInsertFromClip(none, 0));
    EXPECT_EQ(none.Count(), 0u);
    // Refused whatever count is passed, because the kind of the target is what decides.
    EXPECT_FALSE(other->InsertFromClip(5));
}

TEST_F(CatalogTest, CuttingTheRootOfACatalogTreeIsRefused) {
    auto s = open(catalog(lib));
    s->BuildTree();
    fill(*s, {u"A", u"A|d=x"});
    TreePath root;
    // Cutting copies to the clipboard first and deletes second. The deletion of the root fails, so
    // the call returns false and the tree stays, but the clipboard has been filled by then.
    EXPECT_FALSE(s->CutToBufByPath(root));
    EXPECT_EQ(s->Root()->children.size(), 1u);
    EXPECT_NE(TreeStoreClipboard(), nullptr) << "read from the file all the same";
    TreePath a = pathOf(u"A");
    EXPECT_TRUE(s->CutToBufByPath(a));
    EXPECT_TRUE(s->Root()->children.empty());
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       "}));
}

// The stack holds the root and then A. Deleting A must not leave its entry pointing at a freed
// node: the first restore pops that entry and stays on B, the second goes to the root.
TEST_F(CatalogTest, SavedPointsToDeletedNodesAreDroppedWithoutMoving) {
    auto s = open(catalog(lib));
    s->BuildTree();
    fill(*s, {u"A", u"B"});
    s->SetCurrentToRoot();
    s->SaveCurrentPoint();
    TreePath a = pathOf(u"A");
    s->SetCurrentByPath(a, freezeKeep);
    s->SaveCurrentPoint();
    ASSERT_TRUE(s->DeleteNodeByPath(a));
    TreePath b = pathOf(u"B");
    s->SetCurrentByPath(b, freezeKeep);
    s->RestoreSavedPointToCurrent(true);
    EXPECT_EQ(s->GetCurrentName().u16(), u"B");
    s->RestoreSavedPointToCurrent(true);
    EXPECT_TRUE(s->IsCurrentRoot()) << "the deleted node's entry was popped";
}

TEST_F(CatalogTest, ItemsWithoutPicturesTakeTheFixedLibraryImagesOnce) {
    // Counts how often the store asks for the indexes of the current node and otherwise behaves as
    // its base class does.
    struct CountingStore : ILvdStore {
        using ILvdStore::ILvdStore;
        int asked = 0;
        void GetImageIndexesFromCurrent(SArray<int>& indexes) override {
            ++asked;
            ILvdStore::GetImageIndexesFromCurrent(indexes);
        }
    };
    Ref<CountingStore> s(new CountingStore(LibraryImages(true), LibraryImages(false), *catalog(lib), nullptr));
    s->BuildTree();
    fill(*s, {u"S", u"S|d=x"});
    // Expected indexes for the root, a section and a document, in the order normal, selected,
    // frozen, frozen selected. The root uses 10 for both frozen states.
    const std::pair<const char16_t*, std::array<int, 4>> cases[] = {
        {u"", {4, 5, 10, 10}}, {u"S", {0, 1, 6, 7}}, {u"S|d", {2, 3, 8, 9}}};
    for (const auto& [path, want] : cases) {
        TreePath p = pathOf(path);
        ASSERT_TRUE(s->SetCurrentByPath(p, freezeKeep));
        const int asked = s->asked;
        EXPECT_EQ(s->GetCurSmallImageIndex(), want[0]);
        EXPECT_EQ(s->GetCurSmallSelImageIndex(), want[1]);
        EXPECT_EQ(s->GetCurBigImageIndex(), want[0]);
        // The first small image asks once and fills the selected index too; the big image asks a
        // second time for its own list. Later calls use the stored indexes.
        EXPECT_EQ(s->asked - asked, 2) << "once for each list";
        EXPECT_EQ(s->GetCurSmallImageIndex(), want[0]);
        EXPECT_EQ(s->asked - asked, 2) << "asking again does not ask the host";
        // Set directly on the node: the stored indexes already include the frozen pair, so another
        // index is chosen from them. It is set back to 0 so that the next path starts unfrozen.
        s->Current()->data.freezeCount = 1;
        EXPECT_EQ(s->GetCurSmallImageIndex(), want[2]);
        EXPECT_EQ(s->GetCurSmallSelImageIndex(), want[3]);
        s->Current()->data.freezeCount = 0;
    }
    ASSERT_NE(s->GetSmallImageList(), nullptr);
    // The table above uses the indexes 0 to 10, which need 11 images.
    EXPECT_EQ(s->GetSmallImageList()->Count(), 11);
    EXPECT_EQ(s->GetBigImageList()->Size(), QSize(32, 32));
}

TEST_F(CatalogTest, ScansVisitEveryNodeAndUpdatingReadsTheFileAgain) {
    auto* cat = catalog(lib);
    auto s = open(cat);
    s->BuildTree();
    fill(*s, {u"S", u"S|a=alpha", u"S|T", u"S|T|b=beta", u"c=gamma"});
    TreePath s1 = pathOf(u"S");
    s->SetCurrentByPath(s1, freezeKeep);
    // Every node with a document, found through the callback; the current node stays.
    struct Pattern : ObjectStore {
        ObjectStore* Clone() const override { return new Pattern; }
    } pattern;
    RPArray<ObjectStore> found;
    // The callback looks at documents, and these are present only when the nodes are read with
    // this flag on.
    s->SetReadLevelFormNode(true);
    // Returning the object puts it into the result, returning null passes over it. Sections have
    // no document, so a, b and c are found and S and T are not.
    const auto withDocument = [](ObjectStore* object, ObjectStore*) -> ObjectStore* {
        auto* store = dynamic_cast<VDStore*>(object);
        return store && store->GetVantrelDocument() ? object : nullptr;
    };
    EXPECT_TRUE(s->ScanTree(found, withDocument, &pattern)) << "the objects are read from the file";
    EXPECT_EQ(found.Count(), 3u);
    // Without a pattern object the scan is refused, even though this callback does not use the
    // pattern.
    EXPECT_FALSE(s->ScanTree(found, withDocument, nullptr));
    EXPECT_EQ(s->GetCurrentName().u16(), u"S");
    PArray<TreePath> items;
    s->ScanTreeAndGetItems(items);
    std::vector<std::u16string> paths;
    for (TreePath* p : items) {
        EXPECT_TRUE(p->IsFile());
        paths.push_back(p->GetPathAsString().u16());
    }
    // Files come before sections at each level: c at the root first, then a in S, and last b in T.
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"c", u"S|a", u"S|T|b"}));
    EXPECT_EQ(s->GetCurrentName().u16(), u"S");

    // Another program's change is seen after UpdateTree.
    {
        // A second store on the same file. Its section U does not appear in the first store's
        // nodes, which still show c and S, until that store reads the file again.
        auto other = open(catalog(lib));
        other->BuildTree();
        fill(*other, {u"U"});
    }
    EXPECT_EQ(s->Root()->children.size(), 2u);
    EXPECT_EQ(s->UpdateTree(), o1::IOS_OK);
    EXPECT_EQ(s->Root()->children.size(), 3u);
    // S was current before the update; the old nodes are replaced, so the current node is the root
    // of the new tree.
    EXPECT_TRUE(s->IsCurrentRoot());
}

TEST_F(CatalogTest, ExternalFileOwnersAreCountedOverSections) {
    auto s = open(catalog(lib));
    s->BuildTree();
    fill(*s, {u"S", u"S|a=1", u"S|b=2", u"c=3"});
    // Starts at -1, so a call that left the count alone would not pass for an answer. The three
    // documents lie at two levels, a and b in S and c at the root.
    int count = -1;
    SPArray<VanDocExternalFileUse> names;
    s->GetExternalFilesNames(count, names, nullptr);
    EXPECT_EQ(count, 3);
}

TEST_F(CatalogTest, ALibraryWrittenHereIsListedByOtherPrograms) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Bolts", u"Bolts|M6=six", u"Nuts"});
    }
    SUITE_REQUIRE_PYTHON_MODULE("olefile", "python3-olefile");
    // The script keeps entries whose path has one part, so M6 inside Bolts is not printed. Sorting
    // by code puts the name that begins with the control character 3 first and Bolts before
    // CAT_TREE_ROOTNAME_FILE.
    const auto run = suite::testing::RunProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import olefile, sys\nole = olefile.OleFileIO(sys.argv[1])\n"
                        "print(sorted('/'.join(e) for e in ole.listdir(storages=True, streams=True) if len(e) == 1))"),
         QString::fromStdU16String(lib)});
    ASSERT_TRUE(run.finished) << run.errors.toStdString();
    EXPECT_EQ(run.output.trimmed(), QByteArray("['\\x03CatalogIndex', 'Bolts', 'CAT_TREE_ROOTNAME_FILE', 'Nuts']"));
    SUITE_REQUIRE_PROGRAM(gsf, "gsf", "libgsf-bin");
    const auto listed = suite::testing::RunProgram(gsf, {QStringLiteral("list"), QString::fromStdU16String(lib)});
    // This tool lists nested entries too, so the document is looked for under its section.
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    EXPECT_TRUE(listed.output.contains("Bolts/M6")) << listed.output.toStdString();
}

// An empty path leaves the container at its root, and a full path leaves it at the last component.
// Null is returned when a component is not found or is empty, as in Bolts||M6.
TEST_F(CatalogTest, LibraryContainersArePositionedByTreePath) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Bolts", u"Bolts|M6=six"});
    }
    struct Case {
        std::u16string path;
        bool found;
    };
    const Case cases[] = {{u"", true}, {u"Bolts", true}, {u"Bolts|M6", true}, {u"Bolts|M7", false},
                          {u"Bolts||M6", false}, {u"Nuts|M6", false}};
    for (const Case& c : cases) {
        // Cleared for each case, so that a message seen below belongs to that case.
        boxes.boxes.clear();
        // The caller owns the returned catalog; the smart pointer closes it at the end of the
        // round and accepts null for the paths not found.
        std::unique_ptr<o1::Catalog> cat(CreateCatalogFromFileForLibrary(o1::string(lib), o1::string(c.path), true, nullptr));
        EXPECT_EQ(cat != nullptr, c.found) << std::string(c.path.begin(), c.path.end());
        EXPECT_TRUE(boxes.boxes.empty()) << "a missing tree path gives no message";
        if (cat && c.path == u"Bolts|M6") {
            ASSERT_NE(cat->current(), nullptr);
            EXPECT_EQ(cat->current()->name().text().u16(), u"M6");
        }
    }
    // The same search on a container that is already open: null for the path with an empty
    // component, the root entry for an empty text.
    o1::Catalog probe(o1::string(lib), o1::Catalog::kRead);
    EXPECT_EQ(SetCatalogPointer(probe, o1::string(u"Bolts||M6"), false, 0), nullptr);
    EXPECT_EQ(SetCatalogPointer(probe, o1::string(u""), false, 0), probe.root());
}

// ---- rebuilding

class RebuildTest : public CatalogTest {};

TEST_F(RebuildTest, ARebuildKeepsTheTreeTheDocumentsAndTheFileMode) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"S", u"S|a=alpha", u"b=beta"});
    }
    const QString file = QString::fromStdU16String(lib);
    // Set before the rebuild, which puts a newly written file in the place of the old one; the new
    // file would otherwise get the default permissions.
    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0640), 0);
    auto s = open(catalog(lib));
    s->BuildTree();
    ASSERT_TRUE(s->AbsorbCatalog());
    struct stat st {};
    ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       ", u"  - b", u"  > S", u"    - a"}));
    outside::vantrel::TreeWindowLogic again;
    ASSERT_TRUE(again.Open(file));
    ASSERT_TRUE(again.Select(QStringLiteral("S|a")));
    EXPECT_EQ(again.ItemText(), QStringLiteral("alpha"));
    // Hidden files are counted too, so a temporary file left by the rebuild would make this 2
    // instead of 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no new file is left beside";
}

TEST_F(RebuildTest, AFailedOrRefusedRebuildLeavesTheFileAsItWas) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"S", u"S|a=alpha", u"S|b=beta"});
    }
    const QByteArray before = bytesOf(lib);
    auto* cat = catalog(lib);
    // The library holds two documents, so a limit of 1 lets the rebuild start writing and then
    // makes it fail part of the way through.
    cat->failWritesAfter = 1;
    auto s = open(cat);
    s->BuildTree();
    EXPECT_FALSE(s->AbsorbCatalog()) << "a document that could not be written fails the rebuild";
    EXPECT_EQ(bytesOf(lib), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Lifts the write failure, so that the next refusal can come from the frozen node alone.
    cat->failWritesAfter = -1;
    TreePath a = pathOf(u"S|a", true);
    s->SetCurrentByPath(a, freezeUp);
    EXPECT_FALSE(s->AbsorbCatalog()) << "a frozen tree is not rebuilt";
    // The refused rebuild must leave the reading flag off; otherwise later walks would load
    // documents nobody asked for.
    EXPECT_FALSE(s->GetReadLevelFormNode());
    EXPECT_EQ(bytesOf(lib), before);
}

TEST_F(RebuildTest, AKilledRebuildLeavesTheFileAsItWas) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"S", u"S|a=alpha", u"S|b=beta", u"S|c=gamma"});
    }
    const QByteArray before = bytesOf(lib);
    // Ends the process right after the second document is written. SIGKILL cannot be caught, so no
    // destructor or cleanup runs, and with three documents the rebuild is caught in the middle.
    struct KilledCat : TextLibraryCat {
        using TextLibraryCat::TextLibraryCat;
        int written = 0;
        bool WriteObjectToCurrent(ObjectStore& object) override {
            const bool ok = TextLibraryCat::WriteObjectToCurrent(object);
            if (++written == 2) ::raise(SIGKILL);
            return ok;
        }
    };
    // The rebuild runs in a child process, so the kill does not take the test program with it; the
    // parent then inspects the file both of them can see.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = open(new KilledCat(o1::string(lib), o1::string(kFragmentsLibraryRoot)));
        s->BuildTree();
        // If the kill does not happen, the child leaves by _exit without running the fixture's
        // teardown, and the parent's check for a signal fails.
        s->AbsorbCatalog();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(bytesOf(lib), before);
    // Root, S and its three documents: the old file is not only unchanged but still readable.
    EXPECT_EQ(listing(lib).size(), 5u);
}

TEST_F(RebuildTest, OptimizeRollsItsRenamesBack) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"S", u"S|a=alpha"});
    }
    // Fails the rename whose number equals failAt. Counting starts at 1, so the default of 0 lets
    // every rename through. The renames that undo a failure are counted as well, but have higher
    // numbers and succeed.
    struct FailingRename : TextLibraryCat {
        using TextLibraryCat::TextLibraryCat;
        int renames = 0, failAt = 0;
        IOS_ERROR_CODE RenameFile(const char16_t* from, const char16_t* to) override {
            if (++renames == failAt) return o1::IOS_ACCESS_DENIED;
            return TextLibraryCat::RenameFile(from, to);
        }
    };
    const QByteArray before = bytesOf(lib);
    // A new catalog for each round, so its rename counter starts at 0 again.
    for (int failAt : {1, 2}) {
        auto* cat = new FailingRename(o1::string(lib), o1::string(kFragmentsLibraryRoot));
        cat->failAt = failAt;
        cat->AddRef();
        EXPECT_FALSE(cat->Optimize()) << failAt;
        EXPECT_EQ(bytesOf(lib), before) << "the file keeps its name and content";
        cat->Release();
    }
    auto* cat = new FailingRename(o1::string(lib), o1::string(kFragmentsLibraryRoot));
    cat->AddRef();
    EXPECT_TRUE(cat->Optimize());
    cat->Release();
    // After a successful run the former file stays beside the new one under this name.
    EXPECT_TRUE(QFile::exists(QString::fromStdU16String(lib + u".bak")));
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       ", u"  > S", u"    - a"}));
}

TEST_F(CatalogTest, ATreeInMemoryReachesItsFileOnlyWhenSaved) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Болты"});
    }
    const QByteArray before = bytesOf(lib);
    outside::vantrel::TreeWindowLogic logic;
    // The second argument asks for a tree in memory, loaded from the file's bytes; without it, as
    // at the end of this test, changes go to the file at once.
    ASSERT_TRUE(logic.Open(QString::fromStdU16String(lib), true)) << logic.Error().toStdString();
    EXPECT_TRUE(logic.InMemory());
    ASSERT_TRUE(logic.Select(QStringLiteral("Болты")));
    ASSERT_TRUE(logic.NewItem(QStringLiteral("М6"), QStringLiteral("six")));
    // An empty path selects the root again, so that the next section is made beside the first one
    // and not inside it.
    ASSERT_TRUE(logic.Select(QString()));
    ASSERT_TRUE(logic.NewSection(QStringLiteral("Гайки")));
    // The changes stay in memory: the tree shows them, the file is as it was.
    EXPECT_EQ(logic.List().size(), 4);
    EXPECT_EQ(bytesOf(lib), before);
    EXPECT_EQ(listing(lib).size(), 2u);
    ASSERT_TRUE(logic.Save()) << logic.Error().toStdString();
    EXPECT_EQ(listing(lib), (std::vector<std::u16string>{u"+       ", u"  > Болты", u"    - М6", u"  > Гайки"}));
    // A tree on its file has nothing to save.
    outside::vantrel::TreeWindowLogic onFile;
    ASSERT_TRUE(onFile.Open(QString::fromStdU16String(lib)));
    EXPECT_FALSE(onFile.Save());
}

TEST_F(CatalogTest, AMemoryContainerIsNewOfTheTreesKindOrMustBeOfIt) {
    TextLibraryCat* fresh = catalog(at("unused.lib"));
    // Called without bytes, this makes an empty container of the catalog's own kind. It has to
    // come before BuildTree, which would otherwise look for a file that does not exist.
    ASSERT_EQ(fresh->OpenInMemory(), o1::IOS_OK);
    auto s = open(fresh);
    EXPECT_EQ(s->BuildTree(), o1::IOS_OK);
    EXPECT_EQ(s->Root()->data.sourceName.u16(), kFragmentsLibraryRoot);
    EXPECT_FALSE(QFile::exists(QString::fromStdU16String(at("unused.lib")))) << "a tree in memory writes no file";
    // Another kind of container in the bytes is refused as a file of it would be.
    ASSERT_TRUE(CreateFragOrModelLib(o1::string(at("3d.lib")), o1::string(kModelsLibraryRoot)));
    const QByteArray models = bytesOf(at("3d.lib"));
    const std::vector<std::uint8_t> image(models.begin(), models.end());
    TextLibraryCat* other = catalog(at("3d.lib"));
    EXPECT_EQ(other->OpenInMemory(&image), IOS_ERROR_CODE(16));
    // Bytes that were refused are not kept, so there is no image to hand out or save.
    EXPECT_TRUE(other->MemoryImage().empty());
    // No store was made for this catalog, so taking and releasing one reference is what frees it.
    other->AddRef();
    other->Release();
}

// ---- the view

TEST_F(CatalogTest, AViewShowsTheStoreWithItsNodeImages) {
    {
        auto s = open(catalog(lib));
        s->BuildTree();
        fill(*s, {u"Болты", u"Болты|М6=six", u"Болты|М8=eight", u"Гайки"});
    }
    outside::vantrel::TreeWindowLogic logic;
    ASSERT_TRUE(logic.Open(QString::fromStdU16String(lib)));
    outside::vantrel::TreeWindow window(logic);
    // Selecting comes before Reload, which expands the view as far as the current node; the row
    // count of the first section and the view's current index below depend on it.
    ASSERT_TRUE(logic.Select(QStringLiteral("Болты|М8")));
    window.Reload();
    window.resize(320, 200);
    window.show();
    auto* model = qobject_cast<TreeStoreModel*>(window.View()->model());
    ASSERT_NE(model, nullptr);
    // The tree's root is itself a row of the model, so the sections are its children and not
    // top-level rows.
    const QModelIndex root = model->index(0, 0);
    EXPECT_EQ(model->rowCount(root), 2);
    const QModelIndex bolts = model->index(0, 0, root);
    EXPECT_EQ(bolts.data().toString(), QStringLiteral("Болты"));
    EXPECT_EQ(model->rowCount(bolts), 2) << "listed when expanded to the current node";
    const QModelIndex nuts = model->index(1, 0, root);
    // This section has no children, so nothing may be left for the view to fetch.
    EXPECT_TRUE(model->canFetchMore(nuts) == false);
    for (const QModelIndex& i : {root, bolts, model->index(1, 0, bolts)}) {
        EXPECT_FALSE(i.data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_FALSE(i.data(TreeStoreModel::SelectedImageRole).value<QPixmap>().isNull());
        EXPECT_EQ(i.data(TreeStoreModel::BigImageRole).value<QPixmap>().size(), QSize(32, 32));
    }
    EXPECT_EQ(window.View()->currentIndex().data().toString(), QStringLiteral("М8"));
    const QImage grab = window.grab().toImage();
    grab.save(QStringLiteral("tree-view.png"));  // kept in the test's folder of the build
    int coloured = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < 40 && x < grab.width(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            // Counts strongly coloured pixels in the leftmost 40 columns, where the node images
            // are. Plain black or grey text has almost no saturation and adds little, so a count
            // above 20 points to images.
            if (c.saturation() > 120) ++coloured;
        }
    EXPECT_GT(coloured, 20) << "the node images are drawn";
    // Renaming through the view goes to the file.
    EXPECT_TRUE(model->setData(model->index(0, 0, model->index(0, 0, model->index(0, 0))), QStringLiteral("М5")));
    window.close();
    EXPECT_EQ(listing(lib)[2], u"    - М5");
}

} // namespace
} // namespace ornil2::testing
