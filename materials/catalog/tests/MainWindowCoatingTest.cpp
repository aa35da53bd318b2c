// The main window's coatings commands: disabled until the module is installed, then "Покрытия" opens it choosing
// as the window does, and "Показать в" -> "Покрытия" at the selected material or group.

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/tests/CatalogFixture.h"

namespace materials::catalogtest {

class MainWindowCoatingTest : public CatalogFixture {
protected:
    MainWindowCoatingTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        logic = std::make_unique<TMainWindowLogic>(*space);
    }
    ~MainWindowCoatingTest() override { MainWindowHooks() = saved; }
    void Select(om::Object* object) {
        logic->SetActiveTab(mtMaterial);
        logic->ActiveControlChanged(ackMaterialTree);
        logic->SelectNode(mtMaterial, logic->Tree(mtMaterial).Locate(object));
    }

    const TMainWindowHooks saved = MainWindowHooks();
    om::Object* steels = nullptr;
    om::Object* st20 = nullptr;
    std::unique_ptr<TMainWindowLogic> logic;
};

TEST_F(MainWindowCoatingTest, TheCoatingCommandsOpenTheModuleOnceItIsInstalled) {
    MainWindowHooks().ShowCoatingModule = nullptr;
    Select(st20);
    QAction* coating = logic->Action(QStringLiteral("ActionCoating"));
    QAction* showAt = logic->Action(QStringLiteral("ActionShowAtToolCoating"));
    EXPECT_FALSE(coating->isEnabled());
    EXPECT_FALSE(showAt->isEnabled());

    struct Call {
        om::Object* start;
        bool select;
        bool navigates;
    };
    std::vector<Call> calls;
    MainWindowHooks().ShowCoatingModule = [&](TCatalogSpace& s, om::Object* start, bool select,
                                             std::function<bool(const QString&)> navigate, std::function<bool()>) {
        EXPECT_EQ(&s, space.get());
        calls.push_back({start, select, bool(navigate)});
    };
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

}  // namespace materials::catalogtest
