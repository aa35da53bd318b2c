// The classifier and selection requests as another program asks them over the session bus, on SQLite and
// PostgreSQL: the group tree of a class, the leaves of a group, and the choices a user makes for a client in the
// program's windows (a group, a property definition, a context, a favourite), with a python3 client.

#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propvalues/ContextWindows.h"
#include "materials/propvalues/PropValuesBinding.h"
#include "platform/testing/RequiredTool.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

class ClassifierRequestsTest : public AutomationBusFixture {
protected:
    // Builds the catalogue anew for each test: materials in nested groups, document groups, two
    // property definitions and two contexts. The requests below are answered from these objects.
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or fatal failure in the base only leaves the base's function, so without this
        // check the code below would go on with a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        windows = std::make_unique<TPropValueWindows>(space->Extensions());
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        carbon = Group(QStringLiteral("Углеродистые"), steels);
        // 45 is created before 20 on purpose of the order check: the leaves are expected as 20,
        // 45, which creation order would not give. Сталь 10 lies one group deeper and must not
        // appear among the leaves of Стали.
        Material(QStringLiteral("Сталь 45"), steels);
        Material(QStringLiteral("Сталь 20"), steels);
        Material(QStringLiteral("Сталь 10"), carbon);
        Group(QStringLiteral("Сплавы"));
        // The three document groups differ in the last argument. The GOST_SORT request of the
        // python client must list only the one made with 2.
        CreateDocumentGroup(s, QStringLiteral("Документы на материалы"), 1);
        sortDocs = CreateDocumentGroup(s, QStringLiteral("Документы на сортамент"), 2);
        CreateDocumentGroup(s, QStringLiteral("Технические условия"), 4);
        auto* props = s.create<TPropDefGroup>();
        props->setName(QStringLiteral("Общие"));
        props->setPropDefDomainNative(ModelCast<TPropDefDomain>(space->GetPropDefDomain(0)));
        density = NumberProp(QStringLiteral("RO"));
        density->setPartOf(props);
        colour = ColourProp(props);
        auto* seasons = s.create<TContextGroup>();
        seasons->setName(QStringLiteral("Сезоны"));
        winter = s.create<TContext>();
        winter->setName(QStringLiteral("Зима"));
        winter->setPartOf(seasons);
        auto* summer = s.create<TContext>();
        summer->setName(QStringLiteral("Лето"));
        summer->setPartOf(seasons);
        Save();
    }
    // The property windows in the object space's registry while the test runs.
    std::unique_ptr<TPropValueWindows> windows;
    // Runs in the reverse order of SetUp: the windows leave the space's registry before the base
    // takes down what it set up. After an early return from SetUp the pointer is null and the
    // reset does nothing.
    void TearDown() override {
        windows.reset();
        AutomationBusFixture::TearDown();
    }
    // The name comes without an extension. The directory is created when absent, since saving an
    // image does not create it.
    static void Shot(QWidget& w, const QString& name) {
        QDir().mkpath(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR));
        w.grab().save(QDir(QStringLiteral(SUITE_PROPVALUES_SHOT_DIR)).filePath(name + QStringLiteral(".png")));
    }
    QString Attribute(const QString& name) const {
        const bo::AttributePtr a = query->Response()->Attributes()->Find(name);
        return a ? a->AsString() : QStringLiteral("<none>");
    }
    // "name{children}" of the answered tree.
    static QString Tree(const bo::ObjectCollection& objects) {
        // Calls itself for the children and sorts each level, so the answer's own order is not
        // tested here. Стали with one sub-group gives "Стали{Углеродистые}", and after sorting
        // with its neighbour the whole is "Сплавы,Стали{Углеродистые}".
        QStringList out;
        for (const bo::ObjectPtr& o : objects.items())
            out << o->Name() + (o->Objects()->Count() ? u"{"_qs + Tree(*o->Objects()) + u"}"_qs : QString());
        out.sort();
        return out.join(u',');
    }

    TMaterialGroup* steels = nullptr;
    TMaterialGroup* carbon = nullptr;
    om::Object* sortDocs = nullptr;
    TPropDef* density = nullptr;
    TPropDef* colour = nullptr;
    TContext* winter = nullptr;
};

TEST_P(ClassifierRequestsTest, TheGroupTreeAndTheLeavesOfAGroup) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("classifier"), {Text("ClassID", "ShapeGroup")}, &message), 0) << message.toStdString();
    EXPECT_EQ(query->Response()->Count(), 0) << "a class without groups answers nothing";
    // Written with a capital this time: the request's name is matched without regard to the case
    // of that letter.
    ASSERT_EQ(Request(QStringLiteral("Classifier"), {Text("ClassID", "MaterialGroup")}, &message), 0) << message.toStdString();
    EXPECT_EQ(Tree(*query->Response()->Objects()), u"Сплавы,Стали{Углеродистые}"_qs);
    // Material is the class of the leaves, not of a group, and is refused with code 109, unlike
    // ShapeGroup, which succeeds with an empty answer.
    EXPECT_EQ(Request(QStringLiteral("classifier"), {Text("ClassID", "Material")}, &message), 109);

    ASSERT_EQ(Request(QStringLiteral("groupmembers"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", steels)}, &message), 0)
        << message.toStdString();
    // Collected in the order of the answer and not sorted, so the comparison below tests the order
    // as well as the content.
    QStringList names;
    for (const bo::ObjectPtr& o : query->Response()->Objects()->items()) names << o->ClassID() + u':' + o->Name();
    EXPECT_EQ(names, (QStringList{"Material:Сталь 20", "Material:Сталь 45"})) << "leaves only, by name";
}

TEST_P(ClassifierRequestsTest, APropertyIsAnsweredWithoutADialogWithItsItemsInOrder) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("selectproperty"), {Key("ObjectID", colour), {QStringLiteral("ShowDialog"), false}}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(Attribute(QStringLiteral("Name")), u"Цвет"_qs);
    EXPECT_EQ(Attribute(QStringLiteral("ObjectID")), KeyOf(colour));
    EXPECT_EQ(Attribute(QStringLiteral("PropType")), u"1"_qs);
    // The answer is nested: PropType has a value of its own and also carries the property's items
    // as its attributes, each with the item's code as name and its text as value, such as
    // "К=Красный".
    const bo::AttributePtr type = query->Response()->Attributes()->Find(QStringLiteral("PropType"));
    ASSERT_NE(type, nullptr);
    QStringList items;
    for (const bo::AttributePtr& item : type->Attributes()->items()) items << item->Name() + u'=' + item->AsString();
    EXPECT_EQ(items, (QStringList{"З=Зелёный", "К=Красный", "С=Синий"}));

    ASSERT_EQ(Request(QStringLiteral("selectproperty"), {Key("ObjectID", density), {QStringLiteral("ShowDialog"), false}}), 0);
    EXPECT_EQ(Attribute(QStringLiteral("PropType")), u"0"_qs);
    // A property without items still answers PropType, only with nothing beneath it.
    EXPECT_EQ(query->Response()->Attributes()->Find(QStringLiteral("PropType"))->Attributes()->Count(), 0);
    ASSERT_EQ(Request(QStringLiteral("selectproperty"), {{QStringLiteral("ShowDialog"), false}}), 0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0) << "nothing given, nothing answered";
    // With the dialog a client window is needed.
    EXPECT_EQ(Request(QStringLiteral("selectproperty"), {{QStringLiteral("ShowDialog"), true}}, &message), 3);
}

TEST_P(ClassifierRequestsTest, APythonClientGetsWhatTheUserPicksInTheOpenedWindows) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    QStringList roots;
    QList<bool> pages;
    QString favouriteCaption;
    // One handler serves each modal dialog opened while this scope lives and picks its branch by
    // the window's type. What the client cannot see, such as the roots, the pages and the caption,
    // is noted in locals and checked after the script has ended.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // Shown and given its events first, so that the window is set up before a node is picked
        // and the picture is taken.
        dialog.show();
        QCoreApplication::processEvents();
        if (auto* groups = dynamic_cast<TfrmGroupSelect*>(&dialog)) {
            TCatalogTreeModel& tree = groups->Logic().Tree();
            for (int i = 0; i < tree.rowCount(); ++i) roots << tree.TextAt(tree.index(i, 0));
            // The node is found from the object, not from a row number, so the choice holds
            // whatever the tree lists.
            const QModelIndex node = groups->BaseLogic().LocateNode(sortDocs);
            groups->Tree()->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            Shot(dialog, QStringLiteral("selectgroup"));
            groups->SelectButton()->click();
        } else if (auto* defs = dynamic_cast<TfrmPropDefManager*>(&dialog)) {
            for (int page = 0; page < kPropDefPageCount; ++page) pages << defs->Logic().PageVisible(page);
            QTreeView* view = defs->TreeView(pdCommon);
            view->expandAll();
            view->setCurrentIndex(defs->Logic().Tree(pdCommon)->Locate(density));
            Shot(dialog, QStringLiteral("selectproperty"));
            defs->OkButton()->click();
        } else if (auto* contexts = dynamic_cast<TfrmContextManager*>(&dialog)) {
            auto& tree = *static_cast<TCatalogTreeModel*>(contexts->TreeView()->model());
            contexts->TreeView()->expandAll();
            contexts->TreeView()->setCurrentIndex(tree.Locate(winter));
            Shot(dialog, QStringLiteral("selectcontext"));
            contexts->OkButton()->click();
        } else if (auto* favourites = dynamic_cast<TfrmSelected*>(&dialog)) {
            favouriteCaption = favourites->windowTitle();
            // The favourite was made by the client's addtoselected request, so the test has no
            // pointer to it. It is found by going through the SelReference objects that are not
            // deleted.
            for (om::Object* element : System().allInstances(*System().typeSystem().classInfo(u"SelReference")))
                if (!element->isDeleted()) favourites->LocateElement(element);
            Shot(dialog, QStringLiteral("selected"));
            favourites->Action(QStringLiteral("ActionSelect"))->trigger();
        }
        // Each branch has clicked or triggered its own command by now, so this is the outcome of
        // the choice. A dialog of another type would be left untouched and keep the initial result
        // of a QDialog, which is Rejected.
        return dialog.result();
    });
    TMaterial* steel20 = nullptr;
    // SetUp kept no pointer to this steel, so it is looked up by name among the direct parts of
    // its group.
    for (TAbsTreeElement* part : steels->parts())
        if (part->name() == u"Сталь 20") steel20 = ModelCast<TMaterial>(part);
    ASSERT_NE(steel20, nullptr);
    const QString location = steel20->get(u"simpleLocation").toString();
    const QString path = NewProvider();
    // Each ask sends one request and prints one line, a pair of the code and the attributes. Only
    // answer entries whose first field is -1 are kept, the same value the script gives the
    // attributes it sends. With "-c" as sys.argv[0], the arguments dest, path and location become
    // 1, 2 and 3, hence sys.argv[3] for the location.
    const QString script = PythonClient() + QStringLiteral(
        "def ask(name, **attributes):\n"
        "    args = dbus.Array([(-1, k, v) for k, v in attributes.items()], signature='(isv)')\n"
        "    code, message, objects, answer, request = provider.ExecuteQuery(name, args, timeout=120)\n"
        "    return int(code), dict((str(a[1]), str(a[2])) for a in answer if a[0] == -1)\n"
        "print(ask('selectgroup', ClassID='GOST_SORT', Client=dbus.Int32(0)))\n"
        "print(ask('selectproperty', propdefdomain=dbus.Int32(7), Client=dbus.Int32(0)))\n"
        "print(ask('selectcontext', Client=dbus.Int32(0)))\n"
        "print(ask('addtoselected', Location=sys.argv[3]))\n"
        "print(ask('selected', Client=dbus.Int32(0)))\n");
    int code = -1;
    // The dialogs open and are answered while this call lasts, so the noted roots, pages and
    // caption are complete when it returns.
    const QString out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // Trimming drops the newline of the last print, which would otherwise give a sixth, empty
    // line. The size is asserted before the lines are read by index.
    const QStringList lines = out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    // The request named GOST_SORT, but the answer gives the class of the chosen object, GostGroup.
    EXPECT_TRUE(lines[0].startsWith(u"(0, "_qs) && lines[0].contains(u"'Name': 'Документы на сортамент'"_qs) &&
                lines[0].contains(u"'ClassID': 'GostGroup'"_qs))
        << lines[0].toStdString();
    EXPECT_EQ(roots, QStringList{"Документы на сортамент"}) << "only sortament document groups";
    EXPECT_TRUE(lines[1].contains(u"'Name': 'RO свойство'"_qs) && lines[1].contains(u"'PropType': '0'"_qs)) << lines[1].toStdString();
    EXPECT_EQ(pages, (QList<bool>{true, true, true, true, false})) << "four pages, no supplier page";
    EXPECT_TRUE(lines[2].contains(u"'Name': 'Зима'"_qs)) << lines[2].toStdString();
    // Adding a favourite answers success and no attributes; that it worked shows only in the next
    // request, which picks it.
    EXPECT_EQ(lines[3], u"(0, {})"_qs);
    // The favourite's reference text, which names the material.
    EXPECT_TRUE(lines[4].contains(u"'Location': '"_qs) && lines[4].contains(u"Material:"_qs + KeyOf(steel20) + u'\''))
        << lines[4].toStdString();
    EXPECT_EQ(favouriteCaption, u"Избранное"_qs);
}

// The client's window is an X11 window: on an X server of the test's own.
class ClassifierRequestsOnDisplay : public ClassifierRequestsTest {};

TEST_P(ClassifierRequestsOnDisplay, TheWindowsOpenedForAClientStayAboveItsWindow) {
    SUITE_REQUIRE_DISPLAY();
    // Created but not shown: create() is enough to give it the native window id that a client
    // would send.
    QWindow caller;
    caller.create();
    const int client = int(caller.winId());
    QStringList above;
    TModalRunnerScope runner([&](QDialog& dialog) {
        // Shown modally, as the program shows it.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCoreApplication::processEvents();
        // Read after show(), as a dialog may have no native window before that. A missing handle
        // or parent is noted as "other" and fails the check below.
        QWindow* parent = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
        above << QString::fromLatin1(dialog.metaObject()->className()) + u'=' +
                     (parent && int(parent->winId()) == client ? u"client"_qs : u"other"_qs);
        // Each window is cancelled, and the requests are still expected to answer 0: a user who
        // picks nothing is not an error.
        return int(QDialog::Rejected);
    });
    // All four requests get the same arguments, and each must open exactly one window, which the
    // count of four below checks.
    for (const char* name : {"selectgroup", "selectproperty", "selectcontext", "selected"})
        EXPECT_EQ(Request(QString::fromLatin1(name), {Text("ClassID", "MaterialGroup"), {QStringLiteral("Client"), client}}), 0) << name;
    ASSERT_EQ(above.size(), 4) << above.join(u' ').toStdString();
    for (const QString& window : above) EXPECT_TRUE(window.endsWith(u"=client"_qs)) << window.toStdString();
}

// Parameterised tests are bound to their suite's name, so the derived suite does not take over
// these tests and needs an instantiation of its own. The shared prefix is allowed because the
// suite names differ.
INSTANTIATE_TEST_SUITE_P(Kinds, ClassifierRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);
INSTANTIATE_TEST_SUITE_P(Kinds, ClassifierRequestsOnDisplay, ::testing::ValuesIn(AutomationKinds()),
                         AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
