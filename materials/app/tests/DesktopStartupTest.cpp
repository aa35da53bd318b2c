#include "materials/app/BusActivation.h"
#include "materials/app/DesktopStartup.h"
#include "materials/app/MainForm.h"
#include "materials/app/SingleInstance.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace materials;

namespace {

QApplication& DesktopTestApplication() {
    static int argc = 1;
    static char name[] = "materials_app_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the SQL plugin's clean-up at exit must not meet a destroyed application.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Every folder the program would touch points into a temporary folder of the test.
class AppDesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = QDir(root.path()).filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            qputenv(variable, folder.toLocal8Bit());
        }
        DesktopTestApplication();
        GetFormManager().Reset();
    }
    void TearDown() override {
        GetFormManager().Reset();
        SetDialogCaption({});
    }
    QString Folder(const char* name) const { return QDir(root.path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir root;
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    TTracer tracer{QDir(root.path()).filePath(QStringLiteral("trace"))};
};

TEST_F(AppDesktopFixture, LockRefusesASecondHolderUntilReleased) {
    TSingleInstanceLock first(Folder("run"));
    TSingleInstanceLock second(Folder("run"));
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(QFile::exists(first.FileName()));
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST_F(AppDesktopFixture, SecondStandaloneStartShowsOneBoxAndEnds) {
    TSingleInstanceLock running(Folder("run"));
    ASSERT_TRUE(running.Acquire());
    TDesktopStartupServices services(TStartOptions{}, Folder("run"));
    TApplicationStartup startup(services, tracer);
    EXPECT_EQ(startup.Run(TStartOptions{}), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Приложение уже запущено."));
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("Велмира"));
    EXPECT_EQ(boxes.Last().Flags, mbIconError);
    EXPECT_EQ(services.MainWindow(), nullptr);
    EXPECT_EQ(GetDialogCaption(), QStringLiteral("Велмира")) << "the caption is set also after a failure";
    EXPECT_FALSE(QFile::exists(tracer.FileName()));
    EXPECT_TRUE(running.Held());
}

TEST_F(AppDesktopFixture, RefusalUnderAutomationShowsNoBox) {
    TSingleInstanceLock running(Folder("run"));
    ASSERT_TRUE(running.Acquire());
    const TStartOptions options{smAutomation, {}};
    TDesktopStartupServices services(options, Folder("run"));
    TApplicationStartup(services, tracer).Run(options);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(services.ErrorText(), QStringLiteral("Приложение уже запущено."));
    EXPECT_NE(services.PlaceholderWindow(), nullptr);
    EXPECT_FALSE(services.PlaceholderWindow()->isVisible());
    EXPECT_EQ(services.PlaceholderWindow()->windowTitle(), QStringLiteral("ser"));
}

TEST_F(AppDesktopFixture, ConnectionFailureShowsTheErrorAndNoMainWindow) {
    const TStartOptions options{smStandalone, QStringLiteral("Provider=Jet;Password=secret;Data Source=x.mdb")};
    TDesktopStartupServices services(options, Folder("run"));
    services.SetAutomation(false);
    ASSERT_TRUE(services.CheckSingleInstance());
    services.CreateDataModules();
    EXPECT_FALSE(services.Connect());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(boxes.Last().Text.contains(QStringLiteral("secret")));
    EXPECT_TRUE(services.Failed());
    EXPECT_EQ(services.MainWindow(), nullptr);
}

TEST_F(AppDesktopFixture, FreshMachineGetsItsOwnSqliteCatalog) {
    TDesktopStartupServices services(TStartOptions{}, Folder("run"));
    services.SetAutomation(false);
    ASSERT_TRUE(services.CheckSingleInstance());
    services.CreateDataModules();
    ASSERT_TRUE(services.Connect()) << services.ErrorText().toStdString();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(services.MaskedConnection().contains(Folder("XDG_DATA_HOME")));
    services.CreateMainWindow(false);
    ASSERT_NE(services.MainWindow(), nullptr);
    EXPECT_EQ(GetFormManager().Client(), services.MainWindow());
    EXPECT_FALSE(services.MainWindow()->isVisible());
    EXPECT_EQ(services.MainWindow()->windowTitle(), QStringLiteral("Библиотека Велмира"));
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
