// The main window's commands that make groups and materials through the wizards: where the new object goes, what
// the tree selects afterwards, and what the applicability filter hides.

#include "materials/catalog/MainWindow.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/wizards/tests/WizardsFixture.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelHelpers.h"

#include <QAction>
#include <QLabel>

namespace materials::catalogtest {
namespace {

TEST_F(CatalogWizardTest, NewGroupFromTheMainWindowGoesUnderTheNearestGroupAndIsSelected) {
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    TMainWindowLogic logic(*space);
    QAction* action = logic.Action(QStringLiteral("ActionNewTreeNode"));
    logic.SetActiveTab(mtMaterial);
    logic.ActiveControlChanged(ackMaterialTree);
    logic.SelectNode(mtMaterial, logic.Tree(mtMaterial).Locate(st20));
    EXPECT_FALSE(action->isVisible());
    logic.SetEditMode(true);
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->text(), QStringLiteral("Новая группа материалов..."));
    // Groups and materials open by class: their windows are registered.
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionUpdate"))->isEnabled());
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Конструкционные"));
        f.Logic().ActionNext();
        f.Logic().ActionNext();
    }});
    action->trigger();
    om::Object* selected = logic.GetNodeSubject(mtMaterial, logic.SelectedNode());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(TextOf(selected, u"name"), QStringLiteral("Конструкционные"));
    EXPECT_EQ(LinkOf(selected, u"partOf"), steels);
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionUpdate"))->isEnabled());
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionInform"))->isEnabled());
    // Nothing on the classifier tree.
    logic.SetActiveTab(mtLegacy);
    logic.ActiveControlChanged(ackLegacyTree);
    EXPECT_FALSE(action->isEnabled());
}

// With "Показать материалы с учетом применяемости" on, a new group has no applicable material and the filter would
// hide it: the tree lists it all the same, selected, so that the next "Новый материал..." goes into it; the status
// notice names the group and the mode. Rebuilding the tree (the mode switched) lets the filter hide it again.
TEST_F(CatalogWizardTest, ANewGroupTheApplicabilityFilterHidesIsShownSelectedAndNamed) {
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    om::Object* config = system->create(u"UserConfig");
    config->set(u"isCurrent", true);
    steels->set(u"options", qint32(8));
    st20->set(u"ability", qint32(1));
    TMainWindowLogic logic(*space);
    logic.SetActiveTab(mtMaterial);
    logic.ActiveControlChanged(ackMaterialTree);
    logic.ApplyAbilityMode(true);
    ASSERT_TRUE(logic.Tree(mtMaterial).Locate(st20).isValid());
    logic.SelectNode(mtMaterial, logic.Tree(mtMaterial).Locate(st20));
    logic.SetEditMode(true);
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Инструментальные"));
        f.Logic().ActionNext();
        f.Logic().ActionNext();
    }});
    logic.Action(QStringLiteral("ActionNewTreeNode"))->trigger();
    om::Object* made = nullptr;
    for (om::Object* part : steels->list(u"parts").items())
        if (TextOf(part, u"name") == QStringLiteral("Инструментальные")) made = part;
    ASSERT_NE(made, nullptr) << "the group was made";
    EXPECT_FALSE(made->get(u"visible").toBool()) << "the filter would hide it";
    const QModelIndex shown = logic.Tree(mtMaterial).Locate(made);
    ASSERT_TRUE(shown.isValid()) << "the tree lists the new group";
    EXPECT_EQ(logic.Tree(mtMaterial).ObjectAt(shown.parent()), steels);
    EXPECT_EQ(logic.GetNodeSubject(mtMaterial, logic.SelectedNode()), made) << "the selection is on the new group";
    EXPECT_TRUE(logic.Notice().contains(QStringLiteral("\"Инструментальные\""))) << logic.Notice().toStdString();
    EXPECT_TRUE(logic.Notice().contains(QStringLiteral("Показать материалы с учетом применяемости")))
        << logic.Notice().toStdString();
    // The next Ins makes the material in the new group, and the tree shows that one too.
    QAction* newLeaf = logic.Action(QStringLiteral("ActionNewTreeLeaf"));
    ASSERT_TRUE(newLeaf->isEnabled());
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("У8А"));
        f.Logic().ActionOK();
    }});
    newLeaf->trigger();
    om::Object* material = logic.GetNodeSubject(mtMaterial, logic.SelectedNode());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(TextOf(material, u"name"), QStringLiteral("У8А"));
    EXPECT_EQ(LinkOf(material, u"partOf"), made);
    logic.SelectNode(mtMaterial, logic.Tree(mtMaterial).Locate(steels));
    EXPECT_TRUE(logic.Notice().isEmpty());
    logic.ApplyAbilityMode(true);
    EXPECT_FALSE(logic.Tree(mtMaterial).Locate(made).isValid()) << "a tree built again filters as before";
}

// The notice of an object the tree does not show names the object and the mode that hides it; in a window as narrow
// as a small screen (1024 pixels) it goes on in a second line of the status bar instead of past the window's edge.
TEST_F(CatalogWizardTest, TheNoticeOfAHiddenObjectIsShownWholeInANarrowWindow) {
    om::Object* config = system->create(u"UserConfig");
    config->set(u"isCurrent", true);
    om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20 конструкционная качественная углеродистая"),
                             steels);
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(*system));
    window->resize(1024, 700);
    window->show();
    window->Logic().SetEditMode(true);
    ProcessEvents();
    config->set(u"abilityChecked", true);
    window->Logic().NoticeHidden(steel);
    ProcessEvents();
    auto* notice = window->findChild<QLabel*>(QStringLiteral("StatusNotice"));
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->text().contains(QStringLiteral("Показать материалы с учетом применяемости"))) << notice->text().toStdString();
    ASSERT_LE(window->width(), 1024);
    const QRect shown = QRect(notice->mapTo(window.get(), QPoint()), notice->size());
    EXPECT_TRUE(window->rect().contains(shown)) << "the notice reaches past the window's edge";
    // On as many lines as its width needs, each shown.
    EXPECT_TRUE(notice->wordWrap() ? notice->heightForWidth(notice->width()) <= notice->height()
                                   : notice->sizeHint().width() <= notice->width())
        << "the notice is cut: " << notice->width() << " x " << notice->height();
    window.reset();
    GetFormManager().Reset();
}

// "Новый материал..." of the main window runs the material wizard under the selected material's group and selects
// the new material; the processing tree has no leaf wizard here.
TEST_F(CatalogWizardTest, NewMaterialFromTheMainWindowGoesIntoTheSelectedGroupAndIsSelected) {
    om::Object* st20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    TMainWindowLogic logic(*space);
    QAction* action = logic.Action(QStringLiteral("ActionNewTreeLeaf"));
    logic.SetActiveTab(mtMaterial);
    logic.ActiveControlChanged(ackMaterialTree);
    logic.SelectNode(mtMaterial, logic.Tree(mtMaterial).Locate(st20));
    logic.SetEditMode(true);
    EXPECT_EQ(action->text(), QStringLiteral("Новый материал..."));
    ASSERT_TRUE(action->isEnabled());
    Script({[&](TStdWizardForm& f) {
        NameEdit(f)->setText(QStringLiteral("Сталь 40Х"));
        f.Logic().ActionOK();
    }});
    action->trigger();
    om::Object* selected = logic.GetNodeSubject(mtMaterial, logic.SelectedNode());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(TextOf(selected, u"name"), QStringLiteral("Сталь 40Х"));
    EXPECT_EQ(LinkOf(selected, u"partOf"), steels);
    logic.SetActiveTab(mtProcessing);
    logic.ActiveControlChanged(ackProcessingTree);
    EXPECT_FALSE(action->isEnabled());
}

}  // namespace
}  // namespace materials::catalogtest
