// The codification setup through its logic: the template items' order, their deletion and addition, the lists
// shown; the element editors' choices; and the window's picture.

#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationBinding.h"
#include "materials/modules/codification/CodificationWindows.h"
#include "materials/modules/codification/CodificationEditors.h"
#include "materials/modules/codification/CodificationSetup.h"
#include "materials/modules/codification/tests/CodificationFixture.h"

#include <QTabWidget>
#include <QTableView>

namespace materials::modulestest {
namespace {

class CodificationSetupTest : public CodificationFixture {
protected:
    CodificationSetupTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        // The set is built on the space's extensions, so what is installed in it can be found
        // through the space as long as the set lives.
        codification = std::make_unique<TExtensionSet>(space->Extensions());
        InstallCodificationWindows(*codification);
        // The windows the codification's windows open, as registered; tests replace some of them.
        registered = space->Extensions().First<TCodificationWindows>();
        attribute = Attribute(ctMaterial, QStringLiteral("Марка"));
        a = Table(attribute, QStringLiteral("A"), 2);
        b = Table(attribute, QStringLiteral("B"), 2);
        c = Table(attribute, QStringLiteral("C"), 2);
        three = Template(QStringLiteral("Три"), {a, b, c}, false);
    }
    // The extension set and the undo manager are members of this class and die before the base
    // fixture does. The space outlives them, so it has to let go of both here.
    ~CodificationSetupTest() override {
        codification.reset();
        space->SetUndoManager(nullptr);
    }
    // The setup with the template's items listed and the row of the item focused.
    void Focus(TCodificationSetupLogic& setup, TCodificationTemplateItem* item) {
        // The template is focused first because the list of items follows it; looking up the
        // item's row before that would search the wrong list.
        setup.SetFocusedRow(slTemplates, setup.List(slTemplates).IndexOf(three));
        setup.SetFocusedList(slTemplateItems);
        setup.SetFocusedRow(slTemplateItems, setup.List(slTemplateItems).IndexOf(item));
    }
    // Reads the positions in template order, so a gap left by an edit shows up: {0, 2} would mean
    // that a deleted middle item was not followed by renumbering.
    std::vector<int> Numbers() {
        std::vector<int> numbers;
        for (TCodificationTemplateItem* item : OrderedTemplateItems(three)) numbers.push_back(item->num());
        return numbers;
    }

    TUndoManager undo{QStringLiteral("Dummy")};
    std::unique_ptr<TExtensionSet> codification;
    // Borrowed from the extensions, not owned. Tests replace its hooks, such as Setup.Delete, to
    // answer without a window.
    TCodificationWindows* registered = nullptr;
    TCodificationAttribute* attribute = nullptr;
    TCodificationTable* a = nullptr;
    TCodificationTable* b = nullptr;
    TCodificationTable* c = nullptr;
    TCodificationTemplate* three = nullptr;
};

TEST_F(CodificationSetupTest, TheFirstItemCannotGoUpNorTheLastDownAndAMoveSwapsPositions) {
    TCodificationSetupLogic setup(*space);
    // A snapshot of the order before the move: items[2] goes on meaning the item of table C after
    // its position has changed.
    const std::vector<TCodificationTemplateItem*> items = OrderedTemplateItems(three);
    Focus(setup, items[0]);
    EXPECT_FALSE(setup.Action(QStringLiteral("ActionMoveUp"))->isEnabled());
    EXPECT_TRUE(setup.Action(QStringLiteral("ActionMoveDown"))->isEnabled());
    Focus(setup, items[2]);
    EXPECT_TRUE(setup.Action(QStringLiteral("ActionMoveUp"))->isEnabled());
    EXPECT_FALSE(setup.Action(QStringLiteral("ActionMoveDown"))->isEnabled());
    // Acts on the focused item, C. A, B, C at 0, 1, 2 become A, C, B, so C now holds 1 and B holds
    // 2.
    setup.MoveItem(-1);
    EXPECT_EQ(items[2]->num(), 1);
    EXPECT_EQ(items[1]->num(), 2);
}

TEST_F(CodificationSetupTest, DeletingTheMiddleItemRenumbersAndANewItemLandsLast) {
    TCodificationSetupLogic setup(*space);
    const std::vector<TCodificationTemplateItem*> items = OrderedTemplateItems(three);
    // Deletes without a window or a question. Returning true tells the setup that the element is
    // gone and the rest can be renumbered.
    registered->Setup.Delete = [](TCatalogSpace&, om::Object* element) {
        element->deleteObject();
        return true;
    };
    Focus(setup, items[1]);
    setup.DeleteItem();
    // The remaining items held 0 and 2; the second has moved down to close the gap.
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1}));
    // Focused on the first item, the new one still takes the last position.
    Focus(setup, items[0]);
    registered->Setup.TemplateItem = [this](TCatalogSpace&, int, om::Object* codeTemplate, om::Object*) -> om::Object* {
        TCodificationTemplateItem* item = ModelCast<TCodificationTemplate>(codeTemplate)->items().AddNew();
        // A number far from the real positions: the 2 expected below can then come from the setup
        // alone and not from this hook.
        item->setNum(-999);
        return item;
    };
    setup.NewItem();
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
    // The two older items have tables, so a missing table proves that the last one is the new
    // item.
    EXPECT_EQ(OrderedTemplateItems(three).back()->codificationTable(), nullptr);
}

TEST_F(CodificationSetupTest, ATypoSizeItemLinksTheTypoSizeCodesOfTheTemplatesInstances) {
    TCodificationGroup* group = CodeGroup(QStringLiteral("G"), QStringLiteral("Группа"), nullptr, three);
    TSortamentEx* instance = InstanceOf(SortamentOf(QStringLiteral("Круг"), false), QStringLiteral("10"));
    SetTypoSizeCode(instance->typoSizeValue(), QStringLiteral("21"));
    // Coded while the template has no typo-size item, so the code "21" is not linked yet. NewItem
    // has to make that link.
    TCodificationObject* coded = Coded(instance, group);
    registered->Setup.TemplateItem = [](TCatalogSpace&, int, om::Object* codeTemplate, om::Object*) -> om::Object* {
        return ModelCast<TCodificationTemplate>(codeTemplate)->items().AddNew();
    };
    TCodificationSetupLogic setup(*space);
    Focus(setup, nullptr);
    setup.NewItem();
    // A, B and C have no codes and give three placeholders of width 2; the new item adds the
    // instance's "21".
    EXPECT_EQ(coded->delimitedCode(), QStringLiteral("??.??.??.21"));
}

TEST_F(CodificationSetupTest, EmptyValuesAreNotListed) {
    Value(attribute, QStringLiteral("Горячекатаная"));
    TCodificationSetupLogic setup(*space);
    setup.SetFocusedRow(slAttributes, setup.List(slAttributes).IndexOf(attribute));
    // The attribute's own empty value is not listed.
    EXPECT_EQ(attribute->items().Count(), 2);
    EXPECT_EQ(setup.List(slAttributeValues).Count(), 1);
}

TEST_F(CodificationSetupTest, AnItemOffersTheTablesNoOtherItemUsesAndOneTypoSizeItemAtMost) {
    TCodificationTable* d = Table(attribute, QStringLiteral("D"), 3);
    const std::vector<TCodificationTemplateItem*> items = OrderedTemplateItems(three);
    // The number changes what is offered: 0 gives the free table D, 1 adds the item's own table B
    // to it, and 2 leaves B alone.
    EXPECT_EQ(TemplateItemTables(*space, 0, three, nullptr), (std::vector<om::Object*>{d}));
    EXPECT_EQ(TemplateItemTables(*space, 1, three, items[1]), (std::vector<om::Object*>{b, d}));
    EXPECT_EQ(TemplateItemTables(*space, 2, three, items[1]), (std::vector<om::Object*>{b}));
    EXPECT_TRUE(TypoSizeItemAllowed(0, three, nullptr));
    // Added without a table, this counts as the template's typo-size item. A second one is refused
    // from here on, while the existing one may stay what it is under 1.
    TCodificationTemplateItem* typoSize = three->items().AddNew();
    EXPECT_FALSE(TypoSizeItemAllowed(0, three, nullptr));
    EXPECT_TRUE(TypoSizeItemAllowed(1, three, typoSize));
    EXPECT_FALSE(TypoSizeItemAllowed(2, three, typoSize));
}

TEST_F(CodificationSetupTest, AClosedSetupWithChangesAsksAndNoKeepsItOpen) {
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    TCodificationSetupLogic setup(*space);
    setup.Start();
    // Renamed after Start, so the change belongs to the run that CloseQuery can take back.
    a->setName(QStringLiteral("A2"));
    // The question is whether to give up the changes, so "no" keeps both the changes and the
    // window.
    boxes.Answer(idNo);
    EXPECT_FALSE(setup.CloseQuery());
    EXPECT_TRUE(setup.Running());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Отказываетесь от внесенных изменений?"));
    // "Yes" closes the setup and undoes the rename, which is why the table is called "A" again.
    boxes.Answer(idYes);
    EXPECT_TRUE(setup.CloseQuery());
    EXPECT_EQ(a->name(), QStringLiteral("A"));
}

TEST_F(CodificationSetupTest, TheSetupWindowShowsItsPages) {
    // This function stands in for the dialog's modal loop: it has to show the window, let events
    // run, close the window and return the result itself.
    TModalRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        CatalogFixture::ProcessEvents();
        auto& window = dynamic_cast<TfrmCodificationSetup&>(dialog);
        window.resize(760, 500);
        window.Pages()->setCurrentIndex(2);
        // Events run once more after the page change, so that the picture shows the new page laid
        // out.
        CatalogFixture::ProcessEvents();
        window.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/codification-setup.png"));
        EXPECT_EQ(window.Logic().List(slTemplates).Count(), 1);
        window.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ShowCodificationSetup(*space), int(QDialog::Rejected));
}

}  // namespace
}  // namespace materials::modulestest
