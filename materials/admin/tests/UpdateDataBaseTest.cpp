// The database update on catalogs of versions 1.3.3, 2.0 and 3.0 made by the command line programs of SQLite and
// PostgreSQL, through the object space's connection as the program makes it.

#include "materials/admin/TestDBIndexes.h"
#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/admin/UpdateSteps.h"
#include "materials/admin/tests/UpdateFixture.h"
#include "materials/catalog/CatalogSpace.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/model/space/CatalogMapping.h"
#include "materials/model/space/CoreObject.h"

#include <QCheckBox>
#include <QLabel>

namespace materials::admintest {
namespace {

const QString kNotSupported = QStringLiteral("Данная версия базы данных не поддерживается.");

std::vector<om::Object*> Objects(TObjectSpace& space, const QString& expression) {
    return TCatalogSpace::ObjectsOf(space.Evaluator()->Evaluate(expression));
}

class UpdateCatalogTest : public UpdateTest {};

TEST_P(UpdateCatalogTest, ACatalogOfVersion133IsUpdatedAndOpensWithItsMaterialsDocumentsAndTypoSizes) {
    LoadLayout(QStringLiteral("layout-1.3.3.sql"));
    ASSERT_TRUE(Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(windowCaption, QStringLiteral("Обновление базы данных от версии 1.3.3 до версии 3.1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATA FROM VERSION WHERE ID = 'VERSION'")).toString(), u"3.1"_qs);
    TObjectSpace& space = *objectSpace;
    ASSERT_TRUE(space.IsActive());
    QStringList materials;
    for (om::Object* m : Objects(space, QStringLiteral("Material.allInstances"))) materials << m->get(u"name").toString();
    materials.sort();
    EXPECT_EQ(materials, QStringList({QStringLiteral("Сталь 20"), QStringLiteral("Сталь 45")}));
    // One document of the two of one name, with the title from its description.
    const auto documents = Objects(space, QStringLiteral("Gost.allInstances->orderby(name)"));
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]->get(u"name").toString(), u"ГОСТ 1050-88"_qs);
    EXPECT_EQ(documents[0]->get(u"title").toString(), u"Прокат сортовой стальной."_qs);
    EXPECT_EQ(documents[1]->get(u"title").toString(), u"Прокат сортовой стальной горячекатаный круглый."_qs);
    const auto sizes = Objects(space, QStringLiteral("TypoSizeValue.allInstances->orderby(itemValue)"));
    ASSERT_EQ(sizes.size(), 3u);
    QStringList designations;
    // Built by the designation engine from the sortament's new pattern and the typo-sizes' auxiliary values.
    ASSERT_TRUE(Services().buildDesignation);
    for (om::Object* s : sizes) designations << Services().buildDesignation(*s, 1);
    EXPECT_EQ(designations, QStringList({QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("16")}));
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateCatalogTest, sqltest::SqlTestKinds(), UpdateKindName);

}  // namespace
}  // namespace materials::admintest
