/*
 * Checks how an instance holder turns the selected rows of a node's key-argument tables into
 * attributes and location texts, and how changed attribute values lead back to a row. A test
 * builds a node from literal tables, puts a holder over it with the fixture's session state and
 * compares exact strings. Requests for derived data and extra values end up in FakeContent, which
 * counts them, so caching by location can be observed. The last tests cover the tree nodes
 * themselves: what a copy carries over and how folder membership follows the parent OIDs.
 */
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/Errors.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::FakeContent;
using testing::MakePartNode;
using testing::MakeTableString;
using testing::SessionLogLinesWith;
using testing::TableColumn;

// A bolt: "Основные" with diameter (index 1) and length (index 3); "Материалы" with the material at index 4,
// left out of the small location.
std::unique_ptr<PartNode> materialBoltNode() {
    // A column is given as ID, name, index, value type and type code. The type code 1 of MAT is
    // what keeps it out of the small location. No column has index 2, so the big location gets a
    // placeholder there.
    auto node = MakePartNode(
        QStringLiteral("X"),
        {{"Основные", MakeTableString({{"D", "[Резьба]Диаметр", 1}, {"L", "[Размеры]Длина", 3}}, {{"M10", "40"}, {"M12", "50"}})},
         {"Материалы", MakeTableString({{"MAT", "Наименование", 4, "string", 1}},
                                       {{"Сталь 35"}, {"Без указания материала"}})}});
    node->PartType = 1;
    return node;
}

// Holders are given the address of state. It is a fixture member, so it outlives the holders that
// a test body creates.
class QuillonInstanceHolderTest : public ::testing::Test {
protected:
    FakeContent content;
    SISystemState state;
};

TEST_F(QuillonInstanceHolderTest, LocationsOfTheSelectedRows) {
    auto node = materialBoltNode();
    InstanceHolder holder(*node, &state, QStringLiteral("pre"));
    // The holder's tables stand in another order than they were added: "Материалы" is at 0 and
    // "Основные" at 1. The attributes follow that order, so the material is attribute 0, the
    // diameter 1 and the length 2.
    ASSERT_EQ(holder.PTCount(), 2);
    EXPECT_EQ(holder.GetPT(0).OrtName(), "Материалы");
    ASSERT_EQ(holder.AttrCount(), 3);
    EXPECT_EQ(holder.GetAttribute(0).InternalName(), "Наименование");
    EXPECT_EQ(holder.GetAttribute(1).Index(), "1");
    EXPECT_EQ(holder.GetAttribute(2).OrtName(), "Основные");
    // Location values are sorted by column index, not by table: 1 gives M10, 2 has no column, 3
    // gives 40 and 4 gives the material. The small location drops both the gap and the flagged
    // material.
    EXPECT_EQ(holder.BigLocation(), "PART:X[M10;_PositioningParam;40;Сталь 35]");
    EXPECT_EQ(holder.SmallLocation(), "PART:X[M10;40]");
    // This form follows the attribute order instead and names the table and the column with each
    // value, so it needs no placeholder for index 2.
    EXPECT_EQ(holder.FavLocation(),
              "FAVLOC:X[Материалы{Наименование##@Сталь 35##@}$$&Основные{[Резьба]Диаметр##@M10##@}$$&Основные{[Размеры]Длина##@40##@}$$&]");
    // Here the column IDs are the keys, again in attribute order.
    EXPECT_EQ(holder.NewLocation(), "NEWLOC:X[\nMAT==Сталь 35\n\nD==M10\n\nL==40\n]");
    EXPECT_EQ(holder.KeyValues(), (KeyValueList{{"4", "Сталь 35"}, {"1", "M10"}, {"3", "40"}}));
    // Two rows in one table times two in the other.
    EXPECT_EQ(holder.InstanceCount(), 4);
    EXPECT_EQ(holder.Prefilter(), "pre");
    EXPECT_EQ(holder.DocID(), "3DSolid");
    // GetAttrByIndex takes the column's index and GetAttribute the position, so index 3 is the
    // attribute at position 2. An index without a column gives null.
    EXPECT_EQ(holder.GetAttrByIndex(3), &holder.GetAttribute(2));
    EXPECT_EQ(holder.GetAttrByIndex(2), nullptr);
    // GetPTbyOrtIndex takes the position in the node's key arguments: the table added second is
    // the holder's table 0.
    EXPECT_EQ(holder.GetPTbyOrtIndex(1), &holder.GetPT(0));
    // Table names are matched with their case here, so the lower-case spelling finds nothing.
    EXPECT_EQ(holder.GetPTByOrtName(QStringLiteral("основные")), nullptr);
    EXPECT_EQ(holder.AttributesCommaText(),
              "[Материалы]\n\r  Наименование = Сталь 35\n\r\n\r[Основные]\n\r  [Резьба]Диаметр = M10\n\r  [Размеры]Длина = 40\n\r\n\r");
}

TEST_F(QuillonInstanceHolderTest, MissingIndexGetsThePlaceholderInTheBigLocationOnly) {
    auto node = MakePartNode(QStringLiteral("X"), {{"A", MakeTableString({{"D", "D", 1}, {"L", "L", 3}}, {{"M10", "40"}})}});
    const InstanceHolder holder(*node, &state, QString());
    EXPECT_EQ(holder.BigLocation(), "PART:X[M10;_PositioningParam;40]");
    EXPECT_EQ(holder.SmallLocation(), "PART:X[M10;40]");
}

TEST_F(QuillonInstanceHolderTest, ClassWithoutOrtsHasOneInstanceAndAnEmptyLocation) {
    auto bare = std::make_unique<PartNode>(QStringLiteral("X"), QStringLiteral("X"), QString(), ntPartClass);
    InstanceHolder none(*bare, &state, QString());
    EXPECT_EQ(none.PTCount(), 0);
    EXPECT_EQ(none.AttrCount(), 0);
    // With no tables to combine, the count is the empty product, 1, not 0.
    EXPECT_EQ(none.InstanceCount(), 1);
    EXPECT_EQ(none.BigLocation(), "PART:X[]");
    EXPECT_EQ(none.SmallLocation(), "PART:X[]");
    EXPECT_EQ(none.FavLocation(), "FAVLOC:X[]");
    EXPECT_EQ(none.NewLocation(), "NEWLOC:X[]");
    // Nothing has to match, so the selection counts as successful.
    EXPECT_TRUE(none.SetPTSelectedRowFromAttrs());
    auto empty = MakePartNode(QStringLiteral("Y"), {});
    EXPECT_EQ(InstanceHolder(*empty, &state, QString()).BigLocation(), "PART:Y[]");
}

TEST_F(QuillonInstanceHolderTest, TwoAttributesOfOneIndexBothAppearAndOrtsOfOneNameShareATable) {
    // Index 1 occurs in "A" and in "B". Both values are written, M10 before e, and f follows with
    // index 2. If the third table were bound, its g would stand at the end with index 3.
    auto node = MakePartNode(QStringLiteral("X"), {{"A", MakeTableString({{"D", "D", 1}}, {{"M10"}})},
                                                   {"B", MakeTableString({{"E", "E", 1}, {"F", "F", 2}}, {{"e", "f"}})},
                                                   {"a", MakeTableString({{"G", "G", 3}}, {{"g"}, {"h"}})}});
    InstanceHolder holder(*node, &state, QString());
    // "a" and "A" are one name: the table holds "A" only, so "a" stays unbound.
    ASSERT_EQ(holder.PTCount(), 2);
    EXPECT_EQ(holder.BigLocation(), "PART:X[M10;e;f]");
    EXPECT_EQ(holder.SmallLocation(), "PART:X[M10;e;f]");
}

TEST_F(QuillonInstanceHolderTest, FlaggedColumnInTheMiddleShiftsTheSmallLocation) {
    auto node = MakePartNode(QStringLiteral("X"), {{"A", MakeTableString({{"D", "D", 1}, {"V", "V", 2, "string", 1}, {"L", "L", 3}},
                                                                         {{"M8", "Вид", "20"}})}});
    const InstanceHolder holder(*node, &state, QString());
    EXPECT_EQ(holder.BigLocation(), "PART:X[M8;Вид;20]");
    // Nothing marks the dropped column, so 20 is the second value here and the third in the big
    // location. A position in the small location therefore cannot be read as a column index.
    EXPECT_EQ(holder.SmallLocation(), "PART:X[M8;20]");
}

TEST_F(QuillonInstanceHolderTest, KteClassInASolidDocumentCarriesItsPlacement) {
    auto kte = std::make_unique<KTENode>(QStringLiteral("K"), QStringLiteral("Отверстие"), QString(), ntKTEClass);
    auto keys = std::make_unique<KeyArguments>();
    keys->AddOrt(QStringLiteral("T"), MakeTableString({{"D", "D", 1}}, {{"8"}}));
    kte->SetKeyArguments(std::move(keys));
    kte->PlacementParams = QStringLiteral("[H][12]\r[D][5]\r");
    // In a solid document the prefix becomes KTE and the placement text follows in braces,
    // unchanged, with its carriage returns. The small location keeps the PART prefix and carries
    // no placement.
    EXPECT_EQ(InstanceHolder(*kte, &state, QString()).BigLocation(), "KTE:K[8]{[H][12]\r[D][5]\r}");
    EXPECT_EQ(InstanceHolder(*kte, &state, QString()).SmallLocation(), "PART:K[8]");
    state.DocumentID = QStringLiteral("2D");
    const InstanceHolder flat(*kte, &state, QString());
    EXPECT_EQ(flat.BigLocation(), "PART:K[8]");
    // The holder stays with the document kind it was made for.
    state.DocumentID = QStringLiteral("3DSolid");
    EXPECT_EQ(flat.DocID(), "2D");
    EXPECT_EQ(flat.BigLocation(), "PART:K[8]");
    // A scratch copy of a KTE class has no placement of its own.
    auto copy = kte->CreateSimpleCopy();
    // The key arguments hold no tables, which leaves the brackets empty. The braces are written
    // even when there is no placement to put in them.
    copy->SetKeyArguments(std::make_unique<KeyArguments>());
    EXPECT_EQ(InstanceHolder(*copy, &state, QString()).BigLocation(), "KTE:K[]{}");
}

TEST_F(QuillonInstanceHolderTest, SelectingRowsFromAttributeValues) {
    auto node = materialBoltNode();
    // The node takes ownership, so the reference taken below is valid as long as the node keeps
    // this holder.
    node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &state, QString()));
    InstanceHolder& holder = *node->GetInstanceHolder();
    // Setting values and selecting rows are separate steps. The three values are set first, and
    // one call then looks for the rows that hold them: M12 with 50 is row 1 of "Основные".
    holder.GetAttrByIndex(1)->SetValue(QStringLiteral("M12"));
    holder.GetAttrByIndex(3)->SetValue(QStringLiteral("50"));
    holder.GetAttrByIndex(4)->SetValue(QStringLiteral("Без указания материала"));
    EXPECT_TRUE(holder.SetPTSelectedRowFromAttrs());
    EXPECT_EQ(holder.GetPT(1).SelectedRow(), &holder.GetPT(1).GetRow(1));
    EXPECT_EQ(holder.BigLocation(), "PART:X[M12;_PositioningParam;50;Без указания материала]");
    // Values of no typo-size: the first visible row is kept and the mismatch logged.
    holder.GetAttrByIndex(3)->SetValue(QStringLiteral("99"));
    // M12 with 99 is in no row. The call reports false and logs two locations: the one of the row
    // it settled on, with 50, as expected, and the one asked for, with 99, as incoming.
    EXPECT_FALSE(holder.SetPTSelectedRowFromAttrs());
    // The log line holds line breaks of its own.
    const QStringList log = testing::SessionLogLines();
    // Searching a string list with a pattern needs a match of the whole entry, hence the leading
    // ".*" before the message text. The two locations are the entries that follow it.
    const qsizetype at = log.indexOf(QRegularExpression(QStringLiteral(".*\\|INCORRECT Location$")));
    ASSERT_GE(at, 0) << qPrintable(log.join('\n'));
    EXPECT_EQ(log.value(at + 1), "Expected: [PART:X[M12;_PositioningParam;50;Без указания материала]]");
    EXPECT_EQ(log.value(at + 2), "Incoming: [PART:X[M12;_PositioningParam;99;Без указания материала]]|");
    // A table's selected row goes to the attributes.
    holder.GetPT(1).SetSelectedRow(&holder.GetPT(1).GetRow(0));
    // This is the opposite direction to SetPTSelectedRowFromAttrs: row 0 holds M10 and 40, and
    // these become the attribute values.
    holder.GetPT(1).SetParamsToIH();
    EXPECT_EQ(holder.SmallLocation(), "PART:X[M10;40]");
}

TEST_F(QuillonInstanceHolderTest, AttributeTypesFromTheServerText) {
    // The names carry a group, blanks and a range. The texts below still have to find them: "Длина
    // [L]" matches "[Размеры] L " by the word in its last brackets, and "Диаметр" matches the name
    // without its range.
    auto node = MakePartNode(QStringLiteral("X"), {{"A", MakeTableString({{"L", "[Размеры] L ", 1}, {"D", "Диаметр [1;20]", 2, "real", 2}},
                                                                         {{"40", "8"}})}});
    node->SetDerivedData(std::make_unique<DerivedData>());
    node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &state, QString()));
    InstanceHolder& holder = *node->GetInstanceHolder();
    // The derived data is for this location already: no fetch.
    node->GetDerivedData()->SetDerLocation(holder.BigLocation());
    node->GetDerivedData()->AddAttr(QStringLiteral("[Изделие][Обозначение]"));
    // The designation identifies the product in the warnings about a bad type, while the warnings
    // about an unknown attribute name the class.
    holder.SetDesignation(QStringLiteral("Болт М8"));
    // Entries end with "||", and "|f|" separates the name from the type code. The first three set
    // the types 5, 3 and 102, the last on a derived attribute. "Шаг" logs two warnings, one for
    // the type "x" and one for the unknown name; the remaining entries log one each. A bad entry
    // does not stop those after it.
    holder.SetAttrTypes(QStringLiteral("f|Длина [L]|f|5||f|Диаметр|f|3||f|Обозначение[Изделие][Обозначение]|f|102||"
                                       "f|Шаг|f|x||f|Длина [L|f|7||no fields||"));
    EXPECT_EQ(holder.GetAttribute(0).AttrType(), 5);
    EXPECT_EQ(holder.GetAttribute(1).AttrType(), 3);
    EXPECT_EQ(node->GetDerivedData()->GetAttr(0).AttrType(), 102);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Incorrect AttrType: Болт М8  x|")).size(), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Unspecified Attribute: (Class X)  Шаг|")).size(), 1);
    // A text with "[" that does not end with "]" names the attribute by its whole text.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Unspecified Attribute: (Class X)  Длина [L|")).size(), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|Incorrect AttrType: Болт М8  no fields|")).size(), 1);
    EXPECT_EQ(content.derivedCalls, 0);
    // Just the key attributes are searched: type 102 was set, but on a derived attribute.
    EXPECT_TRUE(node->HasKeyAttrType(5));
    EXPECT_FALSE(node->HasKeyAttrType(102));
}

TEST_F(QuillonInstanceHolderTest, PartTypeFromTheServerText) {
    auto node = materialBoltNode();
    InstanceHolder holder(*node, &state, QString());
    holder.SetPartType(QStringLiteral("4"));
    EXPECT_EQ(holder.PartType(), 4);
    // This word means that the server has no value. The part type set before, 4, stays, whereas
    // other text that is no number raises an error.
    holder.SetPartType(QStringLiteral("NULL_VALUE"));
    EXPECT_EQ(node->PartType, 4);
    EXPECT_THROW(holder.SetPartType(QStringLiteral("Болт")), Error);
}

TEST_F(QuillonInstanceHolderTest, MaterialAndCoveringQuestionsSetTheFilter) {
    auto node = materialBoltNode();
    InstanceHolder holder(*node, &state, QString());
    EXPECT_EQ(holder.HasCovering(), 0);
    // Asking has a side effect. When the table offers the "no material" entry, the answer is 1 and
    // the column's filter is set to that entry.
    EXPECT_EQ(holder.HasMaterial(), 1);
    EXPECT_EQ(holder.GetPT(0).GetFilter(0), "Без указания материала");
    // This material table has no "Без указания материала" row, so the answer is 0 and a filter set
    // earlier must survive the question.
    auto other = MakePartNode(QStringLiteral("Y"), {{"Материалы стали", MakeTableString({{"M", "Наименование", 1, "string"}}, {{"Сталь 35"}})},
                                                    {"Покрытия", MakeTableString({{"C", "[Покрытие]Вид покрытия", 2, "string"}},
                                                                                 {{"Ц9.хр"}, {"Без покрытия"}})}});
    InstanceHolder without(*other, &state, QString());
    without.GetPT(0).SetFilter(0, QStringLiteral("Сталь 35"));
    EXPECT_EQ(without.HasMaterial(), 0);
    EXPECT_EQ(without.GetPT(0).GetFilter(0), "Сталь 35");
    // A column named after its attribute group counts by the name that follows the group.
    EXPECT_EQ(without.HasCovering(), 1);
    EXPECT_EQ(without.GetPT(1).GetFilter(0), "Без покрытия");
    // A column whose name only begins with the wanted one does not.
    auto longer = MakePartNode(QStringLiteral("Z"), {{"Покрытия", MakeTableString({{"C", "[Покрытие]Вид покрытия детали", 2, "string"}},
                                                                                  {{"Без покрытия"}})}});
    // The table does contain "Без покрытия", so the column name is the one thing that can turn the
    // answer to 0.
    InstanceHolder partial(*longer, &state, QString());
    EXPECT_EQ(partial.HasCovering(), 0);
}

TEST_F(QuillonInstanceHolderTest, DerivedDataAndExtraValuesAreFetchedForAnotherLocation) {
    auto node = materialBoltNode();
    node->SetInstanceHolder(std::make_unique<InstanceHolder>(*node, &state, QString()));
    InstanceHolder& holder = *node->GetInstanceHolder();
    // The function has to stamp the data with the location it was fetched for. The holder compares
    // that stamp with its present location and fetches again when they differ. Both functions
    // refer to the local holder and are usable within this body alone.
    content.derived = [&](AbstractPartNode& n) {
        n.GetDerivedData()->SetDerLocation(holder.BigLocation());
        return true;
    };
    content.extraValues = [&](AbstractPartNode&) {
        auto values = std::make_unique<ExtraValuedParams>();
        // Extra values are stamped with the small location, derived data with the big one, so the
        // two go stale at different times.
        values->Location = holder.SmallLocation();
        holder.SetExtraValuedParams(std::move(values));
        return true;
    };
    holder.GetDerivedData();
    holder.GetDerivedData();
    EXPECT_EQ(content.derivedCalls, 1);
    ASSERT_NE(holder.GetExtraValuedParams(), nullptr);
    holder.GetExtraValuedParams();
    EXPECT_EQ(content.extraValueCalls, 1);
    // The diameter is part of both locations, so each kind is fetched once more and both counters
    // go from 1 to 2.
    holder.GetAttrByIndex(1)->SetValue(QStringLiteral("M12"));
    holder.GetDerivedData();
    holder.GetExtraValuedParams();
    EXPECT_EQ(content.derivedCalls, 2);
    EXPECT_EQ(content.extraValueCalls, 2);
    // The material is not part of the small location.
    holder.GetAttrByIndex(4)->SetValue(QStringLiteral("Без указания материала"));
    // The new material changed the big location alone; the stamp of the extra values still matches
    // and the counter stays at 2.
    holder.GetExtraValuedParams();
    EXPECT_EQ(content.extraValueCalls, 2);
}

// --- Nodes --------------------------------------------------------------------------------------------------

TEST(QuillonTreeNodesTest, DescriptionsAndCopies) {
    // A favourite folder ignores the description it is given and keeps "-", the text a node shows
    // while it has none. An ordinary folder takes it over.
    AbstractNode favouriteFolder(QStringLiteral("F"), QStringLiteral("Избранное"), QString(), ntFavoriteFolder);
    favouriteFolder.SetDescription(QStringLiteral("с сервера"));
    EXPECT_EQ(favouriteFolder.Description(), "-");
    AbstractNode folder(QStringLiteral("G"), QStringLiteral("Болты"), QString(), ntPartFolder);
    EXPECT_EQ(folder.Description(), "-");
    folder.SetDescription(QStringLiteral("Болты"));
    EXPECT_EQ(folder.Description(), "Болты");
    EXPECT_EQ(folder.StateImage(true), -1);
    EXPECT_EQ(folder.SImage, -1);
    EXPECT_TRUE(folder.Enabled);

    PartNode part(QStringLiteral("P"), QStringLiteral("Болт"), QStringLiteral("G"), ntPartClass);
    part.MethodCode2D = QStringLiteral("M2");
    part.MethodCode3D = QStringLiteral("M3");
    part.PartType = 7;
    part.ImageFile = QStringLiteral("bolt.jpg");
    part.SetKeyArguments(std::make_unique<KeyArguments>());
    // The copy takes the OIDs, part type, image file and method codes, but not the key arguments,
    // which the copy's user has to supply. MethodCodeFor then picks the code by document kind.
    const auto copy = part.CreateSimpleCopy();
    EXPECT_EQ(copy->OID(), "P");
    EXPECT_EQ(copy->ParentOID(), "G");
    EXPECT_EQ(copy->Description(), "-");
    EXPECT_EQ(copy->PartType, 7);
    EXPECT_EQ(copy->ImageFile, "bolt.jpg");
    EXPECT_EQ(copy->MethodCodeFor(QStringLiteral("2D")), "M2");
    EXPECT_EQ(copy->MethodCodeFor(QStringLiteral("3DSolid")), "M3");
    EXPECT_EQ(copy->GetKeyArguments(), nullptr);
    // Clearing drops the node's key arguments too, so pointers obtained from GetKeyArguments
    // before this call must not be used afterwards.
    part.ClearInstances();
    EXPECT_EQ(part.GetKeyArguments(), nullptr);

    KTEInstances ktes;
    KTENode& kte = ktes.Add(QStringLiteral("K"), QStringLiteral("Фаска"), QString(), ntKTEClass);
    EXPECT_EQ(kte.PlacementType, -1);
    EXPECT_EQ(ktes.Count(), 1);
    EXPECT_EQ(ktes.ComputerName(), QSysInfo::machineHostName());
    TKRInstances sets;
    // With no sets in the list, the wanted name comes back unchanged.
    EXPECT_EQ(sets.GenerateTKRName(QStringLiteral("Набор")), "Набор");
    PartInstances parts;
    // Add returns a reference to the node held by the list, not to a copy, as the address
    // comparison below shows.
    PartNode& added = parts.Add(QStringLiteral("A"), QString(), QString(), ntPartFolder);
    EXPECT_EQ(&added, &parts.GetNode(0));
}

TEST(QuillonTreeNodesTest, FolderTestWalksUpAndStopsOnALoop) {
    FakeContent content;
    AbstractNode root(QStringLiteral("ROOT"), QString(), QString(), ntPartFolder);
    AbstractNode bolts(QStringLiteral("BOLTS"), QString(), QStringLiteral("ROOT"), ntPartFolder);
    AbstractNode bolt(QStringLiteral("BOLT"), QString(), QStringLiteral("BOLTS"), ntPartClass);
    AbstractNode loopA(QStringLiteral("A"), QString(), QStringLiteral("B"), ntPartFolder);
    AbstractNode loopB(QStringLiteral("B"), QString(), QStringLiteral("A"), ntPartFolder);
    AbstractNode loopChild(QStringLiteral("C"), QString(), QStringLiteral("A"), ntPartClass);
    // IsNodeInFolder receives nothing but OIDs and looks the nodes up through this list. BOLT
    // leads to BOLTS and then to ROOT, while A and B name each other as parent.
    content.nodes = {&root, &bolts, &bolt, &loopA, &loopB, &loopChild};
    EXPECT_TRUE(IsNodeInFolder(QStringLiteral("ROOT"), QStringLiteral("BOLT")));
    // A node counts as lying in itself, since the comparison starts with the node and not with its
    // parent.
    EXPECT_TRUE(IsNodeInFolder(QStringLiteral("BOLT"), QStringLiteral("BOLT")));
    EXPECT_FALSE(IsNodeInFolder(QStringLiteral("BOLTS"), QStringLiteral("ROOT")));
    EXPECT_FALSE(IsNodeInFolder(QStringLiteral("ROOT"), QStringLiteral("MISSING")));
    EXPECT_FALSE(IsNodeInFolderNode(QStringLiteral("ROOT"), nullptr));
    // From C the walk reaches A and then B, so B is found before the loop closes. The next search,
    // for ROOT, would go round A and B for ever if a repeated node did not end it with false.
    EXPECT_TRUE(IsNodeInFolder(QStringLiteral("B"), QStringLiteral("C")));
    EXPECT_FALSE(IsNodeInFolder(QStringLiteral("ROOT"), QStringLiteral("C")));
    // Folder OIDs compare exactly.
    EXPECT_FALSE(IsNodeInFolder(QStringLiteral("root"), QStringLiteral("BOLT")));
}

}  // namespace
}  // namespace quillon
