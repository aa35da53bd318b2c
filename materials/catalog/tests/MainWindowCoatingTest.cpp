// The main window's coatings commands: absent until the module is registered, then "Покрытия" opens it choosing
// as the window does, and "Показать в" -> "Покрытия" at the selected material or group; a selection asked at a
// coating assignment's location is made in the module.

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/CoreObject.h"
#include "platform/testing/Waiting.h"

#include <QTimer>

namespace materials::catalogtest {

class MainWindowCoatingTest : public CatalogFixture {
protected:
    MainWindowCoatingTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        logic = std::make_unique<TMainWindowLogic>(*space);
    }
    // The coatings module as the module registers it, opening through `open`.
    void RegisterCoatings(std::function<bool(TOpenRequest&)> open) {
        windows = std::make_unique<TExtensionSet>(space->Extensions());
        const TMenuPlace place{
            .Menu = mmTools, .Order = 30, .Action = QStringLiteral("ActionCoating"),
            .ShowAtAction = QStringLiteral("ActionShowAtToolCoating")};
        windows->Add<TOpener>(extid::Coatings, QStringLiteral("Покрытия"), place, std::move(open));
    }
    // A selection that nothing ends would wait for good: a safety stop ends it at the deadline of a wait, and the
    // test fails on what it then checks.
    bool SelectWithin(bool show, QString& location) {
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, logic.get(), [this] { logic->CloseQuery(); });
        safety.start(suite::testing::kDeadlineMs);
        const bool result = logic->Select(show, location, nullptr);
        EXPECT_TRUE(safety.isActive()) << "the selection ended only on the safety stop";
        return result;
    }
    void Select(om::Object* object) {
        logic->SetActiveTab(mtMaterial);
        logic->ActiveControlChanged(ackMaterialTree);
        logic->SelectNode(mtMaterial, logic->Tree(mtMaterial).Locate(object));
    }

    om::Object* steels = nullptr;
    om::Object* st20 = nullptr;
    std::unique_ptr<TMainWindowLogic> logic;
    std::unique_ptr<TExtensionSet> windows;
};

TEST_F(MainWindowCoatingTest, TheCoatingCommandsOpenTheModuleOnceItIsInstalled) {
    Select(st20);
    EXPECT_EQ(logic->Action(QStringLiteral("ActionCoating")), nullptr);
    EXPECT_EQ(logic->Action(QStringLiteral("ActionShowAtToolCoating")), nullptr);

    struct Call {
        om::Object* start;
        bool select;
        bool navigates;
    };
    std::vector<Call> calls;
    RegisterCoatings([&](TOpenRequest& request) {
        EXPECT_EQ(&request.Space, space.get());
        EXPECT_TRUE(request.Location.isEmpty());
        calls.push_back({request.Start, request.Select, bool(request.ShowInCatalog)});
        return true;
    });
    QAction* coating = logic->Action(QStringLiteral("ActionCoating"));
    QAction* showAt = logic->Action(QStringLiteral("ActionShowAtToolCoating"));
    ASSERT_NE(coating, nullptr);
    ASSERT_NE(showAt, nullptr);
    Select(steels);
    Select(st20);
    ASSERT_TRUE(coating->isEnabled());
    ASSERT_TRUE(showAt->isEnabled());
    EXPECT_TRUE(logic->Action(QStringLiteral("ActionShowAtTool"))->isEnabled());
    coating->trigger();
    showAt->trigger();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].start, nullptr);
    EXPECT_FALSE(calls[0].select) << "the window is not choosing";
    EXPECT_TRUE(calls[0].navigates) << "\"Показать в справочнике\" comes back here";
    EXPECT_EQ(calls[1].start, st20);
    EXPECT_FALSE(calls[1].select);
}

// A client's selection at a coating assignment (location kind 18) opens the coatings module at that location,
// choosing; its choice ends the selection with the chosen assignment. Other locations are navigated to in the
// window, and a module closed without a choice leaves the window selecting.
TEST_F(MainWindowCoatingTest, ASelectionAtACoatingAssignmentIsMadeInTheCoatingsModule) {
    const QString at = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER5");
    const QString chosen = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER3");
    struct Call {
        QString location;
        bool select;
        bool navigates;
    };
    std::vector<Call> calls;
    bool choose = true;
    RegisterCoatings([&](TOpenRequest& request) {
        EXPECT_EQ(request.Start, nullptr);
        calls.push_back({request.Location, request.Select, bool(request.ShowInCatalog)});
        // The module's "Выбрать" chooses through the form manager, which reaches the selecting window.
        if (choose) logic->ChooseLocation(chosen);
        else QMetaObject::invokeMethod(logic.get(), [this] { logic->CloseQuery(); }, Qt::QueuedConnection);
        return true;
    });
    QString location = at;
    EXPECT_TRUE(SelectWithin(true, location));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].location, at);
    EXPECT_TRUE(calls[0].select) << "opened for a choice";
    EXPECT_TRUE(calls[0].navigates);
    EXPECT_EQ(location, chosen) << "the client receives the chosen assignment";
    EXPECT_FALSE(logic->InSelection());

    choose = false;
    location = at;
    EXPECT_FALSE(SelectWithin(true, location)) << "closed without a choice, then the window was closed";
    EXPECT_EQ(calls.size(), 2u);

    // A material's location is the window's own navigation; without the dialog nothing opens either.
    Select(steels);
    location = logic->GetCurrentReference(st20);
    ASSERT_NE(TCatalogReference::FromText(location).Kind(), 18);
    QMetaObject::invokeMethod(logic.get(), [this] { logic->CloseQuery(); }, Qt::QueuedConnection);
    EXPECT_FALSE(SelectWithin(true, location));
    EXPECT_EQ(logic->Tree(mtMaterial).ObjectAt(logic->SelectedNode(mtMaterial)), st20) << "navigated in the window";
    location = at;
    logic->Select(false, location, nullptr);
    EXPECT_EQ(calls.size(), 2u) << "the module opens only for a choice";
}

// A module that fails while opening is shown as an error and counts as closed without a choice: the window goes on
// selecting, and once the selection ends the program is free for the next client.
TEST_F(MainWindowCoatingTest, ACoatingsModuleThatFailsToOpenLeavesTheSelectionUsable) {
    const QString at = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER5");
    const QString chosen = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER3");
    TScriptedMessageService messages;
    TMessageServiceScope scope(messages);
    int calls = 0;
    bool fail = true;
    RegisterCoatings([&](TOpenRequest&) -> bool {
        ++calls;
        if (fail) {
            // the window is still selecting after the error: the user ends it
            QMetaObject::invokeMethod(logic.get(), [this] { if (logic->InSelection()) logic->CloseQuery(); }, Qt::QueuedConnection);
            throw EMaterialsError(QStringLiteral("Нет доступа на запись"));
        }
        logic->ChooseLocation(chosen);
        return true;
    });
    QString location = at;
    bool answered = true;
    EXPECT_NO_THROW(answered = SelectWithin(true, location));
    EXPECT_FALSE(answered);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Нет доступа на запись"));
    EXPECT_FALSE(logic->InSelection());
    EXPECT_FALSE(GetCoreObject().Busy()) << "the next client is not refused";

    fail = false;
    location = at;
    EXPECT_TRUE(SelectWithin(true, location));
    EXPECT_EQ(location, chosen);
    EXPECT_EQ(calls, 2);
}

// A choice made while the window is not selecting answers no later call; a module already open for another caller
// leaves the selection to the window, which the caller ends itself.
TEST_F(MainWindowCoatingTest, OnlyAChoiceMadeDuringTheSelectionAnswersIt) {
    const QString at = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER5");
    const QString stale = QStringLiteral("18;Material:VST20;Coating:VZINC;PropDef:VLIST^CoatingEx:VMEMBER3");
    EXPECT_TRUE(logic->ChooseLocation(stale)) << "the chooser closes as after a choice";
    QString location = logic->GetCurrentReference(st20);
    const QString asked = location;
    EXPECT_FALSE(logic->Select(false, location, nullptr)) << "only shown: nothing was chosen";
    EXPECT_EQ(location, asked);

    int calls = 0;
    RegisterCoatings([&](TOpenRequest&) {
        ++calls;
        return false;  // open for another caller
    });
    logic->ChooseLocation(stale);
    bool waited = false;
    QMetaObject::invokeMethod(logic.get(), [&] {
        waited = logic->InSelection();
        logic->CloseQuery();
    }, Qt::QueuedConnection);
    location = at;
    EXPECT_FALSE(SelectWithin(true, location));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(waited) << "the window itself selects";
    EXPECT_EQ(location, at);
}

}  // namespace materials::catalogtest
