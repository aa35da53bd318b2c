/*
 * Runs wizards, condition searches and the fast find against a database and checks what was really
 * stored there. Tests fill the catalog through the fixture's space and then count rows by SQL or
 * connect a second object space, which shares no objects with the first. Modal windows are played
 * by a callback held in a TModalRunnerScope: it receives the dialog, shows the form, fills the
 * fields, steps the logic and returns the result. The two narrowing tests run the same searches
 * before and after loading whole extents into memory, and both runs must give the same answers.
 */
#include "materials/catalog/search/AnalogSearch.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/catalog/wizards/SupplierSelect.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/wizards/tests/WizardsDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"
#include "materials/sql/tests/SqlTestDatabase.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTreeView>

#include <map>

namespace materials::catalogtest {
namespace {

// The runner counts the rows between the two steps of the wizard, while its edit block is still
// open, and the test counts them again after the wizard has returned. The count must go from 0 to
// 1, which shows that nothing reaches the table before the commit.
TEST_P(CatalogWizardDatabaseTest, AGroupOfTheGroupWizardIsWrittenWhenItsBlockCommits) {
    // Starting from -1 keeps a runner that was never called from passing for a count of 0.
    int rowsWhileOpen = -1;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Стали"));
        form.Logic().ActionNext();
        rowsWhileOpen = Rows(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали"));
        // This second step finishes the wizard; the first one leaves its block open.
        form.Logic().ActionNext();
        return dialog.result();
    });
    om::Object* group = ExecuteGroupWizard(*space, 0, QStringLiteral("MaterialGroup"), false, nullptr, nullptr, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(rowsWhileOpen, 0);
    EXPECT_EQ(Rows(QStringLiteral("ABSTREENODE"), QStringLiteral("Стали")), 1);
    // A transaction still open here would mean the wizard had returned without closing its block.
    EXPECT_FALSE(objectSpace->UndoManager()->InTransaction());
}

// Three windows nest here: the material wizard opens the supplier selection, and that opens the
// supplier wizard. The supplier is finished and selected before the outer wizard is cancelled, so
// its row must stay, while the new material and the link between the two must leave no rows.
TEST_P(CatalogWizardDatabaseTest, ASupplierMadeFromTheSelectionSurvivesTheCancelOfTheWizardItWasMadeIn) {
    om::Object* plants = nullptr;
    // The group is made in an edit of its own, finished before the wizard starts, so the later
    // cancel does not touch it.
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
    // Setup hands back the new material before any window is open; naming it here gives the row
    // count at the end something to look for.
    om::Object* newMaterial = material.Setup(nullptr);
    newMaterial->set(u"name", QStringLiteral("Сталь 45"));
    // One runner serves all three windows and is entered again for each nested one. The selection
    // is known by its type, the material wizard by the address of its wizard object, and whatever
    // is left is the supplier wizard.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* select = dynamic_cast<TfrmSupplierSelect*>(&dialog)) {
            // The group is shown before the supplier is added. AddSupplier returns only after the
            // nested supplier wizard has ended, so the select action already finds the new
            // supplier.
            select->Logic().ShowObject(plants);
            select->Logic().AddSupplier();
            select->Logic().ActionSelect()->trigger();
            // If the select action did not accept the window, it is closed as rejected, so the
            // runner never returns a window still waiting for a choice.
            if (dialog.result() != QDialog::Accepted) dialog.reject();
            return dialog.result();
        }
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        if (form.Logic().Wizard() == &wizard) {
            // The material wizard: its suppliers page links a supplier made on the spot, then the user cancels.
            material.GetSuppliersPage()->InsertSupplier();
            // The answer has to be ready before the cancel, because the question is asked inside
            // that call.
            boxes.Answer(idYes);
            form.Logic().ActionCancel();
            return dialog.result();
        }
        form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Мечел"));
        form.Logic().ActionNext();  // the summary
        form.Logic().ActionNext();
        return dialog.result();
    });
    // A cancelled wizard returns null. The counts below then separate what was committed on its
    // own from what belonged to the cancelled block.
    EXPECT_EQ(material.Execute(), nullptr);
    EXPECT_EQ(Rows(QStringLiteral("SUPPLIER"), QStringLiteral("Мечел")), 1);
    EXPECT_EQ(Rows(QStringLiteral("MATERIAL"), QStringLiteral("Сталь 45")), 0);
    EXPECT_FALSE(objectSpace->UndoManager()->InTransaction());
    // The fixture's Rows with a table and a name hides the base version that takes a whole
    // statement, so the base class must be named.
    EXPECT_EQ(CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM SUPPLIERMATERIAL")), 0);
}

// The condition searches of every main kind give the same results on SQLite and PostgreSQL, read back from the
// database by a second object space.
TEST_P(CatalogWizardDatabaseTest, ConditionSearchesOfEveryKindFindTheSameObjectsReadBackFromTheDatabase) {
    // Both steels are paired with the sortament Круг, which also carries the processing and the
    // shape. Searches that start from a group of another kind depend on these links to get from
    // one tree to the other.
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
        // These two links let a search below the group Стали reach Горячекатаный and Круглый: from
        // the group to a steel, to its pairing with Круг, and on to the processing or shape of
        // Круг.
        round->set(u"processing", hot);
        round->set(u"shape", circle);
        om::Object* d10 = CreateTypoSize(sys, round, QStringLiteral("10"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s20), d10, QStringLiteral("Круг 10 Сталь 20"));
        CreateSortamentEx(sys, EnsureSortamentMaterial(round, s45), d10, QStringLiteral("Круг 10 Сталь 45"));
        om::Object* standards = CreateDocumentGroup(sys, QStringLiteral("Стандарты"), 1);
        // Only Сталь 45 gets the document, so the search for documents below Стали has a single
        // path to ГОСТ 1050.
        s45->set(u"gost_Mat", CreateDocument(sys, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050"),
                                             QStringLiteral("Прокат качественный"), standards));
    });
    // A second object space reads the catalog from the database only.
    TObjectSpace reader;
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    // Context nodes must be objects of the reader's own space, so they are looked up there by
    // class and name instead of reusing the pointers from the edit above. An unknown name gives
    // null, which the assertion in the loop reports.
    auto group = [&](const char* cls, const char* name) {
        for (om::Object* g : readerSpace.EvaluateList(QString::fromLatin1(cls) + QStringLiteral(".allInstances"), nullptr))
            if (TextOf(g, u"name") == QString::fromUtf8(name)) return g;
        // The cast gives both returns the same type; with a bare nullptr the lambda's return type
        // could not be deduced.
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
    // A null class means a search with no context node. In the second case Прокатка holds
    // Горячекатаный, which Круг uses; Круг is paired with both steels, and only Сталь 45 contains
    // the text 45.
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
        // This is the value for a case without a node: 1 for sortaments, 4 for documents, 0 for
        // the rest. Documents below a node start from 0 here as well.
        context.ContextType = k.objectType == sotSortaments ? 1 : k.objectType == sotDocuments && !k.nodeClass ? 4 : 0;
        if (k.nodeClass) {
            context.ContextNode1 = group(k.nodeClass, k.nodeName);
            ASSERT_NE(context.ContextNode1, nullptr);
            const QString cls = QString::fromLatin1(k.nodeClass);
            // With a node, its class decides and replaces the value set above: 2 for
            // ProcessingGroup, 3 for ShapeGroup, 0 for MaterialGroup.
            context.ContextType = cls == u"ProcessingGroup" ? 2 : cls == u"ShapeGroup" ? 3 : 0;
        }
        // NamesFound returns sorted names and the expected list is compared as written, so a case
        // with several names must list them in sorted order.
        EXPECT_EQ(NamesFound(readerSpace, context, toContain, k.text), k.expected);
    }
}

// Name searches narrowed by the database find what matching every object in memory finds: case forms of Cyrillic
// and of letters that upper-case to two ("ß"), the wildcard and escape characters of LIKE, GLOB and regular
// expressions typed as text, an empty text, SQL LIKE patterns, and names new or changed in memory only.
TEST_P(CatalogWizardDatabaseTest, NameSearchesNarrowedByTheDatabaseFindWhatMatchingInMemoryFinds) {
    // Some names are here only to expose a special character taken as a wildcard. If 50%_ were
    // passed on as a LIKE pattern it would also find Сплав 50xyA, and a.b read as a regular
    // expression would also find ABB.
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
    // Straße upper-cases to STRASSE, so both strasse and SS must find it. An empty text is
    // contained in every name but equals none. In the SQL LIKE cases a pattern covers the whole
    // name, and ? and * work like _ and %: _таль ?0 finds Сталь 10 and Сталь 20.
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
    // A new context for each search keeps the conditions of earlier cases out of it.
    auto search = [&](TCatalogSpace& on, const Case& k) {
        TSearchContext context(on);
        context.ObjectType = sotMaterials;
        return NamesFound(on, context, k.operation, k.text);
    };
    om::Object* brass = nullptr;
    for (om::Object* o : readerSpace.EvaluateList(QStringLiteral("Material.allInstances->select(name='Латунь')"), nullptr))
        brass = o;
    ASSERT_NE(brass, nullptr);
    // The row in the database still says Латунь, so a search that trusted the stored name alone
    // would miss Новая сталь and could return this object for its old name.
    brass->set(u"name", QStringLiteral("Новая сталь"));
    om::Object* group = LinkOf(brass, u"partOf");
    // This material has no row at all, so only a look at the objects in memory can find it.
    CreateTreeElement(readerSpace.System(), QStringLiteral("Material"), QStringLiteral("Сталь 10"), group);
    // Every case twice: first narrowed by the database, then (the whole extent in memory) matched in memory alone.
    for (const bool loaded : {false, true}) {
        // The narrowed pass has to come first: once the extent is loaded, the same space no longer
        // puts the narrowing to the test.
        if (loaded) readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.text) + (loaded ? " in memory" : " narrowed"));
            QStringList expected = k.expected;
            // The case lists all 11 stored names and the 2 unsaved ones. Латунь was renamed above,
            // so it is taken out and 12 remain.
            if (k.operation == toContain && QString::fromUtf8(k.text).isEmpty()) expected.removeAll(QStringLiteral("Латунь"));
            // The case lists the 3 stored matches; the 2 unsaved names also contain the text,
            // which makes 5.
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
        // Keeps the materials by name, so that the links below can pick them.
        std::map<QString, om::Object*> m;
        for (const char* name : {"Сталь 20", "Сталь 45", "сталь 3", "Ст3сп", "Сталь"})
            m[QString::fromUtf8(name)] = CreateTreeElement(system, QStringLiteral("Material"), QString::fromUtf8(name), structural);
        // Латунь ГОСТ has the word in its own name and no document, unlike the steels, where ГОСТ
        // can only come from a linked document.
        for (const char* name : {"Straße", "50%_A", "Латунь ГОСТ"})
            m[QString::fromUtf8(name)] = CreateTreeElement(system, QStringLiteral("Material"), QString::fromUtf8(name), alloys);
        // The number given to a group goes with the class of the document put below it here: 1
        // with GOST_Mat, 2 with GOST_SORT, 4 with GOST_TU.
        om::Object* matDocs = CreateDocumentGroup(system, QStringLiteral("Документы на материалы"), 1);
        om::Object* sortDocs = CreateDocumentGroup(system, QStringLiteral("Документы на сортаменты"), 2);
        om::Object* tuDocs = CreateDocumentGroup(system, QStringLiteral("Документы на ТУ"), 4);
        om::Object* gost1050 = CreateDocument(system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 1050-2013"),
                                              QStringLiteral("Прокат сортовой"), matDocs);
        om::Object* gost380 = CreateDocument(system, QStringLiteral("GOST_Mat"), QStringLiteral("ГОСТ 380-2005"),
                                             QStringLiteral("Сталь обыкновенного качества"), matDocs);
        // Two steels share one document, and Сталь, сталь 3 and Straße have none, so display
        // values both with and without a document part are searched.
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
        // This document hangs on the pairing of a sortament with a material, not on either of
        // them; two of the four pairings get it.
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
    // Turns each search into one line of text, so two spaces can be compared line by line, order
    // of entries included. With 23 texts, 4 methods and 15 kinds that makes 1380 lines.
    auto entries = [&](TCatalogSpace& on) {
        QStringList found;
        for (const QString& text : texts)
            for (const TlxLocatorMethod method : {lmBeginFrom, lmContain, lmFullHit, lmSQLLike})
                for (const int kind : kinds) {
                    // The fast find is one shared object, so its entries are copied into the line
                    // before the next search is built.
                    GetFastFind().BuildHitList(on, kind, method, text, 0);
                    // The head ends in a colon and entries are added behind it, so a line that
                    // still ends in a colon found nothing; the count below relies on that. The
                    // text is filled in last, so a percent sign in it cannot be taken for a place
                    // marker.
                    QString line = QStringLiteral("%1 %2 [%3]:").arg(kind).arg(int(method)).arg(text);
                    // Keys hold the control characters 1, 2 and 3, which are swapped for visible
                    // signs to keep a failed comparison readable.
                    for (const TFastFind::TEntry& e : GetFastFind().Entries())
                        line += u' ' + QString(e.Key).replace(QChar(1), u'<').replace(QChar(2), u'/').replace(QChar(3), u'|');
                    found << line;
                }
        // The next run works on another space, so the shared fast find lets go of this one's
        // results first.
        GetFastFind().Reset();
        return found;
    };
    TObjectSpace narrowedSpace;
    ASSERT_TRUE(Connect(narrowedSpace));
    TCatalogSpace narrowed(*narrowedSpace.GetSystem(), &narrowedSpace.Evaluator()->model());
    // One space serves all the texts, so an extent loaded for one text stays loaded for those
    // after it. This is why the order of the list matters.
    const QStringList fromTheDatabase = entries(narrowed);
    TObjectSpace memorySpace;
    ASSERT_TRUE(Connect(memorySpace));
    TCatalogSpace memory(*memorySpace.GetSystem(), &memorySpace.Evaluator()->model());
    // Loading these extents first is what makes the second run match in memory. A class that the
    // fast find searches but that is absent here could be narrowed in both runs, and the
    // comparison would prove nothing about it.
    for (const char* cls : {"MaterialGroup", "Material", "SortamentGroup", "Sortament", "SortamentMaterial", "GostGroup",
                            "GOST", "GOST_Proxy", "ShapeGroup", "Shape", "ProcessingGroup", "Processing"})
        memory.EvaluateList(QString::fromLatin1(cls) + QStringLiteral(".allInstances"), nullptr);
    const QStringList inMemory = entries(memory);
    // The loop below indexes both lists by one counter, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(fromTheDatabase.size(), inMemory.size());
    int withEntries = 0;
    for (qsizetype i = 0; i < inMemory.size(); ++i) {
        EXPECT_EQ(fromTheDatabase[i], inMemory[i]);
        withEntries += inMemory[i].endsWith(u':') ? 0 : 1;
    }
    // Two runs that both found nothing would agree as well; the lower limit rules that out.
    EXPECT_GT(withEntries, 200) << "the cases find something";
    // A match reaching from the name into the document's name is found from the database.
    EXPECT_TRUE(fromTheDatabase.filter(QStringLiteral("0 1 [20 гост]:")).value(0).contains(QStringLiteral("СТАЛЬ 20 ГОСТ 1050-2013")))
        << fromTheDatabase.filter(QStringLiteral("0 1 [20 гост]:")).value(0).toStdString();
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
    // Still null while the document wizard runs. The runner holds it by reference, so the material
    // wizard, started after the assignment below, gets the finished document.
    om::Object* proxy = nullptr;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("edName"));
        // The same runner plays both wizards; only the document form has a title field, and that
        // tells them apart.
        if (form.findChild<QLineEdit*>(QStringLiteral("edTitle"))) {
            name->setText(QStringLiteral("ГОСТ 1050-2013"));
            // Setting the text from code makes QLineEdit send textChanged but not textEdited, so
            // the signal of a typing user is sent by hand.
            Q_EMIT name->textEdited(name->text());
            auto* title = form.findChild<QLineEdit*>(QStringLiteral("edTitle"));
            title->setText(QStringLiteral("Металлопродукция"));
            Q_EMIT title->textEdited(title->text());
        } else {
            name->setText(QStringLiteral("Сталь 20"));
            // The document is linked straight on the wizard's material, found through the name of
            // its form, so no selection window has to be played.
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
    // Each material becomes one text of display name, code, ability and group. Comparing the whole
    // list also proves that exactly one material was stored. The runner never sets the ability, so
    // the 1 expected below comes from the creation itself.
    for (om::Object* m : readerSpace.EvaluateList(QStringLiteral("Material.allInstances"), nullptr))
        materials << TextOf(m, u"nameAndDocument") + u'|' + TextOf(m, u"code") + u'|' +
                         QString::number(IntOf(m, u"ability")) + u'|' + TextOf(LinkOf(m, u"partOf"), u"name");
    EXPECT_EQ(materials, QStringList{QStringLiteral("Сталь 20 ГОСТ 1050-2013|M-20|1|Стали")});
    QStringList documents;
    // The class name comes first because the wizard was given only a group, made with the number
    // 1, and still has to produce a GOST_Mat.
    for (om::Object* p : readerSpace.EvaluateList(QStringLiteral("GOST_Proxy.allInstances"), nullptr))
        documents << p->classInfo().name + u'|' + TextOf(LinkOf(p, u"gost"), u"nameAndTitle") + u'|' +
                         TextOf(LinkOf(p, u"partOf"), u"name");
    EXPECT_EQ(documents, QStringList{QStringLiteral("GOST_Mat|ГОСТ 1050-2013 Металлопродукция|Стандарты")});
}

// Parameterized tests run only through an instantiation. This one repeats the tests above for each
// kind of database and adds the kind's name to theirs.
INSTANTIATE_TEST_SUITE_P(Kinds, CatalogWizardDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
