#include "materials/app/BusActivation.h"
#include "materials/app/DesktopStartup.h"
#include "materials/app/Startup.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/DecimalSeparator.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ObjectLookupServices.h"
#include "materials/model/UnitConversionServices.h"
#include "materials/services/APIClasses.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/CatalogDatabase.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Servers.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/Waiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>

#include <set>

#include <gtest/gtest.h>

#include "materials/app/tests/AppTestApplication.h"
#include "materials/app/tests/DamagedCatalog.h"
#include "materials/app/tests/StartedDesktop.h"

using namespace materials;

namespace {


// Every folder the program would touch points into a temporary folder of the test.
class AppDesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = Folder(variable);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(variable, folder.toLocal8Bit());
        }
        AppTestApplication();
        GetFormManager().Reset();
    }
    void TearDown() override {
        GetCoreObject().ReleaseMutex();
        GetCoreObject().SetAutomation(false);
        GetCoreObject().SetError({}, false);
        GetFormManager().Reset();
        SetDialogCaption({});
    }
    QString Folder(const char* name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }
    // The program started on the demo catalog as far as its main window (not shown); none when the catalog could
    // not be connected (the test has failed then).
    std::unique_ptr<TDesktopStartupServices> StartOnDemo() {
        TStartOptions options;
        options.Demo = true;
        return StartDesktop(options, false);
    }
    // Why a start on the catalog named with --database failed as far as its connection; empty when it connected.
    QString StartRefusal(const QString& database) {
        GetCoreObject().SetError({}, false);
        TStartOptions options;
        options.Database = database;
        TDesktopStartupServices services(options);
        services.SetAutomation(false);
        services.CreateDataModules();
        return services.Connect() ? QString() : GetCoreObject().ErrorText();
    }
    // Another instance of the program, as far as the lock can tell.
    std::unique_ptr<QLockFile> RunningInstance() {
        auto lock = std::make_unique<QLockFile>(Folder("XDG_RUNTIME_DIR") + QStringLiteral("/MaterialsMutexName.lock"));
        EXPECT_TRUE(lock->tryLock(0));
        return lock;
    }

    QTemporaryDir root;
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    TTracer tracer{QDir(root.path()).filePath(QStringLiteral("trace"))};
};

TEST_F(AppDesktopFixture, SecondStandaloneStartShowsOneBoxAndEnds) {
    const auto running = RunningInstance();
    TDesktopStartupServices services{TStartOptions{}};
    TApplicationStartup startup(services, tracer);
    EXPECT_EQ(startup.Run(TStartOptions{}), 1) << "a refused start ends with a failure code";
    EXPECT_TRUE(startup.RefusedSecondInstance());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Приложение уже запущено."));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Велмира"));
    EXPECT_EQ(boxes.Last().Flags & mbIconMask, mbIconError);
    EXPECT_EQ(services.MainWindow(), nullptr);
    EXPECT_EQ(services.ObjectSpace(), nullptr) << "nothing of the catalog is made";
    EXPECT_EQ(GetDialogCaption(), QStringLiteral("Велмира")) << "the caption is set also after a failure";
    EXPECT_FALSE(QFile::exists(tracer.FileName()));
}

TEST_F(AppDesktopFixture, RefusalUnderAutomationShowsNoBox) {
    const auto running = RunningInstance();
    const TStartOptions options{smAutomation, {}, {}, false, false, {}};
    TDesktopStartupServices services(options);
    TApplicationStartup(services, tracer).Run(options);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(GetCoreObject().ErrorText(), QStringLiteral("Приложение уже запущено."));
    ASSERT_NE(services.PlaceholderWindow(), nullptr);
    EXPECT_FALSE(services.PlaceholderWindow()->isVisible());
    EXPECT_EQ(services.PlaceholderWindow()->windowTitle(), QStringLiteral("ser"));
}

// Started by hand with --automation while another program holds the bus name (here a connection of the test's own,
// on a bus of the test's own): nobody could reach this instance, so the start fails (code 1) instead of running its
// loop, which the no-clients rule would end with 0, and the trace log names the holder and its process.
TEST_F(AppDesktopFixture, AutomationWithoutItsBusNameFailsAndRunsNoLoop) {
    SUITE_REQUIRE_PROGRAM(daemonProgram, "dbus-daemon", "dbus");
    QProcess daemon;
    daemon.start(daemonProgram, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(suite::testing::WaitForSignal(&daemon, &QProcess::readyReadStandardOutput,
                                              [&] { return daemon.canReadLine(); }))
        << "the bus did not start";
    const QByteArray address = daemon.readLine().trimmed();
    // The program's session bus, connected first here.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    const QString name = QString::fromLatin1(kAutomationServiceName);
    QDBusConnection holder = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("name-holder"));
    ASSERT_TRUE(holder.registerService(name)) << holder.lastError().message().toStdString();
    ASSERT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(name).value(), holder.baseService())
        << "this process was on another session bus before the test";

    const TStartOptions options{smAutomation, {}, {}, false, false, {}};
    TDesktopStartupServices services(options);
    EXPECT_EQ(TApplicationStartup(services, tracer).Run(options), 1);
    QFile log(tracer.FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no trace";
    const QString trace = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(trace.contains(u"[Tracer_1] Application.Initialize"_qs)) << trace.toStdString();
    EXPECT_TRUE(trace.contains(holder.baseService())) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("(процесс %1)").arg(QCoreApplication::applicationPid()))) << trace.toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("name-holder"));
    daemon.terminate();
    daemon.waitForFinished();
}

TEST_F(AppDesktopFixture, ConnectionFailureShowsTheMaskedErrorAndNoMainWindow) {
    const TStartOptions options{smStandalone, QStringLiteral("Provider=Jet;Password=secret;Data Source=x.mdb"), {}, false, false, {}};
    TDesktopStartupServices services(options);
    TApplicationStartup startup(services, tracer);
    // The message loop would wait for a user: a failed start never reaches it.
    startup.Run(options);
    EXPECT_TRUE(startup.Failed());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(boxes.Last().Text.contains(QStringLiteral("secret")));
    EXPECT_EQ(services.MainWindow(), nullptr);
}

TEST_F(AppDesktopFixture, FreshMachineGetsItsOwnCatalogThatOpensAgain) {
    {
        TDesktopStartupServices services{TStartOptions{}};
        services.SetAutomation(false);
        ASSERT_TRUE(services.CheckSingleInstance());
        services.CreateDataModules();
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_TRUE(services.MaskedConnection().contains(Folder("XDG_DATA_HOME")));
        EXPECT_NE(services.ObjectSpace()->GetSysConfig(), nullptr) << "the fixed objects of activation";
        services.CreateMainWindow(false);
        ASSERT_NE(services.MainWindow(), nullptr);
        EXPECT_EQ(GetFormManager().Client(), services.MainWindow());
        EXPECT_FALSE(services.MainWindow()->isVisible());
        EXPECT_EQ(services.MainWindow()->windowTitle(), QStringLiteral("Библиотека Велмира"));
        services.ReleaseSingleInstance();
    }
    TDesktopStartupServices again{TStartOptions{}};
    again.CreateDataModules();
    EXPECT_TRUE(again.Connect()) << GetCoreObject().ErrorText().toStdString();
    EXPECT_TRUE(boxes.Shown().empty());
}

// "--demo" fills an empty catalog once; a catalog that holds something is left as it is, without a word.
TEST_F(AppDesktopFixture, DemoSwitchFillsOnlyAnEmptyCatalog) {
    int materials = 0;
    for (int run = 0; run < 2; ++run) {
        const auto services = StartOnDemo();
        ASSERT_TRUE(services);
        const int count = int(services->MainWindow()->Space().EvaluateList(QStringLiteral("Material.allInstances"), nullptr).size());
        if (run == 0) {
            materials = count;
            EXPECT_GT(materials, 0);
        } else {
            EXPECT_EQ(count, materials) << "nothing is loaded twice";
        }
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AppDesktopFixture, StartedProgramGivesTheModelItsServicesUntilItEnds) {
    {
        TDesktopStartupServices services{TStartOptions{}};
        services.CreateDataModules();
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        auto* millimetre =
            ModelCast<TMeasurementUnit>(services.ObjectSpace()->MeasurementManager()->FindUnitById(QStringLiteral("MM")));
        ASSERT_NE(millimetre, nullptr);
        EXPECT_DOUBLE_EQ(millimetre->ToBasicUnit(5), 0.005) << "the shipped units catalogue converts";
        EXPECT_EQ(GetDefaultAPIElements()->TypeInfo(), &services.ObjectSpace()->GetSystem()->typeSystem());
    }
    EXPECT_FALSE(UnitConversionServices::Installed().toBasicUnit) << "the services go with the object space";
    EXPECT_FALSE(ObjectLookupServices::Installed().findObjectByKey);
}

// A catalog whose table the opening does not read is damaged: the start fails as a failed connection does, with
// one box naming the catalog and the reason, no main window and the exit code 1, instead of ending the program.
TEST_F(AppDesktopFixture, DamagedCatalogFailsTheStartNamingTheCatalogAndTheReason) {
    const QString file = Folder("catalog.db");
    QFile(file).open(QIODevice::WriteOnly);
    const TStartOptions options{smStandalone, QStringLiteral("Provider=SQLite;Data Source=") + file, {}, false, false, {}};
    {
        TDesktopStartupServices services(options);
        services.SetAutomation(false);
        services.CreateDataModules();
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
    }
    ASSERT_TRUE(DamageCatalogTable(file, QStringLiteral("USERCONFIG")));
    TDesktopStartupServices services(options);
    TApplicationStartup startup(services, tracer);
    EXPECT_EQ(startup.Run(options), 1);
    EXPECT_TRUE(startup.Failed());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Ошибка соединения с базой данных (файл \"%1\"):\n").arg(file)))
        << boxes.Last().Text.toStdString();
    EXPECT_TRUE(boxes.Last().Text.contains(file)) << boxes.Last().Text.toStdString();
    EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("malformed"))) << boxes.Last().Text.toStdString();
    EXPECT_EQ(services.MainWindow(), nullptr);
    EXPECT_FALSE(services.ObjectSpace()->IsActive()) << "nothing of the model stays";
}

// The demo catalog of a started program, searched through the search window: a strength condition compares in the
// unit the user chose in the condition editor, also after the condition went through a file.
TEST_F(AppDesktopFixture, StrengthConditionsFindTheDemoMaterialsInTheUnitTheUserChose) {
    const TDecimalSeparatorScope separator(u',');
    const auto services = StartOnDemo();
    ASSERT_TRUE(services);
    TCatalogSpace& space = services->MainWindow()->Space();
    const QString name = QStringLiteral("Временное сопротивление σв");
    const std::vector<om::Object*> definitions =
        space.EvaluateList(QStringLiteral("PropDef.allInstances->select(name='%1')").arg(name), nullptr);
    ASSERT_EQ(definitions.size(), 1u);
    std::set<om::Object*> stronger;
    for (om::Object* value : space.EvaluateList(QStringLiteral("PropValue.allInstances"), nullptr))
        if (value->get(u"propDef").toObject() == definitions[0] && value->get(u"bu_Min").toDouble() > 500e6)
            stronger.insert(value->get(u"propHavingObject").toObject());
    ASSERT_EQ(stronger.size(), 8u) << "the demo catalog's steels stronger than 500 MPa";

    TfrmSearch window(space);
    window.Logic().SetObjectType(sotMaterials);
    const auto found = [](TfrmSearch& searched) {
        searched.RunSearch();
        std::set<om::Object*> materials;
        for (om::Object* o : searched.Logic().Results())
            if (o->isA(u"Material")) materials.insert(o);
        return materials;
    };
    // "Больше" in the editor, the number and its unit typed and chosen as a user does.
    const auto edit = [&](const char* number, const char* unit) {
        return [=](QDialog& dialog) {
            auto& editor = dynamic_cast<TfrmSearchConditionEditor&>(dialog);
            if (editor.SearchTypeBox()->currentData().toInt() != stPropValue) {
                editor.SearchTypeBox()->setCurrentIndex(SearchTypeIndex(sotMaterials, stPropValue));
                EXPECT_TRUE(editor.TakePropDef(definitions[0]));
            }
            EXPECT_TRUE(editor.UnitBox()->isEnabled());
            editor.NumericOperationBox()->setCurrentIndex(2);
            editor.NumberEdit()->setText(QString::fromUtf8(number));
            editor.UnitBox()->setCurrentIndex(editor.UnitBox()->findText(QString::fromUtf8(unit)));
            editor.OkButton()->click();
            return dialog.result();
        };
    };
    {
        TModalRunnerScope runner(edit("500", "МПа"));
        window.AddCondition();
    }
    ASSERT_EQ(window.Logic().Context().Count(), 1);
    TSearchCondition& condition = *window.Logic().Context().Condition(0);
    EXPECT_EQ(condition.Presentation(), name + QStringLiteral(" > 500 МПа"));
    EXPECT_EQ(found(window), stronger);
    {
        TModalRunnerScope runner(edit("0,5", "ГПа"));
        window.Conditions()->selectRow(0);
        window.ChangeCondition(false);
    }
    EXPECT_EQ(condition.Presentation(), name + QStringLiteral(" > 0,5 ГПа"));
    EXPECT_EQ(found(window), stronger);

    // The condition file keeps the unit: a new window reads it back, shows it and finds the same.
    const QString file = QDir(root.path()).filePath(QStringLiteral("strength.xml"));
    window.Logic().SaveConditions(file);
    TfrmSearch second(space);
    ASSERT_TRUE(second.Logic().LoadConditions(file));
    ASSERT_EQ(second.Logic().Context().Count(), 1);
    EXPECT_EQ(second.Logic().Context().Condition(0)->Presentation(), name + QStringLiteral(" > 0,5 ГПа"));
    TfrmSearchConditionEditor reopened(space, *second.Logic().Context().Condition(0), 1);
    EXPECT_EQ(reopened.UnitBox()->currentText(), QStringLiteral("ГПа"));
    EXPECT_EQ(reopened.NumberEdit()->text(), QStringLiteral("0,5"));
    EXPECT_EQ(found(second), stronger);

    // A unit the catalogue lacks, or one of another quantity, would compare the number in units it is not in: the
    // file is refused with the reason, and the window keeps its conditions.
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    ASSERT_TRUE(text.contains(QStringLiteral("mUnitID=\"GPA\""))) << text.toStdString();
    struct UnitCase {
        const char* unit;
        const char* reason;
    };
    for (const UnitCase& c : {UnitCase{"NOPE", "Единица измерения не найдена: NOPE"},
                              UnitCase{"MM", "Единица измерения мм не подходит для свойства"},
                              UnitCase{"KG", "Единица измерения кг не подходит для свойства"}}) {
        const QString changed = QDir(root.path()).filePath(QStringLiteral("changed.xml"));
        QFile out(changed);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QString(text).replace(QStringLiteral("mUnitID=\"GPA\""),
                                        QStringLiteral("mUnitID=\"%1\"").arg(QLatin1String(c.unit))).toUtf8());
        out.close();
        boxes.Clear();
        EXPECT_FALSE(second.Logic().LoadConditions(changed)) << c.unit;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.unit;
        EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("Неправильная структура файла!"))) << boxes.Last().Text.toStdString();
        EXPECT_TRUE(boxes.Last().Text.contains(QString::fromUtf8(c.reason))) << boxes.Last().Text.toStdString();
        EXPECT_EQ(second.Logic().Context().Condition(0)->Presentation(), name + QStringLiteral(" > 0,5 ГПа"));
    }
}

// The desktop program on a catalog another program writes to: the user makes a material in a group another program
// deleted since this one read it (the wizard of "Новый материал..." on that group, run from the event loop as a
// command is). The save fails whole: one box tells the user, in his words, which object the other program deleted;
// no material is stored, and the group leaves the program's memory. The failure is none of the program's: its
// handler of unexpected errors stays.
TEST_F(AppDesktopFixture, AMaterialMadeInAGroupAnotherProgramDeletedIsRefusedInTheUsersWords) {
    const auto services = StartOnDemo();
    ASSERT_TRUE(services);
    TObjectSpace& objectSpace = *services->ObjectSpace();
    TCatalogSpace& space = services->MainWindow()->Space();
    om::Object* group = objectSpace.GetSystem()->create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Общая группа"));
    objectSpace.UpdateDatabase();
    const qint64 groupId = group->dbId();
    const TLeafWizard newMaterial = RegisteredLeafWizard(space, QStringLiteral("Material"));
    ASSERT_TRUE(newMaterial);
    {
        // Another program deletes the (empty) group: its rows go.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(objectSpace.Persistence()->Database().databaseName());
        ASSERT_TRUE(other.open());
        for (const char* table : {"ABSTREENODE", "BOLD_OBJECT"}) {
            QSqlQuery query(other);
            ASSERT_TRUE(query.prepare(QStringLiteral("DELETE FROM %1 WHERE BOLD_ID = ?").arg(QLatin1String(table))));
            query.addBindValue(groupId);
            ASSERT_TRUE(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    TModalRunnerScope runner([](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        form.findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Сталь 40Х"));
        form.Logic().ActionOK();
        return dialog.result();
    });
    boxes.Clear();
    // The command runs from the event loop, as the user's click does.
    QTimer::singleShot(0, qApp, [&] { newMaterial(space, 0, nullptr, false, group); });
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !boxes.Shown().empty(); }));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Изменения не записаны: другая программа удалила из справочника объекты:\n"
                                 u"Группа материалов \"Общая группа\""_qs);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Велмира"));
    EXPECT_TRUE(GetCoreObject().ExceptionHandlerBound());
    QSqlQuery stored(objectSpace.Persistence()->Database());
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT COUNT(*) FROM MATERIAL WHERE NAME = 'Сталь 40Х'")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toInt(), 0);
    EXPECT_EQ(objectSpace.GetSystem()->objectByDbId(groupId), nullptr) << "the group left memory";
    EXPECT_EQ(objectSpace.GetSystem()->dirtyCount(), 0);
}

// A search of the external classifier's objects, loaded from a condition file into the search window of a program
// started on the demo catalog: the main window keeps the classifier's tab hidden, so no leaf of the classifier has
// been read when the search runs. Searched are the whole classifier and the leaves below a node; a value a leaf
// inherits from its node counts as its own.
TEST_F(AppDesktopFixture, AClassifierSearchOfAFreshProgramFindsLeavesNeverReadBefore) {
    const auto services = StartOnDemo();
    ASSERT_TRUE(services);
    TCatalogSpace& space = services->MainWindow()->Space();
    const om::ClassInfo& leafClass = *space.System().typeSystem().classInfo(u"ClassificationLeaf");
    ASSERT_TRUE(space.System().allInstances(leafClass).empty()) << "a leaf was read before the search";

    struct Case {
        const char* what;
        const char* node;
        const char* definition;
        int operation;
        const char* number;
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        {"density above 7857 in the whole classifier", "", "D1", 2, "7857", "",
         {QStringLiteral("12ХН3А"), QStringLiteral("Сталь 20")}},
        {"density below 7825 among the alloy steels", "ClassificationNode:EK_N13", "D1", 3, "7825", "",
         {QStringLiteral("40Х")}},
        {"the kind of material its node gives", "", "D3", 0, "0", "Алюминиевый сплав",
         {QStringLiteral("АД31"), QStringLiteral("АМг6"), QStringLiteral("Д16")}},
    };
    const QString file = QDir(root.path()).filePath(QStringLiteral("classifier.xml"));
    for (const Case& c : cases) {
        QFile conditions(file);
        ASSERT_TRUE(conditions.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conditions.write(
            QStringLiteral("<conditionList objectType=\"7\" contextType=\"7\" contextNode1=\"%1\" contextNode2=\"\" "
                           "documentType=\"-1\" rangeContext=\"true\" asAnd=\"true\"><condition searchType=\"0\" "
                           "operation=\"%2\" priority=\"0\" propDef=\"\" externalPropDef=\"ExternalPropDef:EK_%3\" "
                           "mUnitID=\"\" numberValue=\"%4\" rangeStrong=\"true\" enabled=\"true\">%5</condition>"
                           "</conditionList>")
                .arg(QString::fromUtf8(c.node), QString::number(c.operation), QString::fromUtf8(c.definition),
                     QString::fromUtf8(c.number), QString::fromUtf8(c.text))
                .toUtf8());
        conditions.close();
        TfrmSearch window(space);
        ASSERT_TRUE(window.Logic().LoadConditions(file)) << c.what;
        window.RunSearch();
        QStringList found;
        for (om::Object* leaf : window.Logic().Results()) found << leaf->get(u"designation").toString();
        found.sort();
        EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(), c.found.join(QStringLiteral(", ")).toStdString())
            << c.what << ": " << window.Logic().Context().Condition(0)->Presentation().toStdString();
    }
}

// Only an empty database or the user's own missing catalog gets the catalog's tables; a mistyped name, a file that
// is no database and a database of something else are refused with the connection error naming the file.
TEST_F(AppDesktopFixture, SqliteCatalogsAreMadeOnlyWhereTheUserMeansThem) {
    const QString prefix = QStringLiteral("Provider=SQLite;Data Source=");
    const QString foreign = Folder("other.db");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        database.setDatabaseName(foreign);
        ASSERT_TRUE(database.open());
        database.exec(QStringLiteral("CREATE TABLE NOTES (ID INTEGER)"));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QString mine = DefaultDatabaseFile();
    ASSERT_TRUE(mine.startsWith(Folder("XDG_DATA_HOME"))) << mine.toStdString();
    auto refusal = [&](const QString& file) { return StartRefusal(prefix + file); };
    const QString other = refusal(foreign);
    EXPECT_TRUE(other.startsWith(QStringLiteral("Ошибка соединения с базой данных (файл \"%1\"):\n").arg(foreign)))
        << other.toStdString();
    EXPECT_TRUE(other.contains(QStringLiteral("не является базой данных справочника"))) << other.toStdString();
    EXPECT_TRUE(other.contains(foreign)) << other.toStdString();

    const QString typo = Folder("typo/katalog.db");
    const QString missing = refusal(typo);
    EXPECT_TRUE(missing.contains(QStringLiteral("не найден"))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(typo));
    EXPECT_FALSE(QFileInfo::exists(typo));
    EXPECT_FALSE(QFileInfo::exists(Folder("typo"))) << "no folder is made for a mistyped name";

    const QString garbage = Folder("garbage.db");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString damaged = refusal(garbage);
    EXPECT_TRUE(damaged.contains(garbage)) << damaged.toStdString();

    // The user's own catalog is made where there is none; an existing empty file gets the tables too.
    EXPECT_TRUE(refusal(mine).isEmpty());
    const QString empty = Folder("empty.db");
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_TRUE(refusal(empty).isEmpty());
    for (const QString& file : {mine, empty, foreign}) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(file);
        ASSERT_TRUE(database.open());
        const QStringList tables = database.tables();
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        if (file == foreign) EXPECT_EQ(tables, QStringList{QStringLiteral("NOTES")});
        else EXPECT_TRUE(tables.contains(QStringLiteral("BOLD_TYPE"), Qt::CaseInsensitive)) << file.toStdString();
    }
}

// A start takes its catalog's connection string apart once and opens the catalog once: the user's own catalog made
// by the first start and opened by the next, the same under automation, and a catalog named with --database.
// A start refused for its catalog names the catalog by its file in the lead, never by its string, and tells the
// reason as it is: a device is no catalog file (nothing was being saved), and an empty file on a full disk is a catalog
// whose tables could not be made.
TEST_F(AppDesktopFixture, AStartRefusedForItsCatalogNamesTheFileAndTheReason) {
    const QString prefix = QStringLiteral("Provider=SQLite;Data Source=");
    const QString device = StartRefusal(prefix + QStringLiteral("/dev/zero"));
    EXPECT_TRUE(device.startsWith(QStringLiteral("Ошибка соединения с базой данных (файл \"/dev/zero\"):\n")))
        << device.toStdString();
    EXPECT_TRUE(device.contains(QStringLiteral("не файл базы данных"))) << device.toStdString();
    EXPECT_FALSE(device.contains(QStringLiteral("сохранить"))) << device.toStdString();
    EXPECT_FALSE(device.contains(QStringLiteral("Provider="))) << "no raw string on a line of its own";

    SUITE_REQUIRE_SMALL_FILE_SYSTEM(disk, 16384);
    const QString file = disk.Path() + QStringLiteral("/catalog.db");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    ASSERT_GT(disk.Fill(), 0);
    const QString full = StartRefusal(prefix + file);
    EXPECT_TRUE(full.startsWith(QStringLiteral("Ошибка соединения с базой данных (файл \"%1\"):\n").arg(file)))
        << full.toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("Не удалось создать таблицы справочника"))) << full.toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("нет места на диске"))) << full.toStdString();
    EXPECT_FALSE(full.contains(QStringLiteral("сохранить изменения"))) << full.toStdString();
}

TEST_F(AppDesktopFixture, AStartParsesItsConnectionStringAndOpensItsCatalogOnce) {
    struct Case {
        const char* what;
        QString database;
        bool automation;
    };
    const Case cases[] = {
        {"the user's own new catalog", QString(), false},
        {"the user's own catalog", QString(), false},
        {"the user's own catalog under automation", QString(), true},
        {"a catalog named with --database", QStringLiteral("Provider=SQLite;Data Source=") + DefaultDatabaseFile(), false},
    };
    for (const Case& c : cases) {
        GetCoreObject().SetError({}, false);
        const quint64 parses = ConnectionStringParses();
        const quint64 opens = CatalogDatabaseOpens();
        {
            TStartOptions options;
            options.Database = c.database;
            TDesktopStartupServices services(options);
            services.SetAutomation(c.automation);
            services.CreateDataModules();
            ASSERT_TRUE(services.Connect()) << c.what << ": " << GetCoreObject().ErrorText().toStdString();
            services.CreateConnectedModules();
            services.CreateMainWindow(false);
            EXPECT_TRUE(services.MaskedConnection().contains(DefaultDatabaseFile())) << c.what;
        }
        EXPECT_EQ(ConnectionStringParses() - parses, 1u) << c.what;
        EXPECT_EQ(CatalogDatabaseOpens() - opens, 1u) << c.what;
    }
}

// A database of its own on the test's PostgreSQL server, dropped at the end.
class ServerDatabase {
public:
    ServerDatabase() {
        const QString host = qEnvironmentVariable("SUITE_PG_HOST"), port = qEnvironmentVariable("SUITE_PG_PORT");
        const QString user = qEnvironmentVariable("SUITE_PG_USER"), admin = qEnvironmentVariable("SUITE_PG_DATABASE");
        if (host.isEmpty() || port.isEmpty() || user.isEmpty() || admin.isEmpty()) return;
        server_ = QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;User ID=%3;Database=").arg(host, port, user);
        name_ = QStringLiteral("materials_new_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        ExecuteStatement(OpenCatalogDatabase(server_ + admin, kAdmin), QStringLiteral("CREATE DATABASE %1").arg(name_));
        CloseCatalogDatabase(kAdmin);
        admin_ = admin;
    }
    ~ServerDatabase() {
        if (admin_.isEmpty()) return;
        try {
            ExecuteStatement(OpenCatalogDatabase(server_ + admin_, kAdmin),
                             QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name_));
        } catch (const EMaterialsError& error) {
            ADD_FAILURE() << "the test database stays: " << error.Message().toStdString();
        }
        CloseCatalogDatabase(kAdmin);
    }
    bool Available() const { return !admin_.isEmpty(); }
    QString Connection() const { return server_ + name_; }
    const QString& Name() const { return name_; }

private:
    static inline const QString kAdmin = QStringLiteral("server-database-admin");
    QString server_, name_, admin_;
};

// An empty PostgreSQL database named with --database becomes a catalog after one question that names the server
// and the database; the demo then loads into it and another program sees it. "No" ends the start with nothing made;
// a database with tables of another kind is no catalog.
TEST_F(AppDesktopFixture, AnEmptyServerDatabaseBecomesACatalogAfterTheQuestion) {
    ServerDatabase empty;
    ASSERT_TRUE(empty.Available()) << "needs the PostgreSQL server of ./dev test (SUITE_PG_*)";
    TStartOptions options;
    options.Database = empty.Connection();
    options.Demo = true;
    {
        TDesktopStartupServices refused(options);
        refused.SetAutomation(false);
        refused.CreateDataModules();
        EXPECT_FALSE(refused.Connect());  // no answer given: No
        ASSERT_EQ(boxes.Shown().size(), 2u) << "the question, then the refusal";
        EXPECT_TRUE(boxes.Shown()[0].Text.contains(empty.Name())) << boxes.Shown()[0].Text.toStdString();
        EXPECT_TRUE(boxes.Shown()[0].Text.contains(qEnvironmentVariable("SUITE_PG_HOST")));
        EXPECT_TRUE(boxes.Shown()[0].Text.endsWith(QStringLiteral("Создать в ней таблицы справочника?")));
        EXPECT_EQ(boxes.Shown()[0].Caption, QStringLiteral("Велмира"));
        EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("нет таблиц справочника"))) << boxes.Last().Text.toStdString();
    }
    boxes.Clear();
    GetCoreObject().SetError({}, false);
    int materials = 0;
    {
        boxes.Answer(idYes);
        TDesktopStartupServices services(options);
        services.SetAutomation(false);
        services.CreateDataModules();
        const quint64 parses = ConnectionStringParses();
        const quint64 opens = CatalogDatabaseOpens();
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        EXPECT_EQ(ConnectionStringParses() - parses, 1u);
        EXPECT_EQ(CatalogDatabaseOpens() - opens, 1u) << "the catalog is made on the connection the program keeps";
        EXPECT_EQ(boxes.Shown().size(), 1u);
        services.CreateMainWindow(false);
        materials = int(services.MainWindow()->Space().EvaluateList(QStringLiteral("Material.allInstances"), nullptr).size());
        EXPECT_GT(materials, 0) << "the demo loaded";
    }
    boxes.Clear();
    {
        TObjectSpace other;
        other.SetConnection(ReadConnectionString(empty.Connection()));
        ASSERT_TRUE(other.Connect()) << GetCoreObject().ErrorText().toStdString();
        QSqlQuery count(other.Database());
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM MATERIAL")));
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), materials);
    }
    EXPECT_TRUE(boxes.Shown().empty()) << "a catalog is asked nothing";

    ServerDatabase foreign;
    {
        const QString name = QStringLiteral("server-database-foreign");
        ExecuteStatement(OpenCatalogDatabase(foreign.Connection(), name), QStringLiteral("CREATE TABLE notes (id INTEGER)"));
        CloseCatalogDatabase(name);
    }
    const QString refusal = StartRefusal(foreign.Connection());
    EXPECT_TRUE(refusal.contains(QStringLiteral("не является базой данных справочника"))) << refusal.toStdString();
}

// A shared catalog the user may only read (the file 0444 in a folder 0555), copied from one an administrator edited,
// started by a user it does not know: the start opens it with the user's configuration made in memory only, and the
// close asks nothing about changes the user never made; the file is left as it was.
TEST_F(AppDesktopFixture, AReadOnlySharedCatalogOpensForAUserItDoesNotKnow) {
    SUITE_RUN_UNPRIVILEGED();
    {
        auto admin = StartOnDemo();
        ASSERT_TRUE(admin);
        TCatalogSpace& space = admin->MainWindow()->Space();
        space.RunEdit(QStringLiteral("test"), [&] {
            om::Object* group = space.System().create(u"MaterialGroup");
            group->set(u"name", QStringLiteral("Стали инструментальные"));
        });
        ASSERT_TRUE(admin->ObjectSpace()->SaveBeforeClose());
    }
    const QString shared = Folder("shared");
    const QString file = shared + QStringLiteral("/catalog.db");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile::copy(DefaultDatabaseFile(), file));
    {
        // The catalog knows the administrator only.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("admin"));
        database.setDatabaseName(file);
        ASSERT_TRUE(database.open());
        QSqlQuery rename(database);
        ASSERT_TRUE(rename.exec(QStringLiteral("UPDATE USERCONFIG SET ID = 'host\\administrator' WHERE ID <> '%1'")
                                    .arg(QString::fromLatin1(kSysConfigId))));
        EXPECT_GT(rename.numRowsAffected(), 0);
        rename.finish();
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    const auto bytes = [&] {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    boxes.Clear();
    GetCoreObject().SetError({}, false);
    {
        TStartOptions options;
        options.Database = QStringLiteral("Provider=SQLite;Data Source=") + file;
        TDesktopStartupServices services(options);
        services.SetAutomation(false);
        services.CreateDataModules();
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        EXPECT_TRUE(services.ObjectSpace()->ReadOnly());
        services.CreateMainWindow(false);
        TCatalogSpace& space = services.MainWindow()->Space();
        EXPECT_EQ(space.EvaluateList(QStringLiteral("MaterialGroup.allInstances->select(name='Стали инструментальные')"),
                                     nullptr).size(),
                  1u);
        EXPECT_NE(services.ObjectSpace()->GetUserConfig(), nullptr);
        EXPECT_TRUE(services.ObjectSpace()->GetUserConfig()->isNew()) << "the user's configuration is kept in memory";
        EXPECT_TRUE(services.ObjectSpace()->SaveBeforeClose());
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
        // The edit mode's write probe names the catalog file it may not write.
        EXPECT_FALSE(services.ObjectSpace()->CheckWriteAccess());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Last().Text.startsWith(
            QStringLiteral("Отсутствуют права на запись в базу данных (файл \"%1\").\n").arg(file)))
            << boxes.Last().Text.toStdString();
        boxes.Clear();
    }
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
    EXPECT_EQ(bytes(), before);
    QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A damaged configuration that named a shared catalog: the start asks once, naming the file and its backup; "No"
// ends the start with nothing written and no catalog made, "Yes" keeps the file as the backup and goes on; under
// automation nobody is asked and the start fails.
TEST_F(AppDesktopFixture, DamagedConfigurationIsNeverReplacedSilently) {
    const QString folder = Folder("XDG_CONFIG_HOME") + QStringLiteral("/Zorvan/MATERIALS");
    const QString config = folder + QStringLiteral("/config.xml");
    const QByteArray cut = "<?xml version=\"1.0\"?><config><key name=\"ADOConnection\"><data name=\"Connection";
    const QString ownCatalog = DefaultDatabaseFile();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cut);
    }
    const auto fileText = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    {
        const TStartOptions options{smAutomation, {}, {}, false, false, {}};
        TDesktopStartupServices services(options);
        services.SetAutomation(true);
        services.CreateDataModules();
        EXPECT_FALSE(services.Connect());
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_TRUE(GetCoreObject().ErrorText().contains(config)) << GetCoreObject().ErrorText().toStdString();
        EXPECT_TRUE(GetCoreObject().ErrorText().contains(config + QStringLiteral(".bak")));
        services.SetAutomation(false);
    }
    {
        TDesktopStartupServices services{TStartOptions{}};
        TApplicationStartup startup(services, tracer);
        boxes.Answer(idNo);
        EXPECT_EQ(startup.Run(TStartOptions{}), 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Last().Text.contains(config)) << boxes.Last().Text.toStdString();
        EXPECT_TRUE(boxes.Last().Text.contains(config + QStringLiteral(".bak")));
        EXPECT_TRUE(boxes.Last().Text.contains(QStringLiteral("ошибка XML")));
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Велмира")) << "the caption of every other box";
        EXPECT_EQ(services.MainWindow(), nullptr);
    }
    EXPECT_EQ(fileText(config), cut) << "nothing is written over the damaged file";
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral(".bak")));
    EXPECT_FALSE(QFileInfo::exists(ownCatalog)) << "no catalog is made";
    boxes.Clear();
    {
        TDesktopStartupServices services{TStartOptions{}};
        services.CreateDataModules();
        boxes.Answer(idYes);
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    EXPECT_EQ(fileText(config + QStringLiteral(".bak")), cut);
    EXPECT_TRUE(fileText(config).contains("<config"));
    boxes.Clear();
    TDesktopStartupServices again{TStartOptions{}};
    again.CreateDataModules();
    EXPECT_TRUE(again.Connect());
    EXPECT_TRUE(boxes.Shown().empty()) << "the new configuration is sound";
}

// An earlier backup of the configuration (a file, or a folder of that name) stays as it is: the question names the
// new backup and the one that stays, and "Yes" keeps the damaged file under the new name.
TEST_F(AppDesktopFixture, AnEarlierConfigurationBackupIsKeptAndNamed) {
    const QString folder = Folder("XDG_CONFIG_HOME") + QStringLiteral("/Zorvan/MATERIALS");
    const QString config = folder + QStringLiteral("/config.xml");
    const QByteArray cut = "<?xml version=\"1.0\"?><config><key name=\"ADOConnection\"><data name=\"Connection";
    const auto fileText = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    for (const bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "a folder" : "a file");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString earlier = config + QStringLiteral(".bak");
        const QString earlierFile = asFolder ? earlier + QStringLiteral("/saved.xml") : earlier;
        if (asFolder) { ASSERT_TRUE(QDir().mkpath(earlier)); }
        for (const auto& [name, text] : {std::pair{earlierFile, QByteArray("<config><key name=\"earlier\"/></config>")},
                                         std::pair{config, cut}}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        boxes.Clear();
        TDesktopStartupServices services{TStartOptions{}};
        services.CreateDataModules();
        boxes.Answer(idYes);
        ASSERT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        const QString question = boxes.Last().Text;
        EXPECT_TRUE(question.contains("\"" + config + QStringLiteral(".bak.1\""))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("Прежняя копия \"%1\" сохраняется").arg(earlier))) << question.toStdString();
        EXPECT_EQ(fileText(config + QStringLiteral(".bak.1")), cut);
        EXPECT_EQ(fileText(earlierFile), QByteArray("<config><key name=\"earlier\"/></config>"));
        EXPECT_TRUE(fileText(config).contains("<config"));
    }
}

// A units catalogue that does not read is told once, and the program goes on without units; loading the demo
// catalog reloads the object space, which must not tell it again.
TEST_F(AppDesktopFixture, BadUnitsCatalogueIsToldOnce) {
    const QString bad = Folder("units.xml");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<MNatureCol><MNature");
    }
    const QByteArray saved = qgetenv("MEASUREMENT_SERVER_CATALOGUE");
    qputenv("MEASUREMENT_SERVER_CATALOGUE", bad.toLocal8Bit());
    {
        TStartOptions options;
        options.Demo = true;
        TDesktopStartupServices services(options);
        services.SetAutomation(false);
        services.CreateDataModules();
        EXPECT_TRUE(services.Connect()) << GetCoreObject().ErrorText().toStdString();
        services.CreateMainWindow(false);
        QApplication::processEvents();
        EXPECT_FALSE(services.MainWindow()->Space().EvaluateList(QStringLiteral("Material.allInstances"), nullptr).empty());
    }
    if (saved.isNull()) qunsetenv("MEASUREMENT_SERVER_CATALOGUE");
    else qputenv("MEASUREMENT_SERVER_CATALOGUE", saved);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Ошибка подключения к справочнику Единицы измерения.")))
        << boxes.Last().Text.toStdString();
}

TEST_F(AppDesktopFixture, ActivationFileNamesTheProgramForAutomation) {
    RegisterAutomationServer(QStringLiteral("/opt/my tools/materials"));
    QFile file(ActivationFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ActivationFileName().startsWith(Folder("XDG_DATA_HOME") + QStringLiteral("/dbus-1/services/")));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("[D-BUS Service]\nName=com.zorvan.Materials\nExec='/opt/my tools/materials' --automation\n"));
    file.close();
    UnregisterAutomationServer();
    EXPECT_FALSE(QFile::exists(ActivationFileName()));
    UnregisterAutomationServer();
    EXPECT_THROW(RegisterAutomationServer(QStringLiteral("materials")), EMaterialsError);
}

}  // namespace

#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// The main window as the program opens it on the demo catalog.
class AppMainWindowTest : public AppDesktopFixture {
protected:
    void SetUp() override {
        AppDesktopFixture::SetUp();
        TStartOptions options;
        options.Demo = true;
        services = StartDesktop(options, true);
        ASSERT_TRUE(services && services->MainWindow());
        QApplication::processEvents();
    }
    void TearDown() override {
        services.reset();
        AppDesktopFixture::TearDown();
    }
    std::unique_ptr<TDesktopStartupServices> services;
};

// Escape belongs to dialogs: the main window the program opens stays open on it, wherever the focus is.
TEST_F(AppMainWindowTest, TheMainWindowStaysOpenOnEscape) {
    TfrmClient* window = services->MainWindow();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    QTreeView* tree = window->TreeView(mtMaterial);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    QLineEdit* search = window->SearchBox()->GetSearchEdit();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible()) << "its close command does close it";
}

// The About box comes from the library beside the program: the program's name (its title), its version and the Qt
// it runs on, closed by OK.
TEST_F(AppMainWindowTest, TheAboutBoxNamesTheProgramItsVersionAndQt) {
    TfrmClient* window = services->MainWindow();
    QString title, name, details;
    bool shown = false;
    // The texts are copied while the box is up: the library, and the texts it holds, go when it closes.
    const auto copy = [](const QString& text) { return QString(text.constData(), text.size()); };
    QTimer::singleShot(0, window, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = true;
        title = copy(box->windowTitle());
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("lbName"))) name = copy(label->text());
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("lbDetails"))) details = copy(label->text());
        box->accept();
    });
    ShowAboutBox(window);
    ASSERT_TRUE(shown) << "no About box: Extensions.so beside the test program";
    EXPECT_EQ(title, QStringLiteral("О программе"));
    EXPECT_TRUE(name.contains(TranslatedApplicationTitle())) << name.toStdString();
    EXPECT_TRUE(name.contains(QStringLiteral("Велмира"))) << name.toStdString();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Версия "))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()))) << details.toStdString();
}

}  // namespace

#include "materials/admin/DataDoctor.h"
#include "materials/model/ModelHelpers.h"

#include <QCheckBox>

namespace {

// The user's road that killed the program: in edit mode, 40Х found and its information window opened and closed,
// then the data doctor's synchronisation of instance names, whose success reloads the catalog. Every list that held
// an object of the catalog before lets go of it (the information window's properties page went with the window),
// and the program goes on with the catalog as it reloaded it.
TEST_F(AppMainWindowTest, TheDataDoctorsReloadAfterAnInformationWindowKeepsTheProgramRunning) {
    TfrmClient* window = services->MainWindow();
    TMainWindowLogic& logic = window->Logic();
    logic.Action(QStringLiteral("ActionEditMode"))->trigger();
    ASSERT_TRUE(logic.IsEditMode());
    QLineEdit* search = window->SearchBox()->GetSearchEdit();
    search->setFocus();
    search->setText(QStringLiteral("40Х"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(TextOf(logic.CurrentObject(), u"name"), QStringLiteral("40Х"));
    int informed = 0, doctored = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* wizard = dynamic_cast<TlxWizardForm*>(&dialog)) {
            ++informed;
            wizard->ShowAndStart();
            QApplication::processEvents();
            dialog.reject();
            return int(QDialog::Rejected);
        }
        if (auto* doctor = dynamic_cast<TfrmToolsDataDoctor*>(&dialog)) {
            ++doctored;
            doctor->show();
            for (QCheckBox* box : doctor->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Синхронизация обозначений экземпляров сортаментов")) box->setChecked(true);
            EXPECT_TRUE(doctor->StartButton()->isEnabled());
            doctor->StartButton()->click();
            static_cast<QDialog*>(doctor)->reject();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    logic.Action(QStringLiteral("ActionInform"))->trigger();
    ASSERT_EQ(informed, 1) << "the information window opened";
    logic.Action(QStringLiteral("ActionDataDoctor"))->trigger();
    ASSERT_EQ(doctored, 1);
    // What the reload left posted (the lists' re-reads) runs now.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Space().EvaluateList(QStringLiteral("Material.allInstances->select(name='40Х')"), nullptr).size(), 1u)
        << "the reloaded catalog is there";
    EXPECT_GT(logic.Tree(mtMaterial).rowCount(), 0) << "and shown";
    // The same search again: the hits of the catalog before went with it, and the reloaded steel is found.
    search->setText(QStringLiteral("40Х"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(TextOf(logic.CurrentObject(), u"name"), QStringLiteral("40Х"));
}

}  // namespace

#include "materials/foundation/CommonDefs.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/RussianLocale.h"

#include <QScopeGuard>

namespace {

// The shared catalog of the first steps, on the program's own start with its shipped units catalogue: an
// administrator (an account of another domain) loads the demo (its strengths are written in МПа, which become the
// catalog's units); another user, the unprivileged Unix account of the process with a home of its own and no
// settings, whom the catalog does not know, starts on it, writable and as a read-only copy, and the "Свойства" pane of 40Х found by the search field shows
// σв as the administrator's does, in the catalog's unit and the usual notation ("980 МПа", not "9,8E+8 Па"), under
// the Russian locale too.
class AppSharedDemoTest : public AppDesktopFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The main window of a start on the catalog (the demo when none is named), shown as the program shows it;
    // none when the catalog could not be connected (the test has failed then).
    std::unique_ptr<TDesktopStartupServices> Start(const QString& database) {
        TStartOptions options;
        options.Demo = database.isEmpty();
        options.Database = database;
        return StartDesktop(options, true);
    }
    // σв of 40Х as the "Свойства" pane shows it, value and unit, once the search field found the steel: the cells
    // of the pane's columns as the program lays them out, found by their captions.
    static QString StrengthOf40Kh(TfrmClient* window) {
        QLineEdit* search = window->SearchBox()->GetSearchEdit();
        search->setFocus();
        search->setText(QStringLiteral("40Х"));
        QTest::keyClick(search, Qt::Key_Return);
        TMainWindowLogic& logic = window->Logic();
        if (TextOf(logic.CurrentObject(), u"name") != QStringLiteral("40Х")) return QStringLiteral("(40Х not found)");
        TExpressionListModel& values = logic.PropertyValues();
        const auto column = [&values](const QString& caption) {
            for (int c = 0; c < values.columnCount(); ++c)
                if (values.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption) return c;
            return -1;
        };
        const int name = column(QStringLiteral("Наименование")), value = column(QStringLiteral("Значение")),
                  unit = column(QStringLiteral("Ед.изм."));
        if (name < 0 || value < 0 || unit < 0) return QStringLiteral("(the pane's columns are not there)");
        for (int row = 0; row < values.Count(); ++row)
            if (values.CellText(row, name) == QStringLiteral("Временное сопротивление σв"))
                return values.CellText(row, value) + QLatin1Char(' ') + values.CellText(row, unit);
        return QStringLiteral("(no σв)");
    }
};

TEST_P(AppSharedDemoTest, AnotherUserReadsTheDemosStrengthInTheCatalogsUnits) {
    SUITE_RUN_UNPRIVILEGED();
    suite::testing::RussianLocaleScope russian;
    if (GetParam()) {
        russian.Enter();
        ASSERT_FALSE(HasFatalFailure());
    }
    // The administrator is an account of another domain: the catalog keeps the settings of each account apart.
    SetUserDomain(QStringLiteral("ZAVOD"));
    const auto domain = qScopeGuard([] { SetUserDomain({}); });
    QString administrator;
    {
        const auto admin = Start({});
        ASSERT_TRUE(admin);
        administrator = admin->ObjectSpace()->GetUserConfig()->get(u"ID").toString();
        EXPECT_EQ(StrengthOf40Kh(admin->MainWindow()), QStringLiteral("980 МПа"));
        ASSERT_TRUE(admin->ObjectSpace()->SaveBeforeClose());
    }
    GetFormManager().Reset();
    const QString catalog = DefaultDatabaseFile();
    const QString shared = Folder("shared");
    const QString copy = shared + QStringLiteral("/catalog.db");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile::copy(catalog, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    // The reader: the process's own account and a home of his own, with no settings in it.
    SetUserDomain({});
    const QByteArray home = qgetenv("HOME");
    const auto homeBack = qScopeGuard([&] { qputenv("HOME", home); });
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = Folder("reader") + QLatin1Char('/') + QString::fromLatin1(variable);
        ASSERT_TRUE(QDir().mkpath(folder));
        qputenv(variable, folder.toLocal8Bit());
    }
    for (const QString& file : {catalog, copy}) {
        SCOPED_TRACE(file.toStdString());
        const auto reader = Start(QStringLiteral("Provider=SQLite;Data Source=") + file);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->ObjectSpace()->ReadOnly(), file == copy);
        EXPECT_NE(reader->ObjectSpace()->GetUserConfig()->get(u"ID").toString(), administrator);
        EXPECT_EQ(StrengthOf40Kh(reader->MainWindow()), QStringLiteral("980 МПа"));
        EXPECT_TRUE(reader->ObjectSpace()->SaveBeforeClose());
        GetFormManager().Reset();
    }
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, AppSharedDemoTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return suite::testing::CaseName(info.param ? "Russian" : "Programs");
});

}  // namespace
