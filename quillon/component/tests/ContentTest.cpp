/*
 * Exercises the static Content registry through the recorder: loading, typing, moving and renaming
 * nodes, then reading, merging and writing the favourites file. A test changes the catalog or the
 * file, calls Content, and checks the result in the registry, in the server's call counts and
 * catalog, or in the session log. Favourites tests call LoadFavorite first, since it creates the
 * root that the tree hangs from. SaveFavorite takes in what others wrote to the file since it was
 * last read or written, and returns whether anything came in.
 */
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/Waiting.h"
#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/ContentFixture.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon {
namespace {

using testing::ContentTest;
using testing::SessionLogLinesWith;

// An OID that is not registered gives 0, the same value GetTypeByOID gives for an unknown type, so
// a node that failed to load shows up as a failed comparison and not as a null dereference.
quint8 typeOf(const char* oid) {
    const AbstractNode* node = Content::GetNodeByOID(QString::fromLatin1(oid));
    return node ? node->NodeType() : 0;
}

// --- Loading -------------------------------------------------------------------------------------------------

TEST_F(ContentTest, FoldersListedChildFirstAllLoadAndTheUserClassificationStaysOut) {
    QStringList pictured;
    // The callback captures a local list by reference, so it has to be taken out again before the
    // test ends; it is installed before load() because pictures are requested while folders load.
    SetLoadNodeImagesFunction([&](AbstractNode& node) { pictured.append(node.OID()); });
    load();
    SetLoadNodeImagesFunction(nullptr);
    // Folders get their pictures as they load; classes only directly under the root (none here).
    EXPECT_TRUE(pictured.contains(QStringLiteral("FLD_BOLTS")));
    EXPECT_FALSE(pictured.contains(QStringLiteral("CLS_BOLT_GOST7798")));
    // The stand-in lists "Болты" before "Крепежные изделия", and that before the root.
    EXPECT_EQ(typeOf("rxFMPack"), ntPartFolder);
    // If folders were typed strictly in the order listed, FLD_BOLTS would have no loaded parent to
    // take its kind from. The right types here mean that parents are found whatever the order.
    EXPECT_EQ(typeOf("FLD_FASTENERS"), ntPartFolder);
    EXPECT_EQ(typeOf("FLD_BOLTS"), ntPartFolder);
    EXPECT_EQ(typeOf("BASE_DCEF9A662B9D4B6E"), ntKTEFolder);
    EXPECT_EQ(typeOf("FLD_KTE_HOLES"), ntKTEFolder);
    EXPECT_EQ(typeOf("A86A9_90A393C3458B476D"), ntTKRFolder);
    EXPECT_EQ(typeOf("A259_9F066DC33FC24FFC"), ntTKRFolder);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("UserClassificationPack")), nullptr);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("FLD_USER_PARTS")), nullptr);
    EXPECT_EQ(typeOf("CLS_BOLT_GOST7798"), ntPartClass);
    EXPECT_EQ(typeOf("CLS_HOLE_ISO273"), ntKTEClass);

    const auto* folder = Content::GetNodeByOID(QStringLiteral("FLD_BOLTS"));
    EXPECT_EQ(folder->IndexID, 3);
    EXPECT_EQ(folder->ParentOID(), "FLD_FASTENERS");
    EXPECT_EQ(folder->InternalName(), "Болты");
    // Looked up in lower case on purpose: OIDs are matched without regard to case, while the node
    // keeps the spelling the server gave.
    const auto* bolt = dynamic_cast<const AbstractPartNode*>(Content::GetNodeByOID(QStringLiteral("cls_bolt_gost7798")));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->ParentOID(), "FLD_BOLTS");
    EXPECT_EQ(bolt->IndexID, 101);
    EXPECT_EQ(bolt->PartType, 1);
    EXPECT_EQ(bolt->MethodCode3D, "M3D_CLS_BOLT_GOST7798");
    EXPECT_EQ(bolt->HasMaterial, 1);
    // The catalog holds a relative picture path; the node holds it joined to the server's storage
    // folder.
    EXPECT_EQ(bolt->ImageFile, storage.path() + QStringLiteral("/Pictures/bolt.jpg"));
    EXPECT_FALSE(bolt->HasLoadedImage);
    // Loaded once per Clear.
    Content::GetAllFolders(state);
    Content::GetNXClasses(state);
    // The second pair of loading calls returned without asking the server, so members 311 and 326
    // stay at one call each.
    EXPECT_EQ(server->count(311), 1);
    EXPECT_EQ(server->count(326), 1);
    Content::Clear();
    EXPECT_TRUE(Content::IsEmpty());
    load();
    EXPECT_EQ(server->count(311), 2);
    // The node the registry let go of is still alive for whoever holds it.
    EXPECT_EQ(bolt->OID(), "CLS_BOLT_GOST7798");
    // Loading after Clear creates a new node for the same OID. A pointer kept across Clear can
    // still be read but is no longer the node the registry returns, so code must look it up again.
    EXPECT_NE(Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")), bolt);
}

TEST_F(ContentTest, ClassUnderAnUnknownFolderIsSkippedWithAWarningAndPathsUseSlashes) {
    // Catalog changes have to come before load(), which reads them. FLD_USER_PARTS is never
    // loaded, so the class moved there has no parent to take a type from and is dropped with one
    // warning.
    catalog().findClass(QStringLiteral("CLS_SCREW_ISO4017"))->folder = QStringLiteral("FLD_USER_PARTS");
    // The C++ literal holds a single backslash; the node's path must come out with a slash in its
    // place.
    catalog().findClass(QStringLiteral("CLS_NUT_GOST5915"))->picture = QStringLiteral("Pictures\\nut.jpg");
    load();
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("CLS_SCREW_ISO4017")), nullptr);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Unknown NodeType: Винт ISO 4017 (CLS_SCREW_ISO4017)|")).size(), 1);
    ASSERT_NE(Content::GetNodeByOID(QStringLiteral("CLS_NUT_GOST5915")), nullptr);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("CLS_NUT_GOST5915"))->ImageFile,
              storage.path() + QStringLiteral("/Pictures/nut.jpg"));
}

TEST_F(ContentTest, NodeTypesOfFoldersAndClasses) {
    load();
    struct Case {
        const char* oid;
        const char* parent;
        bool isClass;
        int type;
    };
    // Some OIDs fix the type themselves: rxFMPack is 2 under any parent, UserClassificationPack is
    // 0, and the KTE and TKR roots are 4 and 6 although they lie under rxFMPack. Otherwise the
    // parent's type decides. A class under a folder of type 2, 4 or 6 becomes 1, 3 or 5; a folder
    // keeps its parent folder's type, and under the class CLS_BOLT_GOST7798 it becomes 2. An
    // unloaded or empty parent gives 0.
    for (const Case& c : {Case{"rxFMPack", "anything", true, 2}, Case{"rxFMPack", "", false, 2},
                          Case{"UserClassificationPack", "rxFMPack", false, 0},
                          Case{"A86A9_90A393C3458B476D", "rxFMPack", false, 6}, Case{"X", "A86A9_90A393C3458B476D", true, 5},
                          Case{"BASE_DCEF9A662B9D4B6E", "rxFMPack", false, 4}, Case{"X", "BASE_DCEF9A662B9D4B6E", true, 3},
                          Case{"X", "rxFMPack", true, 1}, Case{"X", "FLD_BOLTS", false, 2}, Case{"X", "FLD_KTE_HOLES", true, 3},
                          Case{"X", "A259_9F066DC33FC24FFC", false, 6}, Case{"X", "CLS_BOLT_GOST7798", false, 2},
                          Case{"X", "NOT_LOADED", true, 0}, Case{"X", "", false, 0}})
        EXPECT_EQ(Content::GetTypeByOID(QString::fromLatin1(c.oid), QString::fromLatin1(c.parent), c.isClass), c.type)
            << c.oid << " under " << c.parent;
}

// --- Registry ------------------------------------------------------------------------------------------------

TEST_F(ContentTest, AnOidAddedAgainInOtherCaseLeavesTheFirstNode) {
    AbstractNode* first = Content::AddNode(QStringLiteral("B"), QStringLiteral("first"), QString(), ntPartClass);
    Content::AddNode(QStringLiteral("A"), QStringLiteral("a"), QString(), ntPartFolder);
    // NodeIndex is set when a node is added and is not updated by later insertions. "B" keeps 0
    // although "A" now sorts before it and is what GetNode(0) returns, so NodeIndex cannot be used
    // as a current position.
    EXPECT_EQ(first->NodeIndex, 0);
    AbstractNode* second = Content::AddNode(QStringLiteral("b"), QStringLiteral("second"), QString(), ntKTEClass);
    // A duplicate OID still produces a node, but the registry does not take it: lookups keep
    // returning the first one and the count stays at 2. The duplicate gets index 1, the place
    // where "B" now stands.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("b")), first);
    EXPECT_EQ(second->NodeIndex, 1);
    EXPECT_EQ(Content::GetNodesCount(), 2);
    EXPECT_EQ(Content::GetNode(0)->OID(), "A");
    // The per-type list does take the duplicate, so the instance lists and the registry can
    // disagree on which nodes exist.
    EXPECT_EQ(Content::GetKTEInstances().Count(), 1);
    // A type with no node class behind it gives null and a warning instead of an exception, so
    // callers passing a type they did not choose have to check the result.
    EXPECT_EQ(Content::AddNode(QStringLiteral("C"), QStringLiteral("Узел"), QString(), 7), nullptr);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Unknown NodeType: Узел (C)|")).size(), 1);
    // The OID is the text between the prefix and the bracket, matched without regard to case. PART
    // and NEWLOC locations are resolved this way; FAVLOC and KTE ones give null even though "A" is
    // registered.
    EXPECT_EQ(Content::GetNodeByLocation(QStringLiteral("PART:b[1;2]")), first);
    EXPECT_EQ(Content::GetNodeByLocation(QStringLiteral("NEWLOC:A[\nD==1\n]")), Content::GetNode(0));
    EXPECT_EQ(Content::GetNodeByLocation(QStringLiteral("FAVLOC:A[]")), nullptr);
    EXPECT_EQ(Content::GetNodeByLocation(QStringLiteral("KTE:A{[H][1]\r}")), nullptr);
    // Returns whether a node was removed, so repeating the call is harmless and gives false.
    EXPECT_TRUE(Content::DelNodeFromLoaded(QStringLiteral("a")));
    EXPECT_FALSE(Content::DelNodeFromLoaded(QStringLiteral("a")));
}

TEST_F(ContentTest, EmptinessDeletionAndReloadOnDemand) {
    EXPECT_TRUE(Content::IsEmpty());
    Content::LoadFavorite();
    Content::AddNode(QStringLiteral("F1"), QStringLiteral("Избранное 1"), QLatin1String(kFavoriteRootOID), ntFavorite);
    // Favourites do not count as content: with the root and one favourite present the model is
    // still empty, and the first catalog node below changes that.
    EXPECT_TRUE(Content::IsEmpty());

    // Two folders alike in name and contents, differing in type alone, to show that DelChilds
    // treats a lazy folder differently.
    AbstractNode* sets = Content::AddNode(QStringLiteral("SETS"), QStringLiteral("Наборы"), QString(), ntTKRFolder);
    AbstractNode* lazy = Content::AddNode(QStringLiteral("LAZY"), QStringLiteral("Наборы"), QString(), ntTKRLazyFolder);
    AbstractNode* set1 = Content::AddNode(QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("SETS"), ntTKR);
    AbstractNode* set2 = Content::AddNode(QStringLiteral("S2"), QStringLiteral("2"), QStringLiteral("LAZY"), ntTKR);
    EXPECT_FALSE(Content::IsEmpty());
    sets->HasLoadedImage = lazy->HasLoadedImage = true;
    // Both calls reset the folder's picture flag, but children are dropped only for the lazy
    // folder: S1 stays registered, S2 is marked Deleted and can no longer be found.
    Content::DelChilds(QStringLiteral("SETS"));
    EXPECT_FALSE(sets->HasLoadedImage);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("S1")), set1);
    Content::DelChilds(QStringLiteral("LAZY"));
    EXPECT_FALSE(lazy->HasLoadedImage);
    EXPECT_TRUE(set2->Deleted);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("S2")), nullptr);
    EXPECT_FALSE(set1->Deleted);

    AbstractNode* folder = Content::AddNode(QStringLiteral("FF"), QStringLiteral("Папка"), QLatin1String(kFavoriteRootOID),
                                            ntFavoriteFolder);
    AbstractNode* inside = Content::AddNode(QStringLiteral("FI"), QStringLiteral("В папке"), QStringLiteral("FF"), ntFavorite);
    // Deleting a folder marks its children Deleted too, yet only the folder itself leaves the
    // registry. "FI" is still found by its OID, so code that looks up favourites must test Deleted
    // as well as null.
    EXPECT_TRUE(Content::DelNode(*folder, state));
    EXPECT_TRUE(folder->Deleted);
    EXPECT_TRUE(inside->Deleted);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("FF")), nullptr);
    EXPECT_NE(Content::GetNodeByOID(QStringLiteral("FI")), nullptr);
}

TEST_F(ContentTest, NodesMoveOnlyOutsideThemselves) {
    load();
    struct Case {
        const char* node;
        const char* parent;
        bool can;
    };
    // A move is refused when the target is the node itself or lies anywhere below it;
    // CLS_BOLT_GOST7798 is two levels under FLD_FASTENERS, by way of FLD_BOLTS. An unknown target
    // is allowed, as no chain of parents leads from it back to the node. CanMoveNode therefore
    // says nothing about whether the target exists.
    for (const Case& c : {Case{"FLD_FASTENERS", "FLD_FASTENERS", false}, Case{"FLD_FASTENERS", "FLD_BOLTS", false},
                          Case{"FLD_FASTENERS", "CLS_BOLT_GOST7798", false}, Case{"FLD_BOLTS", "FLD_NUTS", true},
                          Case{"FLD_BOLTS", "UNKNOWN", true}, Case{"CLS_BOLT_GOST7798", "rxFMPack", true}})
        EXPECT_EQ(Content::CanMoveNode(QString::fromLatin1(c.node), QString::fromLatin1(c.parent)), c.can)
            << c.node << " into " << c.parent;
}

TEST_F(ContentTest, MovingAClassToAnUnloadedFolderStopsBeforeTheIndexMove) {
    load();
    AbstractNode* bolt = Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798"));
    // A class move changes the node and the server's class first and the index last. The index
    // step needs the target folder loaded, so here it fails: an error is logged and member 320 is
    // never called. The earlier steps are not rolled back, which is why node and catalog both name
    // the new folder.
    Content::MoveNode(QStringLiteral("CLS_BOLT_GOST7798"), QStringLiteral("FLD_USER_PARTS"), state);
    EXPECT_EQ(bolt->ParentOID(), "FLD_USER_PARTS");
    EXPECT_EQ(catalog().findClass(QStringLiteral("CLS_BOLT_GOST7798"))->folder, "FLD_USER_PARTS");
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Error in Cut/Paste|")).size(), 1);
    EXPECT_EQ(server->count(320), 0);

    // A folder moves by the parent's OID: it completes.
    Content::MoveNode(QStringLiteral("FLD_SCREWS"), QStringLiteral("FLD_USER_PARTS"), state);
    // Folders go through member 319, classes through 320, so the two counts tell which kind of
    // move reached the index.
    EXPECT_EQ(server->count(319), 1);
    EXPECT_EQ(catalog().findFolder(QStringLiteral("FLD_SCREWS"))->parent, "FLD_USER_PARTS");
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("FLD_SCREWS"))->ParentOID(), "FLD_USER_PARTS");

    // A class between loaded folders: index move, instantiation, extra-parameter folder.
    Content::MoveNode(QStringLiteral("CLS_NUT_GOST5915"), QStringLiteral("FLD_WASHERS"), state);
    EXPECT_EQ(server->count(320), 1);
    EXPECT_EQ(server->count(334), 1);
    EXPECT_EQ(catalog().findClass(QStringLiteral("CLS_NUT_GOST5915"))->folder, "FLD_WASHERS");
    // Still the one line from the first move: the log is counted from the start of the test, so
    // this shows that the later moves added no error.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Error in Cut/Paste|")).size(), 1);
    // A target that is no folder: nothing happens.
    Content::MoveNode(QStringLiteral("CLS_NUT_GOST5915"), QStringLiteral("CLS_BOLT_GOST7798"), state);
    EXPECT_EQ(Content::GetNodeByOID(QStringLiteral("CLS_NUT_GOST5915"))->ParentOID(), "FLD_WASHERS");
}

TEST_F(ContentTest, RenamingGoesToTheServerAndItsIndex) {
    load();
    AbstractNode& nut = *Content::GetNodeByOID(QStringLiteral("CLS_NUT_GOST5915"));
    // A rename has to reach three places: the node, the server's object, and the index. The index
    // is reached through member 322 for a class and 324 for a folder, and nothing reloads the
    // catalog in between, so a step left out would leave the old name there.
    Content::SetClassName(nut, QStringLiteral("Гайка шестигранная"), state);
    EXPECT_EQ(nut.InternalName(), "Гайка шестигранная");
    EXPECT_EQ(catalog().findClass(QStringLiteral("CLS_NUT_GOST5915"))->name, "Гайка шестигранная");
    EXPECT_EQ(server->count(322), 1);
    AbstractNode& nuts = *Content::GetNodeByOID(QStringLiteral("FLD_NUTS"));
    Content::SetFolderName(nuts, QStringLiteral("Все гайки"), state);
    EXPECT_EQ(catalog().findFolder(QStringLiteral("FLD_NUTS"))->name, "Все гайки");
    EXPECT_EQ(server->count(324), 1);
    EXPECT_EQ(Content::GetObjectName(QStringLiteral("FLD_NUTS"), state), "Все гайки");
}

// --- Favourites ----------------------------------------------------------------------------------------------

struct FavoriteShape {
    // One favourite reduced to what can be compared before and after a reload.
    QString name;
    // The parent is kept by name because loading hands out new OIDs, so an OID from before a
    // reload matches nothing afterwards.
    QString parentName;
    int type;
    QString location;
    int targetType;
};

// Lists the favourites in instance order, starting with the root. A parent that is not registered
// is shown by its raw OID, which is how the root comes out as "Избранное" under "NULL". Nodes
// marked Deleted are not filtered out, so a test that deletes favourites without reloading needs
// its own filter.
std::vector<FavoriteShape> favoritesTree() {
    std::vector<FavoriteShape> shape;
    FavInstances& favs = Content::GetFavInstances();
    for (int i = 0; i < favs.Count(); ++i) {
        const FavoriteNode& node = favs.GetNode(i);
        const AbstractNode* parent = Content::GetNodeByOID(node.ParentOID());
        shape.push_back({node.InternalName(), parent ? parent->InternalName() : node.ParentOID(), node.NodeType(),
                         node.Location, node.FavNodeType});
    }
    return shape;
}

class FavoritesTest : public ContentTest {
protected:
    // Adds a favourite or favourites folder under a new GUID, so equal names never clash in the
    // registry. The cast holds for the two favourite types alone: for another type AddNode returns
    // a different node class, or null. The location is set afterwards because AddNode does not
    // take one. The reference must not be used after the next LoadFavorite, which replaces the
    // nodes.
    FavoriteNode& add(const QString& name, const QString& parentOID, quint8 type, const QString& location = {}) {
        auto* node = static_cast<FavoriteNode*>(Content::AddNode(CreateGuidString(), name, parentOID, type));
        node->Location = location;
        return *node;
    }
};

TEST_F(FavoritesTest, SavedTreeLoadsTheSameWithNewOids) {
    // The catalog is loaded first so that favourites can later look up the class or folder they
    // point at.
    load();
    Content::LoadFavorite();
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|LOAD FAVORITE: FILE DOES NOT EXISTS|")).size(), 1);
    // A missing file is an ordinary start, logged as an event; the tree then consists of the root
    // alone.
    ASSERT_EQ(Content::GetFavInstances().Count(), 1);
    FavoriteNode& folder = add(QStringLiteral("Болты"), QLatin1String(kFavoriteRootOID), ntFavoriteFolder, QStringLiteral("folder"));
    FavoriteNode& sub = add(QStringLiteral("Мелкие"), folder.OID(), ntFavoriteFolder);
    add(QStringLiteral("М8х40"), sub.OID(), ntFavorite,
        QStringLiteral("FAVLOC:CLS_BOLT_GOST7798[Основные параметры{[Резьба]Диаметр резьбы##@8##@}$$&]"));
    // This location contains \x01, the same character that separates the fields of a line in the
    // file. It has to come back unchanged, which the comparison of locations below checks.
    add(QStringLiteral("Гайка"), folder.OID(), ntFavorite, QStringLiteral("PART:CLS_NUT_GOST5915[8;\x01;x]"));
    add(QStringLiteral("Папка болтов"), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:FLD_BOLTS[]"));
    // A copy, because the node behind the reference is replaced by the reload.
    const QString oldOid = folder.OID();
    const std::vector<FavoriteShape> before = favoritesTree();
    Content::SaveFavorite();

    QFile file(Content::FavoritesFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16. The file is also decoded by iconv, so
    // the check does not rest on the same code that wrote it.
    EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xFE", 2));
    file.close();
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16"), QStringLiteral("-t"),
                                          QStringLiteral("UTF-8"), Content::FavoritesFileName()});
    ASSERT_TRUE(iconv.waitForFinished(suite::testing::kDeadlineMs));
    EXPECT_EQ(iconv.exitCode(), 0);
    // The fields are name, location, kind, number and parent number, each closed by \x01. "Мелкие"
    // has an empty location, kind 1 for a folder, number 2, and parent 1, which is "Болты". The
    // literal is split before each digit because a C++ hex escape would otherwise swallow the
    // digit that follows it.
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput()).contains(QStringLiteral("Мелкие\x01\x01" "1\x01" "2\x01" "1\x01")));

    Content::LoadFavorite();
    const std::vector<FavoriteShape> after = favoritesTree();
    // Asserted, as the loop indexes both lists with one counter.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].parentName, before[i].parentName) << qPrintable(after[i].name);
        EXPECT_EQ(after[i].type, before[i].type);
        EXPECT_EQ(after[i].location, before[i].location);
    }
    EXPECT_EQ(Content::GetNodeByOID(oldOid), nullptr);
    // Favourites saved without a picture learn their target's type from the loaded class.
    EXPECT_EQ(after[3].targetType, ntPartClass);
    // The instances run root 0, "Болты" 1, "Мелкие" 2, "М8х40" 3, "Гайка" 4, "Папка болтов" 5. So
    // 3 points at a class and 5 at a folder.
    EXPECT_EQ(after[5].targetType, ntPartFolder);
    EXPECT_EQ(Content::GetFavInstances().GetNode(3).ImageFile, storage.path() + QStringLiteral("/Pictures/bolt.jpg"));
}

TEST_F(FavoritesTest, DeletedFoldersAndOrphansOnSave) {
    Content::LoadFavorite();
    FavoriteNode& gone = add(QStringLiteral("Удаляемая"), QLatin1String(kFavoriteRootOID), ntFavoriteFolder);
    add(QStringLiteral("В удаляемой"), gone.OID(), ntFavorite, QStringLiteral("PART:X[]"));
    FavoriteNode& kept = add(QStringLiteral("Оставшаяся"), QLatin1String(kFavoriteRootOID), ntFavoriteFolder);
    FavoriteNode& orphan = add(QStringLiteral("Сирота"), kept.OID(), ntFavorite, QStringLiteral("PART:Y[]"));
    add(QStringLiteral("Последняя"), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:Z[]"));
    // Takes the favourite inside along with the folder, so neither may appear in the saved file.
    ASSERT_TRUE(Content::DelNode(gone, state));
    // The orphan's folder leaves the registry without being deleted: the orphan goes under the root.
    Content::DelNodeFromLoaded(kept.OID());
    (void)orphan;
    Content::SaveFavorite();
    const QStringList lines = ReadUtf16Lines(Content::FavoritesFileName());
    // Five favourites were added: the deleted folder and its child drop out, and the folder taken
    // from the registry, the orphan and the last one remain.
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join('\n'));
    // The number 4 is the orphan's place among all instances (root 0, deleted pair 1 and 2, kept
    // folder 3), not its line in the file, so numbers may have gaps. Parent -1 puts it under the
    // root, since its folder could not be found.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Сирота\x01PART:Y[]\x01" "0\x01" "4\x01-1\x01")));
    Content::LoadFavorite();
    // After loading, the order is root 0, "Оставшаяся" 1, orphan 2.
    EXPECT_EQ(favoritesTree()[2].parentName, "Избранное");
    EXPECT_EQ(favoritesTree().back().name, "Последняя");
}

// Two sessions keep one favourites file and save in turn, twice each: what the other session wrote since this one
// last read or wrote the file (a favourite added into a folder, a favourite deleted, a folder with a favourite made,
// then one more favourite and one deleted) stays and is this session's own from then on (its tree shows it, its next
// save keeps it), and this session's own changes (a favourite added, one deleted, each time) are made over it;
// nothing either session changed is lost, and a favourite this session keeps stays the node it was.
TEST_F(FavoritesTest, TwoSessionsKeepEachOthersChanges) {
    const QChar f(1);
    // Builds one line as the file stores it, every field closed by \x01: name, location, 1 for a
    // folder or 0 for a favourite, the line's own number, and its parent's number, with 0 for the
    // root. "М8" with number 2 and parent 1 lies in "Болты".
    const auto line = [&](const QString& name, const QString& location, int flags, int number, int parent) {
        return name + f + location + f + QString::number(flags) + f + QString::number(number) + f +
               QString::number(parent) + f;
    };
    using Tree = std::vector<std::pair<QString, QString>>;
    // The favourites the session holds (name and folder), in order of their names.
    const auto tree = [] {
        // Differs from favoritesTree in skipping Deleted nodes, since this session deletes
        // favourites without reloading, and in sorting, since a merge may order the nodes
        // differently.
        Tree shape;
        FavInstances& favs = Content::GetFavInstances();
        for (int i = 0; i < favs.Count(); ++i)
            if (const FavoriteNode& node = favs.GetNode(i); !node.Deleted) {
                const AbstractNode* parent = Content::GetNodeByOID(node.ParentOID());
                shape.emplace_back(node.InternalName(), parent ? parent->InternalName() : node.ParentOID());
            }
        std::sort(shape.begin(), shape.end());
        return shape;
    };
    const auto sorted = [](Tree shape) {
        std::sort(shape.begin(), shape.end());
        return shape;
    };
    QDir().mkpath(GetAppDataPath());
    // The other session is played by writing the file directly, behind the back of the model.
    WriteUtf16Lines(Content::FavoritesFileName(),
                    {line(QStringLiteral("Болты"), QStringLiteral("folder"), 1, 1, 0),
                     line(QStringLiteral("М8"), QStringLiteral("PART:A[]"), 0, 2, 1),
                     line(QStringLiteral("Гайка"), QStringLiteral("PART:B[]"), 0, 3, 0)});
    Content::LoadFavorite();
    // The root and the three lines. Positions follow the lines: 1 is "Болты", 2 is "М8", 3 is
    // "Гайка".
    ASSERT_EQ(Content::GetFavInstances().Count(), 4);
    FavoriteNode& bolts = Content::GetFavInstances().GetNode(1);
    // "М8" is deleted here but still stands in the file the other session writes below. The save
    // must not take it for a new favourite and bring it back.
    Content::DelNode(Content::GetFavInstances().GetNode(2), state);
    FavoriteNode& m10 = add(QStringLiteral("М10"), bolts.OID(), ntFavorite, QStringLiteral("PART:E[]"));
    // The other session, meanwhile: a favourite into the folder, "Гайка" deleted, a folder with a favourite.
    WriteUtf16Lines(Content::FavoritesFileName(),
                    {line(QStringLiteral("Болты"), QStringLiteral("folder"), 1, 1, 0),
                     line(QStringLiteral("М8"), QStringLiteral("PART:A[]"), 0, 2, 1),
                     line(QStringLiteral("М12"), QStringLiteral("PART:C[]"), 0, 3, 1),
                     line(QStringLiteral("Шайбы"), QStringLiteral("folder"), 1, 4, 0),
                     line(QStringLiteral("Шайба 8"), QStringLiteral("PART:D[]"), 0, 5, 4)});
    // True, because lines of the other session came in; that tells the caller that the tree has
    // changed.
    EXPECT_TRUE(Content::SaveFavorite());
    // Traced from the three lines at the start: "М8" is gone because this session deleted it,
    // "Гайка" because the other did. "М10" is this session's addition; "М12", "Шайбы" and "Шайба
    // 8" are the other's.
    const Tree merged = sorted({{QStringLiteral("Избранное"), QStringLiteral("NULL")},
                      {QStringLiteral("Болты"), QStringLiteral("Избранное")},
                      {QStringLiteral("М12"), QStringLiteral("Болты")},
                      {QStringLiteral("М10"), QStringLiteral("Болты")},
                      {QStringLiteral("Шайбы"), QStringLiteral("Избранное")},
                      {QStringLiteral("Шайба 8"), QStringLiteral("Шайбы")}});
    // The session holds what it wrote, the other session's favourites with its own, and its own are the nodes
    // they were.
    EXPECT_EQ(tree(), merged);
    EXPECT_EQ(Content::GetNodeByOID(m10.OID()), &m10);
    EXPECT_EQ(Content::GetNodeByOID(bolts.OID()), &bolts);
    EXPECT_EQ(m10.ParentOID(), bolts.OID());

    // Saved again with nothing new: nothing comes in.
    EXPECT_FALSE(Content::SaveFavorite());
    // The other session's second turn, over what this one wrote: "Винт" into "Шайбы", "Шайба 8" deleted.
    QStringList theirs = ReadUtf16Lines(Content::FavoritesFileName());
    // The name is matched together with its separator, so the folder "Шайбы" is left alone.
    theirs.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("Шайба 8\x01")); });
    // The save may have numbered the folders anew, so the number of "Шайбы" is read from its line
    // instead of being taken as the 4 written earlier. Section 3 is the fourth field.
    const QString washersLine = theirs.filter(QRegularExpression(QStringLiteral("^Шайбы\x01"))).value(0);
    // The number 99 just has to differ from those already used in the file.
    theirs.append(line(QStringLiteral("Винт"), QStringLiteral("PART:F[]"), 0, 99, washersLine.section(f, 3, 3).toInt()));
    WriteUtf16Lines(Content::FavoritesFileName(), theirs);
    // This session's second turn: "М16" into "Шайбы", "М12" deleted.
    FavoriteNode* washers = nullptr;
    FavoriteNode* m12 = nullptr;
    // Nodes that came in with the merge are found by name, as the test never held a reference to
    // them. Deleted nodes are passed over because they can still be in the list.
    for (int i = 0; i < Content::GetFavInstances().Count(); ++i) {
        FavoriteNode& node = Content::GetFavInstances().GetNode(i);
        if (node.Deleted)
            continue;
        if (node.InternalName() == QStringLiteral("Шайбы"))
            washers = &node;
        if (node.InternalName() == QStringLiteral("М12"))
            m12 = &node;
    }
    ASSERT_NE(washers, nullptr);
    ASSERT_NE(m12, nullptr);
    Content::DelNode(*m12, state);
    add(QStringLiteral("М16"), washers->OID(), ntFavorite, QStringLiteral("PART:G[]"));
    EXPECT_TRUE(Content::SaveFavorite());
    // "М12" is dropped by this session and "Шайба 8" by the other, while "Винт" and "М16" both
    // land in "Шайбы", one from each side.
    const Tree both = sorted({{QStringLiteral("Избранное"), QStringLiteral("NULL")},
                              {QStringLiteral("Болты"), QStringLiteral("Избранное")},
                              {QStringLiteral("М10"), QStringLiteral("Болты")},
                              {QStringLiteral("Шайбы"), QStringLiteral("Избранное")},
                              {QStringLiteral("Винт"), QStringLiteral("Шайбы")},
                              {QStringLiteral("М16"), QStringLiteral("Шайбы")}});
    EXPECT_EQ(tree(), both);
    // Reading the file afresh must give the same tree, so what the session holds and what it wrote
    // agree.
    Content::LoadFavorite();
    EXPECT_EQ(tree(), both);
}

// A favourites file too large to load that cannot be set aside either (its folder is not the user's to change) is
// left as it is: the user is told that changes will not be kept, and no save writes over it.
TEST_F(FavoritesTest, AFileTooLargeThatCannotBeSetAsideIsNeverWrittenOver) {
    // Directory permissions do not hold back root, so under root the file could be set aside after
    // all and the case would not arise.
    SUITE_RUN_UNPRIVILEGED();
    const QString folder = GetAppDataPath();
    QDir().mkpath(folder);
    const QString file = Content::FavoritesFileName();
    QFile big(file);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is enough; resize sets the length without the test having to write
    // the data.
    ASSERT_TRUE(big.resize(kFavoritesMaxBytes + 1));
    big.close();
    // Without write permission on the folder its entries cannot be renamed, replaced or removed,
    // while the file itself can still be opened and read.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Content::LoadFavorite();
    // The root alone: nothing of the oversized file was taken in.
    EXPECT_EQ(Content::GetFavInstances().Count(), 1);
    EXPECT_TRUE(Content::TakeFavoritesNotice().endsWith(QStringLiteral("Изменения избранного не будут сохранены.")));
    add(QStringLiteral("Болт"), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:CLS_BOLT_GOST7798[]"));
    // An EXPECT, not an ASSERT, so that a failure here does not skip restoring the permissions
    // below.
    EXPECT_THROW(Content::SaveFavorite(), Error);
    // The folder must be writable again before the test ends, or the file could not be removed
    // afterwards.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(QFileInfo(file).size(), kFavoritesMaxBytes + 1);
}

// Favourites more than the file holds are not written: the loading would refuse the file; the file before stays.
TEST_F(FavoritesTest, FavouritesMoreThanTheFileHoldsAreNotWritten) {
    Content::LoadFavorite();
    add(QStringLiteral("Первый"), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:CLS_BOLT_GOST7798[]"));
    Content::SaveFavorite();
    const QStringList before = ReadUtf16Lines(Content::FavoritesFileName());
    // The one favourite makes one line, as the root is not written. These lines are the reference
    // for the last check.
    ASSERT_EQ(before.size(), 1);
    // Together with "Первый" this makes 20001 entries, one over the limit of 20000. At 2 MB the
    // size is far below its own limit of 16 MB, so the number of entries alone causes the refusal.
    for (int i = 0; i < kFavoritesMaxEntries; ++i)
        add(QStringLiteral("Болт %1").arg(i), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:CLS_BOLT_GOST7798[]"));
    // Caught by hand, because the message with its counts and sizes is checked as well as the
    // throw.
    try {
        Content::SaveFavorite();
        ADD_FAILURE() << "saved";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Избранное слишком велико для файла (20001 записей, 2 МБ; допустимо не "
                                                  "более 20000 записей и 16 МБ)"));
    }
    EXPECT_EQ(ReadUtf16Lines(Content::FavoritesFileName()), before);
}

TEST_F(FavoritesTest, WindowsCodePageFileAndADamagedLine) {
    // These bytes carry no byte order mark, so the loader has to recognise the Windows code page
    // by itself. The third line has "x" where the kind should be a number; the others are sound,
    // with parent -1 for the root.
    const QByteArray ansi = testing::Cp1251ByIconv(QStringLiteral("Папка\x01" "folder\x01" "1\x01" "1\x01-1\x01\r\n"
                                                             "Болт\x01PART:A[1]\x01" "0\x01" "2\x01" "1\x01\r\n"
                                                             "Сломанная\x01PART:B[]\x01x\x01" "3\x01-1\x01\r\n"
                                                             "После\x01PART:C[]\x01" "0\x01" "4\x01-1\x01\r\n"));
    QDir().mkpath(GetAppDataPath());
    QFile file(Content::FavoritesFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ansi);
    file.close();
    Content::LoadFavorite();
    const std::vector<FavoriteShape> tree = favoritesTree();
    // The root plus three of the four lines. Asserted because the checks below index up to 3.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[1].name, "Папка");
    EXPECT_EQ(tree[2].name, "Болт");
    EXPECT_EQ(tree[2].parentName, "Папка");
    EXPECT_EQ(tree[3].name, "После") << "the line after the damaged one is read";
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|ERROR IN LOAD FAVORITE: \"x\" is not a valid favourite kind|")).size(), 1);
    // Lines are counted from 1 and named with the favourite's name, so the user can find the
    // damaged one.
    EXPECT_TRUE(Content::TakeFavoritesNotice().contains(QStringLiteral("повреждены строки: 3 («Сломанная»)")));
    // A parent number no earlier line has is damage too.
    file.open(QIODevice::WriteOnly);
    // The byte order mark is part of the text here. Opening for writing has emptied the file, so
    // this is its one line, and its parent 9 names a folder that does not exist.
    file.write(EncodeUtf16Le(QStringLiteral("\xFEFFОдна\x01PART:A[]\x01" "0\x01" "1\x01" "9\x01\r\n")));
    file.close();
    Content::LoadFavorite();
    // A favourite without a valid folder is left out, not moved under the root, so the root stands
    // alone.
    EXPECT_EQ(Content::GetFavInstances().Count(), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("ERROR IN LOAD FAVORITE: Favourite folder 9")).size(), 1);
}

// A favourites file written by hand: seven favourites and folders, a damaged line among them (its kind is no number),
// a damaged folder and a favourite in it (whose folder therefore names no line read). The user is told which lines
// are damaged; everything else is read, the lines after the damaged ones too; a change saved writes the file with
// every line it had, the damaged ones as they were, and a folder the session makes never takes the number of the
// damaged one (its favourite would load into that folder).
TEST_F(FavoritesTest, DamagedLinesAreNamedKeptAndTheLinesAfterThemRead) {
    const QChar f(1);
    // The kind is passed as text so that values that are not numbers, such as "x" and "1?", can be
    // written.
    const auto line = [&](const QString& name, const QString& location, const QString& flags, int number, int parent) {
        return name + f + location + f + flags + f + QString::number(number) + f + QString::number(parent) + f;
    };
    const QStringList good{line(QStringLiteral("Болты"), QStringLiteral("folder"), QStringLiteral("1"), 1, 0),
                           line(QStringLiteral("М8"), QStringLiteral("PART:A[]"), QStringLiteral("0"), 2, 1),
                           line(QStringLiteral("М10"), QStringLiteral("PART:B[]"), QStringLiteral("0"), 4, 1),
                           line(QStringLiteral("Гайки"), QStringLiteral("folder"), QStringLiteral("1"), 5, 0),
                           line(QStringLiteral("М8 гайка"), QStringLiteral("PART:C[]"), QStringLiteral("0"), 6, 5),
                           line(QStringLiteral("Шайба"), QStringLiteral("PART:D[]"), QStringLiteral("0"), 9, 0),
                           line(QStringLiteral("Винт"), QStringLiteral("PART:E[]"), QStringLiteral("0"), 10, 5)};
    // Three kinds of damage: a favourite with an unreadable kind, a folder with an unreadable
    // kind, and a sound line whose parent 7 is that folder. The last counts as damaged only
    // because the folder before it was not read.
    const QStringList damaged{line(QStringLiteral("Сломанная"), QStringLiteral("PART:X[]"), QStringLiteral("x"), 3, 1),
                              line(QStringLiteral("Битая папка"), QStringLiteral("folder"), QStringLiteral("1?"), 7, 0),
                              line(QStringLiteral("В битой"), QStringLiteral("PART:Y[]"), QStringLiteral("0"), 8, 7)};
    QDir().mkpath(GetAppDataPath());
    // The damaged lines are placed third, seventh and eighth, so here the line numbers in the
    // notice equal the numbers stored in the lines themselves.
    WriteUtf16Lines(Content::FavoritesFileName(), {good[0], good[1], damaged[0], good[2], good[3], good[4], damaged[1],
                                                   damaged[2], good[5], good[6]});
    Content::LoadFavorite();
    QStringList names;
    for (const FavoriteShape& shape : favoritesTree())
        names << shape.name + u'/' + shape.parentName;
    // The root and the seven good lines, each in its own folder: lines after the damaged ones
    // still find the right parent by number.
    EXPECT_EQ(names.join(u", ").toStdString(),
              "Избранное/NULL, Болты/Избранное, М8/Болты, М10/Болты, Гайки/Избранное, М8 гайка/Гайки, Шайба/Избранное, "
              "Винт/Гайки");
    // Taken right after loading, so that the notice checked at the end of the test can come only
    // from the later save and load.
    const QString notice = Content::TakeFavoritesNotice();
    EXPECT_TRUE(notice.contains(QStringLiteral("повреждены строки: 3 («Сломанная»), 7 («Битая папка»), 8 («В битой»)")))
        << notice.toStdString();

    // This folder must not be given number 7 on saving. The damaged lines keep their numbers, and
    // "В битой" still names 7 as its parent.
    FavoriteNode& folder = add(QStringLiteral("Новая"), QLatin1String(kFavoriteRootOID), ntFavoriteFolder);
    add(QStringLiteral("Болт"), folder.OID(), ntFavorite, QStringLiteral("PART:F[]"));
    Content::SaveFavorite();
    const QStringList written = ReadUtf16Lines(Content::FavoritesFileName());
    // Seven good lines, three damaged ones and the two just added.
    EXPECT_EQ(written.size(), 12) << written.join(u'\n').toStdString();
    // Compared as whole lines, so the damaged text, its numbers and its separators must all be
    // unchanged.
    for (const QString& kept : damaged)
        EXPECT_TRUE(written.contains(kept)) << "lost: " << kept.toStdString();
    // Exactly one line per name: nothing lost and nothing written twice. The pattern includes the
    // separator after the name, so "М8" does not also match "М8 гайка".
    for (const QString& name : {QStringLiteral("Болты"), QStringLiteral("М8"), QStringLiteral("М10"), QStringLiteral("Гайки"), QStringLiteral("М8 гайка"), QStringLiteral("Шайба"), QStringLiteral("Винт"),
                                QStringLiteral("Новая"), QStringLiteral("Болт")})
        EXPECT_EQ(written.filter(QRegularExpression(u'^' + name + f)).size(), 1) << name.toStdString();

    Content::LoadFavorite();
    names.clear();
    for (const FavoriteShape& shape : favoritesTree())
        names << shape.name + u'/' + shape.parentName;
    // The root, the seven good favourites and the two new ones; the damaged lines are kept in the
    // file but stay out of the tree.
    EXPECT_EQ(names.size(), 10) << names.join(u", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Болт/Новая")));
    EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^В битой/"))).isEmpty())
        << "the damaged folder's favourite went into another folder";
    // The damaged lines are still in the file, so each load reports them again.
    EXPECT_TRUE(Content::TakeFavoritesNotice().contains(QStringLiteral("«Битая папка»")));
}

// While a session is open another program adds a favourite and a damaged line to the file: the session's next save
// keeps both (the favourite becomes the session's own, the damaged line stays as it was written) and names the
// damaged line to the user.
TEST_F(FavoritesTest, LinesAnotherProgramAddsWhileASessionIsOpenStayInTheFile) {
    // Also provides the python3 variable that is passed to start below.
    SUITE_REQUIRE_PROGRAM(python3, "python3", "python3");
    QDir().mkpath(GetAppDataPath());
    WriteUtf16Lines(Content::FavoritesFileName(),
                    {QStringLiteral("Болты\x01" "folder\x01" "1\x01" "1\x01" "0\x01"),
                     QStringLiteral("М8\x01PART:A[]\x01" "0\x01" "2\x01" "1\x01")});
    Content::LoadFavorite();
    // A change of this session's own, unsaved while the other program writes, so the save has both
    // sides to bring together.
    add(QStringLiteral("Мой"), QLatin1String(kFavoriteRootOID), ntFavorite, QStringLiteral("PART:B[]"));
    QProcess other;
    // The script appends in binary and encodes as utf-16-le, which adds no byte order mark; the
    // file already has one at its start, and a second in the middle would become part of a name.
    // The doubled backslashes leave the escapes to Python, where \x takes exactly two digits, so
    // \x010 is the separator followed by 0 and needs no splitting as in C++.
    other.start(python3, {QStringLiteral("-c"),
                          QStringLiteral("import sys\n"
                                         "lines = ['Чужой\\x01PART:C[]\\x010\\x013\\x011\\x01',\n"
                                         "         'Чужой битый\\x01PART:D[]\\x01z\\x014\\x010\\x01']\n"
                                         "with open(sys.argv[1], 'ab') as f:\n"
                                         "    f.write(''.join(l + '\\r\\n' for l in lines).encode('utf-16-le'))\n"),
                          Content::FavoritesFileName()});
    // The save must not start before the other program has finished writing, and the exit code
    // means something only after that.
    ASSERT_TRUE(other.waitForFinished(suite::testing::kDeadlineMs));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    EXPECT_TRUE(Content::SaveFavorite()) << "another program's favourite came in";
    const QStringList written = ReadUtf16Lines(Content::FavoritesFileName());
    // Two lines from the start, "Мой", and the two appended ones.
    EXPECT_EQ(written.size(), 5) << written.join(u'\n').toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Чужой битый\x01PART:D[]\x01z\x01" "4\x01" "0\x01")));
    // The separator after the name keeps "Чужой битый" out of this count, and the brackets are
    // escaped because they would otherwise form a character class.
    EXPECT_EQ(written.filter(QRegularExpression(QStringLiteral("^Чужой\x01PART:C\\[\\]\x01"))).size(), 1);
    EXPECT_EQ(written.filter(QRegularExpression(QStringLiteral("^Мой\x01"))).size(), 1);
    bool theirs = false;
    // The appended line has parent 1, which is the number of "Болты" in the file.
    for (const FavoriteShape& shape : favoritesTree())
        theirs = theirs || (shape.name == QStringLiteral("Чужой") && shape.parentName == QStringLiteral("Болты"));
    EXPECT_TRUE(theirs) << "the other program's favourite is the session's";
    const QString notice = Content::TakeFavoritesNotice();
    // The damaged line is the fourth in the file as the save found it: "Болты", "М8", "Чужой",
    // "Чужой битый". The wording differs from the notice after loading, so the user can tell that
    // another program wrote it.
    EXPECT_TRUE(notice.contains(QStringLiteral("другой программой записаны поврежденные строки: 4 («Чужой битый»)")))
        << notice.toStdString();
}

}  // namespace
}  // namespace quillon
