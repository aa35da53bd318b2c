// The access-category requests and "objectdelete" as another program asks them over the session bus, on SQLite and
// PostgreSQL: the categories of an object, the user's choice of a category, and deletions with the program's own
// checks (root document groups and refusals answered 106, the database left as the answer says).

#include "materials/admin/AdminBinding.h"
#include "materials/automation/windows/ComRequestDeleteObject.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/ModelCast.h"
#include "platform/testing/RequiredTool.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Each test starts from the same saved data: two steels in one group, of which only "Сталь 20" has
// categories, and a document tree three groups deep. Tests check an answer against both the live
// objects and the rows in the database, so a change to this data shifts the counts they expect.
class CategoryRequestsTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it must
        // be asked here before the object space is used.
        if (IsSkipped() || HasFatalFailure()) return;
        admin = std::make_unique<TAdminBinding>(*space);
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        // Stays without categories and links, so that a test can use it as the bare case or give
        // it exactly the one link it needs.
        plain = Material(QStringLiteral("Сталь 45"), steels);
        auto* top = s.create<TAdmCategoryGroup>();
        top->setName(QStringLiteral("Доступ"));
        top->setStatus(1);
        secret = category(QStringLiteral("Секретно"), top);
        internal = category(QStringLiteral("Для служебного пользования"), top);
        // "Сталь 20" gets both categories: when one of them is deleted, its holder must live on
        // with the other.
        AddAdmCategoryHaving(steel, secret, false);
        AddAdmCategoryHaving(steel, internal, false);
        // Documents: a root group with a subgroup holding a document and a group of its own.
        documents = CreateDocumentGroup(s, QStringLiteral("Документы на материалы"), 1);
        standards = CreateDocumentGroup(s, QStringLiteral("Стандарты"), 1, documents);
        CreateDocument(s, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-88"), QString(), standards);
        CreateDocumentGroup(s, QStringLiteral("Отмененные"), 1, standards);
        // Rows reads on another connection and sees only what has been saved.
        Save();
    }
    void TearDown() override {
        // The binding puts back the deletion services a test replaced.
        admin.reset();
        // Comes after the reset of the binding, which was built on the fixture's object space.
        AutomationBusFixture::TearDown();
    }

    // Creates the category in the object space only; it reaches the database with the caller's
    // Save.
    TAdmCategory* category(const QString& name, TAdmCategoryGroup* group) {
        auto* c = System().create<TAdmCategory>();
        c->setName(name);
        c->setStatus(1);
        c->setCode(0);
        c->setPartOf(group);
        return c;
    }
    // Rows that a statement counts in the database, read on a connection of the test's own.
    int Rows(const QString& sql) {
        QSqlDatabase database = db->Open(QStringLiteral("check"));
        QSqlQuery q(database);
        // A COUNT gives a row even when it counts nothing, so -1 means that the statement failed.
        // No test expects -1, so a broken statement fails the test instead of passing for "no
        // rows".
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toInt();
    }
    // Names in the order of the last response; a caller that doesn't depend on the order sorts
    // them.
    QStringList AnswerNames() const {
        QStringList names;
        for (const bo::ObjectPtr& object : query->Response()->Objects()->items()) names << object->Name();
        return names;
    }

    // The fixture doesn't free these objects: they are created in the object space, and a test may
    // have them deleted by a request.
    TMaterialGroup* steels = nullptr;
    TMaterial* steel = nullptr;
    TMaterial* plain = nullptr;
    TAdmCategory* secret = nullptr;
    TAdmCategory* internal = nullptr;
    om::Object* documents = nullptr;
    om::Object* standards = nullptr;
    std::unique_ptr<TAdminBinding> admin;
};

TEST_P(CategoryRequestsTest, TheCategoriesOfAnObjectAreItsOwnAndOnlyMaterialsAndInstancesAreAsked) {
    QString message;
    // The request's name is written in mixed case here and in lower case below; both spellings
    // must be served.
    ASSERT_EQ(Request(QStringLiteral("GetAdmCategoriesByObject"), {Text("ClassID", "Material"), Key("ObjectID", steel)}, &message), 0)
        << message.toStdString();
    QStringList names = AnswerNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Для служебного пользования", "Секретно"}));
    // Either category may come first, so the key is compared with both.
    const bo::Object& answer = *query->Response()->Object(0);
    EXPECT_EQ(answer.ClassID(), u"AdmCategory"_qs);
    EXPECT_TRUE(answer.ObjectID() == secret->objectID() || answer.ObjectID() == internal->objectID());
    // Without this check an empty key in the answer would pass the comparison above if the
    // categories' own keys were empty too.
    EXPECT_FALSE(answer.ObjectID().isEmpty());

    // The group holds the categories only by reference: not asked. A material without any answers nothing.
    ASSERT_EQ(Request(QStringLiteral("getadmcategoriesbyobject"), {Text("ClassID", "Material"), Key("ObjectID", plain)}), 0);
    EXPECT_EQ(query->Response()->Count(), 0);
    // The key is that of an existing group, so the refusal can only come from the class.
    EXPECT_EQ(Request(QStringLiteral("getadmcategoriesbyobject"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", steels)}, &message), 109);
    EXPECT_EQ(message, u"\"MaterialGroup\" недопустимое имя класса."_qs);
    // Here the class is allowed and the key names no object: code 2, not 109.
    EXPECT_EQ(Request(QStringLiteral("getadmcategoriesbyobject"), {Text("ClassID", "Material"), Text("ObjectID", "VNONE")}), 2);
}

TEST_P(CategoryRequestsTest, APythonClientHasTheUserChooseACategoryOrCancel) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    // The runner below captures both flags by reference: the test changes "choose" between its two
    // runs, and the runner reports back through "readOnly".
    bool choose = true;
    bool readOnly = false;
    // Plays the user inside the server's process while the Python client waits for its answer; the
    // value it returns stands as the window's result.
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.show();
        // Handles the events that showing the window has posted before its tree and actions are
        // looked at.
        QCoreApplication::processEvents();
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("tvCategories"));
        QAction* select = nullptr;
        QAction* create = nullptr;
        for (QAction* a : dialog.actions()) {
            if (a->objectName() == u"ActionSelect") select = a;
            if (a->objectName() == u"ActionNewCategory") create = a;
        }
        // A missing action leaves this false, so the test fails rather than taking "not found" for
        // "hidden".
        readOnly = create && !create->isVisible();
        // A missing tree or action also ends as a cancelled choice: the first run then prints "0
        // 0", and the comparison fails without a null pointer being used.
        if (!choose || !tree || !select) return int(QDialog::Rejected);
        // The iterator goes through all levels of the tree; the category was created as part of
        // the group "Доступ", so looking at top-level items alone could miss it.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == u"Секретно") {
                tree->setCurrentItem(*it);
                (*it)->setSelected(true);
            }
        select->trigger();
        // The window is not run with exec here, so its result stays Rejected unless the triggered
        // action accepts it. A selection that does nothing is thus seen as a cancelled one.
        return dialog.result();
    });
    const QString path = NewProvider();
    // The script prints the code, the number of objects and a class:name pair for each. One chosen
    // category gives "0 1 AdmCategory:Секретно"; a cancelled choice gives "0 0" and a trailing
    // space, which is why the output is trimmed before it is compared.
    const QString script = PythonClient() + QStringLiteral(
        "code, message, objects, answer, request = provider.ExecuteQuery('selectadmcategory', "
        "dbus.Array([], signature='(isv)'), timeout=120)\n"
        "print(int(code), len(objects), ' '.join(str(o[1]) + ':' + str(o[3]) for o in objects))\n");
    int code = -1;
    QString out = RunTool(pythonTool, {"-c", script, dest, path}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"0 1 AdmCategory:Секретно"_qs);
    EXPECT_TRUE(readOnly) << "the window opens without editing";

    choose = false;
    out = RunTool(pythonTool, {"-c", script, dest, path}, &code);
    EXPECT_EQ(out.trimmed(), u"0 0"_qs) << "a cancelled choice answers nothing";
}

TEST_P(CategoryRequestsTest, DeletionKeepsRootDocumentGroupsAndDeletesAGroupWithItsContents) {
    const int groups = Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE"));
    const int proxies = Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY"));
    // The steel group and the three document groups share this table. The later checks are
    // relative to the count taken here.
    ASSERT_GE(groups, 4);
    ASSERT_EQ(proxies, 1);
    QString message;
    EXPECT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "GostGroup"), Key("ObjectID", documents)}, &message), 106);
    EXPECT_EQ(message, u"Невозможно удалить объект."_qs);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), groups) << "nothing deleted";
    // The refusal must leave the live object alone as well as its row.
    EXPECT_FALSE(documents->isDeleted());

    // A group with a parent goes with its document and its subgroup, saved.
    ASSERT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "GostGroup"), Key("ObjectID", standards)}, &message), 0)
        << message.toStdString();
    // The group and its subgroup "Отмененные" go: with just the fixture's four rows, 4 becomes 2.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE")), groups - 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM GOST_PROXY")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Документы на материалы'")), 1);

    // A material with categories: its link and the references it gave go with it.
    ASSERT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "Material"), Key("ObjectID", steel)}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 20'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 45'")), 1);
    EXPECT_EQ(steels->accessCategories().Count(), 0) << "the group's references were given by the material alone";

    // A group with a parent whose material has links: the material passes through its deletion window, which
    // works by itself, and everything goes.
    TMaterialGroup* alloys = Group(QStringLiteral("Сплавы"), steels);
    TMaterial* linked = Material(QStringLiteral("Сплав АМг6"), alloys);
    Material(QStringLiteral("Сплав Д16"), alloys);
    om::Object* circle = CreateTreeElement(System(), QStringLiteral("Sortament"), QStringLiteral("Круг"), nullptr);
    // Links the material to the shape; the instance below is made from this pair and a size, so
    // the deletion has to clear a chain of dependent objects, not the material alone.
    om::Object* pair = EnsureSortamentMaterial(circle, linked);
    om::Object* instance = CreateSortamentEx(System(), pair, CreateTypoSize(System(), circle, QStringLiteral("Ф10")),
                                             QStringLiteral("Круг 10 АМг6"));
    AddAdmCategoryHaving(linked, internal, false);
    AddAdmCategoryHaving(ModelCast<TSelectedAbleObject>(instance), secret, false);
    Save();
    // Makes sure that the links count: a material without them would not test the way through the
    // deletion window.
    ASSERT_TRUE(linked->isFatObject());
    ASSERT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", alloys)}, &message), 0)
        << message.toStdString();
    // The pattern matches both alloys, the one with links and the one without.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME LIKE 'Сплав%'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Сплавы'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTMATERIAL")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX")), 0);
    // A material of the parent group, outside the deleted one, must survive.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 45'")), 1);

    // Unknown classes and objects.
    EXPECT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "NoSuchClass"), Text("ObjectID", "VNONE")}, &message), 109);
    EXPECT_EQ(message, u"Класс \"NoSuchClass\" не существует."_qs);
    EXPECT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "Material"), Text("ObjectID", "VNONE")}, &message), 2);
}

// Cancels every deletion window with details ("Удаление объекта ...") as soon as it shows, before it starts.
class TCancelDeletionWindows : public QObject {
public:
    // A filter on the application sees the events of its windows, including one that is created
    // deep inside a request. It works for as long as this object lives.
    TCancelDeletionWindows() { qApp->installEventFilter(this); }
    ~TCancelDeletionWindows() override { qApp->removeEventFilter(this); }
    // Lets a test prove that a window really came up and how many did.
    int cancelled = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == u"frmDeleteObject")
            if (auto* window = qobject_cast<QDialog*>(watched)) {
                ++cancelled;
                // Queued, so that the window is rejected when events are next processed and not in
                // the middle of its own show event.
                QMetaObject::invokeMethod(window, &QDialog::reject, Qt::QueuedConnection);
            }
        // The event is only watched: the window still receives it and shows.
        return false;
    }
};

// The request deletes through the administration's deletion; what it answers is not trusted, the object tells: a
// material with links whose deletion did not go through stays, and the request is no success.
TEST_P(CategoryRequestsTest, ADeletionThatLeavesTheObjectInPlaceIsNoSuccess) {
    om::Object* member = System().create(u"AssemblyMember");
    // The reference from the assembly member is what gives the material a link and sends its
    // deletion through the window.
    member->set(u"refPHO", plain);
    Save();
    ASSERT_TRUE(plain->isFatObject());
    TCancelDeletionWindows cancel;
    QString message;
    EXPECT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "Material"), Key("ObjectID", plain)}, &message), 106);
    EXPECT_EQ(message, u"Невозможно удалить объект."_qs);
    EXPECT_FALSE(plain->isDeleted());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 45'")), 1);
}

TEST_P(CategoryRequestsTest, AGroupWhoseOwnDeletionWindowWasCancelledStaysAndAnswers106) {
    // A group with links (an assembly member names it) passes through its own deletion window inside the group
    // deletion; the user cancels it, the group's routine still reports a deletion.
    TMaterialGroup* alloys = Group(QStringLiteral("Сплавы"), steels);
    // Has no links of its own, so the group's window is the only one expected.
    Material(QStringLiteral("Сплав Д16"), alloys);
    om::Object* member = System().create(u"AssemblyMember");
    member->set(u"refPHO", alloys);
    Save();
    ASSERT_TRUE(alloys->isFatObject());
    TCancelDeletionWindows cancel;
    QString message;
    EXPECT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "MaterialGroup"), Key("ObjectID", alloys)}, &message), 106);
    EXPECT_EQ(message, u"Невозможно удалить объект."_qs);
    // Exactly one window: the refusal comes from the cancelled deletion of the group itself, not
    // from some earlier check.
    EXPECT_EQ(cancel.cancelled, 1);
    EXPECT_FALSE(alloys->isDeleted());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSTREENODE WHERE NAME='Сплавы'")), 1);
}

TEST_P(CategoryRequestsTest, ACategoryDeletedOnRequestLeavesNoEmptyHolder) {
    // Now "secret" is the only category of "Сталь 45" and one of two on "Сталь 20". Deleting it
    // must remove the first holder and shrink the second from 2 to 1.
    AddAdmCategoryHaving(plain, secret, false);
    Save();
    QString message;
    ASSERT_EQ(Request(QStringLiteral("objectdelete"), {Text("ClassID", "AdmCategory"), Key("ObjectID", secret)}, &message), 0)
        << message.toStdString();
    EXPECT_EQ(AdmCategoryHolder(plain, ahkHaving), nullptr) << "its only category went";
    EXPECT_EQ(steel->havingCategories().Count(), 1);
    EXPECT_EQ(steel->havingCategories()[0], internal);
    // The list may still hold deleted holders, which are passed over; those that remain must name
    // at least one category.
    for (TAbsCategoryObject* holder : steels->categoryAccessObject())
        if (!holder->isDeleted()) { EXPECT_GT(holder->admCategory().Count(), 0); }
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ADMCATEGORY WHERE NAME='Секретно'")), 0);
    // In the database too: every holder still lists a category.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSCATEGORYOBJECT h WHERE NOT EXISTS "
                                  "(SELECT 1 FROM ACCESSCATEGORY l WHERE l.ACCESSOBJECT = h.BOLD_ID)")), 0);
    // Keeps the check above from passing on an empty table: the holders for "internal" must still
    // be there.
    EXPECT_GT(Rows(QStringLiteral("SELECT COUNT(*) FROM ABSCATEGORYOBJECT")), 0);
}

// Calls the rule directly, without a request, on objects that are never saved.
TEST_P(CategoryRequestsTest, ClassifierNodesAreDeletedOnlyEmpty) {
    om::System& s = System();
    om::Object* node = s.create(u"ClassificationNode");
    EXPECT_TRUE(MayDeleteOnRequest(node));
    om::Object* child = s.create(u"ClassificationNode");
    child->set(u"partOfG", node);
    EXPECT_FALSE(MayDeleteOnRequest(node)) << "a node with subnodes";
    // Having a parent is no obstacle; only contents are.
    EXPECT_TRUE(MayDeleteOnRequest(child));
    om::Object* other = s.create(u"ClassificationNode");
    om::Object* leaf = s.create(u"ClassificationLeaf");
    leaf->set(u"partOfM", other);
    EXPECT_FALSE(MayDeleteOnRequest(other)) << "a node with leaves";
    EXPECT_FALSE(MayDeleteOnRequest(documents));
    // This group holds a document and a subgroup and may still go: the rule about contents is for
    // classifier nodes, while a document group only needs a parent.
    EXPECT_TRUE(MayDeleteOnRequest(standards));
    EXPECT_TRUE(MayDeleteOnRequest(secret));
    // The leaf and the child go first, so each node is empty when its turn comes.
    for (om::Object* o : {leaf, other, child, node}) o->deleteObject();
}

TEST_P(CategoryRequestsTest, GdbusDeletesAMaterial) {
    SUITE_REQUIRE_PROGRAM(gdbusTool, "gdbus", "libglib2.0-bin");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    // The attributes are written in GVariant text form: an array of (number, name, variant)
    // tuples, with the object's key put in for %1.
    const QString out = RunTool(gdbusTool, {"call", "--session", "--dest", dest, "--object-path", path, "--method",
                                            "com.zorvan.Materials.Provider.ExecuteQuery", "objectdelete",
                                            QStringLiteral("[(-1, 'ClassID', <'Material'>), (-1, 'ObjectID', <'%1'>)]").arg(KeyOf(plain))});
    // gdbus prints the reply as a tuple, so the text starts with the code and the message: 0 and
    // an empty string on success.
    EXPECT_TRUE(out.startsWith(u"(0, '',"_qs)) << out.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME='Сталь 45'")), 0);
    // Uses the same provider again: a refusal arrives as an ordinary reply with code 106 and its
    // message, not as a bus error.
    const QString refused = RunTool(gdbusTool, {"call", "--session", "--dest", dest, "--object-path", path, "--method",
                                                "com.zorvan.Materials.Provider.ExecuteQuery", "objectdelete",
                                                QStringLiteral("[(-1, 'ClassID', <'GostGroup'>), (-1, 'ObjectID', <'%1'>)]").arg(KeyOf(documents))});
    EXPECT_TRUE(refused.startsWith(u"(106, 'Невозможно удалить объект.',"_qs)) << refused.toStdString();
}

// Runs each test above once for every database kind that AutomationKinds gives.
INSTANTIATE_TEST_SUITE_P(Kinds, CategoryRequestsTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
