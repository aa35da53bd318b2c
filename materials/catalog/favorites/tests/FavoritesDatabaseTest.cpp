// Favourites over a catalog database of the test's own that refuses writes, on each kind of database.

#include "materials/catalog/search/AnalogSearch.h"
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
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Отсутствуют права на запись в базу данных"))) << boxes.Last().Text.toStdString();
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

INSTANTIATE_TEST_SUITE_P(Kinds, CatalogWizardDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
