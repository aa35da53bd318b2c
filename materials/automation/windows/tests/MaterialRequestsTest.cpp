// "groupmaterials" and "substitutes" as another program asks them over the session bus, on SQLite and PostgreSQL.

#include "materials/automation/ComRequestMaterials.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "platform/testing/RequiredTool.h"

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;


// An answer tree as text: one line per answer object, indented by depth, "Class:name".
void describe(const bo::ObjectCollection& objects, int depth, QStringList& lines) {
    // Goes depth first with the parent ahead of its children, so the lines keep the order of the
    // answer as well as its nesting; an object at depth 2 starts with four spaces.
    for (const bo::ObjectPtr& object : objects.items()) {
        lines << QString(depth * 2, u' ') + object->ClassID() + u':' + object->Name();
        describe(*object->Objects(), depth + 1, lines);
    }
}
// Starts at depth 0, and an empty collection gives an empty list. Comparing the result checks
// names, nesting and order in one step.
QStringList treeOf(const bo::ObjectCollection& objects) {
    QStringList lines;
    describe(objects, 0, lines);
    return lines;
}

// Applicable: the option flag 8 (materials: a non-zero ability).
void makeApplicable(om::Object* object) { object->set(u"options", object->get(u"options").toInt() | 8); }

// The catalogue is built anew for each test and database kind. It pairs applicable things with
// others that are not, so a listing shows which filter worked: steels against coloured, steel 20
// against steel 45, the circle's link with steel against its link with brass. Steel has two
// instances of size Ф10, brass has one.
class MaterialRequestsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only ends that call; without this check the
        // code below would run on with a system that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        metals = Group(QStringLiteral("Металлы"));
        steels = Group(QStringLiteral("Стали"), metals);
        coloured = Group(QStringLiteral("Цветные"), metals);
        // The coloured group is left without the flag: it is the one the default listing has to
        // drop.
        for (om::Object* group : {static_cast<om::Object*>(metals), static_cast<om::Object*>(steels)}) makeApplicable(group);
        steel = Material(QStringLiteral("Сталь 20"), steels);
        steel->setAbility(1);
        steel->setGost_Mat(ModelCast<TGOST_Mat>(CreateDocument(s, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-88"), QString(), nullptr)));
        // No ability is set, which makes this the material that applicable-only listings leave
        // out.
        Material(QStringLiteral("Сталь 45"), steels);
        brass = Material(QStringLiteral("Латунь Л63"), steels);
        brass->setAbility(1);
        circle = ModelCast<TSortament>(CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Круг"), nullptr));
        // The circle is applicable itself; the sheet below is not, although its link with steel
        // is. A sortament therefore has to pass by its own flag and not by that of the link alone.
        makeApplicable(circle);
        circle->setGost_SORT(ModelCast<TGOST_SORT>(CreateDocument(s, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"), QString(), nullptr)));
        auto* sheet = ModelCast<TSortament>(CreateTreeElement(s, QStringLiteral("Sortament"), QStringLiteral("Лист"), nullptr));
        ten = CreateTypoSize(s, circle, QStringLiteral("Ф10"));
        // An apostrophe ends a string literal in SQL, so this size would break a query that pasted
        // the value into its text.
        quoted = CreateTypoSize(s, circle, QStringLiteral("1/2'"));
        om::Object* steelCircle = EnsureSortamentMaterial(circle, steel);
        makeApplicable(steelCircle);
        makeApplicable(EnsureSortamentMaterial(sheet, steel));
        // The document hangs on the link and not on an instance, yet the answer is expected to
        // show it under each of the three steel instances.
        steelCircle->set(u"gost_TU", CreateDocument(s, QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1-1"), QString(), nullptr));
        steelTenA = CreateSortamentEx(s, steelCircle, ten, QStringLiteral("Круг 10 A"));
        // The same material and size as steelTenA, which makes the two twins. The trailing 2 comes
        // back as the Status attribute.
        steelTenB = CreateSortamentEx(s, steelCircle, ten, QStringLiteral("Круг 10 B"), 2);
        steelTenB->set(u"code", QStringLiteral("K10B"));
        steelQuoted = CreateSortamentEx(s, steelCircle, quoted, QStringLiteral("Круг 1/2'"));
        // This link gets no flag, so the brass instances stay out of a groupmaterials listing but
        // are still found as substitutes.
        om::Object* brassCircle = EnsureSortamentMaterial(circle, brass);
        brassTen = CreateSortamentEx(s, brassCircle, ten, QStringLiteral("Круг 10 Л"));
        brassQuoted = CreateSortamentEx(s, brassCircle, quoted, QStringLiteral("Круг 1/2' Л"));
        Save();
    }
    // Takes the expected name from the model's own display text, so the trees follow its format
    // instead of repeating it.
    QString Shown(om::Object* object) const { return object->get(u"displayValue").toString(); }

    TMaterialGroup* metals = nullptr;
    TMaterialGroup* steels = nullptr;
    TMaterialGroup* coloured = nullptr;
    TMaterial* steel = nullptr;
    TMaterial* brass = nullptr;
    TSortament* circle = nullptr;
    om::Object* ten = nullptr;
    om::Object* quoted = nullptr;
    om::Object* steelTenA = nullptr;
    om::Object* steelTenB = nullptr;
    om::Object* steelQuoted = nullptr;
    om::Object* brassTen = nullptr;
    om::Object* brassQuoted = nullptr;
};

TEST_P(MaterialRequestsTest, ByDefaultApplicableGroupsAndMaterialsWithTheirDocumentsAndNoSortaments) {
    QString message;
    // The request name is written in mixed case here and in lower case further down; both have to
    // reach the same request.
    ASSERT_EQ(Request(QStringLiteral("GroupMaterials"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", metals)}, &message), 0)
        << message.toStdString();
    // No Options were sent, so this is the default. 255 sets the eight low bits, among them 1,
    // which leaves sortaments out, and 2, which keeps applicable parts only.
    EXPECT_EQ(query->Request()->Attributes()->Find(QStringLiteral("Options"))->AsInteger(), 255);
    // The order follows the names and not the creation: Латунь Л63 was made after Сталь 20 and
    // stands before it.
    EXPECT_EQ(treeOf(*query->Response()->Objects()),
              (QStringList{"MaterialGroup:" + Shown(metals), "  MaterialGroup:" + Shown(steels),
                           "    Material:Латунь Л63", "    Material:Сталь 20", "      GOST_Mat:ГОСТ 1050-88"}))
        << "not applicable: the group of coloured metals and steel 45";
    EXPECT_EQ(query->Response()->Object(0)->ObjectID(), KeyOf(metals));
    // A class the request does not take gives 109; a group key that finds no object gives 2.
    EXPECT_EQ(Request(QStringLiteral("groupmaterials"), {Text("ClassID", "Material"), Key("ObjectID", steel)}, &message), 109);
    EXPECT_EQ(Request(QStringLiteral("groupmaterials"), {Text("ClassID", "MaterialGroup"), Text("ObjectID", "VNONE")}, &message), 2);
}

// 30 is 2 + 4 + 8 + 16: bit 1 is clear, so sortaments appear, and bit 2 is set, so only applicable
// ones do.
TEST_P(MaterialRequestsTest, Options30ListApplicableSortamentsTypoSizesInstancesAndDocuments) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("groupmaterials"),
                      {Text("ClassID", "MaterialGroup"), Key("ObjectID", steels), {QStringLiteral("Options"), 30}}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(treeOf(*query->Response()->Objects()),
              (QStringList{"MaterialGroup:" + Shown(steels),
                           "  Material:Латунь Л63",
                           "  Material:Сталь 20",
                           "    GOST_Mat:ГОСТ 1050-88",
                           "    Sortament:Круг",
                           "      GOST_SORT:ГОСТ 2590-2006",
                           "      :1/2'",
                           "        SortamentEx:" + Shown(steelQuoted),
                           "          GOST_TU:ТУ 14-1-1",
                           "      :Ф10",
                           "        SortamentEx:" + Shown(steelTenA),
                           "          GOST_TU:ТУ 14-1-1",
                           "        SortamentEx:" + Shown(steelTenB),
                           "          GOST_TU:ТУ 14-1-1"}))
        << "the brass link and the sheet are not applicable";
    // Item 1 is taken at each level because item 0 is something else: brass before steel, GOST_Mat
    // before the circle, GOST_SORT before size 1/2'. A size is a bare heading in the answer, with
    // a name but no class or key.
    const bo::Object& size = *query->Response()->Object(0)->Objects()->Item(1)->Objects()->Item(1)->Objects()->Item(1);
    EXPECT_TRUE(size.ClassID().isEmpty());
    EXPECT_TRUE(size.ObjectID().isEmpty());

    // Without bit 2 every part; with bit 1 no sortaments.
    ASSERT_EQ(Request(QStringLiteral("groupmaterials"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", metals), {QStringLiteral("Options"), 1}}), 0);
    // Steel 45 and the coloured group are back. The GOST_Mat line is gone although 255 showed it,
    // so documents depend on a bit other than 1.
    EXPECT_EQ(treeOf(*query->Response()->Objects()),
              (QStringList{"MaterialGroup:" + Shown(metals), "  MaterialGroup:" + Shown(steels), "    Material:Латунь Л63",
                           "    Material:Сталь 20", "    Material:Сталь 45", "  MaterialGroup:" + Shown(coloured)}));
}

TEST_P(MaterialRequestsTest, AGroupTreeThirtyLevelsDeepReachesAPythonClientWhole) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    TMaterialGroup* deepest = metals;
    // Each level is the child of the one before, so level n lies at depth n and the material at
    // depth 31. One level without the flag would cut off the rest, since the default options drop
    // such groups.
    for (int level = 1; level <= 30; ++level) {
        deepest = Group(QStringLiteral("Уровень %1").arg(level), deepest);
        makeApplicable(deepest);
    }
    Material(QStringLiteral("Глубокий материал"), deepest)->setAbility(1);
    Save();
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    // The answer crosses the bus as flat rows that name their parent by index, so a deep tree
    // needs no deeply nested message. The script rebuilds the depth in one pass, which works only
    // while a parent's row comes before its children's. With -c, argv[0] is the option itself, so
    // the group key is argv[3].
    const QString script = PythonClient() + QStringLiteral(
        "attributes = dbus.Array([(-1, 'ClassID', 'MaterialGroup'), (-1, 'ObjectID', sys.argv[3])], signature='(isv)')\n"
        "code, message, objects, answer, request = provider.ExecuteQuery('groupmaterials', attributes)\n"
        "depth = []\n"
        "for parent, cls, key, name, attrs in objects:\n"
        "    depth.append(0 if parent < 0 else depth[parent] + 1)\n"
        "deepest = max(range(len(objects)), key=lambda i: depth[i])\n"
        "print(int(code), len(objects), depth[deepest], str(objects[deepest][3]))\n");
    // This is the exit code of the Python process; the code of the request is the first number it
    // prints.
    int code = -1;
    const QString out = RunTool(pythonTool, {"-c", script, dest, path, KeyOf(metals)}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // The root, Стали with two materials and a document, 30 levels and the material at the bottom.
    EXPECT_EQ(out.trimmed(), u"0 36 31 Глубокий материал"_qs);
}

TEST_P(MaterialRequestsTest, SubstitutesOfAMaterialWithTheirDescriptionLocationAndDocument) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("substitutes"), {Text("ClassID", "Material"), Key("ObjectID", brass)}, &message), 0)
        << message.toStdString();
    // A material without substitutes is a success with an empty answer, not an error.
    EXPECT_EQ(query->Response()->Count(), 0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0);

    brass->list(u"substitutes").add(steel);
    Save();
    ASSERT_EQ(Request(QStringLiteral("substitutes"), {Text("ClassID", "Material"), Key("ObjectID", brass)}, &message), 0)
        << message.toStdString();
    // A request for a material lists the substitute with its document but none of its instances,
    // although steel has three.
    EXPECT_EQ(treeOf(*query->Response()->Objects()), (QStringList{"Material:" + Shown(steel), "  GOST_Mat:ГОСТ 1050-88"}));
    const bo::Object& answer = *query->Response()->Object(0);
    EXPECT_EQ(answer.ObjectID(), KeyOf(steel));
    EXPECT_TRUE(answer.Attributes()->Exists(QStringLiteral("Description")));
    EXPECT_EQ(answer.Attributes()->Find(QStringLiteral("Location"))->AsString(), steel->simpleLocation());
    EXPECT_EQ(Request(QStringLiteral("substitutes"), {Text("ClassID", "Sortament"), Key("ObjectID", circle)}), 109);
}

TEST_P(MaterialRequestsTest, SubstitutesOfAnInstanceListTheTwinFirstThenTheSubstitutesSameSize) {
    steel->list(u"substitutes").add(brass);
    Save();
    QString message;
    ASSERT_EQ(Request(QStringLiteral("substitutes"), {Text("ClassID", "SortamentEx"), Key("ObjectID", steelTenA)}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(treeOf(*query->Response()->Objects()),
              (QStringList{"Material:" + Shown(steel), "  GOST_Mat:ГОСТ 1050-88", "  SortamentEx:Круг 10 B",
                           "Material:" + Shown(brass), "  SortamentEx:Круг 10 Л"}));
    // Item 0 under steel is its GOST_Mat, so the twin is item 1. The instance asked about is not
    // in the answer itself.
    const bo::Object& twin = *query->Response()->Object(0)->Objects()->Item(1);
    EXPECT_EQ(twin.ObjectID(), KeyOf(steelTenB));
    const bo::AttributeCollection& a = *twin.Attributes();
    EXPECT_EQ(a.Find(QStringLiteral("Code"))->AsString(), u"K10B"_qs);
    EXPECT_EQ(a.Find(QStringLiteral("Status"))->AsString(), u"2"_qs);
    EXPECT_EQ(a.Find(QStringLiteral("Location"))->AsString(), ModelCast<TSortamentEx>(steelTenB)->simpleLocation());
    EXPECT_EQ(a.Find(QStringLiteral("Designation"))->AsString(), ModelServicesOf(*steelTenB).Designations().BuildDesignation(*steelTenB, 0));
    EXPECT_TRUE(query->Response()->Object(0)->Attributes()->Exists(QStringLiteral("Location")));

    // The typo-size with an apostrophe finds the substitute's instance of the same size.
    ASSERT_EQ(Request(QStringLiteral("substitutes"), {Text("ClassID", "SortamentEx"), Key("ObjectID", steelQuoted)}, &message), 0)
        << message.toStdString();
    // Steel has no second instance of this size, so it does not appear at all and brass comes
    // first.
    EXPECT_EQ(treeOf(*query->Response()->Objects()), (QStringList{"Material:" + Shown(brass), "  SortamentEx:Круг 1/2' Л"}));
}

// Runs the tests above once for each database kind that AutomationKinds returns.
INSTANTIATE_TEST_SUITE_P(Kinds, MaterialRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
