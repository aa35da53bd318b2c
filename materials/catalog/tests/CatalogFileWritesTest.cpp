/*
 * Checks that a refused save raises an error and leaves the earlier file alone, for two writers
 * run through the same tests. The constructor fills both the favourites and the search context,
 * then binds the writer named by the parameter to one function. A test first saves successfully,
 * so there is an old file to keep, then repeats the save under a file size limit or in a read-only
 * folder.
 */
#include "materials/catalog/favorites/Favorites.h"
#include "materials/catalog/search/SearchConditions.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/Exception.h"
#include "materials/model/SavedObject.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace materials::catalogtest {
namespace {

namespace st = suite::testing;

// The files the catalog's windows write: the favourites file and a condition file. Each write either lands whole or
// raises its error, leaving the file it would have replaced as it was and nothing beside it.
struct CatalogWriteCase {
    const char* name;
    const char* file;
};

// GoogleTest accepts only letters, digits and underscores in these names, so the Latin name is
// used and not the Cyrillic file name.
std::string NameOfCatalogWrite(const ::testing::TestParamInfo<CatalogWriteCase>& info) { return info.param.name; }

class CatalogFileWritesTest : public CatalogFixture, public ::testing::WithParamInterface<CatalogWriteCase> {
protected:
    CatalogFileWritesTest() : context(*space) {
        om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        om::Object* root = FavoritesRootOf(*system);
        // Forty entries here and forty conditions below make either file larger than the 4096
        // bytes the first test asks for.
        for (int i = 0; i < 40; ++i) {
            om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь %1").arg(i), steels);
            CreateSelReference(root, TSavedObject::CreateFromText(*system, TextOf(steel, u"simpleLocation")), fdmAsk);
        }
        for (int i = 0; i < 40; ++i) {
            TSearchCondition* c = context.AddCondition();
            c->SearchType = stName;
            c->Operation = toContain;
            c->Text = QStringLiteral("условие номер %1").arg(i);
            c->Enabled = true;
        }
        write = QByteArray(GetParam().name) == "Favorites"
                    ? std::function<void(const QString&)>([this, root](const QString& f) { SaveFavoritesFile(root, f); })
                    : std::function<void(const QString&)>([this](const QString& f) { context.SaveToFile(f); });
    }
    QString path() const { return dir.filePath(QString::fromUtf8(GetParam().file)); }
    // The write as a user action reports it: true when it raised no error.
    bool written() {
        // Only the program's own error counts as a refusal; an exception of another type passes
        // through and fails the test.
        try {
            write(path());
            return true;
        } catch (const EMaterialsError&) {
            return false;
        }
    }

    TSearchContext context;
    std::function<void(const QString&)> write;
    QTemporaryDir dir;
};

TEST_P(CatalogFileWritesTest, AWriteTheDiskRefusesRaisesItsErrorAndKeepsTheOldFile) {
    ASSERT_TRUE(written());
    ASSERT_GT(QFileInfo(path()).size(), 4096);
    // The limit of 2048 bytes is under half the size just checked, so the repeated write breaks
    // off partway.
    st::ExpectRefusedUnderFileSizeLimit(dir.path(), [&] { return written(); }, 2048);
}

TEST_P(CatalogFileWritesTest, AWriteIntoAReadOnlyFolderRaisesItsErrorAndKeepsTheOldFile) {
    // Folder permissions do not stop a root user, so the refusal can be seen only from an ordinary
    // account.
    SUITE_RUN_UNPRIVILEGED();
    ASSERT_TRUE(written());
    st::ExpectRefusedInReadOnlyFolder(dir.path(), [&] { return written(); });
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogFileWritesTest,
                         ::testing::Values(CatalogWriteCase{"Favorites", "избранное.xml"},
                                           CatalogWriteCase{"ConditionFile", "условия.xml"}),
                         NameOfCatalogWrite);

}  // namespace
}  // namespace materials::catalogtest
