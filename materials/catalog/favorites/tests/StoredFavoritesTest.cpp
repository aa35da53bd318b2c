// The favourites of a catalog in a database (SQLite and PostgreSQL): each change is stored as it is made, so that a
// program that ends abruptly afterwards keeps it; another connection reads it at once.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/favorites/Favorites.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/ManagedForm.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogEvaluator.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace materials::catalogtest {
namespace {

class StoredFavoritesTest : public CatalogDatabaseTest {
protected:
    // The favourites the catalog holds, as another connection reads them.
    int StoredFolders() const {
        return Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT o JOIN BOLD_TYPE t ON t.BOLD_TYPE = o.BOLD_TYPE "
                                   "WHERE t.CLASSNAME = 'SELFOLDER'"));
    }
    int StoredReferences() const {
        return Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT o JOIN BOLD_TYPE t ON t.BOLD_TYPE = o.BOLD_TYPE "
                                   "WHERE t.CLASSNAME = 'SELREFERENCE'"));
    }
};

TEST_P(StoredFavoritesTest, AFavouriteIsInTheCatalogAsSoonAsItIsAdded) {
    TObjectSpace objectSpace;
    ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
    om::System& system = *objectSpace.GetSystem();
    om::Object* group = system.create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Стали"));
    om::Object* material = system.create(u"Material");
    material->set(u"name", QStringLiteral("Сталь 20"));
    material->set(u"partOf", om::Value(group));
    objectSpace.UpdateDatabase();
    TCatalogSpace space(system, &objectSpace.Evaluator()->model());
    space.SetUndoManager(objectSpace.UndoManager());
    const int before = StoredReferences();
    ASSERT_NE(AddObjectToSelected(material), nullptr);
    EXPECT_EQ(StoredReferences(), before + 1) << "read by another connection";
    EXPECT_EQ(system.dirtyCount(), 0);
    // While an edit is open the favourite goes with the edit's end.
    objectSpace.UndoManager()->Start();
    om::Object* other = system.create(u"Material");
    other->set(u"name", QStringLiteral("Сталь 45"));
    other->set(u"partOf", om::Value(group));
    ASSERT_NE(AddObjectToSelected(other), nullptr);
    EXPECT_EQ(StoredReferences(), before + 1);
    objectSpace.UndoManager()->Commit();
    EXPECT_EQ(StoredReferences(), before + 2);
    if (TfrmSelected* window = GetFavoritesForm()) delete window;
}

// A favourites file whose folder name is longer than the catalog keeps: the refusal names the folder as the user
// knows it ("Папка избранного"), never the model's "SelFolder.name", and nothing of the file stays behind.
TEST_P(StoredFavoritesTest, AFolderNameTooLongForTheCatalogIsRefusedInTheUsersWords) {
    TObjectSpace objectSpace;
    ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
    om::System& system = *objectSpace.GetSystem();
    TCatalogSpace space(system, &objectSpace.Evaluator()->model());
    space.SetUndoManager(objectSpace.UndoManager());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xml"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites><Object><ClassName>SelFolder</ClassName><Name>" +
                  QString(300, u'Я').toUtf8() + "</Name></Object></Favorites>");
    }
    TfrmSelected* window = GetFavoritesForm(&system);
    boxes.Clear();
    window->LoadFromFile(file);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const QString text = boxes.Last().Text;
    EXPECT_TRUE(text.startsWith(u"Папка избранного \""_qs + QString(59, u'Я') + u"…\": наименование длиной 300 "
                                "символов длиннее допустимых 255."_qs))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"SelFolder"_qs)) << text.toStdString();
    EXPECT_EQ(StoredFolders(), 0);
    EXPECT_EQ(system.dirtyCount(), 0) << "nothing of the file waits in memory";
    delete window;
}

// A load the catalog refuses takes back only its own changes: the favourites stored before it stay in the window as
// they stay in the catalog, and a later load with "Заменить" replaces them there too, as the next start reads.
TEST_P(StoredFavoritesTest, ARefusedLoadKeepsTheStoredFavouritesAndALaterReplaceReplacesThem) {
    QTemporaryDir dir;
    const auto file = [&dir](const QString& name, const QString& folders) {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites>" + folders.toUtf8() + "</Favorites>");
        return path;
    };
    const auto folder = [](const QString& name) {
        return u"<Object><ClassName>SelFolder</ClassName><Name>"_qs + name + u"</Name></Object>"_qs;
    };
    const auto shown = [](om::Object* root) {
        QStringList names;
        for (om::Object* part : FavoritesChildren(root)) names << FavoritesNodeText(part);
        return names.join(u", ").toStdString();
    };
    const QString a = file(QStringLiteral("a.xml"), folder(QStringLiteral("Alpha1")) + folder(QStringLiteral("Alpha2")));
    const QString b = file(QStringLiteral("b.xml"), folder(QString(300, u'Я')));
    const QString c = file(QStringLiteral("c.xml"), folder(QStringLiteral("Gamma1")));
    {
        TObjectSpace objectSpace;
        ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
        om::System& system = *objectSpace.GetSystem();
        TCatalogSpace space(system, &objectSpace.Evaluator()->model());
        space.SetUndoManager(objectSpace.UndoManager());
        TModalRunnerScope replace([](QDialog& dialog) {
            auto& ask = dynamic_cast<TfrmMsgLoadSelection&>(dialog);
            ask.ReplaceButton()->setChecked(true);
            ask.OkButton()->click();
            return dialog.result();
        });
        TfrmSelected* window = GetFavoritesForm(&system);
        window->LoadFromFile(a);
        EXPECT_EQ(shown(window->Root()), "Alpha1, Alpha2");
        boxes.Clear();
        window->LoadFromFile(b);
        EXPECT_EQ(boxes.Shown().size(), 1u) << "the refusal is said";
        EXPECT_EQ(shown(window->Root()), "Alpha1, Alpha2")
            << "the window shows what the catalog holds";
        EXPECT_EQ(StoredFolders(), 2);
        window->LoadFromFile(c);
        EXPECT_EQ(shown(window->Root()), "Gamma1");
        delete window;
    }
    TObjectSpace next;
    ASSERT_TRUE(Connect(next)) << GetCoreObject().ErrorText().toStdString();
    EXPECT_EQ(shown(FavoritesRootOf(*next.GetSystem())), "Gamma1") << "at the next start";
    EXPECT_EQ(StoredFolders(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredFavoritesTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
