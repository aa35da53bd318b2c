// The main window's "Инструменты" menu over the settings' tools: emptied by a reset in the settings window, reloaded
// by "Обновить...", its entries running the reloaded tools.

#include "materials/catalog/MainWindow.h"
#include "materials/catalog/settings/tests/SetupFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/FormManager.h"
#include "materials/services/ExternalTools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

namespace materials::catalogtest {
namespace {

TEST_P(SetupTest, ResetRemovesEveryToolAndTheMainWindowsToolsMenuThenHoldsOnlyItsFixedActions) {
    Tool(QStringLiteral("Блокнот"), QStringLiteral("/usr/bin/mousepad"));
    Tool(QStringLiteral("Калькулятор"), QStringLiteral("/usr/bin/galculator"));
    objectSpace->UpdateDatabase();
    std::unique_ptr<TfrmClient> client(CreateCatalogMainWindow(objectSpace.get()));
    client->show();
    CatalogFixture::ProcessEvents();
    QMenu* tools = nullptr;
    for (QAction* a : client->findChild<QMenuBar*>()->actions())
        if (a->text() == QStringLiteral("&Инструменты")) tools = a->menu();
    ASSERT_NE(tools, nullptr);
    auto texts = [&] {
        QStringList out;
        for (QAction* a : tools->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    };
    // The suppliers window; the module windows are not registered here.
    const int fixed = 1;
    EXPECT_EQ(texts().size(), fixed + 2);
    EXPECT_EQ(texts().mid(fixed), (QStringList{"Блокнот", "Калькулятор"}));

    client->SetupWindow = [&](TCatalogSpace& on, TObjectSpace* objects, bool editMode) {
        TfrmSetup setup(on, objects, editMode);
        setup.show();
        CatalogFixture::ProcessEvents();
        EXPECT_EQ(setup.ToolGrid()->rowCount(), 2);
        setup.DefaultSettingsButton()->click();
        EXPECT_EQ(setup.ToolGrid()->rowCount(), 0);
        setup.done(QDialog::Accepted);
        return setup.Result();
    };
    QAction* setupAction = nullptr;
    for (QAction* a : client->findChildren<QAction*>())
        if (a->objectName() == QStringLiteral("ActionSetup")) setupAction = a;
    ASSERT_NE(setupAction, nullptr);
    ASSERT_TRUE(setupAction->isEnabled());
    setupAction->trigger();
    EXPECT_EQ(texts().size(), fixed);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'program'")), 0);
    client->close();
    client.reset();
    GetFormManager().Reset();
}

TEST_P(SetupTest, AfterARefreshTheToolsMenuHoldsTheReloadedToolsAndItsEntriesRunThem) {
    Tool(QStringLiteral("Блокнот"), QStringLiteral("/usr/bin/mousepad"));
    objectSpace->UpdateDatabase();
    std::vector<TToolCommand> started;
    TToolsActionManager::SetStarter([&](const TToolCommand& command) {
        started.push_back(command);
        return true;
    });
    std::unique_ptr<TfrmClient> client(CreateCatalogMainWindow(objectSpace.get()));
    client->show();
    CatalogFixture::ProcessEvents();
    QMenu* tools = nullptr;
    for (QAction* a : client->findChild<QMenuBar*>()->actions())
        if (a->text() == QStringLiteral("&Инструменты")) tools = a->menu();
    ASSERT_NE(tools, nullptr);
    auto entry = [&](const QString& text) -> QAction* {
        for (QAction* a : tools->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_NE(entry(QStringLiteral("Блокнот")), nullptr);
    // A tool stored meanwhile (as another client would) shows after "Обновить...".
    Tool(QStringLiteral("Калькулятор"), QStringLiteral("/usr/bin/galculator"));
    objectSpace->UpdateDatabase();
    QAction* refresh = nullptr;
    for (QAction* a : client->findChildren<QAction*>())
        if (a->objectName() == QStringLiteral("ActionRefreshSystem")) refresh = a;
    ASSERT_NE(refresh, nullptr);
    // The refresh makes a new object system: the test's own space lets go of the old one before and is bound to the
    // new one after, as the main window's space is (bound to the old system, it would reach freed memory).
    space->Detach();
    refresh->trigger();
    CatalogFixture::ProcessEvents();
    space->Rebind(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    EXPECT_NE(entry(QStringLiteral("Калькулятор")), nullptr);
    // The entries run the tools of the reloaded objects (the old ones are gone with the old system).
    QAction* notepad = entry(QStringLiteral("Блокнот"));
    ASSERT_NE(notepad, nullptr);
    notepad->trigger();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Program, QStringLiteral("/usr/bin/mousepad"));
    TToolsActionManager::SetStarter({});
    client->close();
    client.reset();
    GetFormManager().Reset();
}

INSTANTIATE_TEST_SUITE_P(Kinds, SetupTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
