/*
 * Checks what ServerConnect sends and how it reads the answers, with a FakeServer attached in
 * place of a real one. The fake keeps each request in executed and lets the test's answer function
 * fill the response, so a test sets answer, makes one call and compares both sides. Attribute
 * lists are compared as ordered pairs, so a changed order fails as well as a changed value. The
 * remaining tests cover the parsing of derived records and the copying of a server object through
 * its XML text.
 */
#include "platform/testing/CaseName.h"
#include "quillon/component/ServerConnect.h"

#include "quillon/component/SessionState.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/FakeServer.h"

#include "quillon/core/Errors.h"

#include "platform/bus/Error.h"

#include "outside/bosimple/ResponseXml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
using testing::AttributesOf;
using testing::FakeServer;
using testing::SessionLogLinesWith;
using Pairs = std::vector<std::pair<QString, QString>>;

class ComponentServerRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new fake for each test, so positions in executed start at zero. It is shared because
        // the test inspects it while the connection uses it.
        fake = std::make_shared<FakeServer>();
        server.AttachServer(fake);
    }

    std::shared_ptr<FakeServer> fake;
    ServerConnect server;
    SISystemState state;
};

TEST_F(ComponentServerRequestsTest, SilentGetMethodSendsKeyValuesByPositionLeavingPositioningOut) {
    // Starts as a bogus non-null pointer, never dereferenced here, so that the null checked below
    // proves the call wrote it.
    AbstractPartNode* node = reinterpret_cast<AbstractPartNode*>(1);
    fake->answer = [](const bo::Request&, bo::Response& response) { response.Add("Method", "M3D", "Bolt"); };
    const bus::Reference response =
        server.SilentGetMethod(QStringLiteral("PART:123[10;_PositioningParam;M8]"), QStringLiteral("ВАНТРЕЛ 3D"), state, node);
    ASSERT_TRUE(response);
    EXPECT_EQ(node, nullptr);
    ASSERT_EQ(fake->executed.size(), 1u);
    const bo::Request& request = *fake->executed[0];
    EXPECT_EQ(request.Name(), "GetMethod");
    // The document name selects both the kind and the context: "ВАНТРЕЛ 3D" is sent as 3DSolid
    // with context 3.
    EXPECT_EQ(AttributesOf(request), (Pairs{{"Document", "3DSolid"}, {"ContextID", "3"}, {"objectCode", "123"},
                                            {"MethodCode", "M3D"}, {"Version", "99997"}, {"PreFilters", ""}}));
    ASSERT_EQ(request.Objects()->Count(), 1);
    EXPECT_EQ(request.Objects()->Item(0)->ClassID(), "KeyArguments");
    // Key values are named by their position, counted from 1. The positioning entry is second and
    // is left out, but M8 keeps its number 3 and does not move up to 2.
    EXPECT_EQ(AttributesOf(*request.Objects()->Item(0)), (Pairs{{"1", "10"}, {"3", "M8"}}));
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("REQUEST GetMethod(Silent)...can't find node...ok")).size(), 1);
}

TEST_F(ComponentServerRequestsTest, SilentGetMethodFindsTheNodeAndSendsThePlacementAsPrefilter) {
    int marker = 0;
    auto* found = reinterpret_cast<AbstractPartNode*>(&marker);
    // The lookup is asked with the whole code after the KTE prefix, placement braces included. A
    // lookup by K1 alone would get null here.
    SetNodeByOIDFunction([&](const QString& oid) { return oid == QLatin1String("K1{[A][1]\r[B][2]\r}") ? found : nullptr; });
    AbstractPartNode* node = nullptr;
    server.SilentGetMethod(QStringLiteral("KTE:K1{[A][1]\r[B][2]\r}"), QStringLiteral("ВАНТРЕЛ 3D"), state, node);
    // The lookup refers to locals of this test, so it is removed before an ASSERT can leave the
    // function.
    SetNodeByOIDFunction({});
    ASSERT_EQ(fake->executed.size(), 1u);
    const QString prefix = QStringLiteral("[ВАНТРЕЛ 3D][Placement] ");
    const QString expected = prefix + "[A]=1" + QChar(1) + prefix + "[B]=2" + QChar(1) + QChar(2);
    // Each [name][value] record of the location becomes one condition with the document and
    // Placement in front, closed by character 1. Character 2 ends the whole list.
    EXPECT_EQ(fake->executed[0]->AttributeByName("PreFilters")->Value().toString(), expected);
}

TEST_F(ComponentServerRequestsTest, SilentGetMethodWithoutClassSendsNothing) {
    AbstractPartNode* node = nullptr;
    // A favourite's location names no class, so the call gives an empty reference and a log line,
    // and no request goes out.
    EXPECT_FALSE(server.SilentGetMethod(QStringLiteral("FAVLOC:xyz"), QStringLiteral("ВАНТРЕЛ 3D"), state, node));
    EXPECT_TRUE(fake->executed.empty());
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("REQUEST GetMethod(Silent)...UnSupported Location")).size(), 1);
}

TEST_F(ComponentServerRequestsTest, MethodIdIsTheFirstLinkOfThatNameAndAnEntityThatIsNoClassRaises) {
    // Two links share the 3D name. The first one wins, so M3b must never come back; an unknown
    // name gives an empty text and not an error.
    fake->methodLinks = {{"ВАНТРЕЛ 2D", "M2"}, {"ВАНТРЕЛ 3D", "M3a"}, {"ВАНТРЕЛ 3D", "M3b"}};
    EXPECT_EQ(server.GetMethodID(QStringLiteral("C"), QStringLiteral("ВАНТРЕЛ 3D")), "M3a");
    EXPECT_TRUE(server.GetMethodID(QStringLiteral("C"), QStringLiteral("other")).isEmpty());
    EXPECT_THROW(server.GetMethodID(QStringLiteral("NOCLASS"), QStringLiteral("x")), Error);
}

// One row: the object ID the server answers with and the positioning code expected for it.
struct PlacementCase {
    const char* objectId;  // nullptr: no answer object
    int type;
};

class ComponentPlacementTest : public ComponentServerRequestsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ComponentPlacementTest, PlacementTextGivesItsPositioningCode) {
    const char* id = GetParam().objectId;
    fake->answer = [id](const bo::Request&, bo::Response& response) {
        // Leaves the response empty for the null row, which must give type 0 and empty parameters.
        // An unlisted name such as Spiral gives 16777215 instead, so the two outcomes can be told
        // apart.
        if (!id)
            return;
        const bo::ObjectPtr object = response.Add("Placement", QString::fromUtf8(id), "p");
        object->Attributes()->Add("L", "width");
    };
    const PlacementAnswer answer = server.GetPlacementForClass(QStringLiteral("K1"), QStringLiteral("M3D"));
    EXPECT_EQ(answer.type, GetParam().type);
    // Each attribute of the answer object becomes one [name][value] record closed by a carriage
    // return.
    EXPECT_EQ(answer.params, id ? QStringLiteral("[L][width]\r") : QString());
    EXPECT_EQ(AttributesOf(*fake->executed.at(0)), (Pairs{{"ClassID", "K1"}, {"MethodCode", "M3D"}}));
}

// The null row has no text to build a test name from, hence "none".
INSTANTIATE_TEST_SUITE_P(Table, ComponentPlacementTest, ::testing::Values(
    PlacementCase{"ThreadOuter", 23}, PlacementCase{"Face_Hole", 1}, PlacementCase{"RoundEdge", 18},
    PlacementCase{"Spiral", 16777215}, PlacementCase{nullptr, 0}),
    [](const auto& info) { return suite::testing::CaseName(info.param.objectId ? info.param.objectId : "none"); });

TEST(ComponentDerivedDataTest, RecordsEndAtCarriageReturnsAndTheLastNeedsNone) {
    // The same record with and without its closing carriage return must give one result: no empty
    // extra record in the first case and no lost record in the second.
    for (const QString& text : {QStringLiteral("102{|}Обозначение{|}Bolt M8\r"), QStringLiteral("102{|}Обозначение{|}Bolt M8")}) {
        const std::vector<DerivedRecord> records = ParseDerivedData(text);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, "102");
        EXPECT_EQ(records[0].name, "Обозначение");
        EXPECT_EQ(records[0].value, "Bolt M8");
    }
    EXPECT_EQ(ParseDerivedData(QStringLiteral("1{|}a{|}x\r2{|}b{|}y\r")).size(), 2u);
}

TEST_F(ComponentServerRequestsTest, DerivedDataFinishesAlsoAfterAFailure) {
    bool finished = false;
    // The exception must not reach the caller. It turns into an empty result and a log line, and
    // finished is set on this path too, so code that watches the flag does not wait for ever.
    fake->answer = [](const bo::Request&, bo::Response&) { throw std::runtime_error("no typo-size"); };
    EXPECT_FALSE(server.GetDerivedData("C", "M", "", {{"1", "8"}}, finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("REQUEST GetDerivedData ErrorMessage: no typo-size")).size(), 1);
}

TEST_F(ComponentServerRequestsTest, AttrTypesForA2DDocumentSendContextZeroAndTheFixedVersion) {
    // Set to show that it is not used: for a 2D document the request carries 99997 and not 12.
    state.InstrumentVersion = QStringLiteral("12");
    fake->answer = [](const bo::Request&, bo::Response& response) {
        const bo::ObjectPtr hook = response.Add("SpecialHookParameters", "C", "n");
        // The hook object mixes three kinds of attributes: ProductType becomes the part type, the
        // ATTR entry goes into the list, and Other is dropped.
        hook->Attributes()->Add("ProductType", "4");
        hook->Attributes()->Add("ATTR1", "f|D|f|real||");
        hook->Attributes()->Add("Other", "x");
    };
    const AttrTypesAnswer answer = server.GetAttrTypes("M", "C", "", QStringLiteral("2D"), {});
    bo::Request& request = *fake->executed.at(0);
    EXPECT_EQ(request.AttributeByName("ContextID")->Value().toString(), "0");
    EXPECT_EQ(request.AttributeByName("Version")->Value().toString(), "99997");
    EXPECT_EQ(answer.partType, "4");
    EXPECT_EQ(answer.attrTypes, QStringList{"f|D|f|real||"});
}

TEST_F(ComponentServerRequestsTest, PartClassReadsKeyArgumentTablesAndLogsAnEmptyAnswer) {
    fake->answer = [](const bo::Request&, bo::Response& response) {
        // Tables are nested one level down, one child object each, with the name under "0" and the
        // table text under "1". For DerivedNames its mere presence sets the flag.
        const bo::ObjectPtr keys = response.Add("KeyArguments", "", "");
        const bo::ObjectPtr table = keys->Objects()->Add("T", "", "");
        table->Attributes()->Add("0", "Основные");
        table->Attributes()->Add("1", "table-string");
        response.Add("DerivedNames", "", "");
    };
    const PartClassAnswer answer = server.GetPartClass("C", "M", "", "pf");
    EXPECT_TRUE(answer.found);
    EXPECT_TRUE(answer.derivedNames);
    ASSERT_EQ(answer.keyArguments.size(), 1u);
    EXPECT_EQ(answer.keyArguments[0].tableString, "table-string");

    // Without an answer function the response stays empty. That counts as not found and is logged
    // with the class ID and prefilter.
    fake->answer = {};
    EXPECT_FALSE(server.GetPartClass("C", "M", "", "pf").found);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|Empty partclass. ID: C    Prefilter: pf")).size(), 1);
}

TEST_F(ComponentServerRequestsTest, AssyContentJoinsNamesAndCodes) {
    fake->answer = [](const bo::Request&, bo::Response& response) {
        const bo::ObjectPtr a = response.Add("x", "", "");
        a->Attributes()->Add("Name", "Bolt");
        a->Attributes()->Add("Code", "B1");
    };
    // One record per object: name, character 1, code, carriage return.
    EXPECT_EQ(server.GetAssyContent("P"), QStringLiteral("Bolt") + QChar(1) + "B1" + QChar(13));
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST_F(ComponentServerRequestsTest, WholePartClassSendsOneRequestPerSetOfConsecutiveGroups) {
    fake->answer = [](const bo::Request& request, bo::Response& response) {
        const bo::ObjectPtr keys = response.Add("KeyArguments", "", "");
        const bo::ObjectPtr table = keys->Objects()->Add("T", "", "");
        table->Attributes()->Add("0", "name");
        // Item counts from zero, so 3 is OrtNumber, the set asked for. Echoing it into the table
        // text shows below that each answer reaches the callback with its own set number.
        table->Attributes()->Add("1", "table of set " + request.Attributes()->Item(3)->Value().toString());
    };
    std::vector<std::pair<int, QString>> tables;
    // The selection is a run of triples, set, column and value, each part closed by ^%&. Here they
    // are (1,0,5), (1,2,7) and (2,0,9). The two neighbouring triples of set 1 share one request
    // and set 2 gets its own. The first function turns set and column into the key name, such as
    // 1.2.
    server.ReGetWholePartClass("C", "M", "1^%&0^%&5^%&1^%&2^%&7^%&2^%&0^%&9^%&", "pf",
                               [](int set, int column) { return QStringLiteral("%1.%2").arg(set).arg(column); },
                               [&](int set, const QString& text) { tables.emplace_back(set, text); });
    ASSERT_EQ(fake->executed.size(), 2u);
    bo::Request& first = *fake->executed[0];
    EXPECT_EQ(AttributesOf(first), (Pairs{{"ClassID", "C"}, {"MethodCode", "M"}, {"SelectedCategories", ""},
                                          {"OrtNumber", "1"}, {"PreFilters", "pf"}}));
    EXPECT_EQ(AttributesOf(*first.Objects()->Item(0)), (Pairs{{"1.0", "5"}, {"1.2", "7"}}));
    EXPECT_EQ(AttributesOf(*fake->executed[1]->Objects()->Item(0)), (Pairs{{"2.0", "9"}}));
    EXPECT_EQ(tables, (std::vector<std::pair<int, QString>>{{1, "table of set 1"}, {2, "table of set 2"}}));
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// A server object of the kind member 5 hands out: its own members, then its XML text as member 1.
class TextServerObject : public bus::Dispatchable {
public:
    explicit TextServerObject(QString xml) : xml_(std::move(xml)) {}
    // Answers member 1 alone and fails on every other, so whatever the copy takes from this object
    // comes from its XML text.
    bus::Variant Invoke(int dispid, bus::CallKind, bus::Arguments&) override {
        if (dispid == 1)
            return xml_;
        throw bus::Error(QStringLiteral("Unknown member"));
    }

private:
    QString xml_;
};

}  // namespace

// Business-object texts separate table records with CR; the copy a provider hands its host keeps them.
TEST(ComponentServerObjectTest, CopyKeepsCarriageReturnsInsideValues) {
    bo::Response holder;
    const bo::ObjectPtr source = holder.Add(QStringLiteral("CLS"), QStringLiteral("ID"), QStringLiteral("Болт"));
    // The value mixes CR, CRLF and LF on purpose. An XML parser turns a raw CR or CRLF into LF, so
    // the text survives only if carriage returns are written as character references.
    source->Attributes()->Add(QStringLiteral("Таблица"), QStringLiteral("M8;20\rM10;25\r\nM12;30\n"));
    source->Objects()->Add(QStringLiteral("SUB"), QStringLiteral("S1"), QStringLiteral("Гайка"))
        ->Attributes()->Add(QStringLiteral("Строки"), QStringLiteral("a\rb"));
    const bus::Reference server = std::make_shared<TextServerObject>(bo::WriteObjectXml(*source));

    bo::Response answer;
    // Class and object ID start empty, so the values checked below can only have come from the
    // copy.
    const bo::ObjectPtr copy = answer.Add(QString(), QString(), QStringLiteral("Болт"));
    CopyServerObject(server, *copy);
    EXPECT_EQ(copy->ClassID(), "CLS");
    EXPECT_EQ(copy->ObjectID(), "ID");
    // Asserted first because the next line dereferences the attribute.
    ASSERT_TRUE(copy->AttributeByName(QStringLiteral("Таблица")));
    EXPECT_EQ(copy->AttributeByName(QStringLiteral("Таблица"))->AsString(), "M8;20\rM10;25\r\nM12;30\n");
    ASSERT_EQ(copy->Objects()->Count(), 1);
    EXPECT_EQ(copy->Objects()->Item(0)->AttributeByName(QStringLiteral("Строки"))->AsString(), "a\rb");

    // The text breaks off with both elements open. The parse failure must surface as the
    // component's own Error, not as a half-filled copy that looks complete.
    const bus::Reference broken = std::make_shared<TextServerObject>(QStringLiteral("<object><classid>"));
    EXPECT_THROW(CopyServerObject(broken, *copy), Error);
}

}  // namespace quillon
