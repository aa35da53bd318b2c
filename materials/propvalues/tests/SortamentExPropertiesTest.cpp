// The properties frame over a sortament instance: a value of a designation property is changed in the instance
// wizard, on the row of its property, and not from a frame over the instance that wizard is editing.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/forms/WizardForm.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/propdefs/PropDefManagerLogic.h"
#include "materials/propvalues/PropertiesFrameView.h"
#include "materials/propvalues/tests/PropValuesFixture.h"

#include <QAction>
#include <QTableView>

namespace materials::catalogtest {
namespace {

// Builds a sortament instance whose name is composed by a designation pattern, shows it in a
// properties frame and changes its accuracy value through that frame. The change command opens the
// modal instance wizard, and a scripted handler works inside it while the outer Update call is
// still waiting. The handler asks the same frame again, checks that it refuses the designation
// value but still offers the plain one, then picks the second item and applies. The last checks
// run once Update has returned, on the instance and on the action state.
class SortamentExPropertiesTest : public PropValuesFixture {
protected:
    SortamentExPropertiesTest() {
        // The group's domain makes the accuracy a designation property. The note goes into a group
        // of the common domain, so the test has one value of each kind to compare.
        om::Object* group = PropGroup(QStringLiteral("Обозначения"), Domain(pdDesignation));
        accuracy = Def(QStringLiteral("Точность"), group, 1);
        first = Item(accuracy, QStringLiteral("А"));
        second = Item(accuracy, QStringLiteral("Б"));
        note = Def(QStringLiteral("Примечание"), PropGroup(QStringLiteral("Общие"), common), 2);
        // The TU document's pattern: the sortament's name, then the accuracy.
        om::Object* tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1-2013"),
                                  CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4));
        om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"),
                                     Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
        om::Object* pair = Pair(sortament, Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"),
                                                Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"))));
        pair->set(u"gost_TU", tu);
        om::Object* pattern = LinkOf(tu, u"designationPattern");
        // The loop runs over a copy of the list, because deleting a field can change the list
        // being walked. The pattern is then built from the two fields created below.
        for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
        om::Object* name = system->create(u"FieldDef");
        name->set(u"designationPattern", pattern);
        name->set(u"fieldType", qint32(0));
        name->set(u"expression", QStringLiteral("sortamentMaterial.sortament.name"));
        om::Object* field = system->create(u"FieldDef");
        field->set(u"designationPattern", pattern);
        field->set(u"fieldType", qint32(1));
        field->set(u"propDef", accuracy);
        // The prefix supplies the space between the two parts: "Круг", then " ", then "Б" gives
        // "Круг Б", the name expected at the end of the test.
        field->set(u"prefix", QStringLiteral(" "));
        auto* patternObject = ModelCast<TDesignationPattern>(pattern);
        // The name field stands before the accuracy field, the order in which their texts appear
        // in the expected name.
        ApplyPatternControl(patternObject, {{ModelCast<TFieldDef>(name), ModelCast<TFieldDef>(field)}, {}, {}, {}});
        RenumberDesignationFields(patternObject);
        instance = ModelCast<TSortamentEx>(Instance(pair, TypoSize(sortament, QStringLiteral("10")), QString()));
        instance->AddEnumPropValue(ModelCast<TPropDefEnumItem>(first));
        // The stored name is copied from the derived one after the accuracy "А" was added, so it
        // starts from a name derived with that value present.
        instance->set(u"name", instance->get(u"derivedName").toString());
        TPropValue* text = ModelCast<TPropValue>(system->create(u"PropValue"));
        text->set(u"propHavingObject", static_cast<om::Object*>(instance));
        text->set(u"propDef", note);
        text->set(u"formatType", qint32(4));
        text->set(u"textValue", QStringLiteral("калиброванный"));
    }

    // Passes over deleted values and returns the first one whose definition is the very same
    // object, or null when the instance has none.
    TPropValue* ValueOf(om::Object* propDef) {
        for (om::Object* v : instance->list(u"propValue").items())
            if (!v->isDeleted() && LinkOf(v, u"propDef") == propDef) return ModelCast<TPropValue>(v);
        return nullptr;
    }

    om::Object *accuracy = nullptr, *first = nullptr, *second = nullptr, *note = nullptr;
    TSortamentEx* instance = nullptr;
};

TEST_F(SortamentExPropertiesTest, ADesignationValueOpensTheInstanceWizardWhoseOwnInstanceRefusesIt) {
    TExpressionListModel list(*space, QStringLiteral("propValue"));
    QTableView grid;
    grid.setModel(&list);
    TPropertiesFrame frame(*space, grid, list);
    // The test picks actions by their position in this list, so a change of order in
    // BindFrameActions breaks the checks below.
    const QList<QAction*> actions = BindFrameActions(frame, grid);
    frame.SetAllowEdit(true);
    frame.SetActive(true);
    frame.SetPropHavingObject(instance);
    ProcessEvents();
    TPropValue* designation = ValueOf(accuracy);
    ASSERT_TRUE(designation);
    frame.Logic().SetSelection({designation});
    frame.Logic().SetFocused(designation);
    EXPECT_TRUE(actions[3]->isEnabled());   // change: through the instance wizard
    EXPECT_FALSE(actions[4]->isEnabled());  // delete: never a designation value
    EXPECT_FALSE(actions[5]->isEnabled());  // copy: neither

    // These start values are the opposite of what is expected, and the nested count starts at -1
    // instead of 0, so a handler that returns early cannot pass for a success.
    om::Object* focusedProperty = nullptr;
    bool refusedWhileRunning = false, otherValueStays = false;
    int nested = -1;
    Script({[&](QDialog& dialog) {
        auto* form = dynamic_cast<TStdWizardForm*>(&dialog);
        if (!form) return int(QDialog::Rejected);
        form->ShowAndStart();
        // The running wizard is looked up by name after the form has started. Without it the
        // dialog ends as rejected and the checks after Update fail.
        auto* wizard = static_cast<TSortamentExWizard*>(
            TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentExWizard")));
        if (!wizard) return int(QDialog::Rejected);
        focusedProperty = LinkOf(wizard->FocusedField(), u"propDef");
        // A frame over the edited instance (the wizard's properties page is one) refuses the designation value:
        // its action is off and the command opens nothing.
        frame.Logic().UpdateActions();
        refusedWhileRunning = !actions[3]->isEnabled();
        // The count is compared before and after, because the wizard itself is already included in
        // it. A difference of 0 means that the refused command opened no second dialog.
        const int before = modalCount;
        frame.Logic().Update();
        nested = modalCount - before;
        // Other values of the instance still change in their own dialog.
        frame.Logic().SetSelection({ValueOf(note)});
        frame.Logic().SetFocused(ValueOf(note));
        otherValueStays = actions[3]->isEnabled();
        // Selection and focus return to the accuracy, the value the outer Update was started on,
        // before the wizard applies.
        frame.Logic().SetSelection({designation});
        frame.Logic().SetFocused(designation);
        // The accuracy "Б" (after the empty entry and "А").
        const int row = wizard->Fields().IndexOf(wizard->FocusedField());
        wizard->Choose(row, 2);
        form->Logic().ActionOK();
        return dialog.result();
    }});
    const int opened = modalCount;
    frame.Logic().Update();
    // One dialog is allowed for the whole call. A nested one opened from the handler would count
    // here too and give opened + 2.
    EXPECT_EQ(modalCount, opened + 1);
    EXPECT_EQ(focusedProperty, accuracy);
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(otherValueStays);
    EXPECT_EQ(instance->GetEnumPropValue(ModelCast<TPropDef>(accuracy)), second);
    EXPECT_EQ(instance->name(), QStringLiteral("Круг Б"));
    // The wizard is gone: the frame offers the change again.
    frame.Logic().SetFocused(ValueOf(accuracy));
    EXPECT_TRUE(actions[3]->isEnabled());
}

}  // namespace
}  // namespace materials::catalogtest
