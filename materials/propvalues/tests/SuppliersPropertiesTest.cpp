// The suppliers window with the property-value windows installed: its property panel is the properties frame
// (values added in edit mode, only suppliers' values pasted), and "Свойства производителей/поставщиков..." opens
// the definition manager on the suppliers' page.

#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/model/ModelCast.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTabWidget>

namespace materials::catalogtest {
namespace {

// Shows one supplier in the suppliers window and works through the actions of its property panel.
// One test adds a value in edit mode through the scripted value dialog, then uses that value and
// one of the common domain to check when pasting is offered. The other opens the definition
// manager and reads its settings from inside the modal dialog. Both start from the constructor's
// state: supplier shown, focus on the properties, frame active, edit mode not yet switched on by
// the test.
class SuppliersPropertiesTest : public PropValuesFixture {
protected:
    SuppliersPropertiesTest() {
        suppliers = Domain(pdSupplier);
        om::Object* plants = Group(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
        mmk = Leaf(QStringLiteral("Supplier"), QStringLiteral("ММК"), plants);
        window = std::make_unique<TfrmSuppliers>(*space);
        window->resize(895, 668);
        window->show();
        ProcessEvents();
        window->Logic().ShowObject(mmk);
        // The property grid has the focus.
        window->Logic().SetFocusKind(sfProperties);
        window->PropertiesFrame()->SetActive(true);
    }
    // The window is destroyed here, while the members of this class and of the base fixture, whose
    // space it was built on, still exist.
    ~SuppliersPropertiesTest() override { window.reset(); }
    // Finds an action by its object name and returns null when the window has none. The test
    // relies on that null to show that the analogs action is absent.
    QAction* PropertyAction(const char* name) {
        for (QAction* a : window->PropertyActions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }

    std::unique_ptr<TfrmSuppliers> window;
    om::Object* suppliers = nullptr;
    om::Object* mmk = nullptr;
};

TEST_F(SuppliersPropertiesTest, AValueIsAddedToTheSupplierInEditModeAndOnlySuppliersValuesArePasted) {
    ASSERT_NE(window->PropertiesFrame(), nullptr);
    EXPECT_EQ(window->PropertyActions().size(), 13);
    EXPECT_EQ(PropertyAction("ActionPropertiesAnalogs"), nullptr);
    EXPECT_FALSE(PropertyAction("ActionPropertiesInsert")->isVisible());
    window->Logic().SetEditMode(true);
    // The frame is activated again after the mode changed and before the action's state is read;
    // the clipboard checks below follow the same order.
    window->PropertiesFrame()->SetActive(true);
    QAction* insert = PropertyAction("ActionPropertiesInsert");
    ASSERT_TRUE(insert->isEnabled());
    om::Object* note = Def(QStringLiteral("Сертификат"), PropGroup(QStringLiteral("Документы"), suppliers), 2);
    // The value has to come from PressOk, since the handler itself returns Rejected. The
    // definition is set before the text field is looked for, and the text is filled in only if
    // that field exists.
    Script({[&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmPropValueEditor&>(d);
        dialog.Logic().SetPropDef(ModelCast<TPropDef>(note));
        if (auto* text = d.findChild<QLineEdit*>(QStringLiteral("edText"))) text->setText(QStringLiteral("ISO 9001"));
        dialog.PressOk();
        return int(QDialog::Rejected);
    }});
    insert->trigger();
    ProcessEvents();
    ASSERT_EQ(window->PropertyGrid()->model()->rowCount(), 1);
    // The count is checked before the first element is taken, so an empty list fails the next
    // assertion instead of being read at index 0.
    om::Object* value = mmk->list(u"propValue").count() > 0 ? mmk->list(u"propValue").at(0) : nullptr;
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(LinkOf(value, u"propDef"), note);
    EXPECT_EQ(undo.Level(), 0);

    // A value of the common domain on the clipboard cannot be pasted onto a supplier; one of a supplier can.
    om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"),
                             Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали")));
    // This local hides the fixture's domain of the same name, which is why the next line reaches
    // it through this->common.
    om::Object* common = system->create(u"PropValue");
    common->set(u"propDef", Def(QStringLiteral("Плотность"), PropGroup(QStringLiteral("Физические"), this->common), 2));
    common->set(u"propHavingObject", steel);
    GetClipBoard().Attach(system.get());
    GetClipBoard().AddObject(common);
    window->PropertiesFrame()->SetActive(true);
    EXPECT_FALSE(PropertyAction("ActionPropertiesPaste")->isEnabled());
    // The clipboard is not cleared in between, so this checks the state after the supplier's value
    // was added on top of the common one.
    GetClipBoard().AddObject(value);
    window->PropertiesFrame()->SetActive(true);
    EXPECT_TRUE(PropertyAction("ActionPropertiesPaste")->isEnabled());
    // The clipboard is reached through a global accessor, so it is emptied and detached before the
    // fixture's system goes away.
    GetClipBoard().Clear();
    GetClipBoard().Detach(system.get());
    Shot(*window, QStringLiteral("SuppliersProperties"));
}

TEST_F(SuppliersPropertiesTest, TheDefinitionsOfSuppliersOpenOnTheirOwnPage) {
    QAction* propDefs = window->Logic().Action(QStringLiteral("ActionPropDefs"));
    window->Logic().UpdateActionStates();
    ASSERT_TRUE(propDefs->isEnabled());
    // Each start value differs from the expected result, so the checks fail if the dialog never
    // opens and the handler does not run.
    bool onlySuppliers = false, editable = true;
    int help = 0;
    Script({[&](QDialog& d) {
        auto& manager = dynamic_cast<TfrmPropDefManager&>(d);
        // A visible suppliers' page together with a page count of 1 proves that no other page is
        // shown.
        onlySuppliers = manager.Logic().PageVisible(pdSupplier) && manager.Logic().VisiblePageCount() == 1;
        editable = manager.Logic().Settings().Editable;
        help = manager.Logic().Settings().HelpKind;
        return int(QDialog::Rejected);
    }});
    propDefs->trigger();
    EXPECT_EQ(modalCount, 1);
    EXPECT_TRUE(onlySuppliers);
    EXPECT_FALSE(editable);
    EXPECT_EQ(help, 2);
}

}  // namespace
}  // namespace materials::catalogtest
