/*
 * Checks how business objects appear in a tree: which pictures a node gets from its object's class
 * and state, how node paths are joined, and how an object is found again among the nodes. The
 * fixture creates objects in a fresh business system and hangs them on nodes by hand, so a test
 * can make the tree differ from the group structure of the objects. Locating is tried along the
 * group path, by a search of the whole tree, and by a path of ids that may be malformed. The last
 * tests cover the text for an object not found and the search for leaves of the same name.
 */
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/ScreenCursor.h"
#include "materials/model/BusinessModel.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "platform/testing/CaseName.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace materials;

namespace {

// Members are built from top to bottom and destroyed the other way round: the application comes
// before the tree widget, and the tree with its nodes goes before the system whose objects the
// nodes refer to.
class TreeViewManagerFixture : public ::testing::Test {
protected:

    // An empty name is left unset rather than written as an empty string. The parent is linked
    // through partOf, which is the object's group in the model and says nothing about where its
    // node stands in the tree.
    om::Object* Make(const char16_t* className, const QString& name = {}, om::Object* parent = nullptr) {
        om::Object* object = system->create(QStringView(className));
        if (!name.isEmpty()) object->set(u"name", om::Value(name));
        if (parent) object->set(u"partOf", om::Value(parent));
        return object;
    }
    // Without a parent the node goes to the top level. The QTreeWidgetItem constructors append the
    // node, so the order of calls is the order of siblings, and the tree deletes its nodes.
    QTreeWidgetItem* Node(QTreeWidgetItem* parent, om::Object* object, const QString& text = {}) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        node->setText(0, text);
        SetTreeNodeObject(node, object);
        return node;
    }

    QApplication& app = formstest::EnsureApplication();  // before the widgets below
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    QTreeWidget tree;
    TdmCommonUtils utils;
};

// One row: a class and the pair of pictures its node gets while collapsed and without children.
// The pair {-1, -1} stands for a class that has no picture.
struct NodeImagesCase {
    const char16_t* className;
    TTreeImages images;
};
// The name is UTF-16, which a narrow stream cannot write as text, so it goes through QString.
void PrintTo(const NodeImagesCase& c, std::ostream* os) { *os << QString::fromUtf16(c.className).toStdString(); }
class FormsTreeImagesTest : public TreeViewManagerFixture, public ::testing::WithParamInterface<NodeImagesCase> {};

TEST_P(FormsTreeImagesTest, PicturesByClass) {
    auto* node = Node(nullptr, Make(GetParam().className));
    SetTreeNodeImage(node);
    EXPECT_EQ(TreeNodeImages(node), GetParam().images);
}
INSTANTIATE_TEST_SUITE_P(Table, FormsTreeImagesTest, ::testing::Values(
    NodeImagesCase{u"Coating", {23, 22}}, NodeImagesCase{u"SortamentEx", {4, 4}},
    NodeImagesCase{u"Material", {11, 12}}, NodeImagesCase{u"MaterialGroup", {0, 1}},
    NodeImagesCase{u"GOST_Mat", {5, 6}}, NodeImagesCase{u"Supplier", {30, 29}},
    NodeImagesCase{u"UserConfig", {-1, -1}}),
    suite::testing::NameOf<&NodeImagesCase::className>());

// The node is expanded before the picture is set, since the picture follows the node's state at
// that call. A group gets {0, 1} in the table above and {2, 3} here.
TEST_F(TreeViewManagerFixture, ExpandedGroupShowsTheOpenFolder) {
    auto* group = Node(nullptr, Make(u"MaterialGroup"));
    Node(group, Make(u"Material"));
    group->setExpanded(true);
    SetTreeNodeImage(group);
    EXPECT_EQ(TreeNodeImages(group), (TTreeImages{2, 3}));
}

// One row for a classification leaf. With linked set the leaf has a prototype, which changes the
// pictures: "material" gives {11, 6} alone and {4, 5} with one. imageIndex is the second picture
// of the pair, except for an unknown class, where the node shows {12, 12} and the index is -1.
struct LeafImagesCase {
    const char* extClass;
    bool linked;
    TTreeImages images;
    int imageIndex;
};
void PrintTo(const LeafImagesCase& c, std::ostream* os) { *os << c.extClass << (c.linked ? "+proto" : ""); }
class FormsClassifierImagesTest : public TreeViewManagerFixture,
                                  public ::testing::WithParamInterface<LeafImagesCase> {};

TEST_P(FormsClassifierImagesTest, LeafPicturesByExternalClassAndPrototype) {
    om::Object* leaf = Make(u"ClassificationLeaf");
    leaf->set(u"extClassID", om::Value(QString::fromLatin1(GetParam().extClass)));
    if (GetParam().linked) leaf->set(u"protoType", om::Value(Make(u"Material")));
    auto* node = Node(nullptr, leaf);
    SetClassificationNodeImage(node);
    EXPECT_EQ(TreeNodeImages(node), GetParam().images);
    EXPECT_EQ(GetObjectImageIndex(*leaf), GetParam().imageIndex);
}
// The letter case varies between rows on purpose: "material" and "MATERIAL" name the same external
// class, so the differing pictures come from the prototype alone.
INSTANTIATE_TEST_SUITE_P(Table, FormsClassifierImagesTest, ::testing::Values(
    LeafImagesCase{"material", false, {11, 6}, 6}, LeafImagesCase{"MATERIAL", true, {4, 5}, 5},
    LeafImagesCase{"SortamentEx", false, {9, 10}, 10}, LeafImagesCase{"SORTAMENTEX", true, {7, 8}, 8},
    LeafImagesCase{"OTHER", false, {12, 12}, -1}),
    [](const auto& info) { return suite::testing::CaseName(info.param.extClass, info.param.linked ? "linked" : ""); });

// The index is the second picture of the class's pair, so Coating with {23, 22} gives 22. A
// codification object answers for its nativeObject: linked to a Material it gives that class's 12.
TEST_F(TreeViewManagerFixture, ObjectImageIndexFollowsCodificationToItsObject) {
    om::Object* coating = Make(u"Coating");
    EXPECT_EQ(GetObjectImageIndex(*coating), 22);
    EXPECT_EQ(GetObjectImageIndex(*Make(u"MaterialGroup")), 1);
    EXPECT_EQ(GetObjectImageIndex(*Make(u"GOST_Mat")), 6);
    om::Object* codification = Make(u"CodificationObject");
    codification->set(u"nativeObject", om::Value(Make(u"Material")));
    EXPECT_EQ(GetObjectImageIndex(*codification), 12);
    EXPECT_EQ(GetObjectImageIndex(*Make(u"UserConfig")), -1);
}

// The prefix goes in front with a backslash, but only for a real node: a null node gives an empty
// path even with the prefix "P". The nodes carry no objects because paths are made from texts.
TEST_F(TreeViewManagerFixture, NodePathsJoinTextsFromTheTop) {
    auto* a = Node(nullptr, nullptr, QStringLiteral("A"));
    auto* b = Node(a, nullptr, QStringLiteral("B"));
    EXPECT_EQ(GetTreeNodePath(a, QStringLiteral("P")), QStringLiteral("P\\A"));
    EXPECT_EQ(GetTreeNodePath(b), QStringLiteral("A\\B"));
    EXPECT_EQ(GetTreeNodePath(nullptr, QStringLiteral("P")), QString());
    EXPECT_EQ(GetRootTreeNode(b), a);
}

TEST_F(TreeViewManagerFixture, LocateWalksTheGroupPathAndSelectsTheNode) {
    om::Object* top = Make(u"MaterialGroup", QStringLiteral("Металлы"));
    om::Object* steels = Make(u"MaterialGroup", QStringLiteral("Стали"), top);
    om::Object* steel = Make(u"Material", QStringLiteral("Сталь 20"), steels);
    auto* topNode = Node(nullptr, top);
    // A decoy: the same material shown again elsewhere must not win over its own group's node.
    Node(Node(nullptr, Make(u"MaterialGroup")), steel);
    // The real node lies one level deeper than the decoy (Металлы, Стали, Сталь 20), so a
    // level-by-level search of the whole tree would meet the decoy first. Following the groups is
    // what leads to this node.
    auto* steelsNode = Node(topNode, steels);
    auto* steelNode = Node(steelsNode, steel);
    // Starts collapsed, so that the expansion checked below can only come from locating the node.
    topNode->setExpanded(false);
    EXPECT_EQ(LocateInTreeView(&tree, steel), steelNode);
    EXPECT_EQ(tree.currentItem(), steelNode);
    EXPECT_TRUE(topNode->isExpanded());
    EXPECT_EQ(TAbsTreeViewManager::LocateFromNode(topNode, steel), steelNode);
    EXPECT_EQ(LocateInTreeView(&tree, nullptr), nullptr);
}

// The material's own group has no node in this tree, so the group path leads nowhere. The search
// then falls back to the whole tree and accepts the node under an unrelated group.
TEST_F(TreeViewManagerFixture, ObjectWhoseGroupIsFilteredOutIsFoundAnywhere) {
    om::Object* hidden = Make(u"MaterialGroup");
    om::Object* steel = Make(u"Material", QStringLiteral("Сталь"), hidden);
    auto* elsewhere = Node(Node(nullptr, Make(u"MaterialGroup")), steel);
    EXPECT_EQ(LocateInTreeView(&tree, steel), elsewhere);
}

TEST_F(TreeViewManagerFixture, IdPathsRefuseEmptyPathsAndMalformedIdsRestoringTheCursor) {
    Node(nullptr, Make(u"MaterialGroup"));
    EXPECT_FALSE(LocateByIdPath(&tree, QString()));
    EXPECT_FALSE(LocateByIdPath(&tree, QStringLiteral("12")));
    EXPECT_FALSE(LocateByIdPath(nullptr, QStringLiteral("12")));
    // Taken just before the call that throws: the cursor depth must come back to this value even
    // when the function is left by an exception. A well-formed id that matches nothing, such as
    // "12" above, returns false instead.
    const int depth = GetFormManager().CursorDepth();
    EXPECT_THROW(LocateByIdPath(&tree, QStringLiteral("12") + QChar(2) + QStringLiteral("x")), EMaterialsError);
    EXPECT_EQ(GetFormManager().CursorDepth(), depth);
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
}

TEST_F(TreeViewManagerFixture, NotFoundWithModeReasonShowsExactlyOneReasonLine) {
    om::Object* steel = Make(u"Material", QStringLiteral("Сталь"));
    const QString text = NotFoundReasonsText(*steel, {nfrMode});
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n\nНе удается найти объект\nПричина:")) ||
                text.contains(QStringLiteral("\n\nНе удается найти объект\nПричина:")));
    // Each reason begins with a line break and a dash, so counting that pair counts the reasons.
    EXPECT_EQ(text.count(QStringLiteral("\n- ")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n- не удовлетворяет текущему режиму")));
}

TEST_F(TreeViewManagerFixture, SecondLeafOfTheSameNameIsFoundWhateverTheLetterCase) {
    om::Object* group = Make(u"MaterialGroup");
    om::Object* first = Make(u"Material", QStringLiteral("сталь 20"), group);
    // A group of the same name is no leaf. When the material itself is excluded by the third
    // argument, this group must not be reported in its place, and the result is null.
    Make(u"MaterialGroup", QStringLiteral("СТАЛЬ 20"), group);
    EXPECT_EQ(FindOtherLeafByName(*group, QStringLiteral("Сталь 20"), nullptr), first);
    EXPECT_EQ(FindOtherLeafByName(*group, QStringLiteral("СТАЛЬ 20"), first), nullptr);
    // The apostrophe checks that a quote inside a name is treated as part of the name and simply
    // matches nothing.
    EXPECT_EQ(FindOtherLeafByName(*group, QStringLiteral("it's"), nullptr), nullptr);
}

}  // namespace
