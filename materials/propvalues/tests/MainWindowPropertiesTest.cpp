// The main window's property panel as the properties frame: the values of the current object, the fourteen actions,
// the filter combo, and "Контексты...".

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/MainWindow.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelCast.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// Builds the catalogue main window over the demo data and follows one property value through its
// life there. The constructor loads the data before it creates the window, and the destructor
// closes the window before it resets the form manager. SelectMaterial makes a material with values
// current; the test takes that row count as its baseline, adds a value through the dialog and
// deletes it again. The commands run through the window's named actions, so their enabled and
// visible states are checked along the way.
class MainWindowPropertiesTest : public PropValuesFixture {
protected:
    MainWindowPropertiesTest() {
        // Without a user configuration every object of the trees shows, applicable or not.
        userConfig->deleteObject();
        // The inherited pointer is cleared along with its object, so nothing that reads it later
        // meets a deleted object.
        userConfig = nullptr;
        LoadDemoCatalog(*space);
        window.reset(CreateCatalogMainWindow(*system, &undo));
        window->resize(1100, 760);
        window->show();
        ProcessEvents();
    }
    ~MainWindowPropertiesTest() override {
        // Reset explicitly, because a member's own destructor runs only after this body and the
        // window would then outlive the form manager's Reset.
        window.reset();
        GetFormManager().Reset();
    }
    QAction* Action(const char* name) { return window->Logic().Action(QString::fromLatin1(name)); }
    // The first material of the material tree that has values of its own, selected as a click selects it.
    void SelectMaterial() {
        window->Logic().SetActiveTab(mtMaterial);
        TCatalogTreeModel& tree = window->Logic().Tree(mtMaterial);
        // Depth-first search in which a node is tested before its children; std::function lets the
        // lambda call itself. EnsureChildren comes before rowCount so that the rows counted are
        // those of a filled level. An invalid index means that nothing was found in the branch.
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
            tree.EnsureChildren(parent);
            for (int row = 0; row < tree.rowCount(parent); ++row) {
                const QModelIndex node = tree.index(row, 0, parent);
                om::Object* o = tree.ObjectAt(node);
                if (IsKindOf(o, u"Material") && o->list(u"propValue").count() > 0) return node;
                if (const QModelIndex below = find(node); below.isValid()) return below;
            }
            return {};
        };
        // The empty index stands for the invisible root, so the search starts with the top-level
        // nodes.
        const QModelIndex node = find({});
        ASSERT_TRUE(node.isValid()) << tree.rowCount() << " roots, attached " << tree.IsAttached();
        window->TreeView(mtMaterial)->setFocus();
        window->TreeView(mtMaterial)->setCurrentIndex(node);
        ProcessEvents();
        current = tree.ObjectAt(node);
    }

    TdmCommonUtils commonUtils;
    std::unique_ptr<TfrmClient> window;
    om::Object* current = nullptr;
};

TEST_F(MainWindowPropertiesTest, ThePanelListsTheValuesAndAddsOneInEditMode) {
    SelectMaterial();
    QTableView* grid = window->PropertyGrid();
    const int before = grid->model()->rowCount();
    EXPECT_GT(before, 0);
    auto* filters = window->findChild<QComboBox*>(QStringLiteral("cbPropertiesFilters"));
    ASSERT_NE(filters, nullptr);
    EXPECT_TRUE(filters->isVisible());
    EXPECT_EQ(filters->itemText(0), u"Все свойства"_qs);
    EXPECT_TRUE(Action("ActionContextManager")->isEnabled());
    // Outside edit mode the editing commands are hidden.
    grid->setFocus();
    ProcessEvents();
    EXPECT_FALSE(Action("ActionPropertiesInsert")->isVisible());
    // The same action is checked on both sides of this switch: hidden before it, enabled after it.
    // The grid gets the focus again before the second check.
    window->Logic().SetEditMode(true);
    grid->setFocus();
    ProcessEvents();
    ASSERT_TRUE(Action("ActionPropertiesInsert")->isEnabled());
    EXPECT_FALSE(Action("ActionPropertiesSelect")->isEnabled());
    om::Object* group = PropGroup(QStringLiteral("Прочие"), common);
    om::Object* note = Def(QStringLiteral("Примечание"), group, 2);
    // The script has to be in place before the action is triggered: the dialog runs modally inside
    // trigger(), and this lambda is what operates it.
    Script({[&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmPropValueEditor&>(d);
        dialog.Logic().SetPropDef(ModelCast<TPropDef>(note));
        auto* text = d.findChild<QLineEdit*>(QStringLiteral("edText"));
        EXPECT_NE(text, nullptr);
        if (text) text->setText(QStringLiteral("для сварных конструкций"));
        dialog.PressOk();
        EXPECT_TRUE(d.isVisible());  // continuous input
        Shot(d, QStringLiteral("PropValueEditorFromMainWindow"));
        // Rejected only closes the dialog. PressOk has already stored the value, which is why the
        // grid has one row more afterwards.
        return int(QDialog::Rejected);
    }});
    Action("ActionPropertiesInsert")->trigger();
    ProcessEvents();
    EXPECT_EQ(grid->model()->rowCount(), before + 1);
    Shot(*window, QStringLiteral("MainWindowProperties"));
    // The focused value is the new one: Update edits it, Delete removes it after the question.
    const QModelIndex focused = grid->currentIndex();
    ASSERT_TRUE(focused.isValid());
    EXPECT_EQ(LinkOf(window->Logic().PropertyValues().ObjectAt(focused.row()), u"propDef"), note);
    EXPECT_TRUE(Action("ActionPropertiesUpdate")->isEnabled());
    // Queued before the trigger, because the question is asked while the Delete action is still
    // running.
    boxes.Answer(idYes);
    Action("ActionPropertiesDelete")->trigger();
    ProcessEvents();
    EXPECT_EQ(grid->model()->rowCount(), before);
}

}  // namespace
}  // namespace materials::catalogtest
