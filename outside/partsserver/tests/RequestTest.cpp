/*
 * Drives the parts server in two ways: by named requests built with RequestBuilder, whose answers
 * are trees of objects and attributes, and by numbered bus members called directly. The fixture
 * gives each of its tests a new server state over an empty storage folder, with ask() for the
 * first way and rows() for members that answer in XML. Building a second ServerState on the same
 * folder plays the part of a restart and shows what was stored. The model and prefilter tests skip
 * the server and call the catalog, table and VRML functions themselves.
 */
#include "outside/partsserver/tests/ServerFixture.h"

#include "outside/partsserver/Entities.h"
#include "outside/partsserver/MethodFiles.h"
#include "outside/partsserver/Requests.h"
#include "outside/partsserver/Typesize.h"

#include "platform/bus/Error.h"
#include "platform/testing/CaseName.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace outside::partsserver::testing {
namespace {

namespace bo = outside::bosimple;

const QString kBoltClass = QStringLiteral("CLS_BOLT_GOST7798");
const QString kHoleClass = QStringLiteral("CLS_HOLE_ISO273");

// A server linked in, with a storage folder of its own.
class PartsRequestTest : public ::testing::Test {
protected:
    PartsRequestTest()
        : state_(std::make_shared<ServerState>(DataFolder(), storage_.path())), server_(std::make_shared<PartsServer>(state_)) {}

    // Errors thrown while the request runs pass straight through, which the refusal tests rely on.
    // Without keys the builder is given no key arguments at all. An answer that is not a
    // bo::Response comes back as a null pointer.
    std::shared_ptr<bo::Response> ask(const QString& name, const std::vector<std::pair<QString, QString>>& attributes,
                                      const std::vector<std::pair<QString, QString>>& keys = {}) {
        RequestBuilder builder(server_, name);
        for (const auto& [attribute, value] : attributes)
            builder.attribute(attribute, value);
        if (!keys.empty())
            builder.keyArguments(keys);
        return std::dynamic_pointer_cast<bo::Response>(builder.execute());
    }
    static bo::ObjectPtr byClass(const bo::Response& response, const QString& classId) {
        for (const bo::ObjectPtr& object : response.Objects()->items())
            if (object->ClassID() == classId)
                return object;
        return nullptr;
    }
    // Turns a row set into one map per row, from column name (c0, c1 and so on) to text. The rows
    // are whatever lies under ROWDATA in the root element; XML without it gives an empty list.
    std::vector<std::map<QString, QString>> rows(int member, std::initializer_list<bus::Variant> args = {}) {
        const QString xml = bus::call(server_, member, args).toString();
        pugi::xml_document document;
        const QByteArray bytes = xml.toUtf8();
        document.load_buffer(bytes.constData(), std::size_t(bytes.size()));
        std::vector<std::map<QString, QString>> result;
        for (const pugi::xml_node& row : document.first_child().child("ROWDATA").children()) {
            std::map<QString, QString> columns;
            for (const pugi::xml_attribute& attribute : row.attributes())
                columns[QString::fromUtf8(attribute.name())] = QString::fromUtf8(attribute.value());
            result.push_back(columns);
        }
        return result;
    }

    // Members are built in the order of declaration: storage_ must come first because the state
    // takes its path, and server_ after state_ because it is made from it.
    QTemporaryDir storage_;
    std::shared_ptr<ServerState> state_;
    bus::Reference server_;
};

TEST_F(PartsRequestTest, TableStringsFollowTheClientsLayout) {
    const auto response = ask(QStringLiteral("GetPartClass"), {{"ClassID", kBoltClass}, {"PreFilters", ""}});
    const bo::ObjectPtr keys = byClass(*response, QStringLiteral("KeyArguments"));
    ASSERT_TRUE(keys);
    const QString main = keys->Objects()->Item(0)->Attributes()->Item(1)->AsString();
    const ParsedTable parsed = ParseTableString(main);
    // The fields between {|} begin with the column's name, its caption with the category in
    // brackets, its index over all tables and its value type.
    EXPECT_EQ(parsed.columnLines.value(0), QStringLiteral("D{|}[Резьба]Диаметр резьбы, мм{|}1{|}real{|}0"));
    EXPECT_TRUE(main.endsWith(QLatin1Char('\r')));
    // Global indexes run on over the tables: the material table's column follows the six main ones.
    const ParsedTable materials = ParseTableString(keys->Objects()->Item(1)->Attributes()->Item(1)->AsString());
    EXPECT_EQ(materials.columnLines.value(0), QStringLiteral("MAT{|}[Материал]Наименование{|}7{|}string{|}1"));
    EXPECT_EQ(materials.values[0].value(0), QStringLiteral("Без указания материала"));
}

TEST_F(PartsRequestTest, FreeValuesComeBackInTheirColumnAndOutOfRangeIsRefused) {
    const auto first = ask(QStringLiteral("GetPartClass"), {{"ClassID", kHoleClass}, {"PreFilters", ""}});
    const QString table = byClass(*first, QStringLiteral("KeyArguments"))->Objects()->Item(0)->Attributes()->Item(1)->AsString();
    const ParsedTable parsed = ParseTableString(table);
    EXPECT_EQ(parsed.columnLines.value(3), QStringLiteral("H{|}Глубина, мм [1;200]{|}4{|}real{|}2"));
    // The free column carries its limits 1 and 200 and then 20, the value that fills it while the
    // client has sent none.
    EXPECT_TRUE(table.contains(QStringLiteral("{|}2\r1\r200\r20\r")));
    EXPECT_EQ(parsed.values[3], QStringList(parsed.rows, QStringLiteral("20")));

    const auto again = ask(QStringLiteral("ReGetPartClass"),
                           {{"ClassID", kHoleClass}, {"MethodCode", ""}, {"SelectedCategories", ""}, {"OrtNumber", "0"}, {"PreFilters", ""}},
                           {{"4", "35,5"}});
    const QString changed = again->Object(0)->Objects()->Item(0)->Attributes()->Item(1)->AsString();
    EXPECT_EQ(ParseTableString(changed).values[3], QStringList(parsed.rows, QStringLiteral("35.5")));

    try {
        ask(QStringLiteral("ReGetPartClass"), {{"ClassID", kHoleClass}, {"OrtNumber", "0"}, {"PreFilters", ""}}, {{"4", "500"}});
        FAIL() << "no error";
    } catch (const bus::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Значение \"500\" параметра \"Глубина, мм\" вне диапазона [1;200]"));
    }
    EXPECT_THROW(ask(QStringLiteral("ReGetPartClass"), {{"ClassID", kHoleClass}, {"OrtNumber", "3"}}), bus::Error);
}

// column and firstValue describe the first remaining row and are read only if rows is above 0, so
// cases that expect no rows leave them at 0 and empty.
struct PrefilterCase {
    const char* oid;
    const char* prefilter;
    int rows;
    int column;
    const char* firstValue;
};
class PartsPrefilterTest : public ::testing::TestWithParam<PrefilterCase> {};

TEST_P(PartsPrefilterTest, ConditionsNarrowTheMainTable) {
    const PartClass& part = *ShippedCatalog().findClass(QLatin1String(GetParam().oid));
    // The filter text is parsed, the rows selected, the table written and read back, so the
    // expectations cover the table string and not just the selection.
    const Selection selection = SelectRows(part, ParsePrefilter(QString::fromUtf8(GetParam().prefilter)));
    const ParsedTable table = ParseTableString(TableString(part, 0, selection));
    EXPECT_EQ(table.rows, GetParam().rows);
    if (table.rows > 0)
        EXPECT_EQ(table.values[std::size_t(GetParam().column)].value(0), QString::fromUtf8(GetParam().firstValue));
}

// Each condition ends with \x01 and the whole filter with \x02, and conditions add up: diameter 8
// leaves 7 of the 39 bolt rows, and length 50 as well leaves 1. Text that isn't recognised as a
// condition leaves all 39, while a condition without a match, such as diameter 7, leaves none.
// Captions match with or without the unit, and 1,75 is read with its decimal comma. In new cases
// keep hex digits from following an escape directly, as they would become part of it.
INSTANTIATE_TEST_SUITE_P(Forms, PartsPrefilterTest, ::testing::Values(
    PrefilterCase{"CLS_BOLT_GOST7798", "", 39, 0, "6"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Резьба][Диаметр резьбы] = \"8\"\x01\x02", 7, 2, "40"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Резьба][Диаметр резьбы] = \"8\"\x01[Размеры][Длина] = \"50\"\x01\x02", 1, 2, "50"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Резьба][Диаметр резьбы, мм] = \"8\"\x01[Размеры][Длина, мм] = \"50\"\x01\x02", 1, 2, "50"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Основные параметры][Длина резьбы] = \"22\"\x01\x02", 7, 0, "8"},
    PrefilterCase{"CLS_BOLT_GOST7798", "MatchMask(LowerCase([Обозначение]),'*м10x5*')=1\x01\x02", 1, 2, "50"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Обозначение][Обозначение] = \"Болт М12x60 ГОСТ 7798-70\"\x01\x02", 1, 0, "12"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Обозначение][Обозначение] = \"Болт М10x40 ГОСТ 7798-70\"\x01\x02", 1, 2, "40"},
    PrefilterCase{"CLS_BOLT_GOST7798", "[Резьба][Диаметр резьбы] = \"7\"\x01\x02", 0, 0, ""},
    PrefilterCase{"CLS_BOLT_GOST7798", "Something else entirely\x01\x02", 39, 0, "6"},
    PrefilterCase{"CLS_HOLE_ISO273", "[ВАНТРЕЛ 3D][Placement] [d]=9\x01\x02", 1, 0, "8"},
    PrefilterCase{"CLS_HOLE_ISO273", "[ВАНТРЕЛ 3D][Placement][L]=32\x01[ВАНТРЕЛ 3D][Placement][beta]=0\x01\x02", 15, 3, "32"},
    PrefilterCase{"CLS_HOLE_ISO273", "[ВАНТРЕЛ 3D][Placement] [width]=900\x01\x02", 0, 0, ""},
    PrefilterCase{"CLS_THOLE_ISO262", "[ВАНТРЕЛ 3D][Placement] [d]=12\x01[ВАНТРЕЛ 3D][Placement] [P]=1,75\x01\x02", 1, 2, "10.2"}),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param.oid); });

TEST_F(PartsRequestTest, TypesizeRequestsAnswerTheShapesTheClientReads) {
    // Key 2 holds a marker instead of a value, and the row is still settled by 8 and 40.
    const std::vector<std::pair<QString, QString>> m8x40{{"1", "8"}, {"2", "_PositioningParam"}, {"3", "40"}};
    const auto derived = ask(QStringLiteral("GetDerivedData"), {{"objectCode", kBoltClass}, {"MethodCode", "M3D_" + kBoltClass}}, m8x40);
    const QStringList records = derived->Object(0)->Attributes()->Item(0)->AsString().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], QStringLiteral("Designation{|}Обозначение{|}Болт М8x40 ГОСТ 7798-70"));
    EXPECT_EQ(records[1], QStringLiteral("DocDesignation{|}Обозначение документа{|}ГОСТ 7798-70"));
    EXPECT_TRUE(records[3].startsWith(QStringLiteral("[МЦХ][Масса]{|}Масса, кг{|}0.02")));

    const auto hook = ask(QStringLiteral("GetSpecialHookParameters"),
                          {{"Document", "2D"}, {"ContextID", "0"}, {"objectCode", kBoltClass}, {"Version", "99997"}, {"FORMAT", ""}}, m8x40);
    const bo::ObjectPtr special = byClass(*hook, QStringLiteral("SpecialHookParameters"));
    ASSERT_TRUE(special);
    EXPECT_EQ(special->Attributes()->Find(QStringLiteral("ProductType"))->AsString(), QStringLiteral("1"));
    EXPECT_EQ(special->Attributes()->Find(QStringLiteral("ATTR3"))->AsString(), QStringLiteral("f|Длина, мм[Длина, мм]|f|1||"));

    const auto placement = ask(QStringLiteral("GetPlacementForClass"), {{"ClassID", kHoleClass}, {"MethodCode", "M3D_" + kHoleClass}});
    ASSERT_EQ(placement->Count(), 1);
    EXPECT_EQ(placement->Object(0)->ObjectID(), QStringLiteral("Face_Hole"));
    EXPECT_EQ(placement->Object(0)->Attributes()->Item(0)->Name(), QStringLiteral("d"));
    EXPECT_EQ(placement->Object(0)->Attributes()->Item(0)->AsString(), QStringLiteral("diameter"));
    EXPECT_EQ(placement->Object(0)->Attributes()->Item(1)->Name(), QStringLiteral("L"));
    EXPECT_EQ(placement->Object(0)->Attributes()->Item(1)->AsString(), QStringLiteral("width"));
    // A class with nothing to place by answers with an empty response rather than an error, and so
    // does the request HostOwnRequest further down.
    EXPECT_EQ(ask(QStringLiteral("GetPlacementForClass"), {{"ClassID", kBoltClass}})->Count(), 0);

    const auto path = ask(QStringLiteral("GetPathToItem"), {{"ToolID", "1"}, {"Document", "3DSolid"}, {"ClassID", kBoltClass}});
    EXPECT_EQ(path->Object(0)->Attributes()->Item(0)->AsString(),
              QStringLiteral("Стандартные изделия/Крепежные изделия/Болты/Болт ГОСТ 7798-70"));
    const auto nuts = ask(QStringLiteral("GetAssyContent"), {{"PackageCode", "FLD_NUTS"}});
    ASSERT_EQ(nuts->Count(), 2);
    EXPECT_EQ(nuts->Object(1)->Attributes()->Find(QStringLiteral("Code"))->AsString(), QStringLiteral("CLS_NUT_ISO4032"));
    EXPECT_EQ(ask(QStringLiteral("HostOwnRequest"), {{"Anything", "1"}})->Count(), 0);

    const auto tableless = ask(QStringLiteral("GetPartClass"), {{"ClassID", QLatin1String(kSuperPart)}, {"PreFilters", ""}});
    const bo::ObjectPtr none = byClass(*tableless, QStringLiteral("KeyArguments"));
    ASSERT_TRUE(none);
    // A class without tables still gets its KeyArguments object, with nothing in it, so a reader
    // can tell "no tables" from a missing answer.
    EXPECT_EQ(none->Objects()->Count(), 0);
}

TEST_F(PartsRequestTest, MethodsAreCheckedAndWrittenOnceToTheCache) {
    // Varies the method and the length around one bolt of diameter 8, so each refusal of this
    // request below comes from the one thing that changed.
    const auto request = [&](const QString& method, const QString& length) {
        return ask(QStringLiteral("GetMethod"), {{"objectCode", kBoltClass}, {"MethodCode", method}, {"FORMAT", "DXF"}},
                   {{"1", "8"}, {"3", length}});
    };
    const auto answer = request(QStringLiteral("M2D_") + kBoltClass, QStringLiteral("40"));
    const bo::ObjectPtr method = byClass(*answer, QStringLiteral("Method"));
    // The path is split over two attributes, the folder in URL and the file name in MethodBody,
    // and is joined without adding a separator.
    const QString file = method->Attributes()->Find(QStringLiteral("URL"))->AsString() +
                         method->Attributes()->Find(QStringLiteral("MethodBody"))->AsString();
    EXPECT_TRUE(file.startsWith(QDir(storage_.path()).filePath(QLatin1String(kCacheFolder))));
    EXPECT_TRUE(file.endsWith(QLatin1String(".dxf")));
    EXPECT_TRUE(QFile::exists(file));
    // The method code has to belong to the requested class; a nut's method for a bolt is refused
    // although length 40 exists.
    EXPECT_THROW(request(QStringLiteral("M3D_CLS_NUT_ISO4032"), QStringLiteral("40")), bus::Error);
    try {
        request(QStringLiteral("M2D_") + kBoltClass, QStringLiteral("41"));
        FAIL() << "no error";
    } catch (const bus::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Типоразмер не найден")));
    }
    EXPECT_THROW(ask(QStringLiteral("GetMethod"), {{"objectCode", "CLS_CHAMFER"}, {"MethodCode", "-"}}), bus::Error);
}

TEST_F(PartsRequestTest, MethodFileBytesComeOnlyFromTheCache) {
    auto forged = std::make_shared<bo::Response>();
    const bo::ObjectPtr method = forged->Add(QStringLiteral("Method"), QString(), QString());
    method->Attributes()->Add(QStringLiteral("URL"), storage_.path() + QStringLiteral("/Cash_Models/"));
    // Joined with the URL this leads out of the cache folder into the storage folder above it. The
    // beginning of the path still looks right, so comparing that alone would not tell it from a
    // cached file.
    method->Attributes()->Add(QStringLiteral("MethodBody"), QStringLiteral("../catalog-secret.txt"));
    bus::Arguments args{bus::Variant(forged), bus::Variant()};
    EXPECT_THROW(bus::invoke(server_, 317, bus::CallKind::Method, args), bus::Error);
    // The second argument is where member 317 puts the file's bytes, and after a refusal it must
    // still be empty.
    EXPECT_TRUE(args[1].isEmpty());
}

TEST_F(PartsRequestTest, SetAnswerJoinsThePartsModelsAlongTheAxis) {
    const auto part = [&](const char* oid, std::vector<std::pair<QString, QString>> keys) {
        return ask(QStringLiteral("GetMethod"), {{"objectCode", QLatin1String(oid)}, {"MethodCode", QStringLiteral("M3D_") + QLatin1String(oid)},
                                                 {"FORMAT", "WRL"}}, keys);
    };
    const auto bolt = part("CLS_BOLT_GOST7798", {{"1", "8"}, {"3", "40"}});
    const auto nut = part("CLS_NUT_GOST5915", {{"1", "8"}});
    // The set answer has two halves. Method holds one PartAttrs per part with its place in the
    // set, and AssyPartsMethods holds one PartMethod per part with a copy of that part's own
    // answer. Both are filled in the same pass, so their order agrees with Index.
    auto set = std::make_shared<bo::Response>();
    const bo::ObjectPtr method = set->Add(QStringLiteral("Method"), QString(), QString());
    const bo::ObjectPtr parts = set->Add(QStringLiteral("AssyPartsMethods"), QString(), QString());
    // This is the response's first attribute, which the end of the test relies on when it changes
    // Item(0).
    set->Attributes()->Add(QStringLiteral("FORMAT"), QStringLiteral("WRL"));
    int n = 0;
    for (const auto& [answer, distance] : {std::pair{bolt, "0"}, std::pair{nut, "30"}}) {
        const bo::ObjectPtr attrs = method->Objects()->Add(QStringLiteral("PartAttrs"), QString(), QString());
        attrs->Attributes()->Add(QStringLiteral("Index"), QString::number(n++));
        attrs->Attributes()->Add(QStringLiteral("Distance"), QString::fromLatin1(distance));
        attrs->Attributes()->Add(QStringLiteral("Orientation"), QStringLiteral("True"));
        const bo::ObjectPtr partMethod = parts->Objects()->Add(QStringLiteral("PartMethod"), QString(), QString());
        // Objects are rebuilt with their attributes one by one under PartMethod, leaving the
        // part's own answer as it was; objects nested deeper are not copied.
        for (const bo::ObjectPtr& object : answer->Objects()->items()) {
            const bo::ObjectPtr copy = partMethod->Objects()->Add(object->ClassID(), object->ObjectID(), object->Name());
            for (const bo::AttributePtr& attribute : object->Attributes()->items())
                copy->Attributes()->Add(attribute->Name(), attribute->Value());
        }
    }
    bus::Arguments args{bus::Variant(set), bus::Variant()};
    bus::invoke(server_, 317, bus::CallKind::Method, args);
    const QByteArray vrml = args[1].toBytes();
    // One face set per part: the models stand next to each other in one file and are not merged
    // into a single mesh.
    EXPECT_EQ(vrml.count("geometry IndexedFaceSet {"), 2);
    // The nut's points start at its distance along the axis: 30 to 30 + 6.5.
    EXPECT_TRUE(vrml.contains("\n36.5 ")) << vrml.left(200).toStdString();

    // The argument shares the response object, so the new format is seen through the same args,
    // and the bytes of the first call are replaced.
    set->Attributes()->Item(0)->SetAsString(QStringLiteral("PREVGIF"));
    bus::invoke(server_, 317, bus::CallKind::Method, args);
    EXPECT_TRUE(args[1].toBytes().startsWith("GIF89a"));
}

// Every class's model is a closed solid whose faces turn counter-clockwise seen from outside (VRML's own
// winding, which viewers cull by), and whose volume gives the mass the server states for the typo-size.
TEST(PartsModels, EveryModelIsAClosedSolidWoundOutwardWithTheStatedMass) {
    for (const PartClass& part : ShippedCatalog().classes) {
        // Neither classes without tables nor sets are tried here: the first have no row to pick,
        // and a set's model is joined from its parts.
        if (part.tables.empty() || part.shape == QLatin1String("set"))
            continue;
        SCOPED_TRACE(part.oid.toStdString());
        // Empty keys settle on one typo-size of the class, so the loop tries one size per class
        // and not each row.
        const Typesize typesize = FindTypesize(part, {});
        const VrmlSolid solid = ReadVrmlSolid(VrmlModel(part, typesize));
        EXPECT_GT(solid.faces, 10);
        EXPECT_EQ(solid.woundAgainstNormals, 0);
        EXPECT_EQ(solid.openEdges, 0);
        EXPECT_GT(solid.volume, 0);
        // A mass of 0 means that there is none to compare with. Otherwise 2 percent is allowed:
        // for 0.04 kg that is 0.0008 kg.
        if (const double mass = Mass(part, typesize); mass > 0)
            EXPECT_NEAR(solid.volume * kSteelDensity, mass, 0.02 * mass);
    }
    // ISO 4014 M10x50: the hexagon head and the shank, about 0.042 kg.
    const PartClass& bolt = *ShippedCatalog().findClass(QStringLiteral("CLS_BOLT_ISO4014"));
    const Typesize m10x50 = FindTypesize(bolt, {{1, QStringLiteral("10")}, {3, QStringLiteral("50")}});
    // This figure is written down independently of Mass(), so an error shared by the model and the
    // stated mass would show here.
    EXPECT_NEAR(ReadVrmlSolid(VrmlModel(bolt, m10x50)).volume * kSteelDensity, 0.0415, 0.001);
}

// A set's parts joined into one model stay outward, the part turned round included.
TEST(PartsModels, AJoinedSetTurnsItsPartsRoundWithTheirNormals) {
    const PartClass& bolt = *ShippedCatalog().findClass(QStringLiteral("CLS_BOLT_GOST7798"));
    const PartClass& nut = *ShippedCatalog().findClass(QStringLiteral("CLS_NUT_GOST5915"));
    const QByteArray boltModel = VrmlModel(bolt, FindTypesize(bolt, {{1, QStringLiteral("8")}, {3, QStringLiteral("40")}}));
    const QByteArray nutModel = VrmlModel(nut, FindTypesize(nut, {{1, QStringLiteral("8")}}));
    const VrmlSolid joined = ReadVrmlSolid(JoinModels({{boltModel, 0, true}, {nutModel, 30, false}}));
    EXPECT_EQ(joined.woundAgainstNormals, 0);
    EXPECT_EQ(joined.openEdges, 0);
    // The volumes simply add up, as joining moves and turns the meshes without cutting one by the
    // other, even where the bolt runs through the nut.
    EXPECT_NEAR(joined.volume, ReadVrmlSolid(boltModel).volume + ReadVrmlSolid(nutModel).volume, 1.0);
}

TEST_F(PartsRequestTest, SavedSetEntersTheIndexUnderItsJointTypeAndSurvivesRestart) {
    // Member 17 finds an entity by its code, whether that is a folder or a class.
    const auto entity = [&](const QString& oid) { return bus::get(server_, 17, {oid}).toObject(); };
    const bus::Reference package = entity(QLatin1String(kSetPackage));
    const bus::Reference jointType = entity(QStringLiteral("A259_9F066DC33FC24FFC"));
    const bus::Reference super = entity(QLatin1String(kSuperPart));
    ASSERT_TRUE(package && jointType && super);
    const bus::Reference set = bus::call(package, 22).toObject();
    // The new entity is filled through numbered members. The reload below shows where two of them
    // end up: 13 is the class code and 7 the stored location. On the method reached through the
    // link, 13 is the method code.
    bus::put(set, 24, bus::Variant(jointType));
    bus::put(set, 20, bus::Variant(super));
    bus::put(set, 13, QStringLiteral("SET_0001"));
    bus::put(set, 7, QStringLiteral("TKR:1;2;3"));
    bus::put(set, 2, QStringLiteral("Мой набор"));
    bus::put(set, 5, QStringLiteral("Болт М8 с гайкой"));
    const bus::Reference link = bus::call(set, 39, {bus::Variant(entity(QStringLiteral("BASE_AFB2BAC5DFC04ACB")))}).toObject();
    const bus::Reference own = bus::get(link, 16).toObject();
    bus::put(own, 13, QStringLiteral("TKR_AbstractMethod_3D"));
    bus::put(own, 46, QStringLiteral("\"userdata/methods/Vantrel/3D/\""));
    bus::call(server_, 16);
    // The returned index is what row set 326 lists in c0 and what 315 takes to remove the class
    // again.
    const int index = bus::call(server_, 314, {0, "SET_0001", "Мой набор", "Болт М8 с гайкой", "A259_9F066DC33FC24FFC",
                                               "BASE_A7F0AD867BEC4A57", "BASE_F1FB68A47112403E", "Pictures/set.jpg"}).toInt();
    const Folder* joint = state_->catalog.findFolder(QStringLiteral("A259_9F066DC33FC24FFC"));
    bool listed = false;
    for (const auto& row : rows(326))
        if (row.at(QStringLiteral("c2")) == QLatin1String("SET_0001")) {
            listed = true;
            EXPECT_EQ(row.at(QStringLiteral("c0")).toInt(), index);
            EXPECT_EQ(row.at(QStringLiteral("c5")).toInt(), joint->index);
        }
    EXPECT_TRUE(listed);

    // The first server is still running, so whatever is found here must already have been written
    // to the storage folder and not be waiting for a shutdown.
    const ServerState restarted(DataFolder(), storage_.path());
    const PartClass* kept = restarted.catalog.findClass(QStringLiteral("SET_0001"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->storedLocation, QStringLiteral("TKR:1;2;3"));
    EXPECT_EQ(kept->methods.at(0).method, QStringLiteral("TKR_AbstractMethod_3D"));

    bus::call(server_, 315, {index});
    for (const auto& row : rows(326))
        EXPECT_NE(row.at(QStringLiteral("c2")), QStringLiteral("SET_0001"));
}

// Member numbers mean different things on different kinds of entity. On a folder 16 gives a class
// by position, on a class it counts the attributes, on an attribute it is the value type and on a
// method link it leads to the method. Check which kind the reference holds before reusing a
// number.
TEST_F(PartsRequestTest, IndexerWalksFoldersClassesAttributesAndMethodLinks) {
    const bus::Reference root = bus::get(server_, 17, {QString::fromLatin1(kRootFolder)}).toObject();
    ASSERT_TRUE(root);
    EXPECT_EQ(bus::get(root, 19).type(), bus::Variant::Type::Empty);
    int children = bus::get(root, 17).toInt();
    QStringList names;
    for (int i = 0; i < children; ++i)
        names.append(bus::get(bus::get(root, 18, {i}).toObject(), 3).toString());
    EXPECT_TRUE(names.contains(QStringLiteral("FLD_FASTENERS")));
    EXPECT_TRUE(names.contains(QStringLiteral("UserClassificationPack")));

    const bus::Reference bolts = bus::get(server_, 17, {QStringLiteral("FLD_BOLTS")}).toObject();
    ASSERT_EQ(bus::get(bolts, 15).toInt(), 2);
    const bus::Reference bolt = bus::get(bolts, 16, {0}).toObject();
    EXPECT_EQ(bus::get(bolt, 3).toString(), kBoltClass);
    EXPECT_FALSE(bus::get(bolt, 25).toBool());
    EXPECT_EQ(bus::get(bus::get(bolt, 23).toObject(), 3).toString(), QStringLiteral("FLD_BOLTS"));
    const int attributes = bus::get(bolt, 16).toInt();
    ASSERT_GT(attributes, 6);
    const bus::Reference first = bus::get(bolt, 34, {0}).toObject();
    EXPECT_EQ(bus::get(first, 3).toString(), QStringLiteral("D"));
    EXPECT_EQ(bus::get(first, 4).toString(), QStringLiteral("KeyAttribute"));
    EXPECT_EQ(bus::get(first, 16).toString(), QStringLiteral("real"));
    // Key attributes come first and user attributes last, so the last position is taken here; the
    // position after it must throw and not return an empty reference.
    const bus::Reference user = bus::get(bolt, 34, {std::int32_t(attributes - 1)}).toObject();
    EXPECT_EQ(bus::get(user, 4).toString(), QStringLiteral("UserAttribute"));
    EXPECT_THROW(bus::get(bolt, 34, {std::int32_t(attributes)}), bus::Error);
    ASSERT_EQ(bus::get(bolt, 30).toInt(), 2);
    const bus::Reference link = bus::get(bolt, 40, {1}).toObject();
    EXPECT_EQ(bus::get(link, 1).toString(), QString::fromUtf8(kMethod2DLink));
    EXPECT_EQ(bus::get(link, 3).toString(), QStringLiteral("M2D_") + kBoltClass);
    EXPECT_FALSE(bus::get(bus::get(link, 16).toObject(), 25).toBool());
    EXPECT_TRUE(bus::supports(bus::get(link, 16).toObject(), QLatin1String(kMethodInterface)));
}

TEST_F(PartsRequestTest, FoldersAndClassesMoveButNeverBelowThemselves) {
    // A reference to the live catalog, so the checks below see each move as soon as the call
    // returns.
    const Catalog& catalog = state_->catalog;
    const int fasteners = catalog.findFolder(QStringLiteral("FLD_FASTENERS"))->index;
    const int bolts = catalog.findFolder(QStringLiteral("FLD_BOLTS"))->index;
    // Bolts lies below fasteners, so this move would close a ring and cut both off from the root.
    // Moving a folder into itself is refused for the same reason.
    EXPECT_THROW(bus::call(server_, 319, {fasteners, "FLD_BOLTS"}), bus::Error);
    EXPECT_THROW(bus::call(server_, 319, {fasteners, "FLD_FASTENERS"}), bus::Error);
    bus::call(server_, 319, {bolts, "rxFMPack"});
    EXPECT_EQ(catalog.findFolder(QStringLiteral("FLD_BOLTS"))->parent, QStringLiteral("rxFMPack"));
    const PartClass* bolt = catalog.findClass(kBoltClass);
    bus::call(server_, 320, {bolt->index, fasteners});
    EXPECT_EQ(bolt->folder, QStringLiteral("FLD_FASTENERS"));
    bus::call(server_, 324, {bolts, "FLD_BOLTS", "rxFMPack", "Болты и винты", "Описание"});
    EXPECT_EQ(catalog.findFolder(QStringLiteral("FLD_BOLTS"))->name, QStringLiteral("Болты и винты"));

    const bus::Reference folder = bus::get(server_, 17, {QStringLiteral("FLD_FASTENERS")}).toObject();
    const bus::Reference below = bus::get(server_, 17, {QStringLiteral("FLD_NUTS")}).toObject();
    // The same rule has to hold for a move through the folder object and not just through the
    // server's member: nuts lies below fasteners.
    EXPECT_THROW(bus::call(folder, 3, {bus::Variant(below)}), bus::Error);
    // A second state read from the same storage shows that the move was stored and not just made
    // in memory.
    EXPECT_EQ(ServerState(DataFolder(), storage_.path()).catalog.findFolder(QStringLiteral("FLD_BOLTS"))->parent,
              QStringLiteral("rxFMPack"));
}

TEST_F(PartsRequestTest, ExtraParametersAndTheirValuesAreKeptPerLocation) {
    const int param = bus::call(server_, 337, {"Примечание", "NOTE", 4, "", 0}).toInt();
    // The short name has to be unique; a different caption does not help.
    EXPECT_THROW(bus::call(server_, 337, {"Другое", "NOTE", 4, "", 0}), bus::Error);
    const QString location = QStringLiteral("PART:") + kBoltClass + QStringLiteral("[8;1.25;40]");
    const QString longText(300, QLatin1Char('x'));
    const int value = bus::call(server_, 330, {location, param, longText}).toInt();
    auto values = rows(329, {location});
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].at(QStringLiteral("c1")).toInt(), value);
    EXPECT_EQ(values[0].at(QStringLiteral("c3")), QStringLiteral("Примечание"));
    // Text longer than 255 characters is split over two columns: of 300, c6 holds 255 and c7 the
    // remaining 45. Whoever reads the value has to join both.
    EXPECT_EQ(values[0].at(QStringLiteral("c6")) + values[0].at(QStringLiteral("c7")), longText);
    EXPECT_EQ(values[0].at(QStringLiteral("c6")).size(), 255);

    bus::call(server_, 334, {"FLD_BOLTS", location});
    // The location was entered under FLD_BOLTS and is found from the folder above by a part of its
    // value's text, while a search in the neighbouring nuts folder finds nothing even with empty
    // text.
    const auto found = rows(335, {"FLD_FASTENERS", "xxx", ""});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at(QStringLiteral("c1")), location);
    EXPECT_TRUE(rows(335, {"FLD_NUTS", "", ""}).empty());

    bus::call(server_, 331, {value, "короче"});
    EXPECT_EQ(rows(329, {location})[0].at(QStringLiteral("c6")), QStringLiteral("короче"));
    // Deleting the parameter takes its values with it, so the value's number is no longer valid
    // and the last call throws.
    bus::call(server_, 339, {param});
    EXPECT_TRUE(rows(329, {location}).empty());
    EXPECT_THROW(bus::call(server_, 332, {value}), bus::Error);
}

TEST_F(PartsRequestTest, RowSetsForSearchAndOptions) {
    std::set<QString> bolts;
    for (const auto& row : rows(316, {1, "3, 5"}))
        bolts.insert(row.at(QStringLiteral("c1")));
    EXPECT_EQ(bolts, (std::set<QString>{QStringLiteral("CLS_BOLT_GOST7798"), QStringLiteral("CLS_BOLT_ISO4014")}));
    EXPECT_TRUE(rows(316, {4, "3"}).empty());
    std::set<int> types;
    for (const auto& row : rows(318, {QString::number(state_->catalog.findFolder(QStringLiteral("FLD_FASTENERS"))->index)}))
        types.insert(row.at(QStringLiteral("c0")).toInt());
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6, 13, 14, 21}));
    bool untyped = false;
    for (const auto& row : rows(306, {""}))
        untyped = untyped || row.at(QStringLiteral("c0")) == QLatin1String("0");
    EXPECT_TRUE(untyped);
    EXPECT_EQ(bus::call(server_, 333).toString(), QStringLiteral("version=1.0\r\nForceUDUniqueNames=0"));
}

TEST_F(PartsRequestTest, ClassPicturesLieWhereTheClassRowsPoint) {
    const QString folder = bus::get(server_, 18).toString();
    EXPECT_TRUE(QDir(folder).exists(QStringLiteral("DataSets")));
    for (const auto& row : rows(326)) {
        const QString picture = QDir(folder).filePath(row.at(QStringLiteral("c8")));
        EXPECT_TRUE(QFile::exists(picture)) << picture.toStdString();
        // The variants add to the name without its last suffix: Pictures/a.jpg has
        // Pictures/as16.bmp and Pictures/as96.jpg beside it.
        const QString stem = QFileInfo(picture).dir().filePath(QFileInfo(picture).completeBaseName());
        EXPECT_TRUE(QFile::exists(stem + QStringLiteral("s16.bmp")));
        EXPECT_TRUE(QFile::exists(stem + QStringLiteral("s96.jpg")));
    }
    // The joint-type pictures of the fastener sets, with their small and big variants.
    for (const char* joint : {"Bolt", "Screw", "Stud", "Eye_Bolt"}) {
        const QString stem = QDir(folder).filePath(QStringLiteral("Pictures/Tkr/Norvex_") + QLatin1String(joint) +
                                                   QStringLiteral("_Connection"));
        QImage picture(stem + QStringLiteral(".jpg"));
        // A file that is missing or can't be decoded gives an image of size 0 by 0, so this covers
        // its existence too.
        EXPECT_EQ(picture.size(), QSize(96, 96)) << joint;
        EXPECT_EQ(QImage(stem + QStringLiteral("s16.bmp")).size(), QSize(16, 16)) << joint;
        EXPECT_TRUE(QFile::exists(stem + QStringLiteral("s96.jpg"))) << joint;
    }
}

TEST_F(PartsRequestTest, FilesPutByHostsStayInTheInbox) {
    // Just the last part of the given name is kept, so ../../outside.txt ends up as outside.txt in
    // the inbox.
    const QString path = bus::call(server_, 21, {"PART:X[]", "../../outside.txt", QByteArray("data"), false, true, 0}).toString();
    EXPECT_EQ(path, QDir(storage_.path()).filePath(QStringLiteral("Incoming/outside.txt")));
    EXPECT_TRUE(QFile::exists(path));
    // Two dots leave no file name to keep, and the call throws instead of choosing one.
    EXPECT_THROW(bus::call(server_, 21, {"PART:X[]", "..", QByteArray("data"), false, true, 0}), bus::Error);
}

}  // namespace
}  // namespace outside::partsserver::testing
