/*
 * Builds an object space connected to the test database and, on top of it, a catalog space that
 * uses the same undo manager. Tests change the catalog through these, then check it either with a
 * one-condition name search run by the search engine or with a plain SQL count of rows.
 */
#include "materials/catalog/wizards/tests/WizardsDatabaseFixture.h"

#include "materials/catalog/search/SearchEngine.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"

namespace materials::catalogtest {

void CatalogWizardDatabaseTest::SetUp() {
    CatalogDatabaseTest::SetUp();
    // A skip in the base SetUp ends only that function, so without this check the connect would
    // still run.
    if (IsSkipped()) return;
    objectSpace = std::make_unique<TObjectSpace>();
    ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
    space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space->SetUndoManager(objectSpace->UndoManager());
}

void CatalogWizardDatabaseTest::TearDown() {
    // The catalog space stands on the object space's system and model, so it goes first.
    space.reset();
    objectSpace.reset();
}

QStringList CatalogWizardDatabaseTest::NamesFound(TCatalogSpace& on, TSearchContext& context, int operation,
                                                  const char* text) {
    // The condition stays in the caller's context, so each search needs a fresh one.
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

int CatalogWizardDatabaseTest::Rows(const QString& table, const QString& name) {
    return CatalogDatabaseTest::Rows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME='%2'").arg(table, name));
}

}  // namespace materials::catalogtest
