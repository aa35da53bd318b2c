#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/analogs/AnalogsWindowLogic.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/catalog/wizards/SupplierSelect.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/services/UndoManager.h"
#include "materials/model/space/CatalogMapping.h"
#include "materials/model/space/CoreObject.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/model/space/ObjectSpaceTools.h"
#include "materials/model/sql/tests/SqlTestDatabase.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTreeView>

#include <map>

namespace materials::catalogtest {
namespace {

// The wizards over an object space connected to a catalog database of the test's own, on each kind of database.
class CatalogWizardDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
    }
    void TearDown() override {
        space.reset();
        objectSpace.reset();
    }
    // The names of the objects (groups left out) a search of the context finds with one name condition, sorted.
    static QStringList NamesFound(TCatalogSpace& on, TSearchContext& context, int operation, const char* text) {
        TSearchCondition* c = context.AddCondition();
        c->SearchType = stName;
        c->Operation = operation;
        c->Text = QString::fromUtf8(text);
        c->Enabled = true;
        TSearchObjectListLoader loader(on, 250, {}, &context);
        TSearchList results, tree;
        RunSearch(loader, results, tree);
        QStringList names;
        for (om::Object* o : results)
            if (!IsKindOf(o, u"AbsTreeNode")) names << TextOf(o, u"name");
        names.sort();
        return names;
    }
    int Rows(const QString& table, const QString& name) {
        return CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME='%2'").arg(table, name));
    }

    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogSpace> space;
};

TEST_P(CatalogWizardDatabaseTest, AGroupOfTheGroupWizardIsWrittenWhenItsBlockCommits) {
    int rowsWhileOpen = -1;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Стали"));
        form.Logic().ActionNext();
        rowsWhileOpen = Rows(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали"));
        form.Logic().ActionNext();
        return dialog.result();
    });
    om::Object* group = ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, nullptr, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(rowsWhileOpen, 0);
    EXPECT_EQ(Rows(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали")), 1);
    EXPECT_FALSE(objectSpace->UndoManager()->InTransaction());
}

// A catalog that refuses writes (a read-only file, a user without write rights): a favourite is refused when it is
// made, with the write probe's reason; a change that cannot be saved at the close is named in a question, and
// closing without saving drops it instead of keeping the program open for good.
TEST_P(CatalogWizardDatabaseTest, AReadOnlyCatalogRefusesAFavouriteAndClosesWithoutSavingWhenAsked) {
    om::Object* steels = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        steels = space->System().create(u"MaterialGroup");
        steels->set(u"name", QStringLiteral("Стали"));
    });
    QSqlQuery readOnly(objectSpace->Database());
    ASSERT_TRUE(readOnly.exec(GetParam() == sqltest::SqlTestKind::SQLite
                                  ? QStringLiteral("PRAGMA query_only = ON")
                                  : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")));
    boxes.Clear();
    EXPECT_EQ(AddObjectToSelected(steels), nullptr);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Отсутствуют права на запись в базу данных."))) << boxes.Last().Text.toStdString();
    EXPECT_EQ(space->System().dirtyCount(), 0) << "no favourite waits for a save that cannot come";

    steels->set(u"name", QStringLiteral("Стали легированные"));
    boxes.Clear();
    boxes.Answer(idNo);
    EXPECT_FALSE(objectSpace->SaveBeforeClose()) << "No keeps the program open with the change";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Группа материалов \"Стали легированные\""))) << boxes.Last().Text.toStdString();
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Закрыть без сохранения?")));
    boxes.Answer(idYes);
    EXPECT_TRUE(objectSpace->SaveBeforeClose());
    boxes.Clear();
    space.reset();
    objectSpace.reset();
    EXPECT_TRUE(boxes.Shown().empty()) << "the end drops the change without another failure";
    EXPECT_EQ(Rows(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали")), 1);
}

TEST_P(CatalogWizardDatabaseTest, ASupplierMadeFromTheSelectionSurvivesTheCancelOfTheWizardItWasMadeIn) {
    om::Object* plants = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        plants = space->System().create(u"SupplierGroup");
        plants->set(u"name", QStringLiteral("Заводы"));
    });
    TlxCustomWizard wizard;
    wizard.SetMode(wmInsert);
    QWidget host;
    wizard.Steps.Add()->Panel = new QWidget(&host);
    TMaterialsWizard material(wizard, false, QStringLiteral("Material"), wpSuppliers, QStringLiteral("TfrmMaterialWizard"),
                              *space);
    om::Object* newMaterial = material.Setup(nullptr);
    newMaterial->set(u"name", QStringLiteral("Сталь 45"));
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* select = dynamic_cast<TfrmSupplierSelect*>(&dialog)) {
            select->Logic().ShowObject(plants);
            select->Logic().AddSupplier();
            select->Logic().ActionSelect()->trigger();
            if (dialog.result() != QDialog::Accepted) dialog.reject();
            return dialog.result();
        }
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        if (form.Logic().Wizard() == &wizard) {
            // The material wizard: its suppliers page links a supplier made on the spot, then the user cancels.
            material.GetSuppliersPage()->InsertSupplier();
            boxes.Answer(idYes);
            form.Logic().ActionCancel();
            return dialog.result();
        }
        form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Мечел"));
        form.Logic().ActionNext();  // the summary
        form.Logic().ActionNext();
        return dialog.result();
    });
    EXPECT_EQ(material.Execute(), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("SUPPLIER"), QStringLiteral("Мечел")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATERIAL"), QStringLiteral("Сталь 45")), 0);
    EXPECT_FALSE(objectSpace->UndoManager()->InTransaction());
    EXPECT_EQ(CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM SUPPLIERMATERIAL")), 0);
}

// The condition searches of every main kind give the same results on SQLite and PostgreSQL, read back from the
// database by a second object space.
TEST_P(CatalogWizardDatabaseTest, ConditionSearchesOfEveryKindFindTheSameObjectsReadBackFromTheDatabase) {
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        om::Object* steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* alloys = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"), nullptr);
        om::Object* s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        om::Object* s45 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Латунь Л63"), alloys);
        om::Object* rolling = CreateTreeElement(sys, QStringLiteral("ProcessingGroup"), QStringLiteral("Прокатка"), nullptr);
        om::Object* hot = CreateTreeElement(sys, QStringLiteral("Processing"), QStringLiteral("Горячекатаный"), rolling);
        om::Object* profiles = CreateTreeElement(sys, QStringLiteral("ShapeGroup"), QStringLiteral("Профили"), nullptr);
        om::Object* circle = CreateTreeElement(sys, QStringLiteral("Shape"), QStringLiteral("Круглый"), profiles);
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        om::Object* round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Лист"), bars);
        round->set(u"processing", hot);
        round->set(u"shape", circle);
        om::Object* d10 = CreateTypoSize(sys, round, QStringLiteral("10"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d10, QStringLiteral("Круг 10 Сталь 20"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s45), d10, QStringLiteral("Круг 10 Сталь 45"));
        om::Object* standards = CreateDocumentGroup(sys, QStringLiteral("Стандарты"), 1);
        s45->set(u"gost_Mat", CreateDocument(sys, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050"),
                                             QStringLiteral("Прокат качественный"), standards));
    });
    // A second object space reads the catalog from the database only.
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    auto group = [&](const char* cls, const char* name) {
        for (om::Object* g : readerSpace.EvaluateList(QString::fromLatin1(cls) + QStringLiteral(".allInstances"), nullptr))
            if (TextOf(g, u"name") == QString::fromUtf8(name)) return g;
        return static_cast<om::Object*>(nullptr);
    };
    struct Case {
        const char* what;
        int objectType;
        const char* nodeClass;
        const char* nodeName;
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {"materials, whole tree", sotMaterials, nullptr, nullptr, "сталь", {"Сталь 20", "Сталь 45"}},
        {"materials below a processing group", sotMaterials, "ProcessingGroup", "Прокатка", "45", {"Сталь 45"}},
        {"sortaments in sortament groups", sotSortaments, nullptr, nullptr, "кр", {"Круг"}},
        {"processings below a material group", sotProcessings, "MaterialGroup", "Стали", "гор", {"Горячекатаный"}},
        {"shapes below a material group", sotShapes, "MaterialGroup", "Стали", "кругл", {"Круглый"}},
        {"documents below a material group", sotDocuments, "MaterialGroup", "Стали", "1050", {"ГОСТ 1050"}},
        {"documents, whole tree", sotDocuments, nullptr, nullptr, "гост", {"ГОСТ 1050"}},
        {"instances below a material group", sotSortamentEx, "MaterialGroup", "Стали", "45", {"Круг 10 Сталь 45"}},
        {"instances below a shape group", sotSortamentEx, "ShapeGroup", "Профили", "круг", {"Круг 10 Сталь 20", "Круг 10 Сталь 45"}},
        {"instances, whole catalog", sotSortamentEx, nullptr, nullptr, "20", {"Круг 10 Сталь 20"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TSearchContext context(readerSpace);
        context.ObjectType = k.objectType;
        context.ContextType = k.objectType == sotSortaments ? 1 : k.objectType == sotDocuments && !k.nodeClass ? 4 : 0;
        if (k.nodeClass) {
            context.ContextNode1 = group(k.nodeClass, k.nodeName);
            ASSERT_NE(context.ContextNode1, nullptr);
            const QString cls = QString::fromLatin1(k.nodeClass);
            context.ContextType = cls == u"ProcessingGroup" ? 2 : cls == u"ShapeGroup" ? 3 : 0;
        }
        EXPECT_EQ(NamesFound(readerSpace, context, toContain, k.text), k.expected);
    }
}

// Name searches narrowed by the database find what matching every object in memory finds: case forms of Cyrillic
// and of letters that upper-case to two ("ß"), the wildcard and escape characters of LIKE, GLOB and regular
// expressions typed as text, an empty text, SQL LIKE patterns, and names new or changed in memory only.
TEST_P(CatalogWizardDatabaseTest, NameSearchesNarrowedByTheDatabaseFindWhatMatchingInMemoryFinds) {
    const QStringList stored = {"Сталь 20", "СТАЛЬ 45", "сталь 3", "Сплав 50%_A", "Сплав 50xyA", "a*b?c[d]",
                                "A.B", "ABB", "a\\b", "Straße", "Латунь"};
    space->RunEdit(QStringLiteral("test"), [&] {
        om::Object* group = CreateTreeElement(space->System(), QStringLiteral("MaterialGroup"), QStringLiteral("Группа"), nullptr);
        for (const QString& name : stored) CreateTreeElement(space->System(), QStringLiteral("Material"), name, group);
    });
    struct Case {
        int operation;
        const char* text;
        QStringList expected;
    };
    const Case cases[] = {
        {toContain, "сталь", {"Сталь 20", "СТАЛЬ 45", "сталь 3"}},
        {toContain, "ТАЛЬ 4", {"СТАЛЬ 45"}},
        {toContain, "50%_", {"Сплав 50%_A"}},
        {toBeginFrom, "a*b?", {"a*b?c[d]"}},
        {toContain, "[D]", {"a*b?c[d]"}},
        {toContain, "a.b", {"A.B"}},
        {toContain, "a\\", {"a\\b"}},
        {toFullHit, "strasse", {"Straße"}},
        {toContain, "SS", {"Straße"}},
        {toContain, "", {"Сталь 20", "СТАЛЬ 45", "сталь 3", "Сплав 50%_A", "Сплав 50xyA", "a*b?c[d]", "A.B", "ABB",
                         "a\\b", "Straße", "Латунь", "Новая сталь", "Сталь 10"}},
        {toFullHit, "", {}},
        {toSQLLike, "с%5", {"СТАЛЬ 45"}},
        {toSQLLike, "_таль ?0", {"Сталь 10", "Сталь 20"}},
        {toSQLLike, "%50*A", {"Сплав 50%_A", "Сплав 50xyA"}},
    };
    // Read back by a second object space; one name changed and one material made there, neither saved.
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    auto search = [&](TCatalogSpace& on, const Case& k) {
        TSearchContext context(on);
        context.ObjectType = sotMaterials;
        return NamesFound(on, context, k.operation, k.text);
    };
    om::Object* brass = nullptr;
    for (om::Object* o : readerSpace.EvaluateList(QStringLiteral("Material.allInstances->select(name='Латунь')"), nullptr))
        brass = o;
    ASSERT_NE(brass, nullptr);
    brass->set(u"name", QStringLiteral("Новая сталь"));
    om::Object* group = LinkOf(brass, u"partOf");
    CreateTreeElement(readerSpace.System(), QStringLiteral("Material"), QStringLiteral("Сталь 10"), group);
    // Every case twice: first narrowed by the database, then (the whole extent in memory) matched in memory alone.
    for (const bool loaded : {false, true}) {
        if (loaded) readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.text) + (loaded ? " in memory" : " narrowed"));
            QStringList expected = k.expected;
            if (k.operation == toContain && QString::fromUtf8(k.text).isEmpty()) expected.removeAll(QStringLiteral("Латунь"));
            if (k.operation == toContain && QString::fromUtf8(k.text) == u"сталь")
                expected << QStringLiteral("Новая сталь") << QStringLiteral("Сталь 10");
            expected.sort();
            EXPECT_EQ(search(readerSpace, k), expected);
        }
    }
}

// Fast find narrowed by the database finds, in every tree, the entries it finds with every object in memory: names,
// display values (a name, a blank and the document's name, a match reaching across the blank too), document names
// and titles, the links of sortaments and materials.
TEST_P(CatalogWizardDatabaseTest, FastFindNarrowedByTheDatabaseFindsWhatMatchingInMemoryFinds) {
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& system = space->System();
        om::Object* steels = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* structural = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Сталь конструкционная"), steels);
        om::Object* alloys = CreateTreeElement(system, QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"), nullptr);
        std::map<QString, om::Object*> m;
        for (const char* name : {"Сталь 20", "Сталь 45", "сталь 3", "Ст3сп", "Сталь"})
            m[QString::fromUtf8(name)] = CreateTreeElement(system, QStringLiteral("Material"), QString::fromUtf8(name), structural);
        for (const char* name : {"Straße", "50%_A", "Латунь ГОСТ"})
            m[QString::fromUtf8(name)] = CreateTreeElement(system, QStringLiteral("Material"), QString::fromUtf8(name), alloys);
        om::Object* matDocs = CreateDocumentGroup(system, QStringLiteral("Документы на материалы"), 1);
        om::Object* sortDocs = CreateDocumentGroup(system, QStringLiteral("Документы на сортаменты"), 2);
        om::Object* tuDocs = CreateDocumentGroup(system, QStringLiteral("Документы на ТУ"), 4);
        om::Object* gost1050 = CreateDocument(system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"),
                                              QStringLiteral("Прокат сортовой"), matDocs);
        om::Object* gost380 = CreateDocument(system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 380-2005"),
                                             QStringLiteral("Сталь обыкновенного качества"), matDocs);
        m[QStringLiteral("Сталь 20")]->set(u"gost_Mat", gost1050);
        m[QStringLiteral("Сталь 45")]->set(u"gost_Mat", gost1050);
        m[QStringLiteral("Ст3сп")]->set(u"gost_Mat", gost380);
        om::Object* gost2590 = CreateDocument(system, QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590-2006"),
                                              QStringLiteral("Прокат круглый"), sortDocs);
        om::Object* tu = CreateDocument(system, QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 4543-2016"),
                                        QStringLiteral("Прокат из легированной стали"), tuDocs);
        om::Object* shapes = CreateTreeElement(system, QStringLiteral("ShapeGroup"), QStringLiteral("Формы"), nullptr);
        om::Object* roundShape = CreateTreeElement(system, QStringLiteral("Shape"), QStringLiteral("Круглый"), shapes);
        om::Object* processings = CreateTreeElement(system, QStringLiteral("ProcessingGroup"), QStringLiteral("Обработки"), nullptr);
        om::Object* rolling = CreateTreeElement(system, QStringLiteral("Processing"), QStringLiteral("Горячая прокатка"), processings);
        om::Object* bars = CreateTreeElement(system, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        om::Object* round = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        om::Object* sheet = CreateTreeElement(system, QStringLiteral("Sortament"), QStringLiteral("Лист сталь"), bars);
        round->set(u"gost_SORT", gost2590);
        round->set(u"shape", roundShape);
        sheet->set(u"processing", rolling);
        EnsureSortamentMaterial(round, m[QStringLiteral("Сталь 20")])->set(u"gost_TU", tu);
        EnsureSortamentMaterial(round, m[QStringLiteral("Латунь ГОСТ")]);
        EnsureSortamentMaterial(sheet, m[QStringLiteral("Сталь 45")])->set(u"gost_TU", tu);
        EnsureSortamentMaterial(sheet, m[QStringLiteral("Straße")]);
    });
    // Texts whose name part narrows first; those that narrow nothing (a blank or wildcard first) load the extents.
    const QStringList texts = {"сталь", "20 гост", "сталь 20 гост 1050-2013", "Сталь 20 ГОСТ", "ГОСТ 1050", "1050",
                               "круг", "ss", "strasse", "прокат", "сортовой", "лист сталь", "сталь гост", "гост 2590",
                               "*1050*", "Сталь%", "с_аль 20 %", "Круг ГОСТ 2590-2006", "50%_A", "Сталь",
                               " гост", "%гост%", "_таль"};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 21, 22, 23, 24, 25, 30};
    auto entries = [&](TCatalogSpace& on) {
        QStringList found;
        for (const QString& text : texts)
            for (const TlxLocatorMethod method : {lmBeginFrom, lmContain, lmFullHit, lmSQLLike})
                for (const int kind : kinds) {
                    GetFastFind().BuildHitList(on, kind, method, text, 0);
                    QString line = QStringLiteral("%1 %2 [%3]:").arg(kind).arg(int(method)).arg(text);
                    for (const TFastFind::TEntry& e : GetFastFind().Entries())
                        line += u' ' + QString(e.Key).replace(QChar(1), u'<').replace(QChar(2), u'/').replace(QChar(3), u'|');
                    found << line;
                }
        GetFastFind().Reset();
        return found;
    };
    TObjectSpace narrowedSpace;
    ASSERT_TRUE(Connect(narrowedSpace));
    TCatalogSpace narrowed(*narrowedSpace.GetSystem(), &narrowedSpace.Evaluator()->model());
    const QStringList fromTheDatabase = entries(narrowed);
    TObjectSpace memorySpace;
    ASSERT_TRUE(Connect(memorySpace));
    TCatalogSpace memory(*memorySpace.GetSystem(), &memorySpace.Evaluator()->model());
    for (const char* cls : {"MaterialGroup", "Material", "SortamentGroup", "Sortament", "SortamentMaterial", "GostGroup",
                            "GOST", "GOST_Proxy", "ShapeGroup", "Shape", "ProcessingGroup", "Processing"})
        memory.EvaluateList(QString::fromLatin1(cls) + QStringLiteral(".allInstances"), nullptr);
    const QStringList inMemory = entries(memory);
    ASSERT_EQ(fromTheDatabase.size(), inMemory.size());
    int withEntries = 0;
    for (qsizetype i = 0; i < inMemory.size(); ++i) {
        EXPECT_EQ(fromTheDatabase[i], inMemory[i]);
        withEntries += inMemory[i].endsWith(u':') ? 0 : 1;
    }
    EXPECT_GT(withEntries, 200) << "the cases find something";
    // A match reaching from the name into the document's name is found from the database.
    EXPECT_TRUE(fromTheDatabase.filter(QStringLiteral("0 1 [20 гост]:")).value(0).contains(QStringLiteral("СТАЛЬ 20 ГОСТ 1050-2013")))
        << fromTheDatabase.filter(QStringLiteral("0 1 [20 гост]:")).value(0).toStdString();
}

// The sortament-instance statements and the collectors of the analog search find the same objects on SQLite and
// PostgreSQL: a value of a group reaches every material below it, a value of a shape its sortaments and their
// instances, a value of a document is found through the document's proxies.
TEST_P(CatalogWizardDatabaseTest, TheAnalogCollectorsFindWhatInheritsAMatchingValue) {
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        om::Object* steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* structural = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Конструкционные"), steels);
        om::Object* alloys = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"), nullptr);
        om::Object* s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), structural);
        om::Object* s45 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 45"), structural);
        om::Object* brass = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Латунь"), alloys);
        om::Object* profiles = CreateTreeElement(sys, QStringLiteral("ShapeGroup"), QStringLiteral("Профили"), nullptr);
        om::Object* circle = CreateTreeElement(sys, QStringLiteral("Shape"), QStringLiteral("Круглый"), profiles);
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        om::Object* round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        om::Object* sheet = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Лист"), bars);
        round->set(u"shape", circle);
        om::Object* d10 = CreateTypoSize(sys, round, QStringLiteral("10"));
        om::Object* t2 = CreateTypoSize(sys, sheet, QStringLiteral("2"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d10, QStringLiteral("Круг 10 Сталь 20"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, brass), d10, QStringLiteral("Круг 10 Латунь"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(sheet, s45), t2, QStringLiteral("Лист 2 Сталь 45"));
        om::Object* general = CreateTreeElement(sys, QStringLiteral("PropDefGroup"), QStringLiteral("Общие"), nullptr);
        om::Object* density = CreateTreeElement(sys, QStringLiteral("PropDef"), QStringLiteral("Плотность"), general);
        density->set(u"propType", 0);
        CreateNumberValue(sys, steels, density, 7850, 7850);
        CreateNumberValue(sys, brass, density, 8500, 8500);
        CreateNumberValue(sys, circle, density, 7850, 7850);
        om::Object* standards = CreateDocumentGroup(sys, QStringLiteral("Стандарты"), 1);
        om::Object* proxy = CreateDocument(sys, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050"), QString(), standards);
        CreateNumberValue(sys, LinkOf(proxy, u"gost"), density, 7850, 7850);
        om::Object* other = CreateDocument(sys, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 4543"), QString(), standards);
        CreateNumberValue(sys, other, density, 7850, 7850);
    });
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    TSearchContext context(readerSpace);
    TSearchCondition* c = context.AddCondition();
    c->SearchType = stPropValue;
    c->Operation = 0;
    c->NumberValue = c->CompareValue = 7850;
    c->RangeStrong = true;
    c->Enabled = true;
    for (om::Object* d : readerSpace.EvaluateList(QStringLiteral("PropDef.allInstances"), nullptr))
        if (TextOf(d, u"name") == QStringLiteral("Плотность")) c->PropDef = d;
    ASSERT_NE(c->PropDef, nullptr);
    auto collect = [&](const char* cls) {
        auto collector = MakeInheritedCollector(QString::fromLatin1(cls), readerSpace);
        TSearchList holders, found;
        collector->CollectByCondition(*c, holders);
        found = holders;
        collector->AddInheritors(holders, found);
        QStringList names;
        for (om::Object* o : found)
            if (IsKindOf(o, QString::fromLatin1(cls))) names << TextOf(o, u"name");
        names.sort();
        return names;
    };
    EXPECT_EQ(collect("Material"), (QStringList{QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45")}));
    EXPECT_EQ(collect("Sortament"), QStringList{QStringLiteral("Круг")});
    EXPECT_EQ(collect("SortamentEx"), (QStringList{QStringLiteral("Круг 10 Латунь"), QStringLiteral("Круг 10 Сталь 20"),
                                                  QStringLiteral("Лист 2 Сталь 45")}));
    EXPECT_EQ(collect("GOST_Proxy"), QStringList{QStringLiteral("ГОСТ 1050")});
    EXPECT_EQ(MakeInheritedCollector(QStringLiteral("Coating"), readerSpace), nullptr);
    // No statement for an empty list or a class without one; a group gives the instances of all its leaves.
    std::vector<qint64> ids;
    CollectSortamentExIds(reader, std::vector<om::Object*>{}, ids, QStringLiteral("Material"));
    CollectSortamentExIds(reader, readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr), ids,
                          QStringLiteral("Coating"));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(SortamentExStatement(QStringLiteral("Coating"), 3).isEmpty());
    std::vector<om::Object*> instances;
    for (om::Object* g : readerSpace.EvaluateList(QStringLiteral("MaterialGroup.allInstances"), nullptr))
        if (TextOf(g, u"name") == QStringLiteral("Стали")) FetchSortamentExOf(reader, g, instances, {}, nullptr, {});
    QStringList names;
    for (om::Object* e : instances) names << TextOf(e, u"name");
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Круг 10 Сталь 20"), QStringLiteral("Лист 2 Сталь 45")}));
    // A list of materials, one of them twice, and no indicator: the instances each once, in the order of their ids,
    // their status read by the one statement that finds them.
    std::vector<om::Object*> materials = readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr);
    ASSERT_FALSE(materials.empty());
    materials.push_back(materials.front());
    QStringList told;
    reader.Persistence()->OnStatement = [&](const QString& sql) { told << sql; };
    std::vector<om::Object*> withStatus;
    FetchSortamentExOf(reader, materials, withStatus, {}, nullptr, QStringLiteral("Material"), QStringLiteral("OPTIONS"));
    reader.Persistence()->OnStatement = nullptr;
    EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    names.clear();
    for (size_t i = 0; i < withStatus.size(); ++i) {
        names << TextOf(withStatus[i], u"name");
        EXPECT_NE(withStatus[i]->memberState(withStatus[i]->memberInfo(u"options").index), om::PersistenceState::Invalid);
        if (i > 0) EXPECT_LT(withStatus[i - 1]->dbId(), withStatus[i]->dbId());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Круг 10 Латунь"), QStringLiteral("Круг 10 Сталь 20"),
                                  QStringLiteral("Лист 2 Сталь 45")}));
    // Rows that come out of the order of their ids (a block for each key, the keys from the last instance to the
    // first, one of them twice): the objects still each once, in the order of their ids.
    std::vector<qint64> keys;
    for (auto it = withStatus.rbegin(); it != withStatus.rend(); ++it) keys.push_back((*it)->dbId());
    keys.push_back(keys.front());
    std::vector<om::Object*> again;
    TOSFetcher(&reader, 1).FetchRowsOf(
        QStringLiteral("SORTAMENTEX"),
        [](const QString& columns, int count) {
            return QStringLiteral("SELECT %1 FROM SORTAMENTEX WHERE SORTAMENTEX.BOLD_ID IN (%2)")
                .arg(columns, QStringList(count, QStringLiteral("?")).join(u','));
        },
        keys, again, QStringLiteral("OPTIONS"));
    EXPECT_EQ(again, withStatus);

    // The analogs window's search of "Сталь 20" by the density it inherits: the other steel, and every instance
    // whose material, sortament or shape carries the value; neither the source nor the temporary material.
    om::Object* source = nullptr;
    for (om::Object* m : readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr))
        if (TextOf(m, u"name") == QStringLiteral("Сталь 20")) source = m;
    ASSERT_NE(source, nullptr);
    TObjectAnalogsLogic analogs(readerSpace, source);
    ASSERT_EQ(analogs.Rows().size(), 1u);
    EXPECT_TRUE(analogs.RowInherited(0));
    analogs.TickAll(true);
    analogs.SetClassTicked(aiSortamentEx, true);
    analogs.Search();
    QStringList found;
    for (om::Object* o : analogs.Results()) found << TextOf(o, u"name");
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Круг 10 Латунь"), QStringLiteral("Круг 10 Сталь 20"),
                                  QStringLiteral("Лист 2 Сталь 45"), QStringLiteral("Сталь 45")}));
}

// The applicability editor on a material group collects from the database (instances in blocks), and its changes
// and deletions read back the same through a second object space.
TEST_P(CatalogWizardDatabaseTest, ApplicabilityChangesOfTheEditorReadBackFromTheDatabase) {
    om::Object* steels = nullptr;
    om::Object* round = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        om::Object* carbon = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Углеродистые"), steels);
        om::Object* s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), carbon);
        om::Object* alloys = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Сплавы"), nullptr);
        om::Object* brass = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Латунь"), alloys);
        brass->set(u"ability", qint32(0));
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        om::Object* d10 = CreateTypoSize(sys, round, QStringLiteral("10"));
        om::Object* d12 = CreateTypoSize(sys, round, QStringLiteral("12"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d10, QStringLiteral("Круг 10 Сталь 20"), 2);
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d12, QStringLiteral("Круг 12 Сталь 20"), 2);
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, brass), d10, QStringLiteral("Круг 10 Латунь"), 2);
        s20->set(u"ability", qint32(0));
    });
    auto readBack = [&](const char* expression) {
        TObjectSpace reader;
        EXPECT_TRUE(Connect(reader));
        TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
        QStringList out;
        for (om::Object* o : readerSpace.EvaluateList(QString::fromLatin1(expression), nullptr))
            out << TextOf(o, u"name") + u'=' + QString::number(IntOf(o, o->isA(u"Material") ? u"ability" : u"options"));
        out.sort();
        return out;
    };
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        editor.SetMaterialsOn(true);
        editor.SetInstanceChoice(aicRestricted);
        editor.Confirm();
        return dialog.result();
    });
    // A fresh space reads the group from the database, as after a start.
    TObjectSpace editing;
    ASSERT_TRUE(Connect(editing));
    TCatalogSpace editSpace(*editing.GetSystem(), &editing.Evaluator()->model());
    editSpace.SetUndoManager(editing.UndoManager());
    om::Object* group = nullptr;
    for (om::Object* g : editSpace.EvaluateList(QStringLiteral("MaterialGroup.allInstances->select(partOf=nil)"), nullptr))
        if (TextOf(g, u"name") == QStringLiteral("Стали")) group = g;
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(ExecuteAbilityEditor(editSpace, 0, group));
    EXPECT_EQ(readBack("Material.allInstances"), (QStringList{"Латунь=0", "Сталь 20=1"}));
    EXPECT_EQ(readBack("SortamentEx.allInstances"),
              (QStringList{"Круг 10 Латунь=2", "Круг 10 Сталь 20=1", "Круг 12 Сталь 20=1"}));

    TModalRunnerScope remove([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAbilityEditor&>(dialog);
        editor.SetMaterialsOn(false);
        editor.SetInstanceChoice(aicDelete);
        editor.Confirm();
        return dialog.result();
    });
    om::Object* sortament = nullptr;
    for (om::Object* s : editSpace.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr)) sortament = s;
    ASSERT_TRUE(ExecuteAbilityEditor(editSpace, 6, sortament));
    EXPECT_EQ(readBack("SortamentEx.allInstances"), QStringList());
    EXPECT_EQ(readBack("Material.allInstances"), (QStringList{"Латунь=0", "Сталь 20=0"}));
}

// A document made by the document wizard and a material made by the material wizard with that document read back
// the same from the database.
TEST_P(CatalogWizardDatabaseTest, NewDocumentsAndMaterialsOfTheWizardsReadBackFromTheDatabase) {
    om::Object* docs = nullptr;
    om::Object* steels = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        docs = CreateDocumentGroup(space->System(), QStringLiteral("Стандарты"), 1);
        steels = CreateTreeElement(space->System(), QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
    });
    om::Object* proxy = nullptr;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("edName"));
        if (form.findChild<QLineEdit*>(QStringLiteral("edTitle"))) {
            name->setText(QStringLiteral("ГОСТ 1050-2013"));
            Q_EMIT name->textEdited(name->text());
            auto* title = form.findChild<QLineEdit*>(QStringLiteral("edTitle"));
            title->setText(QStringLiteral("Металлопродукция"));
            Q_EMIT title->textEdited(title->text());
        } else {
            name->setText(QStringLiteral("Сталь 20"));
            auto* w = dynamic_cast<TMaterialWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmMaterialWizard")));
            w->Material()->set(u"gost_Mat", proxy);
            form.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(QStringLiteral("M-20"));
        }
        form.Logic().ActionOK();
        return dialog.result();
    });
    proxy = ExecuteDocumWizard(*space, 0, nullptr, false, docs);
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(ExecuteMaterialWizard(*space, 0, nullptr, false, steels), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("MATERIAL"), QStringLiteral("Сталь 20")), 1);
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    QStringList materials;
    for (om::Object* m : readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr))
        materials << TextOf(m, u"nameAndDocument") + u'|' + TextOf(m, u"code") + u'|' +
                         QString::number(IntOf(m, u"ability")) + u'|' + TextOf(LinkOf(m, u"partOf"), u"name");
    EXPECT_EQ(materials, QStringList{QStringLiteral("Сталь 20 ГОСТ 1050-2013|M-20|1|Стали")});
    QStringList documents;
    for (om::Object* p : readerSpace.EvaluateList(QStringLiteral("GOST_Proxy.allInstances"), nullptr))
        documents << p->classInfo().name + u'|' + TextOf(LinkOf(p, u"gost"), u"nameAndTitle") + u'|' +
                         TextOf(LinkOf(p, u"partOf"), u"name");
    EXPECT_EQ(documents, QStringList{QStringLiteral("GOST_Mat|ГОСТ 1050-2013 Металлопродукция|Стандарты")});
}

// The suppliers window over the database: the links chosen in the selection dialogs and the commentary of a link
// (saved when the focus moves to another entry and when the window closes) read back the same through a second
// object space; the applicability check stays a switch in memory.
TEST_P(CatalogWizardDatabaseTest, SuppliersWindowLinksCommentariesAndApplicabilityReadBackFromTheDatabase) {
    om::Object *supplier = nullptr, *s20 = nullptr, *s45 = nullptr, *pair = nullptr;
    space->RunEdit(QStringLiteral("test"), [&] {
        om::System& sys = space->System();
        om::Object* plants = CreateTreeElement(sys, QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"), nullptr);
        supplier = CreateTreeElement(sys, QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
        om::Object* steels = CreateTreeElement(sys, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
        s20 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        s45 = CreateTreeElement(sys, QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        om::Object* bars = CreateTreeElement(sys, QStringLiteral("SortamentGroup"), QStringLiteral("Прокат"), nullptr);
        om::Object* round = CreateTreeElement(sys, QStringLiteral("Sortament"), QStringLiteral("Круг"), bars);
        pair = EnsureSortamentMaterial(round, s20);
        CreateSortamentEx(sys, pair, CreateTypoSize(sys, round, QStringLiteral("10")), QStringLiteral("Круг 10 Сталь 20"), 0);
        CreateSortamentEx(sys, pair, CreateTypoSize(sys, round, QStringLiteral("12")), QStringLiteral("Круг 12 Сталь 20"), 0);
    });
    // What a second object space reads: each link with its commentary, and the applicability check.
    auto readBack = [&] {
        TObjectSpace reader;
        EXPECT_TRUE(Connect(reader));
        TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
        QStringList out;
        for (const char* links : {"SupplierMaterial", "SupplierSortamentEx"})
            for (om::Object* link : readerSpace.EvaluateList(QString::fromLatin1(links) + QStringLiteral(".allInstances"), nullptr)) {
                TDescriptionEditorLogic commentary;
                commentary.SetOwnerObject(link);
                om::Object* linked = LinkOf(link, link->isA(u"SupplierMaterial") ? u"material" : u"sortamentEx");
                out << TextOf(LinkOf(link, u"supplier"), u"name") + u'/' + TextOf(linked, u"name") + u'|' +
                           commentary.Document().toPlainText();
            }
        out.sort();
        for (om::Object* config : readerSpace.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
            out << QStringLiteral("abilityChecked=%1").arg(config->get(u"abilityChecked").toBool());
        return out;
    };
    auto type = [](TfrmSuppliers& window, const QString& text) {
        QTextCursor cursor(&window.Commentary()->Logic().Document());
        cursor.insertText(text);
    };

    auto window = std::make_unique<TfrmSuppliers>(*space);
    TSuppliersLogic& l = window->Logic();
    window->show();
    l.ShowObject(supplier);
    l.SetEditMode(true);
    l.SetActiveTab(stMaterials);
    l.SetFocusKind(sfMaterials);
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* materials = dynamic_cast<TfrmMaterialSelect*>(&dialog)) {
            materials->Logic().Settings().Materials = {s20, s45};
            materials->Logic().Settings().OnSelect(materials->Logic().Settings());
            dialog.accept();
        } else if (auto* instances = dynamic_cast<TfrmSortamentExSelect*>(&dialog)) {
            instances->show();
            const QModelIndex node = instances->BaseLogic().LocateNode(pair);
            EXPECT_TRUE(node.isValid());
            for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) instances->Tree()->expand(p);
            instances->Tree()->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
            instances->SelectButton()->click();
        }
        return dialog.result();
    });
    l.Action(QStringLiteral("ActionAddMaterial"))->trigger();
    ASSERT_TRUE(window->Commentary()->Logic().IsEditable());
    type(*window, QStringLiteral("Сертификат 3.1"));
    l.SetActiveTab(stInstances);
    l.SetFocusKind(sfInstances);
    l.Action(QStringLiteral("ActionAddSortEx"))->trigger();
    ASSERT_EQ(TextOf(l.CurrentEntry(stInstances), u"name"), QStringLiteral("Круг 12 Сталь 20"));
    type(*window, QStringLiteral("Поставка по договору 12"));
    // The focus moves to the other instance: the commentary typed so far is saved.
    l.SetListCurrent(stInstances, 0);
    EXPECT_EQ(readBack(), (QStringList{QStringLiteral("ММК/Круг 10 Сталь 20|"), QStringLiteral("ММК/Круг 12 Сталь 20|Поставка по договору 12"),
                                       QStringLiteral("ММК/Сталь 20|"), QStringLiteral("ММК/Сталь 45|Сертификат 3.1"),
                                       QStringLiteral("abilityChecked=0")}));
    // A commentary typed last is saved when the window closes.
    type(*window, QStringLiteral("Без резки"));
    window->close();
    EXPECT_EQ(readBack().value(0), QStringLiteral("ММК/Круг 10 Сталь 20|Без резки"));

    // The applicability check is a switch of the running program in the user's configuration: held in memory,
    // nothing to save and no undo step; a second space keeps its own.
    window->show();
    QAction* ability = l.Action(QStringLiteral("ActionShowAbility"));
    ASSERT_FALSE(ability->isChecked());
    TUndoManager& undo = *objectSpace->UndoManager();
    const int dirty = undo.GetDirtyCount();
    ability->trigger();
    om::Object* config = space->EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr).at(0);
    EXPECT_TRUE(config->get(u"abilityChecked").toBool());
    EXPECT_EQ(undo.GetDirtyCount(), dirty);
    EXPECT_EQ(undo.Level(), 0);
    EXPECT_EQ(readBack().value(4), QStringLiteral("abilityChecked=0"));
    EXPECT_TRUE(boxes.Shown().empty());
    window->close();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Kinds, CatalogWizardDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
