// The analogs window's collectors over a catalog database of the test's own, on each kind of database.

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
        if (i > 0) { EXPECT_LT(withStatus[i - 1]->dbId(), withStatus[i]->dbId()); }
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

INSTANTIATE_TEST_SUITE_P(Kinds, CatalogWizardDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
