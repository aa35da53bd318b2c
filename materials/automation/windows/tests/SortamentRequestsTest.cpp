// The sortament requests as another program asks them over the session bus: sortaments of a material, typo-sizes
// with their instances, sizes, pictures of instances, documents and codes, on SQLite and PostgreSQL.

#include "materials/automation/ComRequestSortaments.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationDrawing.h"
#include "platform/testing/RequiredTool.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Gives an answer's objects as "ClassID:ObjectID" strings in the order of the answer. One
// comparison with answerKey strings thus checks class, key, order and count, and an object
// answered twice shows up twice.
QStringList objectNames(const bo::ObjectCollection& objects) {
    QStringList names;
    for (const bo::ObjectPtr& object : objects.items()) names << object->ClassID() + u':' + object->ObjectID();
    return names;
}

// The expected side of objectNames. The name comes from the model's own class description, so a
// ClassID spelled differently in the answer makes the comparison fail.
QString answerKey(om::Object* object) { return object->classInfo().name + u':' + object->get(u"objectID").toString(); }

// Two materials and two sortaments, stored before each case runs. The members point into the
// fixture's object space; cases that call space->Reload() take the keys with KeyOf first and look
// the objects up again afterwards.
class SortamentRequestsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be asked about here. Otherwise the catalogue would be built on a fixture that was not
        // prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        TMaterialGroup* steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        steel->setCode(QStringLiteral("C20"));
        brass = Material(QStringLiteral("Латунь Л63"), steels);
        brass->setCode(QStringLiteral("L63"));
        circle = ModelCast<TSortament>(CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Круг"), nullptr));
        sheet = ModelCast<TSortament>(CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Лист"), nullptr));
        diameter = NumberProp(QStringLiteral("D"));
        // The diameter is the circle's one size property, which is what "sortamentproperty" has to
        // answer.
        circle->list(u"propDef").add(diameter);
        ten = CreateTypoSize(s, circle, QStringLiteral("Ф10"));
        twelve = CreateTypoSize(s, circle, QStringLiteral("Ф12"));
        // The apostrophe is the character that ends a text in SQL. Cases look this size up by its
        // name and expect its instance under it.
        quoted = CreateTypoSize(s, circle, QStringLiteral("1/2'"));
        // The pairs decide the answers: steel belongs to both sortaments but gets instances only
        // in the circle, while brass belongs to the circle alone. Brass with the sheet is
        // therefore the pair that does not exist yet.
        om::Object* steelCircle = EnsureSortamentMaterial(circle, steel);
        EnsureSortamentMaterial(sheet, steel);
        om::Object* brassCircle = EnsureSortamentMaterial(circle, brass);
        // B is made before A, so an answer in order of creation differs from one in order of name.
        steelTenB = CreateSortamentEx(s, steelCircle, ten, QStringLiteral("Круг 10 B"));
        steelTenA = CreateSortamentEx(s, steelCircle, ten, QStringLiteral("Круг 10 A"));
        steelTwelve = CreateSortamentEx(s, steelCircle, twelve, QStringLiteral("Круг 12"));
        steelQuoted = CreateSortamentEx(s, steelCircle, quoted, QStringLiteral("Круг 1/2'"));
        brassTen = CreateSortamentEx(s, brassCircle, ten, QStringLiteral("Круг 10 Л"));
        // The one instance with a code; it shares no code with a material, so a clash with
        // "L63-10" can only come from comparing with instances.
        brassTen->set(u"code", QStringLiteral("L63-10"));
        tu = CreateDocument(s, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1-1"), QStringLiteral("Прутки"), nullptr);
        Save();
    }


    TMaterial* steel = nullptr;
    TMaterial* brass = nullptr;
    TSortament* circle = nullptr;
    TSortament* sheet = nullptr;
    TPropDef* diameter = nullptr;
    om::Object* ten = nullptr;
    om::Object* twelve = nullptr;
    om::Object* quoted = nullptr;
    om::Object* steelTenA = nullptr;
    om::Object* steelTenB = nullptr;
    om::Object* steelTwelve = nullptr;
    om::Object* steelQuoted = nullptr;
    om::Object* brassTen = nullptr;
    om::Object* tu = nullptr;
};

// With Ability "1" a sortament counts only if the material has instances in it: steel has four in
// the circle and none in the sheet, so the circle alone is answered. With "0" belonging to the
// sortament is enough, and both come.
TEST_P(SortamentRequestsTest, SortamentsOfAMaterialWithOrWithoutInstancesAndOnlyAbilityZeroOrOne) {
    QString message;
    // The request is written with a capital here and in small letters below; both spellings have
    // to reach the same request.
    ASSERT_EQ(Request(QStringLiteral("Sortaments"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Ability", "1")}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(objectNames(*query->Response()->Objects()), QStringList{answerKey(circle)});
    ASSERT_EQ(Request(QStringLiteral("sortaments"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Ability", "0")}), 0);
    EXPECT_EQ(objectNames(*query->Response()->Objects()), (QStringList{answerKey(circle), answerKey(sheet)}));
    EXPECT_EQ(query->Response()->Object(0)->Name(), circle->displayValue());

    // The value is refused with its own text in the message. The answer before this one held two
    // objects, so the count of 0 also shows that a failed request does not hand out the earlier
    // result.
    EXPECT_EQ(Request(QStringLiteral("sortaments"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Ability", "2")}, &message), 4);
    EXPECT_EQ(message, u"sortaments. \"2\" - недопустимое значение атрибута \"Ability\""_qs);
    EXPECT_EQ(query->Response()->Count(), 0);
    // The key is that of a real sortament, so the refusal comes from the class name: this request
    // takes sortaments of a material, not of a sortament.
    EXPECT_EQ(Request(QStringLiteral("sortaments"), {Text("ClassID", "Sortament"), Key("ObjectID", circle), Text("Ability", "0")}, &message), 109);
    EXPECT_EQ(message, u"\"Sortament\" недопустимое имя класса."_qs);
    // The key holds a quotation mark and a line feed. It must be treated as a plain unknown key,
    // code 2, and come back in the message character for character.
    EXPECT_EQ(Request(QStringLiteral("sortaments"), {Text("ClassID", "Material"), Text("ObjectID", "V\"NONE\n"), Text("Ability", "0")}, &message), 2);
    EXPECT_EQ(message, u"Объект класса \"Material\" с идентификатором \"V\"NONE\n\" не существует"_qs);
}

// The answer is a tree of attributes: a typo-size by name, under it one "SortamentExs" entry per
// instance, and under that the instance's ObjectID and Designation.
TEST_P(SortamentRequestsTest, SortamentMaterialGroupsTheMaterialsInstancesUnderTheirTypoSizes) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("sortamentmaterial"), {Key("Material.ObjectID", steel), Key("Sortament.ObjectID", circle)}, &message), 0)
        << message.toStdString();
    const bo::AttributeCollection& sizes = *query->Response()->Attributes();
    QStringList names;
    for (const bo::AttributePtr& size : sizes.items()) names << size->Name();
    EXPECT_EQ(names, (QStringList{"1/2'", "Ф10", "Ф12"})) << "only sizes with instances of the material, the apostrophe too";
    const bo::AttributeCollection& tens = *sizes.Find(QStringLiteral("Ф10"))->Attributes();
    ASSERT_EQ(tens.Count(), 2) << "the brass instance of the same size is not the steel's";
    QStringList keys;
    for (const bo::AttributePtr& entry : tens.items()) {
        EXPECT_EQ(entry->Name(), u"SortamentExs"_qs);
        EXPECT_EQ(entry->Attributes()->Count(), 2);
        keys << entry->Attributes()->Find(QStringLiteral("ObjectID"))->AsString();
    }
    // Instance B was created first, so this order can only come from sorting by name.
    EXPECT_EQ(keys, (QStringList{KeyOf(steelTenA), KeyOf(steelTenB)})) << "ordered by name";
    // The designation has to be the text the model itself displays for the instance, not a copy of
    // its name.
    EXPECT_EQ(tens.Item(0)->Attributes()->Find(QStringLiteral("Designation"))->AsString(),
              ModelCast<TSortamentEx>(steelTenA)->displayValue());
    const bo::AttributeCollection& quotes = *sizes.Find(QStringLiteral("1/2'"))->Attributes();
    ASSERT_EQ(quotes.Count(), 1);
    EXPECT_EQ(quotes.Item(0)->Attributes()->Find(QStringLiteral("ObjectID"))->AsString(), KeyOf(steelQuoted));

    // A material the sortament does not have: nothing, and no error.
    EXPECT_EQ(Request(QStringLiteral("sortamentmaterial"), {Key("Material.ObjectID", brass), Key("Sortament.ObjectID", sheet)}), 0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0);
    // The circle's key is valid but belongs to a sortament. Looked up as a material it finds
    // nothing, which is code 2 and not the empty answer of the pair above.
    EXPECT_EQ(Request(QStringLiteral("sortamentmaterial"), {Key("Material.ObjectID", circle), Key("Sortament.ObjectID", circle)}, &message), 2);
}

// "ф10" has to find "Ф10". SQLite's own case folding covers ASCII letters only, so the comparison
// of Cyrillic names cannot be left to it.
TEST_P(SortamentRequestsTest, SizeInfoFindsTheTypoSizeWhateverTheCaseAndNamesAnUnknownOne) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("sizeinfo"), {Key("Sortament.ObjectID", circle), Text("TypoSizeValue", "ф10")}, &message), 0)
        << message.toStdString();
    // Without a material the instances of all materials in that size are answered. Both lists are
    // sorted before the comparison, so the case does not depend on the order of the answer.
    QStringList all = objectNames(*query->Response()->Objects());
    all.sort();
    QStringList expected{answerKey(steelTenA), answerKey(steelTenB), answerKey(brassTen)};
    expected.sort();
    EXPECT_EQ(all, expected);
    // The material is an optional filter: it narrows the three instances of "Ф10" to the single
    // brass one.
    ASSERT_EQ(Request(QStringLiteral("sizeinfo"), {Key("Sortament.ObjectID", circle), Key("Material.ObjectID", brass), Text("TypoSizeValue", "Ф10")}), 0);
    EXPECT_EQ(objectNames(*query->Response()->Objects()), QStringList{answerKey(brassTen)});
    ASSERT_EQ(Request(QStringLiteral("sizeinfo"), {Key("Sortament.ObjectID", circle), Text("TypoSizeValue", "1/2'")}), 0);
    EXPECT_EQ(objectNames(*query->Response()->Objects()), QStringList{answerKey(steelQuoted)});

    // A size that does not exist and a size that was not given are told apart: 1006 for the
    // unknown "Ф99", 3 when the attribute is absent.
    EXPECT_EQ(Request(QStringLiteral("sizeinfo"), {Key("Sortament.ObjectID", circle), Text("TypoSizeValue", "Ф99")}, &message), 1006);
    EXPECT_EQ(message, u"Не определен типоразмер."_qs);
    EXPECT_EQ(query->Response()->Count(), 0);
    EXPECT_EQ(Request(QStringLiteral("sizeinfo"), {Key("Sortament.ObjectID", circle)}, &message), 3);
    EXPECT_EQ(message, u"sizeinfo. Отсутствует атрибут \"TypoSizeValue\""_qs);
}

TEST_P(SortamentRequestsTest, CodesAreSetTrimmedUnlessAnotherMaterialOrInstanceHasThem) {
    QString message;
    // "C20" is already this material's own code. Setting it again succeeds, so the search for a
    // clash must leave out the object being changed.
    EXPECT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Code", "C20")}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "Material"), Key("ObjectID", steel), Text("Code", "L63")}, &message), 102);
    EXPECT_EQ(message, u"Материал или экземпляр сортамента с кодом \"L63\" уже присутствует в справочнике."_qs);
    // Trimming comes before the comparison: " L63-10 " becomes "L63-10", the code of the brass
    // instance. Compared untrimmed it would look free.
    EXPECT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "SortamentEx"), Key("ObjectID", steelTenA), Text("Code", " L63-10 ")}), 102)
        << "an instance's code, written with spaces around it";
    // Two spaces trim to an empty text, which is refused as a value (4) and not taken as a request
    // to clear the code.
    EXPECT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "SortamentEx"), Key("ObjectID", steelTenA), Text("Code", "  ")}, &message), 4);
    EXPECT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "Sortament"), Key("ObjectID", circle), Text("Code", "X")}, &message), 109);
    // Stored as "K'10": the outer spaces go, the apostrophe inside stays.
    ASSERT_EQ(Request(QStringLiteral("setcodematerialorsortamentex"), {Text("ClassID", "SortamentEx"), Key("ObjectID", steelTenA), Text("Code", " K'10 ")}), 0);

    // What the database holds after the calls.
    const QString steelKey = KeyOf(steel), instanceKey = KeyOf(steelTenA);
    // After the reload the codes are read from the database and not from objects still in memory.
    // Steel must still have "C20", as its second request was refused.
    ASSERT_TRUE(space->Reload());
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("Material"), steelKey)->get(u"code").toString(), u"C20"_qs);
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("SortamentEx"), instanceKey)->get(u"code").toString(), u"K'10"_qs);
}

// Setting the document for a pair that does not exist makes the pair, so the request does more
// than fill in a field.
TEST_P(SortamentRequestsTest, TheTechnicalConditionsDocumentLinksAMaterialNotYetInTheSortament) {
    QString message;
    // The case means something only if the pair is not there beforehand.
    ASSERT_EQ(FindSortamentMaterial(sheet, brass), nullptr);
    ASSERT_EQ(Request(QStringLiteral("setsortamentmaterialgosttu"),
                      {Key("Material.ObjectID", brass), Key("Sortament.ObjectID", sheet), Key("Gost_TU.ObjectID", tu)}, &message), 0)
        << message.toStdString();
    // A failed validation still saves what was pending.
    steel->setName(QStringLiteral("Сталь 20 (изм.)"));
    EXPECT_EQ(Request(QStringLiteral("setsortamentmaterialgosttu"),
                      {Key("Material.ObjectID", brass), Key("Sortament.ObjectID", sheet), Text("Gost_TU.ObjectID", "VNONE")}, &message), 2);

    const QString brassKey = KeyOf(brass), sheetKey = KeyOf(sheet), tuKey = KeyOf(tu), steelKey = KeyOf(steel);
    ASSERT_TRUE(space->Reload());
    auto* loadedSheet = ModelCast<TSortament>(FindObjectByKey(System(), QStringLiteral("Sortament"), sheetKey));
    auto* loadedBrass = ModelCast<TMaterial>(FindObjectByKey(System(), QStringLiteral("Material"), brassKey));
    TSortamentMaterial* link = FindSortamentMaterial(loadedSheet, loadedBrass);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->gost_TU(), nullptr);
    EXPECT_EQ(link->gost_TU()->objectID(), tuKey);
    // The test does not call Save after setName, so the new name can survive the reload only
    // because the refused request saved it.
    EXPECT_EQ(FindObjectByKey(System(), QStringLiteral("Material"), steelKey)->get(u"name").toString(), u"Сталь 20 (изм.)"_qs);
}

TEST_P(SortamentRequestsTest, SizePropertiesAndThePropertiesOfADocumentsPattern) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("sortamentproperty"), {Text("ClassID", "Sortament"), Key("ObjectID", circle)}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(objectNames(*query->Response()->Objects()), QStringList{answerKey(diameter)});

    // The document's pattern shows the diameter in two fields: answered once per field.
    auto* pattern = ModelCast<TPropHavingObject>(tu)->designationPattern();
    ASSERT_NE(pattern, nullptr);
    // Works on a copy of the list, because deleting a field may change the pattern's own list
    // while it is being walked. With the old fields gone, the two made below are all the pattern
    // has.
    for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
    for (int i = 0; i < 2; ++i) {
        auto* field = System().create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setFieldType(0);
        field->setPropDef(diameter);
    }
    Save();
    ASSERT_EQ(Request(QStringLiteral("getgosttu_dp_propdefs"), {Text("ClassID", "GOST_TU"), Key("ObjectID", tu)}, &message), 0)
        << message.toStdString();
    // The same key twice: the answer follows the fields and does not merge equal properties.
    EXPECT_EQ(objectNames(*query->Response()->Objects()), (QStringList{answerKey(diameter), answerKey(diameter)}));
    EXPECT_EQ(Request(QStringLiteral("getgosttu_dp_propdefs"), {Text("ClassID", "Material"), Key("ObjectID", steel)}), 109);
}

// The sizes lie around the end of a line: 57 bytes make 57 / 3 * 4 = 76 characters, one full line;
// 56 bytes are padded to 76 as well; 58 need 80 and so start a second line of 4; 114 fill two
// lines exactly. Zero bytes give an empty text, which splits into one empty line, so last() is
// valid.
TEST(SortamentBitmapTest, Base64LinesAreSeventySixCharactersJoinedByCrLf) {
    for (const int size : {0, 1, 56, 57, 58, 114, 1000}) {
        const QByteArray bytes(size, 'x');
        const QString text = MimeBase64Lines(bytes);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76) << size;
        EXPECT_LE(lines.last().size(), 76) << size;
        // Finds a line feed that follows something other than a carriage return.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << size;
        // QByteArray::fromBase64 passes over characters outside the Base64 alphabet, so the line
        // ends need not be taken out first.
        EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), bytes) << size;
    }
}

TEST_P(SortamentRequestsTest, AnInstancePictureIsABitmapFileInBase64LinesThatOtherToolsRead) {
    SUITE_REQUIRE_PROGRAM(base64Tool, "base64", "coreutils");
    SUITE_REQUIRE_PROGRAM(fileTool, "file", "file");
    auto* instance = ModelCast<TSortamentEx>(steelTenA);
    // A recognisable value, so that the check after the request can tell whether the drawing put
    // its own font there and left it.
    instance->Font = QStringLiteral("screen font");
    QString message;
    ASSERT_EQ(Request(QStringLiteral("getsortamentexbitmap"), {Key("ObjectID", steelTenA)}, &message), 0) << message.toStdString();
    EXPECT_EQ(instance->Font, u"screen font"_qs) << "the screen's settings are given back";
    const QString text = query->Response()->Attributes()->Find(QStringLiteral("BitmapString"))->AsString();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // With one line the loop below would check nothing.
    ASSERT_GT(lines.size(), 1);
    for (int i = 0; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 76) << i;

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile encoded(folder.filePath(QStringLiteral("picture.b64")));
    ASSERT_TRUE(encoded.open(QIODevice::WriteOnly));
    // The base64 tool accepts line feeds but reports a carriage return as invalid input. The text
    // is copied first because remove() changes the string it is called on.
    encoded.write(QString(text).remove(u'\r').toLatin1());
    encoded.close();
    int code = -1;
    const QString decoded = folder.filePath(QStringLiteral("picture.bmp"));
    // With "sh -c" the first argument after the script becomes $0, so $0 is the tool, $1 the
    // encoded file and $2 the result. The shell is there for the redirection, and the quotes keep
    // paths with spaces whole.
    const QString script = QStringLiteral("\"$0\" -d \"$1\" > \"$2\"");
    RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, base64Tool, encoded.fileName(), decoded}, &code);
    ASSERT_EQ(code, 0);
    const QString kind = RunTool(fileTool, {QStringLiteral("-b"), decoded});

    // The size of the designation drawn in black 10-point type.
    QFont font = QGuiApplication::font();
    font.setPointSize(10);
    // Done after the request, so these settings cannot influence the picture that was answered;
    // they only give the size to expect.
    SetDesignationFont(instance, font, Qt::black);
    const QSize drawn = GetDesignationBitmapSize(instance);
    EXPECT_TRUE(kind.startsWith(u"PC bitmap"_qs)) << kind.toStdString();
    // The file tool prints a bitmap's width and height followed by its depth, hence the trailing
    // "x". The QImage below reads the size a second time, independently of that text.
    EXPECT_TRUE(kind.contains(QStringLiteral("%1 x %2 x").arg(drawn.width()).arg(drawn.height()))) << kind.toStdString();
    EXPECT_EQ(QImage(decoded).size(), drawn);

    EXPECT_EQ(Request(QStringLiteral("getsortamentexbitmap"), {Key("ObjectID", steel)}, &message), 2);
}

TEST_P(SortamentRequestsTest, GdbusAndPythonReadTypoSizesAndSizes) {
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    // An attribute crosses the bus as a triple of index, name and variant, with -1 for those at
    // the top level. The size is given in small letters, so the search regardless of case is
    // checked from outside the program too.
    QString out = RunTool(gdbusTool, {"call", "--session", "--dest", dest, "--object-path", path, "--method",
                                      "com.zorvan.Materials.Provider.ExecuteQuery", "sizeinfo",
                                      QStringLiteral("[(-1, 'Sortament.ObjectID', <'%1'>), (-1, 'TypoSizeValue', <'ф12'>)]").arg(KeyOf(circle))});
    // Only the beginning is compared: code 0, an empty message and the first object with its class
    // and key.
    EXPECT_TRUE(out.startsWith(u"(0, '', [(-1, 'SortamentEx', '"_qs + KeyOf(steelTwelve))) << out.toStdString();

    // Under "python3 -c" sys.argv[0] is "-c", so the arguments passed below start at 1: bus name,
    // object path, then the keys of the material and the sortament. The signature '(isv)' makes
    // dbus send the last field as a variant. Sizes are recognised by index -1 and instances by
    // their "ObjectID" entries.
    const QString script = PythonClient() + QStringLiteral(
        "attributes = dbus.Array([(-1, 'Material.ObjectID', sys.argv[3]), (-1, 'Sortament.ObjectID', sys.argv[4])], signature='(isv)')\n"
        "code, message, objects, answer, request = provider.ExecuteQuery('sortamentmaterial', attributes)\n"
        "sizes = [str(a[1]) for a in answer if a[0] == -1]\n"
        "ids = [str(a[2]) for a in answer if str(a[1]) == 'ObjectID']\n"
        "print(int(code), '|'.join(sizes), len(ids))\n");
    int code = -1;
    out = RunTool(pythonTool, {"-c", script, dest, path, KeyOf(steel), KeyOf(circle)}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // Three sizes but four instances: two in "Ф10" and one in each of the others.
    EXPECT_EQ(out.trimmed(), u"0 1/2'|Ф10|Ф12 4"_qs);
}

// Runs the TEST_P cases once per database kind. SortamentBitmapTest is a plain TEST and needs
// neither a database nor the bus.
INSTANTIATE_TEST_SUITE_P(Kinds, SortamentRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
