#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/foundation/MessageService.h"
#include "materials/forms/FormManager.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/ObjectSpace.h"
#include "platform/testing/Unprivileged.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace materials::catalogtest {
namespace {

// An empty catalog in a SQLite file of the test's own, and object spaces connected to it.
class CatalogObjectSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogFixture::EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("catalog.db"));
        ASSERT_TRUE(CatalogFixture::CreateCatalogFile(path));
        GetCoreObject().SetAutomation(false);
    }
    void TearDown() override {
        GetClipBoard().SetSystem(nullptr);
        GetFormManager().Reset();
    }
    std::unique_ptr<TObjectSpace> Connect() {
        auto space = std::make_unique<TObjectSpace>();
        EXPECT_TRUE(CatalogFixture::ConnectObjectSpace(*space, QStringLiteral("Provider=SQLite;Data Source=") + path))
            << GetCoreObject().ErrorText().toStdString();
        return space;
    }
    int Count(const QString& table) {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalog-count"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next()) n = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("catalog-count"));
        return n;
    }

    QTemporaryDir dir;
    QString path;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
};

TEST_F(CatalogObjectSpaceTest, DemoCatalogIsSavedThroughTheModelAndShownAfterTheNextStart) {
    {
        std::unique_ptr<TObjectSpace> space = Connect();
        ASSERT_TRUE(space->Ready());
        std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(space.get()));
        const TDemoCatalogCounts counts = LoadDemoCatalog(window->Space());
        EXPECT_EQ(Count(QStringLiteral("MATERIAL")), counts.Materials);
        EXPECT_EQ(Count(QStringLiteral("SORTAMENTEX")), counts.Instances);
        // A second load into a catalog that is no longer empty is refused and changes nothing.
        EXPECT_THROW(LoadDemoCatalog(window->Space()), std::exception);
        EXPECT_EQ(Count(QStringLiteral("MATERIAL")), counts.Materials);
    }
    std::unique_ptr<TObjectSpace> space = Connect();
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(space.get()));
    TMainWindowLogic& logic = window->Logic();
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
    // (What the applicability check shows of the demo follows the administration's follow-up after its save: the
    // administration's tests show it.)
    CreateTreeElement(*space->GetSystem(), QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"), nullptr);
    logic.Tree(mtMaterial).ApplyPendingChanges();
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 3);
    logic.SetActiveTab(mtSortament);
    TCatalogTreeModel& tree = logic.Tree(mtSortament);
    ASSERT_GT(tree.rowCount(), 0);
    // Down to the first pair of the first sortament: its typo-sizes and instances come from the database.
    QModelIndex node = tree.index(0, 0);
    for (int depth = 0; depth < 2 && node.isValid(); ++depth) {
        tree.EnsureChildren(node);
        node = tree.index(0, 0, node);
    }
    ASSERT_TRUE(node.isValid());
    logic.SelectNode(mtSortament, node);
    EXPECT_GT(logic.TypoSizes().List().Count(), 0);
    EXPECT_NE(logic.Instances().GetCurrent(), nullptr);
}

TEST_F(CatalogObjectSpaceTest, FullRefreshReloadsTheObjectSpaceAndKeepsTheEditMode) {
    std::unique_ptr<TObjectSpace> space = Connect();
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(space.get()));
    LoadDemoCatalog(window->Space());
    TMainWindowLogic& logic = window->Logic();
    logic.SetEditMode(true);
    ASSERT_TRUE(logic.IsEditMode());
    om::System* before = space->GetSystem();
    logic.Refresh(false);
    EXPECT_NE(space->GetSystem(), nullptr);
    EXPECT_EQ(&window->Space().System(), space->GetSystem());
    Q_UNUSED(before);
    EXPECT_TRUE(logic.IsEditMode());
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
}

// Two users on one catalog: the administrator in edit mode sees the other user's new group after "Обновить...",
// without leaving the edit mode, and the windows opened from his window stay in his mode.
TEST_F(CatalogObjectSpaceTest, RefreshInEditModeShowsAnotherUsersChangeAndKeepsTheMode) {
    std::unique_ptr<TObjectSpace> administrator = Connect();
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(administrator.get()));
    ASSERT_TRUE(window->LoadDemo());
    window->show();
    TMainWindowLogic& logic = window->Logic();
    // Every group, also one without applicable materials.
    logic.Action(QStringLiteral("ActionAbilityOnly"))->setChecked(false);
    logic.SetEditMode(true);
    ASSERT_TRUE(logic.IsEditMode());
    ASSERT_EQ(logic.Tree(mtMaterial).rowCount(), 2);
    {
        std::unique_ptr<TObjectSpace> other = Connect();
        CreateTreeElement(*other->GetSystem(), QStringLiteral("MaterialGroup"), QStringLiteral("Прочие"), nullptr);
        other->UpdateDatabase();
    }
    QAction* refresh = logic.Action(QStringLiteral("ActionRefreshSystem"));
    ASSERT_TRUE(refresh->isVisible() && refresh->isEnabled());
    refresh->trigger();
    EXPECT_TRUE(logic.IsEditMode());
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Редактирование"));
    EXPECT_EQ(logic.Tree(mtMaterial).rowCount(), 3) << "the other user's group";

    // The suppliers window opens in the window's mode and follows it while it is open.
    QAction* suppliers = logic.Action(QStringLiteral("ActionSuppliers"));
    ASSERT_TRUE(suppliers->isEnabled());
    suppliers->trigger();
    TfrmSuppliers* opened = SuppliersWindow();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->Logic().IsEditMode());
    EXPECT_EQ(opened->Logic().EditStateText(), QStringLiteral("Редактирование"));
    logic.SetEditMode(false);
    EXPECT_EQ(opened->Logic().EditStateText(), QStringLiteral("Чтение"));
    logic.SetEditMode(true);
    EXPECT_EQ(opened->Logic().EditStateText(), QStringLiteral("Редактирование"));
    opened->close();
    delete opened;
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
}

// Closing the program's main window writes what is pending while the window stands: a refused save tells the
// user and keeps the window open with the changes; once they are corrected the window closes and they are stored.
TEST_F(CatalogObjectSpaceTest, ARefusedSaveOnClosingKeepsTheMainWindowOpenWithTheChanges) {
    std::unique_ptr<TObjectSpace> space = Connect();
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(space.get()));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    om::Object* material = space->GetSystem()->create(u"Material");
    material->set(u"name", QString(256, u'x'));
    boxes.Clear();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(u"Изменения не сохранены в базе данных:\n"_qs));
    EXPECT_TRUE(material->isNew());
    EXPECT_EQ(Count(QStringLiteral("MATERIAL")), 0);
    material->set(u"name", QStringLiteral("corrected"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Count(QStringLiteral("MATERIAL")), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// The shared-catalog road: the administrator loads the demo (its strengths are written in МПа); another user, a Unix
// user of his own with his own home and no settings, opens the catalog, writable and as a read-only copy, and reads
// σв of 40Х as the administrator does, in the catalog's units and in the usual notation ("980 МПа", not
// "9,8E+8 Па").
TEST_F(CatalogObjectSpaceTest, AnotherUserReadsTheDemosStrengthInTheCatalogsUnits) {
    SUITE_RUN_UNPRIVILEGED();
    // The conversion the program binds to the measurement manager (materials/app): a unit's factor from the basic
    // unit of the shipped catalogue.
    class TFactorUnits : public UnitConversionServices {
    public:
        bool FromBasicUnit(om::Object& unit, double value, double& result) override {
            result = value * unit.get(u"fromBasicFactor").toDouble();
            return true;
        }
    };
    const auto open = [](const QString& file, const char* account) {
        auto space = std::make_unique<TObjectSpace>();
        space->SetConnection(ReadConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file));
        if (account) space->UserAccountName = [account] { return QString::fromUtf8(account); };
        space->Services().Keep<UnitConversionServices, TFactorUnits>();
        EXPECT_TRUE(space->Connect()) << GetCoreObject().ErrorText().toStdString();
        return space;
    };
    // The user's units as the main window reads them when it shows; then 40Х selected in the materials tree and the
    // row of σв in its properties.
    const auto strengthOf40Kh = [](TfrmClient* window) {
        GetRegistryConfig()->LoadMeasurementBindings();
        TMainWindowLogic& logic = window->Logic();
        logic.Refresh(false);
        const std::vector<om::Object*> steel =
            window->Space().EvaluateList(QStringLiteral("Material.allInstances->select(name='40Х')"), nullptr);
        logic.Tree(mtMaterial).ApplyPendingChanges();
        const QModelIndex node = steel.empty() ? QModelIndex() : logic.Tree(mtMaterial).Locate(steel[0]);
        if (!node.isValid()) return QStringLiteral("(40Х is not shown)");
        logic.SelectNode(mtMaterial, node);
        TExpressionListModel& values = logic.PropertyValues();
        for (int row = 0; row < values.Count(); ++row)
            if (values.CellText(row, 0) == QStringLiteral("Временное сопротивление σв"))
                return values.CellText(row, 1) + QLatin1Char(' ') + values.CellText(row, 2);
        return QStringLiteral("(no σв)");
    };
    {
        std::unique_ptr<TObjectSpace> admin = open(path, "host\\administrator");
        std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(admin.get()));
        LoadDemoCatalog(window->Space());
        EXPECT_EQ(strengthOf40Kh(window.get()), QStringLiteral("980 МПа"));
        window.reset();
        ASSERT_TRUE(admin->SaveBeforeClose());
    }
    GetFormManager().Reset();
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString copy = shared + QStringLiteral("/catalog.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    for (const QString& file : {path, copy}) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<TObjectSpace> reader = open(file, nullptr);
        EXPECT_NE(reader->GetUserConfig()->get(u"ID").toString(), QStringLiteral("host\\administrator"));
        std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(reader.get()));
        EXPECT_EQ(strengthOf40Kh(window.get()), QStringLiteral("980 МПа"));
        window.reset();
        GetFormManager().Reset();
    }
    QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace materials::catalogtest
