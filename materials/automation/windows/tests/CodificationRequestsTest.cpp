// The codification requests as another program asks them over the session bus: the group tree in either order,
// the coded objects of a group, and the interactive choice in the classifier by code, on SQLite and PostgreSQL; the
// windows a request opens on a catalog space of its own go with it.

#include "materials/automation/windows/ComRequestCodification.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"
#include "materials/modules/codification/Codifier.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"
#include "platform/testing/RequiredTool.h"

#include <QApplication>
#include <QTableView>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Builds a small codification of groups and coded materials, then reads it through requests, a
// topic run directly and a Python client. SetUp links each material to a code in the table and to
// a codification object in one group, and the tests expect the codes that result from this.
// Dialogs are answered by a modal runner in the test's own process, which stands in for the user.
// Classifier windows are bound to a catalog space, so the fixture and the last test both take care
// that none outlives its space.
class CodificationRequestsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        InstallCodificationServices(s);
        EnsureCodificationTopics(s);
        auto* attribute = s.create<TCodificationAttribute>();
        attribute->setName(QStringLiteral("Марка"));
        attribute->setCodificationTopic(FindCodificationTopic(s, ctMaterial));
        auto* table = s.create<TCodificationTable>();
        table->setName(QStringLiteral("Марки"));
        table->setAttribute(attribute);
        // Two characters per code, which is why the loop below writes "01", "02" and "03".
        table->setCodeSize(2);
        auto* codeTemplate = s.create<TCodificationTemplate>();
        codeTemplate->setName(QStringLiteral("Марка"));
        TCodificationTemplateItem* item = codeTemplate->items().AddNew();
        item->setNum(0);
        item->setCodificationTable(table);
        // Roots "B1 Цветные" and "A2 Стали" (the latter with "Z1 Легированные" and a hidden "C1 Архив"), and a
        // hidden root "A1 Старое".
        steels = group(QStringLiteral("A2"), QStringLiteral("Стали"), nullptr, 0);
        steels->setTemplate(codeTemplate);
        group(QStringLiteral("B1"), QStringLiteral("Цветные"), nullptr, 0);
        group(QStringLiteral("A1"), QStringLiteral("Старое"), nullptr, 1);
        group(QStringLiteral("Z1"), QStringLiteral("Легированные"), steels, 0);
        // Every coded object below goes to the group "A2", so this one stays without any and
        // serves the test of an empty answer.
        empty = group(QStringLiteral("C1"), QStringLiteral("Архив"), steels, 1);
        TMaterialGroup* materials = Group(QStringLiteral("Стали"));
        for (const QString& name : {QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45"), QStringLiteral("Сталь 60")}) {
            TMaterial* material = Material(name, materials);
            // The size of coded is read before this material is appended, so the three passes give
            // "01", "02" and "03". The code added here is the one fetched again below as the
            // entry's first code.
            AddCodificationCode(SubObjectEntry(table, material, true), attribute->items()[0],
                                QStringLiteral("0%1").arg(coded.size() + 1));
            auto* object = s.create<TCodificationObject>();
            object->setCodificationGroup(steels);
            object->setNativeObject(material);
            // Ties the object to the code through the template's item. It has to come before
            // fullCode() is read, since the material's code is taken from there: group "A2" with
            // "01" gives "A201".
            AttachCodificationCode(object, item, SubObjectEntry(table, material, false)->CodificationCode()[0]);
            material->SetCode(object->fullCode());
            coded.push_back(material);
            // Kept in step with coded: the same index names a material and its codification
            // object.
            codedObjects.push_back(object);
        }
        Save();
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, hence the checks for a missing space
        // or system. The classifier form is deleted while its catalog space still exists, before
        // the base fixture takes its own things down; deleting a null pointer does nothing.
        if (space && space->GetSystem())
            if (TCatalogSpace* catalog = FindCatalogSpace(*space->GetSystem())) delete GetCodeClassifierForm(*catalog);
        AutomationBusFixture::TearDown();
    }
    TCodificationGroup* group(const QString& code, const QString& name, TCodificationGroup* parent, int status) {
        auto* g = System().create<TCodificationGroup>();
        g->setCode(code);
        g->setName(name);
        g->setPartOf(parent);
        g->setStatus(status);
        return g;
    }
    // Flattens the answer depth first. Each level puts two spaces before lines its children have
    // already indented, so a subgroup of a subgroup would get four. Each object must carry a
    // "Code" attribute, as the result of Find is used unchecked.
    static QStringList tree(const bo::ObjectCollection& objects) {
        QStringList lines;
        for (const bo::ObjectPtr& o : objects.items()) {
            lines << o->Attributes()->Find(QStringLiteral("Code"))->AsString() + u' ' + o->Name();
            for (const QString& line : tree(*o->Objects())) lines << u"  "_qs + line;
        }
        return lines;
    }

    TCodificationGroup* steels = nullptr;
    TCodificationGroup* empty = nullptr;
    std::vector<TMaterial*> coded;
    std::vector<TCodificationObject*> codedObjects;
};

TEST_P(CodificationRequestsTest, TheTreeListsVisibleRootsWithAllTheirSubgroupsInTheAskedOrder) {
    QString message;
    // The upper-case value is accepted like a lower-case one. Being hidden matters only for a
    // root: "A1" is left out, while "C1" is listed under its visible parent.
    ASSERT_EQ(Request(QStringLiteral("codificationtree"), {Text("orderby", "CODE")}, &message), 0) << message.toStdString();
    EXPECT_EQ(tree(*query->Response()->Objects()),
              (QStringList{"A2 Стали", "  C1 Архив", "  Z1 Легированные", "B1 Цветные"}));
    // By name, "Архив" comes before "Легированные" and "Стали" before "Цветные", so the expected
    // lines equal those of the order by code.
    ASSERT_EQ(Request(QStringLiteral("codificationtree"), {Text("orderby", "name")}), 0);
    EXPECT_EQ(tree(*query->Response()->Objects()),
              (QStringList{"A2 Стали", "  C1 Архив", "  Z1 Легированные", "B1 Цветные"}));
    EXPECT_EQ(query->Response()->Object(0)->ClassID(), QStringLiteral("CodificationGroup"));
    EXPECT_EQ(query->Response()->Object(0)->ObjectID(), steels->derivedObjectID());
    EXPECT_EQ(Request(QStringLiteral("codificationtree"), {Text("orderby", "date")}, &message), 4);
    EXPECT_EQ(message, u"codificationtree. \"date\" - недопустимое значение атрибута \"orderby\""_qs);
}

TEST_P(CodificationRequestsTest, TheObjectsOfAGroupCarryTheirCodesAndLocations) {
    ASSERT_EQ(Request(QStringLiteral("codificationobjects"), {Text("ObjectID", steels->derivedObjectID())}), 0);
    ASSERT_EQ(query->Response()->Count(), 3);
    const bo::ObjectPtr first = query->Response()->Object(0);
    EXPECT_EQ(first->ClassID(), QStringLiteral("Material"));
    EXPECT_EQ(first->Attributes()->Find(QStringLiteral("Code"))->AsString(), QStringLiteral("A201"));
    EXPECT_EQ(first->Attributes()->Find(QStringLiteral("Location"))->AsString(), coded[0]->simpleLocation());
    // A group without objects is answered with success and a count of zero, not with an error.
    ASSERT_EQ(Request(QStringLiteral("codificationobjects"), {Text("ObjectID", empty->derivedObjectID())}), 0);
    EXPECT_EQ(query->Response()->Count(), 0);
}

// Runs the topic without the server: it must be registered before it can be found, and its
// parameters declared from the request's attributes before Execute.
TEST_P(CodificationRequestsTest, TheObjectsTopicFindsTheGroupByItsCode) {
    RegisterCodificationTopics();
    TComRequestTopic* topic = FindTopic(QStringLiteral("codificationobjects"));
    ASSERT_NE(topic, nullptr);
    TComRequestEvaluator e(nullptr, space.get());
    e.GetRequest()->Attributes()->Add(QStringLiteral("Code"), QStringLiteral("A2"));
    topic->DeclareParams(e);
    topic->Execute(e);
    EXPECT_EQ(e.GetResponse()->Count(), 3);
    // The evaluator is used a second time, so the response, the attributes and the parameters are
    // emptied first. Otherwise the three objects already found could still be counted. The unknown
    // code "Q9" then gives an empty response.
    e.GetResponse()->Clear();
    e.GetRequest()->Attributes()->Clear();
    e.GetRequest()->Attributes()->Add(QStringLiteral("Code"), QStringLiteral("Q9"));
    e.Params().Clear();
    topic->DeclareParams(e);
    topic->Execute(e);
    EXPECT_EQ(e.GetResponse()->Count(), 0);
}

TEST_P(CodificationRequestsTest, APythonClientChoosesObjectsStartingFromTheCode) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    QString startedAt;
    // The user: the window opened at the code's object, then every row chosen.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The cast to a reference throws for a dialog of another type, so this runner accepts the
        // classifier by code and nothing else.
        auto& window = dynamic_cast<TfrmCodification2&>(dialog);
        window.show();
        QCoreApplication::processEvents();
        // Read before the rows are selected, so that it records where the request itself put the
        // focus.
        startedAt = materials::TextOf(window.Logic().FocusedObject(), u"name");
        window.Grid()->selectAll();
        window.Logic().ActionSelect()->trigger();
        return window.result();
    });
    const QString path = NewProvider();
    // With "-c" as the first argument, the script sees the service name, the provider's path and
    // the location as argv 1 to 3. The printed o[4][0][2] is the value of each object's first
    // attribute, here its code.
    const QString script = PythonClient() + QStringLiteral(
        "code, message, objects, answer, request = provider.ExecuteQuery('codificationdialog', dbus.Array("
        "[(-1, 'Client', dbus.Int32(0)), (-1, 'Code', 'A202'), (-1, 'Location', sys.argv[3])], signature='(isv)'), timeout=120)\n"
        "print(int(code), ' '.join(str(o[4][0][2]) for o in objects))\n");
    int code = -1;
    // The location names the third material, while the code "A202" belongs to the second. The
    // expected start at "Сталь 45" shows that the code decides when both are given.
    const QString out = RunTool(pythonTool, {"-c", script, dest, path, coded[2]->simpleLocation()}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"0 A201 A202 A203"_qs);
    EXPECT_EQ(startedAt, QStringLiteral("Сталь 45"));
}

// Without a catalog space of the main window a request runs on one of its own: the classifier by code it opened,
// and the codifier an object's window opened, go with that space (a window kept for a freed space broke the next
// call that made the window again).
TEST_P(CodificationRequestsTest, WindowsOpenedOnARequestsOwnCatalogSpaceGoWithIt) {
    ASSERT_EQ(FindCatalogSpace(System()), nullptr) << "no main window here";
    int shown = 0;
    // Counts the codification windows and rejects every dialog. The requests below still answer 0,
    // so a cancelled window is no error.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (dynamic_cast<TfrmCodification2*>(&dialog) || dynamic_cast<TfrmCodification*>(&dialog)) ++shown;
        return int(QDialog::Rejected);
    });
    // allWidgets() includes hidden widgets, so a window that was merely closed and kept would be
    // counted too.
    const auto windows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += dynamic_cast<TfrmCodification2*>(widget) || dynamic_cast<TfrmCodification*>(widget) ? 1 : 0;
        return count;
    };
    // The second pass matters: it opens the window again after the first one and its space have
    // gone.
    for (int run = 1; run <= 2; ++run) {
        QString message;
        EXPECT_EQ(Request(QStringLiteral("codificationdialog"), {{"Client", 0}, Text("Code", QStringLiteral("A202"))}, &message), 0)
            << message.toStdString();
        EXPECT_EQ(shown, run);
        EXPECT_EQ(windows(), 0) << "the classifier by code went with the request's space";
    }
    TExtensionSet codification(space->Extensions());
    // Installed only now, so the classifier requests above ran without these windows.
    InstallCodificationWindows(codification);
    ASSERT_FALSE(codedObjects.empty());
    // A codification object has no objectID: it is named by its identity.
    const om::ocl::RuntimeModel model(System());
    // The key is "M" followed by the object's identity number, so a number of 17 would give "M17".
    const QString key = QStringLiteral("M%1").arg(model.identityNumber(om::ocl::RuntimeModel::ref(codedObjects[0])));
    for (int run = 1; run <= 2; ++run) {
        QString message;
        EXPECT_EQ(Request(QStringLiteral("objectupdate"), {Text("ClassID", QStringLiteral("CodificationObject")),
                                                           Text("ObjectID", key), {"Client", 0}}, &message), 0)
            << message.toStdString();
        // The counter goes on from the two classifier windows above, so the passes expect 3 and 4.
        EXPECT_EQ(shown, 2 + run) << "the codifier opened";
        EXPECT_EQ(windows(), 0) << "the codifier went with the space its window ran on";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CodificationRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
