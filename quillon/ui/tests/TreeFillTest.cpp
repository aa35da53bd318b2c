/*
 * Checks which nodes of the content model end up in the browser's tree. Before each test the
 * fixture builds one small catalog in the global Content, and the tests then vary the node type
 * mask, the part type set and the session's document passed to FillTree. The result is read back
 * through texts(), which turns the tree into indented lines, or through lookups by OID.
 */
#include "quillon/ui/ContentTree.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// A content model built by hand: the roots, folders and classes of a test.
class UiTreeFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        Content::GlobalInit();
        // Content is shared by the whole process, unlike the fixture's own members, so it is
        // emptied before the catalog is built.
        Content::Clear();
        folder("rxFMPack", "Стандартные изделия", "");
        folder("F_BOLTS", "Болты", "rxFMPack");
        folder("F_EMPTY", "Пустая", "rxFMPack");
        folder("F_NESTED", "Вложенная", "rxFMPack");
        folder("F_NESTED_EMPTY", "Пустая внутри", "F_NESTED");
        // Its parent is the text NULL, so it does not hang under rxFMPack, the root given to each
        // fill.
        folder("F_STRAY", "Сама по себе", "NULL");
        klass("C_BOLT", "Болт", "F_BOLTS", "M2", "M3");
        klass("C_HIDDEN", "Под удаленной", "F_STRAY", "M2", "M3");
        folder("BASE_DCEF9A662B9D4B6E", "КЭ", "rxFMPack", ntKTEFolder);
        folder("F_CHAMFERS", "Фаски", "BASE_DCEF9A662B9D4B6E", ntKTEFolder);
        // The dash stands where other classes name a 3D method; this one has only its 2D method.
        klass("C_CHAMFER", "Фаска 45°", "F_CHAMFERS", "M2_CH", "-", ntKTEClass);
        auto* root = static_cast<FavoriteNode*>(Content::AddNode(QStringLiteral("FAVORITE_ROOT"), QStringLiteral("Избранное"),
                                                                 QStringLiteral("NULL"), ntFavoriteFolder));
        root->Location = QStringLiteral("folder");
        Content::AddNode(QStringLiteral("FAV_EMPTY"), QStringLiteral("Пустая папка"), QStringLiteral("FAVORITE_ROOT"),
                         ntFavoriteFolder);
        state.DocumentID = QStringLiteral("3DSolid");
    }
    void TearDown() override { Content::GlobalFree(); }

    static void folder(const char* oid, const char* name, const char* parent, quint8 type = ntPartFolder) {
        Content::AddNode(QLatin1String(oid), QString::fromUtf8(name), QString::fromUtf8(parent), type);
    }
    static void klass(const char* oid, const char* name, const char* parent, const char* m2, const char* m3,
                      quint8 type = ntPartClass) {
        auto* node = dynamic_cast<AbstractPartNode*>(
            Content::AddNode(QLatin1String(oid), QString::fromUtf8(name), QLatin1String(parent), type));
        node->MethodCode2D = QLatin1String(m2);
        node->MethodCode3D = QLatin1String(m3);
        // All classes here share part type 1, so a set holding only 2 matches none of them.
        node->PartType = 1;
    }
    QStringList texts() const {
        QStringList all;
        // Two spaces a level: Болт at level 1 under Болты at level 0 gives "  Болт".
        for (const TreeItem* item : tree.AllItems())
            all.append(QString(item->Level() * 2, QLatin1Char(' ')) + item->Text);
        return all;
    }

    SISystemState state;
    ContentTreeModel tree;
    TreeFiller filler;
};

TEST_F(UiTreeFillTest, EmptyPartFoldersGoEmptyFavouriteFoldersStay) {
    filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    // Only the bolts' folder has a class; the empty folder, the folder of empty folders and the stray folder go.
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Болты"), QStringLiteral("  Болт")}));
    // Only the folder is counted here, though the tree holds two items.
    EXPECT_EQ(filler.Folders().size(), 1u);

    // The root is still rxFMPack, yet the favourites appear, although their own root hangs under
    // NULL. The bolts of the first fill are gone.
    filler.FillTree(tree, NodeTypeBit(11) | NodeTypeBit(12), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Избранное"), QStringLiteral("  Пустая папка")}));
}

TEST_F(UiTreeFillTest, AClassWithoutA3DMethodHidesIn3DAndShowsIn2D) {
    // With 3DSolid the chamfer class drops out, which leaves its folder without a class, so that
    // goes too.
    filler.FillTree(tree, NodeTypeBit(3) | NodeTypeBit(4), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    EXPECT_TRUE(tree.IsEmpty());
    state.DocumentID = QStringLiteral("2D");
    filler.FillTree(tree, NodeTypeBit(3) | NodeTypeBit(4), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    // КЭ, the folder between rxFMPack and Фаски, gets no line, so Фаски stands at level 0.
    EXPECT_EQ(texts(), QStringList({QStringLiteral("Фаски"), QStringLiteral("  Фаска 45°")}));
}

TEST_F(UiTreeFillTest, PartTypesNotAskedForAndClassesUnderAGoneFolderStayOut) {
    AttrTypesSet onlyTwo;
    onlyTwo.set(2);
    filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), onlyTwo, QStringLiteral("rxFMPack"), state);
    EXPECT_TRUE(tree.IsEmpty());
    // Filling twice keeps only the second fill.
    filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    // One folder and one class; had the second fill added to the first, there would be four.
    EXPECT_EQ(tree.AllItems().size(), 2u);
    // C_HIDDEN has both methods and part type 1, so its place under F_STRAY is what keeps it out.
    EXPECT_EQ(tree.FindByOID(QStringLiteral("C_HIDDEN")), nullptr);
}

TEST_F(UiTreeFillTest, TopVisibleNodeWalksUpVisibleParents) {
    filler.FillTree(tree, NodeTypeBit(1) | NodeTypeBit(2), AllPartTypes(), QStringLiteral("rxFMPack"), state);
    TreeItem* bolt = tree.FindByOID(QStringLiteral("C_BOLT"));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(GetTopVisibleNode(bolt)->Text, QStringLiteral("Болты"));
    // A hidden parent stops the climb, so the bolt itself becomes the topmost visible node.
    bolt->Parent()->Visible = false;
    EXPECT_EQ(GetTopVisibleNode(bolt), bolt);
    EXPECT_EQ(GetTopVisibleNode(nullptr), nullptr);
}

}  // namespace
}  // namespace quillon
