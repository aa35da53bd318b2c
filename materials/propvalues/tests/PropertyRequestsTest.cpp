// The property requests as another program asks them over the session bus, on SQLite and PostgreSQL: an object's
// values filtered by codes, the values as XML that outside XML tools read, typed values written with their checks,
// and the value dialog opened in the mode the value allows.

#include "materials/automation/ComRequestProperties.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/tests/ValueDialogStandIn.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/PropValuesBinding.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/RussianLocale.h"

#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Gives each test a steel in a group, with number properties on both, a list property and a
// Boolean one, then sends requests over the bus. Tests check the reply code and message, the
// objects in memory and, through `Rows`, the stored rows. The suite is parameterised, so each test
// runs once for each kind of database.
class PropertyRequestsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the system is used.
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        auto* props = s.create<TPropDefGroup>();
        props->setName(QStringLiteral("Общие"));
        props->setPropDefDomainNative(ModelCast<TPropDefDomain>(space->GetPropDefDomain(0)));
        // The order fixes the indexes the tests use: `numbers[0]` is RO, `numbers[1]` is E and
        // `numbers[2]` is HB.
        for (const char* code : {"RO", "E", "HB"}) {
            TPropDef* def = NumberProp(QString::fromLatin1(code));
            def->setPartOf(props);
            numbers.push_back(def);
        }
        // The steel's own HB of 150 takes the place of the group's 140, so a request for its
        // values answers three entries, not four.
        Number(steel, numbers[0], 7.85);
        Number(steel, numbers[1], 200);
        Number(steel, numbers[2], 150);
        Number(steels, numbers[2], 140);  // inherited by every steel without its own
        colour = ColourProp(props);
        magnetic = NumberProp(QStringLiteral("MAG"));
        // Type 3 is the Boolean one and replaces the type given by the helper. Neither this
        // property nor the colour gets a value here, so tests can tell a created value from a
        // changed one.
        magnetic->setPropType(3);
        magnetic->setPartOf(props);
        document = CreateDocument(s, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"), QString(),
                                  CreateDocumentGroup(s, QStringLiteral("Документы"), 1));
        // Saved before the tests start, because they take their row counts from the database and
        // not from the objects.
        Save();
    }
    void TearDown() override {
        AutomationBusFixture::TearDown();
    }

    // Returns the first column of the first row. A query that fails or finds no row gives -1, so
    // it cannot be mistaken for a count of 0.
    int Rows(const QString& sql) {
        QSqlDatabase database = db->Open(QStringLiteral("check"));
        QSqlQuery q(database);
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toInt();
    }
    // The codes of the answered property entries.
    QStringList AnsweredCodes() const {
        // The codes are the values of the entries under "Properties" in the first answer object.
        // No answer object or no such attribute gives an empty list. The order is that of the
        // answer, which is why callers sort before comparing.
        QStringList codes;
        if (query->Response()->Count() == 0) return codes;
        const bo::AttributePtr properties = query->Response()->Object(0)->Attributes()->Find(QStringLiteral("Properties"));
        if (properties)
            for (const bo::AttributePtr& entry : properties->Attributes()->items()) codes << entry->AsString();
        return codes;
    }
    // Writes a property of `steel` and returns the reply code, 0 for success. The caller's values
    // follow the three attributes that name the object and the property.
    int Set(TPropDef* def, const std::vector<std::pair<QString, QVariant>>& values, QString* message = nullptr) {
        bus::FlatAttributes flat{{-1, QStringLiteral("ClassID"), QDBusVariant(QStringLiteral("Material"))},
                                 {-1, QStringLiteral("ObjectID"), QDBusVariant(KeyOf(steel))},
                                 {-1, QStringLiteral("PropID"), QDBusVariant(KeyOf(def))}};
        // The variant keeps the type the test wrote: 10.0 travels as a double and "3" as text.
        // Tests rely on this to send the same number in either form.
        for (const auto& [name, value] : values) flat.append({-1, name, QDBusVariant(value)});
        return RequestFlat(QStringLiteral("setproperty"), flat, message);
    }

    // Plain pointers to objects the system holds; SetUp fills them and nothing here deletes them.
    TMaterialGroup* steels = nullptr;
    TMaterial* steel = nullptr;
    std::vector<TPropDef*> numbers;
    TPropDef* colour = nullptr;
    TPropDef* magnetic = nullptr;
    om::Object* document = nullptr;
};

TEST_P(PropertyRequestsTest, PropertiesAreFilteredByCodesAndTheDefaultOptionsComeBack) {
    QString message;
    // The first number of an entry is the position of its parent in this list, with -1 for the top
    // level. "Properties" stands at position 3, counting from 0, so the two codes marked 3 become
    // its children.
    const bus::FlatAttributes filtered{{-1, QStringLiteral("ClassID"), QDBusVariant(QStringLiteral("Material"))},
                                       {-1, QStringLiteral("ObjectID"), QDBusVariant(KeyOf(steel))},
                                       {-1, QStringLiteral("Action"), QDBusVariant(QStringLiteral("get"))},
                                       {-1, QStringLiteral("Properties"), QDBusVariant(QString())},
                                       {3, QStringLiteral("1"), QDBusVariant(QStringLiteral("RO"))},
                                       {3, QStringLiteral("2"), QDBusVariant(QStringLiteral("HB"))}};
    ASSERT_EQ(RequestFlat(QStringLiteral("properties"), filtered, &message), 0) << message.toStdString();
    QStringList codes = AnsweredCodes();
    codes.sort();
    // E is missing although the steel has a value for it, which shows that the filter works on the
    // codes and not on whether a value exists.
    EXPECT_EQ(codes, (QStringList{"HB", "RO"}));
    // No "Options" was sent, so finding it in the request afterwards means the handler wrote it
    // there.
    const bo::AttributePtr options = query->Request()->Attributes()->Find(QStringLiteral("Options"));
    ASSERT_NE(options, nullptr) << "the default used comes back in the request";
    EXPECT_EQ(options->AsInteger(), 3);

    // Unfiltered: every value; a wrong action is refused.
    ASSERT_EQ(Request(QStringLiteral("properties"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Action", "get")}), 0);
    codes = AnsweredCodes();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"E", "HB", "RO"}));
    EXPECT_EQ(Request(QStringLiteral("properties"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Action", "set")}, &message), 4);
}

// The answer is written to a file and given to two separate programs: xmllint checks that it is
// well formed, and a short Python script prints the parts whose content and order matter.
TEST_P(PropertyRequestsTest, ThePropertiesAsXmlAreReadByOutsideXmlTools) {
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    QString message;
    ASSERT_EQ(Request(QStringLiteral("PropertiesAsXml"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Action", "get")}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(query->Response()->Count(), 1) << "the answer object stays";
    const bo::AttributePtr xml = query->Response()->Attributes()->Find(QStringLiteral("xml"));
    ASSERT_NE(xml, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("properties.xml"));
    {
        // The inner block closes the file, which flushes its content to disk before the other
        // programs open it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(xml->AsString().toUtf8());
    }
    int code = -1;
    const QString lint = RunTool(xmllint, {"--noout", file}, &code);
    EXPECT_EQ(code, 0) << lint.toStdString();
    // Prints one line for the root and its separator, then one for each property: the attribute
    // names in document order, the code and the value.
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "print(root.tag, root.find('Options').get('DecimalSeparator'))\n"
        "for p in root.findall('Property'):\n"
        "    print(','.join(p.attrib.keys()), p.get('PropCode'), p.get('Value'))\n");
    const QString out = RunTool(pythonTool, {"-c", script, file}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    const QStringList lines = out.trimmed().split(u'\n');
    // One root line plus one line for each of RO, E and HB.
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    // The separator depends on the locale of the run, so both are accepted here; the test under a
    // Russian locale checks that the numbers agree with it.
    EXPECT_TRUE(lines[0] == u"Properties ," || lines[0] == u"Properties .") << lines[0].toStdString();
    const QString order = QStringLiteral(
        "PropCode,PropName,PropID,MUnitID,MUnitDesignation,ContextID,ContextName,Inherited,ValueType,Value,MinValue,MaxValue");
    for (int i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(order + u' ')) << lines[i].toStdString();
    // Only the digit before the separator is compared, because the value may read 7.85 or 7,85.
    EXPECT_TRUE(out.contains(u"RO 7"_qs)) << out.toStdString();
}

TEST_P(PropertyRequestsTest, SetPropertyStoresTypedValuesAndRefusesWhatDoesNotFit) {
    QString message;
    // The count before any write is the base for all later checks. RO already has a value, so the
    // first write changes that row and leaves the count as it is.
    const int values = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    // A value with deviations.
    ASSERT_EQ(Set(numbers[0], {{"ValueType", "3"}, {"Value", 10.0}, {"MinValue", 9.5}, {"MaxValue", 10.2}}, &message), 0)
        << message.toStdString();
    TPropValue* value = FindPropValue(steel, numbers[0], QString());
    ASSERT_NE(value, nullptr);
    TPropValueRec record;
    value->SaveToRecord(record);
    EXPECT_EQ(record.FormatType, 3);
    EXPECT_DOUBLE_EQ(record.Origin, 10.0);
    EXPECT_DOUBLE_EQ(record.MinValue, 9.5);
    EXPECT_DOUBLE_EQ(record.MaxValue, 10.2);
    // The deviations were not sent; they come from the limits less the value: 9.5 - 10.0 = -0.5
    // and 10.2 - 10.0 = 0.2. The comparison has a tolerance because 10.2 has no exact binary form.
    EXPECT_NEAR(record.DeltaLower, -0.5, 1e-12);
    EXPECT_NEAR(record.DeltaUpper, 0.2, 1e-12);
    // The record above was read from the object in memory, so this looks for the same value in the
    // table.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE FORMATTYPE=3")), 1) << "saved";

    // A Boolean of 2, an unknown value type, an unknown item: 4, nothing stored.
    EXPECT_EQ(Set(magnetic, {{"Value", "2"}}, &message), 4);
    EXPECT_EQ(message, u"setproperty. \"2\" - недопустимое значение атрибута \"Value\""_qs);
    EXPECT_EQ(Set(numbers[1], {{"ValueType", "4"}, {"Value", 1.0}}, &message), 4);
    EXPECT_EQ(Set(colour, {{"Value", "Жёлтый"}}, &message), 4);
    EXPECT_EQ(message, u"setproperty. \"Жёлтый\" - недопустимое значение атрибута \"Value\""_qs);
    // Neither property had a value before, so a null here shows that a refused write leaves no
    // half-made value in memory. The row count below checks the same for the database.
    EXPECT_EQ(FindPropValue(steel, magnetic, QString()), nullptr);
    EXPECT_EQ(FindPropValue(steel, colour, QString()), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values);

    // An item named in another case is stored as the item; a Boolean 1.
    ASSERT_EQ(Set(colour, {{"Value", "красный"}}, &message), 0) << message.toStdString();
    TPropValue* stored = FindPropValue(steel, colour, QString());
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->enumItem(), nullptr);
    // The request said "красный", but the value points to the definition's own item, so its
    // spelling is the one read back.
    EXPECT_EQ(stored->enumItem()->itemValue(), u"Красный"_qs);
    ASSERT_EQ(Set(magnetic, {{"Value", "1"}}, &message), 0) << message.toStdString();
    EXPECT_TRUE(FindPropValue(steel, magnetic, QString())->asBoolean());
    // The colour and the Boolean each added a row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values + 2);

    // A text longer than its column, a colour the program cannot read: 4, nothing stored; a colour with four numbers
    // is read as the program reads it.
    auto* note = System().create<TPropDef>();
    note->setName(QStringLiteral("Примечание"));
    note->setCode(QStringLiteral("NOTE"));
    // Type 2 is text and type 5 below is a colour. Neither definition is put in a group, and
    // values for them are accepted all the same.
    note->setPropType(2);
    auto* paint = System().create<TPropDef>();
    paint->setName(QStringLiteral("Окраска"));
    paint->setCode(QStringLiteral("PAINT"));
    paint->setPropType(5);
    Save();
    // The limit is 255 characters: 256 are refused here and exactly 255 are accepted below.
    EXPECT_EQ(Set(note, {{"Value", QString(256, u'x')}}, &message), 4);
    EXPECT_EQ(Set(paint, {{"Value", "красный"}}, &message), 4);
    EXPECT_EQ(FindPropValue(steel, note, QString()), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values + 2);
    ASSERT_EQ(Set(paint, {{"Value", "10.20.30.40."}}, &message), 0) << message.toStdString();
    ASSERT_EQ(Set(note, {{"Value", QString(255, u'x')}}, &message), 0) << message.toStdString();
    // Two more rows, one for the colour and one for the text; the refused attempts before them
    // added none.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values + 4);

    // An object that holds no values (an enumeration item) is told, not silently accepted.
    om::Object* item = colour->items()[0];
    bus::FlatAttributes gost{{-1, QStringLiteral("ClassID"), QDBusVariant(QStringLiteral("PropDefEnumItem"))},
                             {-1, QStringLiteral("ObjectID"), QDBusVariant(item->locatorKey())},
                             {-1, QStringLiteral("PropID"), QDBusVariant(KeyOf(numbers[0]))},
                             {-1, QStringLiteral("ValueType"), QDBusVariant(QStringLiteral("1"))},
                             {-1, QStringLiteral("Value"), QDBusVariant(1.0)}};
    EXPECT_EQ(RequestFlat(QStringLiteral("setproperty"), gost, &message), 109);
    EXPECT_EQ(message, u"\"PropDefEnumItem\" недопустимое имя класса."_qs);
}

// A number a value cannot store is refused as the attribute that gave it (4), and nothing is stored: an infinite or
// NaN bus double, and finite numbers whose tolerance goes past the doubles. "inf" and "nan" as text are no numbers,
// as "1e999" is not (333).
TEST_P(PropertyRequestsTest, SetPropertyRefusesNumbersAValueCannotStore) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each row holds the attributes to send, the expected code and the expected message. In the
    // two rows of type 3 with 1e308 each number is finite, but a deviation is not: -1e308 - 1e308
    // is -2e308, below the lowest double of about -1.8e308, so MinValue is blamed. With the value
    // at -1e308 the upper deviation overflows instead and MaxValue is blamed.
    const struct {
        std::vector<std::pair<QString, QVariant>> values;
        int code;
        QString message;
    } cases[] = {
        {{{"ValueType", "1"}, {"Value", inf}}, 4, u"setproperty. \"inf\" - недопустимое значение атрибута \"Value\""_qs},
        {{{"ValueType", "1"}, {"Value", -inf}}, 4, u"setproperty. \"-inf\" - недопустимое значение атрибута \"Value\""_qs},
        {{{"ValueType", "1"}, {"Value", std::nan("")}}, 4,
         u"setproperty. \"nan\" - недопустимое значение атрибута \"Value\""_qs},
        {{{"ValueType", "2"}, {"MinValue", 1.0}, {"MaxValue", inf}}, 4,
         u"setproperty. \"inf\" - недопустимое значение атрибута \"MaxValue\""_qs},
        {{{"ValueType", "3"}, {"Value", 1e308}, {"MinValue", -1e308}, {"MaxValue", 1e308}}, 4,
         u"setproperty. \"-1e+308\" - недопустимое значение атрибута \"MinValue\""_qs},
        {{{"ValueType", "3"}, {"Value", -1e308}, {"MinValue", -1e308}, {"MaxValue", 1e308}}, 4,
         u"setproperty. \"1e+308\" - недопустимое значение атрибута \"MaxValue\""_qs},
        {{{"ValueType", "1"}, {"Value", "inf"}}, 333, u"Недопустимый тип!"_qs},
        {{{"ValueType", "1"}, {"Value", "nan"}}, 333, u"Недопустимый тип!"_qs},
        {{{"ValueType", "1"}, {"Value", "1e999"}}, 333, u"Недопустимый тип!"_qs},
    };
    // All cases write to E, which already has a value, so the count alone would not notice an
    // overwritten row. The checks after the loop therefore also compare the old value.
    const int values = Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE"));
    for (const auto& c : cases) {
        QString message;
        // The expected message is printed on failure to tell which row of the table failed.
        EXPECT_EQ(Set(numbers[1], c.values, &message), c.code) << c.message.toStdString();
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE")), values);
    TPropValue* kept = FindPropValue(steel, numbers[1], QString());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->formatType(), 1);
    EXPECT_DOUBLE_EQ(kept->bu_Origin(), 200);
    // A single number fills all three columns with the same value, so the untouched E is the one
    // row with 200 in each of them.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BU_ORIGIN = 200 AND BU_MIN = 200 AND BU_MAX = 200")),
              1);
    // The largest finite numbers are values.
    QString message;
    // The same limits that failed with a value of type 3 are accepted for type 2, a range, which
    // has no middle value to measure deviations from.
    ASSERT_EQ(Set(numbers[1], {{"ValueType", "2"}, {"MinValue", -1e308}, {"MaxValue", 1e308}}, &message), 0)
        << message.toStdString();
    EXPECT_DOUBLE_EQ(FindPropValue(steel, numbers[1], QString())->bu_Max(), 1e308);
}

TEST_P(PropertyRequestsTest, TheValueDialogOfAnInheritedValueOnlyShowsIt) {
    // Holds what the last opened dialog was given. A mode of -1 means that no existing value was
    // shown.
    struct Opened {
        QString value;
        int mode = -1;
        bool fresh = false;
    } opened;
    TExtensionSet windows(space->Extensions());
    auto& dialogs = windows.Add<catalogtest::TValueDialogStandIn>();
    dialogs.Show = [&](TPropValue* value, om::Object*, int mode) {
        opened = {value->get(u"formatFull").toString(), mode, false};
    };
    // Called when there is no value to open. The code of the definition is kept in place of a
    // value text, so the test can see which property was asked for.
    dialogs.ShowNew = [&](om::Object*, TPropDef* def, TContext*) { opened = {def->code(), -1, true}; };
    // The holder is always `steel`, so the request for the second steel is written out below.
    const auto open = [&](TPropDef* def, int options) {
        return Request(QStringLiteral("setpropertydialog"), {Text("ClassID", "Material"), Key("ObjectID", steel),
                                                             {QStringLiteral("Client"), 0}, Key("PropID", def),
                                                             {QStringLiteral("Options"), options}});
    };
    ASSERT_EQ(open(numbers[0], 1), 0);
    EXPECT_EQ(opened.mode, 1) << "an own value is edited";
    // This steel has no HB of its own and takes the group's 140. The request passes the same
    // option 1 as the one before, so the different mode comes from where the value is held.
    TMaterial* other = Material(QStringLiteral("Сталь 45"), steels);
    Save();
    ASSERT_EQ(Request(QStringLiteral("setpropertydialog"), {Text("ClassID", "Material"), Key("ObjectID", other),
                                                            {QStringLiteral("Client"), 0}, Key("PropID", numbers[2]),
                                                            {QStringLiteral("Options"), 1}}),
              0);
    EXPECT_EQ(opened.mode, 0) << "a value inherited from the group is only shown";
    EXPECT_FALSE(opened.fresh);
    // MAG has no value on the steel or its group, so the request goes to the dialog for a new
    // value.
    ASSERT_EQ(open(magnetic, 1), 0);
    EXPECT_TRUE(opened.fresh);
    EXPECT_EQ(opened.value, u"MAG"_qs);
    // A class without values is refused by the parameters.
    EXPECT_EQ(Request(QStringLiteral("setpropertydialog"), {Text("ClassID", "PropDefEnumItem"), Text("ObjectID", colour->items()[0]->locatorKey()),
                                                            {QStringLiteral("Client"), 0}, Key("PropID", magnetic)}),
              109);
}

TEST_P(PropertyRequestsTest, AClassifierLeafSetsItsMatchedObjectAndATypoSizeShowsItsValue) {
    auto* leaf = System().create<TClassificationLeaf>();
    Save();
    // Differs from the fixture's `Set` in that the class and key are free, so the property can be
    // set through an object other than the steel.
    const auto set = [&](const QString& classId, const QString& key, TPropDef* def, double value, QString* message) {
        const bus::FlatAttributes flat{{-1, QStringLiteral("ClassID"), QDBusVariant(classId)},
                                       {-1, QStringLiteral("ObjectID"), QDBusVariant(key)},
                                       {-1, QStringLiteral("PropID"), QDBusVariant(KeyOf(def))},
                                       {-1, QStringLiteral("ValueType"), QDBusVariant(QStringLiteral("1"))},
                                       {-1, QStringLiteral("Value"), QDBusVariant(value)}};
        return RequestFlat(QStringLiteral("setproperty"), flat, message);
    };
    QString message;
    // The new leaf has no matched object yet, so there is nothing to hold the value, and the
    // answer is 8 with its own message.
    EXPECT_EQ(set(QStringLiteral("ClassificationLeaf"), leaf->locatorKey(), numbers[1], 210, &message), 8);
    EXPECT_EQ(message, u"Отсутствует сопоставленный объект"_qs);
    // After the link the same request succeeds, and the value lands on the steel: its E changes
    // from 200 to 210.
    leaf->set(u"protoType", om::Value(static_cast<om::Object*>(steel)));
    Save();
    ASSERT_EQ(set(QStringLiteral("ClassificationLeaf"), leaf->locatorKey(), numbers[1], 210, &message), 0) << message.toStdString();
    ASSERT_NE(FindPropValue(steel, numbers[1], QString()), nullptr);
    EXPECT_DOUBLE_EQ(FindPropValue(steel, numbers[1], QString())->bu_Origin(), 210);

    // A typo-size's value is shown in its designation.
    om::Object* circle = CreateTreeElement(System(), QStringLiteral("Sortament"), QStringLiteral("Круг"), nullptr);
    om::Object* size = CreateTypoSize(System(), circle, QStringLiteral("10"));
    Save();
    ASSERT_EQ(set(QStringLiteral("TypoSizeValue"), size->locatorKey(), numbers[0], 10, &message), 0) << message.toStdString();
    TPropValue* shown = FindPropValue(size, numbers[0], QString());
    ASSERT_NE(shown, nullptr);
    // The request did not ask for this flag, so it is the handler that sets it for a typo-size.
    EXPECT_TRUE(shown->visibleAtDesignation());
}

// The XML of the values under a Russian locale: its numbers use the separator it declares.
struct RussianLocale : suite::testing::RussianLocaleTest {
    // Needed so that the type can be created as a local object, since the test body is pure
    // virtual in GoogleTest. The using declarations below make SetUp and TearDown callable from
    // another test.
    void TestBody() override {}
    using RussianLocaleTest::SetUp;
    using RussianLocaleTest::TearDown;
};

TEST_P(PropertyRequestsTest, ThePropertiesAsXmlDeclareTheSeparatorOfTheirNumbersUnderARussianLocale) {
    RussianLocale russian;
    // The locale is switched by hand around the request alone, because this test already has
    // another fixture as its base.
    russian.SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QString message;
    const int code = Request(QStringLiteral("propertiesasxml"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Action", "get")}, &message);
    // Restored before the first assertion, since a failed ASSERT returns at once and would leave
    // the Russian locale to the tests that follow.
    russian.TearDown();
    ASSERT_EQ(code, 0) << message.toStdString();
    pugi::xml_document document;
    // pugixml copies the text it loads, so the temporary UTF-8 buffer may go after this statement.
    ASSERT_TRUE(document.load_string(query->Response()->Attributes()->Find(QStringLiteral("xml"))->AsString().toUtf8().constData()));
    const QString separator = QString::fromUtf8(document.child("Properties").child("Options").attribute("DecimalSeparator").value());
    ASSERT_EQ(separator.size(), 1);
    QString density;
    for (pugi::xml_node p : document.child("Properties").children("Property"))
        if (QString::fromUtf8(p.attribute("PropCode").value()) == u"RO") density = QString::fromUtf8(p.attribute("Value").value());
    // The expected text is built from the declared separator, so a comma requires "7,85" and a
    // point "7.85". If RO is absent, `density` stays empty and the check fails.
    EXPECT_EQ(density, u"7"_qs + separator + u"85"_qs) << density.toStdString() << " / " << separator.toStdString();
}

TEST_P(PropertyRequestsTest, TheProgramsValueDialogOpensInTheModeTheValueAllows) {
    auto windows = std::make_unique<TPropValueWindows>(space->Extensions());
    QList<int> modes;
    // Takes the place of the modal loop, so the request returns without a user. Value editors are
    // noted with their mode and saved as a picture, numbered from 1 in opening order; other
    // dialogs are just cancelled.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* editor = dynamic_cast<TfrmPropValueEditor*>(&dialog)) {
            modes << editor->Logic().Mode();
            dialog.show();
            QCoreApplication::processEvents();
            QDir().mkpath(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR));
            dialog.grab().save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(QStringLiteral("setpropertydialog-%1.png").arg(modes.size())));
        }
        // Each dialog is cancelled, yet the requests below still expect 0, so closing the editor
        // without a change is not an error.
        return int(QDialog::Rejected);
    });
    TMaterial* other = Material(QStringLiteral("Сталь 45"), steels);
    Save();
    const auto open = [&](TMaterial* holder, TPropDef* def) {
        return Request(QStringLiteral("setpropertydialog"), {Text("ClassID", "Material"), Key("ObjectID", holder),
                                                             {QStringLiteral("Client"), 0}, Key("PropID", def),
                                                             {QStringLiteral("Options"), 1}});
    };
    // RO is the steel's own value, while the second steel takes HB from the group. Both requests
    // pass option 1, so the mode depends on the value alone.
    EXPECT_EQ(open(steel, numbers[0]), 0);
    EXPECT_EQ(open(other, numbers[2]), 0);
    windows.reset();
    EXPECT_EQ(modes, (QList<int>{pvmEdit, pvmView})) << "an own value is edited, an inherited one only shown";
}

// Creates one run of each test above for each kind, named by `AutomationKindName`. Without it the
// parameterised tests would have no instances to run.
INSTANTIATE_TEST_SUITE_P(Kinds, PropertyRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
