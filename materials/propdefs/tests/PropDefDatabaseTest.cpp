/*
 * Writes a property definition with enumeration values and a formatted description through one
 * object space, then reads it back through a second one. Both spaces connect to the same test
 * database and share no objects, so whatever the reader sees has come from storage. The write runs
 * as one undo step that has to be committed before it is sent to the database. The test runs once
 * for each database kind supplied by the parameter list.
 */
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/properties/RichText.h"

#include <QTextDocument>

namespace materials::catalogtest {
namespace {

// Definitions, their values and descriptions through a catalog database of the test's own, on each kind.
class PropDefDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        // A skip raised in the base SetUp leaves just that function, so this one has to stop by
        // itself before it touches a database that may not be there.
        if (IsSkipped()) return;
        InstallDesignationServices(writer.Services());
        ASSERT_TRUE(Connect(writer)) << GetCoreObject().ErrorText().toStdString();
    }

    TObjectSpace writer;
};

TEST_P(PropDefDatabaseTest, DefinitionsWithItemsAndDescriptionsSurviveSaveAndReload) {
    om::System& system = *writer.GetSystem();
    TUndoManager& undo = *writer.UndoManager();
    undo.Start();
    om::Object* group = system.create(u"PropDefGroup");
    group->set(u"name", om::Value(QStringLiteral("Механические")));
    group->set(u"propDefDomainNative", om::Value(writer.GetPropDefDomain(0)));
    om::Object* def = system.create(u"PropDef");
    def->set(u"name", om::Value(QStringLiteral("Класс прочности")));
    def->set(u"propType", om::Value(qint32(1)));
    def->set(u"partOf", om::Value(group));
    for (const char* value : {"4.6", "8.8", "10.9"}) {
        om::Object* item = system.create(u"PropDefEnumItem");
        item->set(u"itemValue", om::Value(QString::fromUtf8(value)));
        item->set(u"propDef", om::Value(def));
    }
    // The description is saved inside the same undo step as the definition, so one commit covers
    // both.
    TDescriptionEditorLogic description;
    description.SetEditable(true);
    description.SetOwnerObject(def);
    description.Document().setHtml(QStringLiteral("<p>Класс по <b>ГОСТ 1759.4</b></p><p>Вторая строка</p>"));
    ASSERT_TRUE(description.SaveDescription());
    undo.Commit();
    undo.UpdateDatabase();

    // A fresh space starts without the writer's objects, which makes the lookup by name below a
    // real read.
    TObjectSpace reader;
    InstallDesignationServices(reader.Services());
    ASSERT_TRUE(Connect(reader));
    TCatalogSpace readerSpace(*reader.GetSystem(), &reader.Evaluator()->model());
    om::Object* read = nullptr;
    for (om::Object* o : readerSpace.EvaluateList(QStringLiteral("PropDef.allInstances"), nullptr))
        if (TextOf(o, u"name") == u"Класс прочности") read = o;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(IntOf(read, u"propType"), 1);
    QStringList items;
    for (om::Object* item : readerSpace.ListOf(read, u"items")) items << TextOf(item, u"itemValue");
    // The order of the list is not part of the check. Sorting compares text, not numbers, so
    // "10.9" comes before "4.6".
    items.sort();
    EXPECT_EQ(items, (QStringList{"10.9", "4.6", "8.8"}));
    om::Object* stored = LinkOf(read, u"description");
    ASSERT_NE(stored, nullptr);
    // The stored bytes keep the markup, so they are reduced to plain text first; the two
    // paragraphs become two lines.
    EXPECT_EQ(RichTextToPlainText(stored->get(u"strings").toBytes()), QStringLiteral("Класс по ГОСТ 1759.4\nВторая строка"));
    EXPECT_EQ(TextOf(read, u"descriptionAsString"), QStringLiteral("Класс по ГОСТ 1759.4\nВторая строка"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PropDefDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
