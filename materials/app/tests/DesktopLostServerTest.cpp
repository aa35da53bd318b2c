// The desktop program on a PostgreSQL server of the test's own that stops under it: whichever road meets the lost
// connection first (a save that cannot begin its transaction, a tree read, the fast find, the condition search, the
// refresh, the save when the program closes), also in a program that sat idle while the server stopped and started
// again, one box says "Потеряно соединение с базой данных!\nПриложение будет закрыто." naming what was not saved,
// no box of that road's own comes before it, and the program ends. Each case is a program of its own, as CTest runs
// them: a program that lost its catalog stays so.

#include "materials/app/MaterialsApplication.h"
#include "materials/app/tests/StartedDesktop.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/Servers.h"
#include "platform/testing/Waiting.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace materials {
namespace {

// The program's own application: an error that escapes an event handler reaches the core object's handler, as it
// does in the program.
QApplication& LostServerApplication() {
    static int argc = 1;
    static char name[] = "materials_app_lost_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the SQL plugin's clean-up at exit must not meet a destroyed application.
    static auto* app = new TMaterialsApplication(argc, argv);
    return *app;
}
[[maybe_unused]] const bool lostServerApplication = (LostServerApplication(), true);

// An error of the session before the road (not the catalog's), as an event handler of the program raises it.
class TFailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw EMaterialsError(QStringLiteral("Ошибка раньше"));
        return QObject::event(event);
    }
};

// A command of the program chosen as the user chooses it: delivered as an event, so that what it raises reaches the
// program's handler.
void Choose(QAction* action) { QMetaObject::invokeMethod(action, [action] { action->trigger(); }, Qt::QueuedConnection); }

class AppDesktopLostServerTest;

struct Road {
    const char* Name;
    // The line of the box's list of unsaved changes that names what the road had not saved; empty: none is asked for.
    const char16_t* Unsaved;
    void (*Drive)(AppDesktopLostServerTest& test);
};

class AppDesktopLostServerTest : public ::testing::TestWithParam<Road> {
public:
    void SetUp() override {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = QDir(root.path()).filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(variable, folder.toLocal8Bit());
        }
        ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
        GetFormManager().Reset();
        TStartOptions options;
        options.Database = QStringLiteral("Provider=PostgreSQL;") + server.Server();
        {
            // The catalog made on the empty database and filled with the demo by a first start, so that the program
            // of the case reads it from the server as it goes.
            boxes.Answer(idYes);
            TStartOptions first = options;
            first.Demo = true;
            ASSERT_TRUE(StartDesktop(first, false));
        }
        boxes.Clear();
        services = StartDesktop(options, true);
        ASSERT_TRUE(services && services->MainWindow());
        ASSERT_TRUE(suite::testing::WaitUntil([this] { return Window().isVisible(); }));
        GetCoreObject().Terminate = [this] { ended = true; };
    }
    void TearDown() override {
        GetCoreObject().Terminate = nullptr;
        runner.reset();
        services.reset();
        GetFormManager().Reset();
    }

    TfrmClient& Window() { return *services->MainWindow(); }
    TMainWindowLogic& Logic() { return Window().Logic(); }
    // The root group of that name in the materials tree.
    QModelIndex Group(const QString& name) {
        TCatalogTreeModel& tree = Logic().Tree(mtMaterial);
        for (int row = 0; row < tree.rowCount(); ++row)
            if (tree.index(row, 0).data().toString() == name) return tree.index(row, 0);
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }
    // "Стали" clicked in the materials tree.
    void SelectSteels() {
        QTreeView* view = Window().TreeView(mtMaterial);
        view->setFocus();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(Group(QStringLiteral("Стали"))).center());
    }
    // The server stopped; `again`: started again, as it is after a restart the idle program did not see.
    void StopServer(bool again) {
        ASSERT_TRUE(server.Stop());
        if (again) { ASSERT_TRUE(server.Start()); }
    }

    QTemporaryDir root;
    suite::testing::OwnPostgres server;
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::unique_ptr<TDesktopStartupServices> services;
    // How the modal windows the road opens are driven.
    std::unique_ptr<TModalRunnerScope> runner;
    bool ended = false;
};

const Road kRoads[] = {
    // A new group's save cannot begin its transaction: the group goes named in the box.
    {"GroupWizardDone", u"новый объект: Группа материалов \"Легированные\"",
     [](AppDesktopLostServerTest& t) {
         t.SelectSteels();
         Choose(t.Logic().Action(QStringLiteral("ActionEditMode")));
         ASSERT_TRUE(suite::testing::WaitUntil([&] { return t.Logic().IsEditMode(); }));
         // The wizard opens while the server runs (its first opening keeps the user's settings for it) and the
         // server stops before its last page is done.
         t.runner = std::make_unique<TModalRunnerScope>([&t](QDialog& dialog) {
             if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
                 form->ShowAndStart();
                 form->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Легированные"));
                 const TlxWizardSteps& steps = form->Logic().Wizard()->Steps;
                 while (steps.CurrentIndex() + 1 < steps.Count()) form->Logic().ActionNext();
                 t.StopServer(false);
                 form->Logic().ActionNext();  // "Готово"
             }
             return dialog.result();
         });
         Choose(t.Logic().Action(QStringLiteral("ActionNewTreeNode")));
     }},
    // After an earlier error of the session had its box (the handler of errors that escape an event is no longer
    // the first one's), the wizard's first opening saves the user's settings for it and cannot begin the
    // transaction: that is the loss too, not the driver's words.
    {"GroupWizardOpenedAfterAnEarlierError", u"новый объект: Настройка",
     [](AppDesktopLostServerTest& t) {
         TFailingReceiver earlier;
         QEvent event(QEvent::User);
         QCoreApplication::sendEvent(&earlier, &event);
         ASSERT_EQ(t.boxes.Shown().size(), 1u);
         t.SelectSteels();
         Choose(t.Logic().Action(QStringLiteral("ActionEditMode")));
         ASSERT_TRUE(suite::testing::WaitUntil([&] { return t.Logic().IsEditMode(); }));
         t.StopServer(false);
         Choose(t.Logic().Action(QStringLiteral("ActionNewTreeNode")));
     }},
    // The tree of an idle program reads a group's materials: the failed read shows no materials and no box of its own.
    {"TreeReadOfAnIdleProgram", nullptr,
     [](AppDesktopLostServerTest& t) {
         t.StopServer(true);
         t.Window().TreeView(mtMaterial)->expand(t.Group(QStringLiteral("Стали")));
     }},
    {"FastFindOfAnIdleProgram", nullptr,
     [](AppDesktopLostServerTest& t) {
         t.StopServer(true);
         QLineEdit* search = t.Window().SearchBox()->GetSearchEdit();
         search->setFocus();
         search->setText(QStringLiteral("40Х"));
         QTest::keyClick(search, Qt::Key_Return);
     }},
    {"ConditionSearchOfAnIdleProgram", nullptr,
     [](AppDesktopLostServerTest& t) {
         t.Logic().Action(QStringLiteral("ActionSearch"))->trigger();
         TfrmSearch* window = SearchWindow();
         ASSERT_NE(window, nullptr);
         t.StopServer(true);
         Choose(window->findChild<QAction*>(QStringLiteral("ActionSearch")));
     }},
    {"Refresh", nullptr,
     [](AppDesktopLostServerTest& t) {
         t.StopServer(false);
         Choose(t.Logic().Action(QStringLiteral("ActionRefreshSystem")));
     }},
    // The close saves what is pending: the change goes named, and no question offers to keep a program that can
    // save nothing.
    {"SaveAtTheClose", u"изменённый объект: Группа материалов \"Стали и сплавы\"",
     [](AppDesktopLostServerTest& t) {
         om::Object* steels = t.Logic().Tree(mtMaterial).ObjectAt(t.Group(QStringLiteral("Стали")));
         ASSERT_NE(steels, nullptr);
         steels->set(u"name", QStringLiteral("Стали и сплавы"));
         t.StopServer(false);
         QMetaObject::invokeMethod(&t.Window(), [&t] { t.Window().close(); }, Qt::QueuedConnection);
     }},
};

TEST_P(AppDesktopLostServerTest, TheLostConnectionIsToldOnceNamingWhatWasNotSavedAndTheProgramEnds) {
    const Road& road = GetParam();
    const size_t before = boxes.Shown().size();
    road.Drive(*this);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(suite::testing::WaitUntil([this] { return ended; })) << "the program did not end";
    QStringList shown;
    for (size_t i = before; i < boxes.Shown().size(); ++i) shown << boxes.Shown()[i].Text;
    const std::string all = shown.join(u"\n---\n").toStdString();
    // The earlier error's box is the only one before.
    const qsizetype own = QLatin1String(road.Name).endsWith(QLatin1String("AfterAnEarlierError")) ? 1 : 0;
    ASSERT_EQ(shown.size(), own + 1) << all;
    const QString text = shown.last();
    EXPECT_TRUE(text.startsWith(u"Потеряно соединение с базой данных!\nПриложение будет закрыто."_qs)) << all;
    if (road.Unsaved) {
        EXPECT_TRUE(text.contains(u"\n\nНе сохранены изменения:\n"_qs) &&
                    text.contains(QString::fromUtf16(road.Unsaved)))
            << all;
    }
    EXPECT_EQ(GetCoreObject().ErrorCode(), ceConnection);
    QFile log(GetTracer().FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"Потеряно соединение с базой данных!"_qs));
}

INSTANTIATE_TEST_SUITE_P(Roads, AppDesktopLostServerTest, ::testing::ValuesIn(kRoads), suite::testing::NameOf<&Road::Name>());

}  // namespace
}  // namespace materials
