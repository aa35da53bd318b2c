/*
 * Checks how Content fetches part classes, keeps them and fills them from location texts, largely
 * by counting the requests that reach the test server. Tests that need the catalog call load()
 * first and then work on nodes of the loaded tree. LocationFillTest builds a small class by hand
 * instead, so that the server plays no part. The prefilter, the holders and the fetched lists stay
 * in place between calls, so within a test the steps build on each other and their order matters.
 */
#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/Locations.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TypesManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/ContentFixture.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "outside/partsserver/RowSet.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::ContentTest;
using testing::MakePartNode;
using testing::MakeTableString;
using testing::SessionLogLinesWith;

const QString kBolt = QStringLiteral("CLS_BOLT_GOST7798");
const QString kHole = QStringLiteral("CLS_HOLE_ISO273");
// One condition in the prefilter's text form: group, parameter name and value, with the character
// 1 after the condition and the character 2 closing the list. No row of the bolt class has
// diameter 7, so this filter empties its table.
const QString kNoDiameter = QStringLiteral("[Резьба][Диаметр резьбы] = \"7\"\x01\x02");

// Null when the identifier is not loaded, and also when it names a node of another kind, such as a
// folder.
AbstractPartNode* partNode(const QString& oid) {
    return dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(oid));
}

// --- Instantiation -------------------------------------------------------------------------------------------

TEST_F(ContentTest, InstantiationAsksAgainOnlyWhenTheHolderIsStale) {
    load();
    AbstractPartNode* bolt = partNode(kBolt);
    // The first call fetches the class. The second finds a holder made with the same prefilter and
    // document kind and sends nothing, as the request list below shows.
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPartClass")), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("|Instantation: Болт ГОСТ 7798-70   Prefilter=|")).size(), 1);
    // Comparing the whole list fixes the order: the class first, then the derived data for its
    // typo-size, then the hook parameters.
    EXPECT_EQ(server->requests, (QStringList{"GetPartClass", "GetDerivedData", "GetSpecialHookParameters"}));
    EXPECT_EQ(server->count(329), 1);
    InstanceHolder& holder = *bolt->GetInstanceHolder();
    EXPECT_FALSE(holder.Designation().isEmpty());
    // The derived data remembers the location it was fetched for. While that equals the holder's
    // big location, it counts as current.
    EXPECT_EQ(holder.GetDerivedData().DerLocation(), holder.BigLocation());
    EXPECT_EQ(bolt->PartType, 1);
    EXPECT_TRUE(bolt->HasKeyAttrType(3));

    // From here three things make the holder stale one after another, each adding one class
    // request: another prefilter, the force flag with nothing else changed, and another document
    // kind.
    Content::SetPreFilter(QStringLiteral("[Резьба][Диаметр резьбы] = \"10\"\x01\x02"));
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPartClass")), 2);
    EXPECT_EQ(bolt->GetInstanceHolder()->Prefilter(), Content::PreFilter());
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, true));
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPartClass")), 3);
    state.DocumentID = QStringLiteral("2D");
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPartClass")), 4);
    EXPECT_EQ(bolt->GetInstanceHolder()->DocID(), "2D");

    // A KTE class ignores the prefilter.
    state.DocumentID = QStringLiteral("3DSolid");
    AbstractPartNode* hole = partNode(kHole);
    // The first fetch is made without a prefilter, so the one set afterwards is a real change. The
    // total of 5 is the four bolt requests and a single one for the hole.
    Content::ClearPrefilter();
    ASSERT_TRUE(Content::InstantizeNode(hole, state, false));
    Content::SetPreFilter(QStringLiteral("other\x01\x02"));
    ASSERT_TRUE(Content::InstantizeNode(hole, state, false));
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPartClass")), 5);
}

TEST_F(ContentTest, FailingDerivedDataStopsTheInstantiation) {
    load();
    // Only the derived data request fails. The class request before it succeeds, which is why a
    // holder exists although the instantiation answers false.
    server->failRequest = [](const QString& name) { return name == QLatin1String("GetDerivedData"); };
    AbstractPartNode* bolt = partNode(kBolt);
    EXPECT_FALSE(Content::InstantizeNode(bolt, state, false));
    EXPECT_NE(bolt->GetInstanceHolder(), nullptr);
    // The steps after the derived data are not attempted: neither the hook parameters nor member
    // 329 is asked for.
    EXPECT_EQ(server->countRequests(QStringLiteral("GetSpecialHookParameters")), 0);
    EXPECT_EQ(server->count(329), 0);
    // The derived data is not taken for this location: the next reader asks again.
    server->failRequest = nullptr;
    // The failed answer was not stored, so this read sends the request again: one failed and one
    // repeated make 2.
    bolt->GetInstanceHolder()->GetDerivedData();
    EXPECT_EQ(server->countRequests(QStringLiteral("GetDerivedData")), 2);
}

TEST_F(ContentTest, PrefilterEmptyingATableLeavesNoHolderAndNoInstances) {
    load();
    AbstractPartNode* bolt = partNode(kBolt);
    Content::SetPreFilter(kNoDiameter);
    EXPECT_FALSE(Content::GetPartClass(bolt, state));
    EXPECT_EQ(bolt->GetInstanceHolder(), nullptr);
    ASSERT_NE(bolt->GetKeyArguments(), nullptr);
    // The parsed table is kept on the node with its columns and no rows; just the holder over it
    // is not made.
    EXPECT_EQ(bolt->GetKeyArguments()->GetOrt(0).RowCount(), 0);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("WARNG|ERROR IN CreateInstHolder: CLS_BOLT_GOST7798  Prefilter: ") + kNoDiameter).size(), 1);
    EXPECT_FALSE(Content::InstantizeNode(bolt, state, false));

    QString location = QStringLiteral("untouched");
    // A class without a match leaves the caller's location as it was, and the constraint does not
    // stay behind as the prefilter.
    EXPECT_FALSE(Content::ClassHasInstancesWithConstraint(bolt, kNoDiameter, state, location));
    EXPECT_TRUE(Content::PreFilter().isEmpty());
    EXPECT_EQ(location, "untouched");

    // The prefilter set here is neither combined with the constraint nor put back afterwards: it
    // is empty after the call.
    Content::SetPreFilter(QStringLiteral("left over"));
    ASSERT_TRUE(Content::ClassHasInstancesWithConstraint(bolt, QStringLiteral("[Резьба][Диаметр резьбы] = \"10\"\x01\x02"),
                                                         state, location));
    EXPECT_TRUE(Content::PreFilter().isEmpty());
    EXPECT_TRUE(location.startsWith(QLatin1String("NEWLOC:CLS_BOLT_GOST7798[\n"))) << qPrintable(location);
    // The coded location lists one value per code, so the diameter of the constraint shows up as
    // the line D==10.
    EXPECT_TRUE(location.contains(QLatin1String("\nD==10\n"))) << qPrintable(location);
    // The class itself, fetched without the constraint, now shows that typo-size.
    EXPECT_EQ(bolt->GetInstanceHolder()->GetAttrByIndex(1)->Value(), "10");
    EXPECT_TRUE(bolt->GetInstanceHolder()->Prefilter().isEmpty());
}

TEST_F(ContentTest, PlacementIsAskedOnce) {
    load();
    auto* hole = dynamic_cast<KTENode*>(Content::GetNodeByOID(kHole));
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(Content::GetPlacement(*hole, state), 1);
    EXPECT_EQ(hole->PlacementName, "Face_Hole");
    EXPECT_EQ(hole->PlacementParams, "[d][diameter]\r[L][width]\r");
    // The answer is kept on the node, so the second call returns the same type and the request
    // count stays at 1.
    EXPECT_EQ(Content::GetPlacement(*hole, state), 1);
    EXPECT_EQ(server->countRequests(QStringLiteral("GetPlacementForClass")), 1);
    // A class without placement answers no object: type 0.
    auto* chamfer = dynamic_cast<KTENode*>(Content::GetNodeByOID(QStringLiteral("CLS_CHAMFER")));
    ASSERT_NE(chamfer, nullptr);
    // The placement is taken out of the server's catalog before the first request for this class,
    // because an answer already fetched would hide the change.
    catalog().findClass(QStringLiteral("CLS_CHAMFER"))->placement.clear();
    EXPECT_EQ(Content::GetPlacement(*chamfer, state), 0);
    EXPECT_TRUE(chamfer->PlacementParams.isEmpty());
}

TEST_F(ContentTest, MethodOfTheHeldTypoSize) {
    load();
    AbstractPartNode* bolt = partNode(kBolt);
    // Loading the tree gives the class no holder, so there is no typo-size to ask about. The call
    // answers an empty reference and logs the reason.
    EXPECT_FALSE(Content::GetMethod(kBolt, QStringLiteral("WRL"), state));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|ERROR IN GetMethod: class \"CLS_BOLT_GOST7798\" has no typo-size|")).size(), 1);
    ASSERT_TRUE(Content::InstantizeNode(bolt, state, false));
    const bus::Reference answer = Content::GetMethod(kBolt, QStringLiteral("WRL"), state);
    ASSERT_TRUE(answer);
    EXPECT_EQ(LocalResponse(answer)->Object(0)->ClassID(), "Method");
    EXPECT_FALSE(Content::GetMethod(QStringLiteral("NOT_LOADED"), QStringLiteral("WRL"), state));
    // A typo-size the server does not have.
    bolt->GetInstanceHolder()->GetAttrByIndex(1)->SetValue(QStringLiteral("7"));
    EXPECT_FALSE(Content::GetMethod(*bolt->GetInstanceHolder(), state, QStringLiteral("WRL")));
    // Two lines in all: the one for the missing typo-size and the one just caused. The call for
    // the class that is not loaded adds none.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|ERROR IN GetMethod: ")).size(), 2);
}

TEST_F(ContentTest, ExtraParameterValuesOfAClass) {
    load();
    // The parameter is found although the case of its first letter differs. The class has no
    // holder yet, so the call also has to instantiate it.
    EXPECT_TRUE(Content::AddExtraValuedParam(kBolt, QStringLiteral("поставщик"), QStringLiteral("Завод №1"), state));
    EXPECT_FALSE(Content::AddExtraValuedParam(kBolt, QStringLiteral("Нет такого"), QStringLiteral("1"), state));
    EXPECT_FALSE(Content::AddExtraValuedParam(QStringLiteral("NOT_LOADED"), QStringLiteral("Поставщик"), QString(), state));
    // The reference is valid because the successful call above made the holder.
    InstanceHolder& holder = *partNode(kBolt)->GetInstanceHolder();
    const QString small = holder.SmallLocation();
    // The server files the values under the small location of the typo-size, together with the
    // folder of the class.
    EXPECT_EQ(serverState->catalog.extraFolders[small], "FLD_BOLTS");
    // The holder fetches the values again for its small location.
    holder.SetExtraValuedParams(nullptr);
    EXPECT_TRUE(Content::UpExtraValuedParam(kBolt, QStringLiteral("Поставщик"), QStringLiteral("Завод №2"), state));
    ASSERT_EQ(holder.GetExtraValuedParams()->Count(), 1);
    EXPECT_EQ(holder.GetExtraValuedParams()->Params[0]->ParValue, "Завод №2");
    // The parameter exists in the catalog but has no value for this typo-size, and a change does
    // not create one.
    EXPECT_FALSE(Content::UpExtraValuedParam(kBolt, QStringLiteral("Цена"), QStringLiteral("1"), state));
    EXPECT_TRUE(Content::DelExtraValuedParam(kBolt, QStringLiteral("Поставщик"), state));
    EXPECT_EQ(server->count(332), 1);
    EXPECT_EQ(Content::GetExtraParams(state).Count(), 4);
    Content::GetExtraParams(state);
    // The list of parameters is fetched once for the whole test, although each of these calls
    // needs it.
    EXPECT_EQ(server->count(328), 1);
}

// --- Locations -----------------------------------------------------------------------------------------------

struct ReaderCase {
    const char* location;
    int kind;
    // The position passed to PositionalValue, counted from 1.
    int k;
    const char* positional;
    // An empty code means that CodedValue is not tried for this row.
    const char* code;
    const char* coded;
};

TEST(QuillonLocationReadersTest, KindsAndValues) {
    // Position 3 of the first text is 40, and the placeholder counts as a position. A missing
    // closing bracket still gives the value, while a position past the end gives an empty text.
    // The kind depends on the exact prefix, so lower-case part: is kind 0, though its values can
    // be read. In the coded form L===40=x yields 40, and both an empty value and an unknown code
    // yield an empty text.
    for (const ReaderCase& c : {ReaderCase{"PART:X[M10;_PositioningParam;40]", 1, 3, "40", "", ""},
                                ReaderCase{"PART:X[M10;;40]", 1, 2, "", "", ""}, ReaderCase{"PART:X[a]", 1, 2, "", "", ""},
                                ReaderCase{"PART:X[a", 1, 1, "a", "", ""}, ReaderCase{"PART:X", 1, 1, "", "", ""},
                                ReaderCase{"KTE:X[8;9]{[H][1]\r}", 2, 2, "9", "", ""}, ReaderCase{"KTE:X{[H][1]\r}", 2, 1, "H", "", ""},
                                ReaderCase{"NEWLOC:X[\nD==8\n\nL===40=x\n\nE==\n]", 4, 0, "", "L", "40"},
                                ReaderCase{"NEWLOC:X[\nD==8\n\nE==\n]", 4, 0, "", "E", ""},
                                ReaderCase{"NEWLOC:X[\nD==8\n]", 4, 0, "", "Q", ""}, ReaderCase{"NEWLOC:X[", 4, 0, "", "D", ""},
                                ReaderCase{"FAVLOC:X[]", 3, 1, "", "", ""}, ReaderCase{"TKR:X[set]", 0, 1, "set", "", ""},
                                ReaderCase{"part:X[1]", 0, 1, "1", "", ""}, ReaderCase{"no colon", 0, 1, "", "", ""}}) {
        const QString location = QString::fromUtf8(c.location);
        EXPECT_EQ(LocationKind(location), c.kind) << c.location;
        EXPECT_EQ(PositionalValue(location, c.k), QString::fromUtf8(c.positional)) << c.location;
        if (*c.code)
            EXPECT_EQ(CodedValue(location, QString::fromUtf8(c.code)), QString::fromUtf8(c.coded)) << c.location;
    }
    // The favourite form repeats the table name before each value, so table and parameter have to
    // match as a pair: A with C gives 2 from the second entry, not the 1 stored first for A.
    const QString favourite = QStringLiteral("FAVLOC:X[A{B##@1##@}$$&A{C##@2##@}$$&Б{C##@3##@}$$&]");
    EXPECT_EQ(NamedValue(favourite, QStringLiteral("A"), QStringLiteral("C")), "2");
    EXPECT_EQ(NamedValue(favourite, QStringLiteral("Б"), QStringLiteral("C")), "3");
    // The table exists and so does the parameter name, but not together. The reader answers a
    // marker text instead of an empty one and logs the pair it looked for.
    EXPECT_EQ(NamedValue(favourite, QStringLiteral("Б"), QStringLiteral("B")), "C_VALUE_MISSED");
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Can't Find param value: Б.B|")).size(), 1);
}

// A local class of three indexes (no free values: nothing goes to the server).
class LocationFillTest : public ContentTest {
protected:
    // Puts a class with three typo-sizes into the tree: M10 1.5 40, M12 1.75 50 and M12 1.75 60.
    // M12 occurs twice, so the length is needed to tell those two rows apart.
    void SetUp() override {
        ContentTest::SetUp();
        node = Content::AddNode(QStringLiteral("X"), QStringLiteral("X"), QString(), ntPartClass);
        auto* part = dynamic_cast<AbstractPartNode*>(node);
        auto keys = std::make_unique<KeyArguments>();
        keys->AddOrt(QStringLiteral("T"), MakeTableString({{"D", "[Р]Диаметр", 1}, {"P", "[Р]Шаг", 2}, {"L", "[Р]Длина", 3}},
                                                          {{"M10", "1.5", "40"}, {"M12", "1.75", "50"}, {"M12", "1.75", "60"}}));
        part->SetKeyArguments(std::move(keys));
        part->SetInstanceHolder(std::make_unique<InstanceHolder>(*part, &state, QString()));
        // A plain pointer to what the node owns. It is good as long as no call gives the node
        // another holder.
        holder = part->GetInstanceHolder();
    }
    // Indexes start at 1 and follow the table: 1 is the diameter, 2 the pitch and 3 the length.
    QString value(int index) { return holder->GetAttrByIndex(index)->Value(); }

    AbstractNode* node = nullptr;
    InstanceHolder* holder = nullptr;
};

TEST_F(LocationFillTest, EachKindFillsTheAttributesAndSelectsTheRow) {
    EXPECT_TRUE(Content::FillParamsFromLocation(
        node, state, QStringLiteral("FAVLOC:X[T{[Р]Диаметр##@M10##@}$$&T{[Р]Шаг##@1.5##@}$$&T{[Р]Длина##@40##@}$$&]")));
    // The favourite names its values by table and heading. Reading the last of the three shows
    // that the fill went through to the end.
    EXPECT_EQ(value(3), "40");
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("PART:X[M12;1.75;60]")));
    EXPECT_EQ(value(1), "M12");
    EXPECT_EQ(value(3), "60");
    // Counted here, before further fills add to it: one line for each of the two fills so far.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|FPFL result: True|")).size(), 2);
    // A placeholder keeps its position's value.
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("PART:X[M12;_PositioningParam;50]")));
    // The pitch 1.75 was set by the fill before and is left alone by the placeholder. With M12 and
    // 50 it makes up the second row, so a row is still found.
    EXPECT_EQ(value(2), "1.75");
    EXPECT_EQ(value(3), "50");
    // An empty coded value leaves the attribute.
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("NEWLOC:X[\nD==M12\n\nP==\n\nL==60\n]")));
    // The empty P keeps 1.75 in the same way, and the new length 60 moves the selection to the
    // third row.
    EXPECT_EQ(value(2), "1.75");
    EXPECT_EQ(value(3), "60");
    // The host's positioning answer: the list ends before the placement.
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("KTE:X[M10;1.5;40]{[H][12]\r}")));
    // The braces hold placement values. Had the list run on into them, the three values would no
    // longer match the first row.
    EXPECT_EQ(value(1), "M10");
}

TEST_F(LocationFillTest, MissingOrForeignValuesSelectNothingNew) {
    // The favourite gives the diameter but no pitch. The missing value is logged with its table
    // and name, and the whole fill is refused even though M12 itself exists.
    EXPECT_FALSE(Content::FillParamsFromLocation(node, state, QStringLiteral("FAVLOC:X[T{[Р]Диаметр##@M12##@}$$&]")));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Can't Find param value: T.[Р]Шаг|")).size(), 1);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("EVENT|FPFL result: False|")).size(), 1);
    // Values of no typo-size: the rows stay.
    EXPECT_FALSE(Content::FillParamsFromLocation(node, state, QStringLiteral("PART:X[M10;1.75;60]")));
    // A position beyond the holder's indexes ends the fill; a location of no kind fills nothing.
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("PART:X[M10;1.5;40;extra]")));
    // The text has no known kind, so M12 is not taken over and the diameter stays M10 from the
    // fill before. Having nothing to fill still counts as success.
    EXPECT_TRUE(Content::FillParamsFromLocation(node, state, QStringLiteral("TKR:X[M12]")));
    EXPECT_EQ(value(1), "M10");
}

TEST_F(ContentTest, FreeValueOfALocationFetchesItsTableOnce) {
    load();
    AbstractPartNode* hole = partNode(kHole);
    ASSERT_TRUE(Content::InstantizeNode(hole, state, false));
    // Instantiating the class may already have sent such requests, so the test compares with this
    // count and not with a fixed number.
    const int before = server->countRequests(QStringLiteral("ReGetPartClass"));
    ASSERT_TRUE(Content::FillParamsFromLocation(hole, state, QStringLiteral("PART:CLS_HOLE_ISO273[8;Средний;9;35]")));
    EXPECT_EQ(server->countRequests(QStringLiteral("ReGetPartClass")), before + 1);
    InstanceHolder& holder = *hole->GetInstanceHolder();
    // The fourth value is a free one: 35 is not picked from listed rows but sent to the server,
    // which returns the table for it.
    EXPECT_EQ(holder.GetAttrByIndex(4)->Value(), "35");
    EXPECT_EQ(holder.GetAttrByIndex(3)->Value(), "9");
    // The column's filter has to follow the free value, or the table would go on showing the rows
    // of the old depth.
    EXPECT_EQ(holder.GetPT(0).GetFilter(holder.GetPT(0).ColumnByName(QStringLiteral("Глубина, мм [1;200]"))), "35");
    // A value out of the server's range: the class is fetched afresh and the location refused.
    EXPECT_FALSE(Content::FillParamsFromLocation(hole, state, QStringLiteral("PART:CLS_HOLE_ISO273[8;Средний;9;500]")));
    // The heading allows 1 to 200 and the location asks for 500. The log line repeats the whole
    // location, so the refused text can be traced.
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("INCORRECT location (freevals error) (PART:CLS_HOLE_ISO273[8;Средний;9;500])")).size(), 1);
}

// --- Queries -------------------------------------------------------------------------------------------------

TEST(QuillonKtePrefilterTest, PlacementParametersBecomeConditions) {
    // The placement type is taken from the second byte of the first argument: 3 << 8 is 768 and
    // means type 3. A condition is made for each bracketed pair in the braces, so [H][12] becomes
    // the prefix followed by [H]=12.
    const QString prefix = QStringLiteral("[ВАНТРЕЛ 3D][Placement] ");
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(3 << 8, QStringLiteral("KTE:X{[H][12]\r[D][5]\r}")),
              prefix + QStringLiteral("[H]=12\x01") + prefix + QStringLiteral("[D]=5\x01\x02"));
    // The same kind of text under type 2 gives no conditions at all, so the type decides before
    // the braces are read.
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(2 << 8, QStringLiteral("KTE:X{[H][12]\r}")), "");
    // Without a parameter the result is entirely empty, not a lone closing character, whether the
    // braces are empty, hold bare CRs or are absent.
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(1 << 8, QStringLiteral("KTE:X{}")), "");
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(1 << 8, QStringLiteral("KTE:X{\r\r}")), "");
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(1 << 8, QStringLiteral("KTE:X[1]")), "");
    EXPECT_EQ(Content::GetPrefilterFormKTELocation(1 << 8, QStringLiteral("KTE:X{[H][1]}")), prefix + QStringLiteral("[H]=1]\x02"));
}

TEST_F(ContentTest, DocumentDesignationFromDerivedDataOrTheName) {
    load();
    QString designation;
    EXPECT_TRUE(Content::GetDocDesignation(partNode(kBolt), state, designation));
    EXPECT_EQ(designation, "ГОСТ 7798-70");
    // The word for the standard and the word after it are taken, so the text before them and the
    // note in brackets drop out. DIN is not among the words found this way, and the result is then
    // the first two words of the name. A name that is all brackets leaves nothing.
    for (const auto& [name, expected] :
         std::vector<std::pair<QString, QString>>{{"Шайба ОСТ 1 34521-80", "ОСТ 1"},
                                                  {"Болт ГОСТ 7798-70 (исп. 1)", "ГОСТ 7798-70"},
                                                  {"Винт DIN 912", "Винт DIN"},
                                                  {"(Без обозначения)", ""},
                                                  {"ГОСТ 2-2", "ГОСТ 2-2"}}) {
        // A new identifier for each name keeps the added nodes apart.
        AbstractNode* node = Content::AddNode(CreateGuidString(), name, QStringLiteral("FLD_BOLTS"), ntPartClass);
        // The return value says whether a designation was found, so it must agree with the text
        // being non-empty.
        EXPECT_EQ(Content::GetDocDesignation(node, state, designation), !expected.isEmpty()) << qPrintable(name);
        EXPECT_EQ(designation, expected);
    }
}

TEST_F(ContentTest, CandidatesByPartTypeAndAttributeTypes) {
    load();
    ClassList classes;
    AttrTypesSet reservedOnly;
    // The set holds type 101 alone, which is not sent to the server: member 316 is not called, and
    // the part type by itself selects the two nuts.
    reservedOnly.set(101);
    Content::GetClassesForFC(4, reservedOnly, classes, state);
    EXPECT_EQ(server->count(316), 0);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].first, "CLS_NUT_GOST5915");
    // The same list is used for the second query, so it is emptied first to make the count of 2
    // belong to that query.
    classes.clear();
    AttrTypesSet diameter;
    // Type 8 is one the server is asked about, so this query sends a single request although the
    // set holds two types.
    diameter.set(8);
    diameter.set(255);
    Content::GetClassesForFC(4, diameter, classes, state);
    EXPECT_EQ(server->count(316), 1);
    EXPECT_EQ(classes.size(), 2u);
    EXPECT_NE(classes[0].second, nullptr);

    // Replaces the answers of two members. An empty optional leaves the other members to their
    // usual answers.
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        if (dispid == 318)
            return bus::Variant(outside::partsserver::RowSetXml({{"5"}, {"256"}, {"-1"}, {"255"}}));
        if (dispid == 335)
            return bus::Variant(outside::partsserver::RowSetXml({{"x", "CLS_A", "Деталь А"}, {"y", "CLS_B", "Деталь Б"}}));
        return std::nullopt;
    };
    PartTypesSet types;
    // Type 1 is set beforehand to show that the call adds to the set. Of the rows 5, 256, -1 and
    // 255 the two outside the range are dropped, which makes three types in all.
    types.set(1);
    Content::GetPartTypesInFolders(QStringLiteral("2, 3"), state, types);
    EXPECT_EQ(types.count(), 3u);
    EXPECT_TRUE(types.test(1) && types.test(5) && types.test(255));
    // The first column of each row is left out. Code and name are joined by the character 1, and a
    // CR ends each part, the last one included.
    EXPECT_EQ(Content::FindUserParts(QStringLiteral("F"), QStringLiteral("c"), state),
              QStringLiteral("CLS_A\x01Деталь А\rCLS_B\x01Деталь Б\r"));
}

TEST_F(ContentTest, AttributeTypeCatalogueIsAskedOnce) {
    TypesManager& types = Content::GetTypesManager(state);
    EXPECT_GT(types.ClassCount(), 10);
    // Comparing addresses shows that the same object is handed out again. It also survives
    // Clear(), which is why a reference taken earlier may still be used after it.
    EXPECT_EQ(&Content::GetTypesManager(state), &types);
    Content::Clear();
    EXPECT_EQ(&Content::GetTypesManager(state), &types);
    EXPECT_EQ(server->count(306), 1);
}

}  // namespace
}  // namespace quillon
