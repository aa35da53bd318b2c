/*
 * Drives the search panel of the browser window: a test opens the window, opens the panel with
 * mFindClick, sets the context, kind and text on the FindFrame and runs Find, which has finished
 * when it returns. The hits are read back from SR() by name, and the main form offers the same
 * hits in SRList, from where a double click goes to the class. The panel's options live in the
 * user settings, so they outlast a window and have to be written before it opens. The condition
 * editor and the message boxes hold up the call that shows them, so their scripts and answers are
 * set up first.
 */
#include "quillon/ui/FindFrame.h"
#include "quillon/ui/FindWidgets.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/component/TypesManager.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The browser window with its search panel open, over the stand-in linked in.
class UiFindTest : public testing::BrowserTest {
protected:
    // Each window of a test loads the catalog afresh.
    MainForm& open() {
        connection.NeedReload = true;
        return OpenBrowser();
    }
    // mFindClick is a toggle, so this may be called only while the panel is closed; a second call
    // would close it and fail the expectation. The frame returned belongs to the window and must
    // not be used once state.GUI has been reset.
    FindFrame& openFind(MainForm& main) {
        main.mFindClick();
        EXPECT_TRUE(main.Controls().Visible(QStringLiteral("pnFind")));
        return *main.Find();
    }
    // Copies the names in the order SR() holds them, so a list taken here can be checked for
    // sorting and stays as it was when a later Find changes the results.
    static QStringList found(const FindFrame& frame) {
        QStringList names;
        for (const auto& [name, node] : frame.SR())
            names.append(name);
        return names;
    }
    // SetDesPartType takes a position in the offered list, not a type code, so the code has to be
    // looked up. The list changes with the context: look up after SetFindWhere and again after
    // each change. -1 means that the type is not offered.
    int partTypeItem(const FindFrame& frame, int code) {
        for (int i = 0; i < int(frame.DesPartTypes().size()); ++i)
            if (frame.DesPartTypes()[std::size_t(i)].second == code)
                return i;
        return -1;
    }
    // Answers the message boxes from its answers list and records each in boxes. The records pile
    // up during a test, so they are cleared before a step that compares all of them.
    testing::ScriptedMessages messages;
};

TEST_F(UiFindTest, StoredOptionsAreTakenIntoRangeAndTheKindSetsTheHeight) {
    struct Case {
        int context, type, partType;
        int wantContext, wantType;
    };
    // The expected values agree with a remainder, not with a cut at the nearest end: for the
    // rule's three values -1 becomes 2 and 4 becomes 1. For the two contexts 5 becomes 1 and -2
    // becomes 0, and values already in range stay.
    for (const Case& c : {Case{5, -1, 0, 1, 2}, Case{0, 1, 3, 0, 1}, Case{-2, 4, -1, 0, 1}}) {
        const SettingsStore store = SettingsStore::User();
        SettingsStore(store).WriteInteger(QLatin1String(kClientSettingsKey), QLatin1String(kFindContextValue), c.context);
        SettingsStore(store).WriteInteger(QLatin1String(kClientSettingsKey), QLatin1String(kFindTypeValue), c.type);
        SettingsStore(store).WriteInteger(QLatin1String(kClientSettingsKey), QLatin1String(kDesPartTypeValue), c.partType);
        MainForm& main = open();
        FindFrame& frame = openFind(main);
        EXPECT_EQ(frame.FindWhere(), c.wantContext) << c.context;
        EXPECT_EQ(frame.FindWordsRule(), c.wantType) << c.type;
        // Only the range is checked, because the number of offered types depends on the selected
        // folder. The max with 1 lets position 0 pass even when the list is empty.
        EXPECT_GE(frame.DesPartType(), 0);
        EXPECT_LT(frame.DesPartType(), std::max<int>(1, int(frame.DesPartTypes().size())));
        // Closes this window, so that the next turn opens a new one that reads the values written
        // for it. main and frame are dangling from here on.
        state.GUI.reset();
    }
    // A missing value keeps the defaults and is logged.
    SettingsStore::User().DeleteKey(QLatin1String(kClientSettingsKey));
    MainForm& main = open();
    FindFrame& frame = openFind(main);
    EXPECT_EQ(frame.FindWhere(), FindFrame::ctxSelectedFolder);
    EXPECT_EQ(frame.FindWordsRule(), 2);
    EXPECT_FALSE(testing::SessionLogLinesWith(QStringLiteral("Error in GetLastSelectedSearchOptions: ")).isEmpty());
    // A change of the context or rule is stored.
    frame.SetFindWordsRule(0);
    // The fallback -7 is no rule at all, so an entry that was never written can't pass for the
    // stored 0.
    EXPECT_EQ(SettingsStore::User().ReadInteger(QLatin1String(kClientSettingsKey), QLatin1String(kFindTypeValue), -7), 0);

    EXPECT_EQ(frame.Kind(), FindFrame::byName);
    EXPECT_EQ(frame.FrameHeight(), 148);
    // The kind decides which of the two panels is shown, and the frame grows from 148 to 192 for
    // the attribute conditions. Going back to byName below must undo it.
    frame.SetKind(FindFrame::byAttrs);
    EXPECT_EQ(frame.FrameHeight(), 192);
    EXPECT_TRUE(frame.Controls().Visible(QStringLiteral("pnSearchByAttrs")));
    EXPECT_FALSE(frame.Controls().Visible(QStringLiteral("pnSimpleSearch")));
    EXPECT_FALSE(frame.Controls().Checked(QStringLiteral("rbFindByName")));
    frame.SetKind(FindFrame::byName);
    EXPECT_EQ(frame.FrameHeight(), 148);
    // The whole storage offers every class type of the catalog's types.
    frame.SetFindWhere(FindFrame::ctxStorage);
    EXPECT_EQ(int(frame.DesPartTypes().size()), Content::GetTypesManager(state).ClassCount());
    // The selected folder of bolts offers bolts and "no type" only.
    main.SelectNode(main.FindNodeByOID(QStringLiteral("FLD_BOLTS")));

    // The node is selected before the context is switched, so FLD_BOLTS is already the selected
    // folder when the list of types is made for it.
    frame.SetFindWhere(FindFrame::ctxSelectedFolder);
    QStringList names;
    for (const auto& [name, code] : frame.DesPartTypes())
        names.append(name);
    EXPECT_EQ(names, QStringList({"<Любое изделие>", "Болт"}));
    // F3 closes the panel again.
    main.mFindClick();
    EXPECT_FALSE(main.Controls().Visible(QStringLiteral("pnFind")));
}

TEST_F(UiFindTest, ANameOrMaskSearchFindsTheBoltAndADoubleClickGoesToIt) {
    MainForm& main = open();
    FindFrame& frame = openFind(main);
    frame.SetFindWhere(FindFrame::ctxStorage);
    frame.SetKind(FindFrame::byDesignation);
    // 1 is the code of the type "Болт", the same that the attribute rows in the last test carry.
    // The context is already set, so the position found stays valid for SetDesPartType.
    const int bolt = partTypeItem(frame, 1);
    ASSERT_GE(bolt, 0);
    frame.SetDesPartType(bolt);
    frame.DesMask = QStringLiteral("*7798*");
    std::vector<std::pair<bool, bool>> buttons;
    // Find doesn't return until the search is over, so the state of the buttons during it can be
    // seen only from inside the progress signal. Each report adds one pair: cancel visible, find
    // visible.
    QObject::connect(&frame, &FindFrame::ProgressChanged, [&] {
        buttons.emplace_back(frame.Controls().Visible(QStringLiteral("btnCancelSearch")),
                             frame.Controls().Visible(QStringLiteral("btnFind")));
    });
    frame.Find();
    EXPECT_EQ(found(frame), QStringList({"Болт ГОСТ 7798-70"}));
    // Without this the loop below would pass on an empty vector, with no report having come at
    // all.
    ASSERT_FALSE(buttons.empty());
    for (const auto& [cancel, find] : buttons) {
        EXPECT_TRUE(cancel);
        EXPECT_FALSE(find);
    }
    EXPECT_FALSE(frame.Controls().Visible(QStringLiteral("btnCancelSearch")));
    EXPECT_TRUE(frame.Controls().Visible(QStringLiteral("btnFind")));
    EXPECT_EQ(frame.Controls().Text(QStringLiteral("lbTotalFind")), "Найдено изделий: 1");
    // The main form's list must hold the same single hit as the frame; the double click at the end
    // of the test works on this list.
    ASSERT_EQ(main.SRList().Count(), 1);
    EXPECT_EQ(main.SRList().Item(0).Caption, "Болт ГОСТ 7798-70");

    // Name search: every word, any word; the list is sorted.
    frame.SetKind(FindFrame::byName);
    // Rule 1 takes a name with any of the words, rule 0 only one with all of them. "7798" alone
    // brings in the bolt and "гайка" adds the nuts, hence more than one hit; no name holds both,
    // so the same text under rule 0 finds nothing.
    frame.SetFindWordsRule(1);
    frame.SimpleSearch = QStringLiteral("7798 гайка");
    frame.Find();
    const QStringList any = found(frame);
    EXPECT_TRUE(any.contains(QStringLiteral("Болт ГОСТ 7798-70"))) << any.join('|').toStdString();
    EXPECT_GT(any.size(), 1);
    QStringList sorted = any;
    // The expected order ignores case, so a change of the comparison used for the results has to
    // be made here too.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(any, sorted);
    frame.SetFindWordsRule(0);
    frame.Find();
    EXPECT_TRUE(found(frame).isEmpty());

    // Cancelling keeps what was found before.
    frame.SetFindWordsRule(1);
    frame.SimpleSearch = QStringLiteral("ГОСТ");
    int calls = 0;
    const auto stop = QObject::connect(&frame, &FindFrame::ProgressChanged, [&] {
        // Cancel is called while Find is still running further up the stack, as a click on the
        // cancel button would do it. Find must notice the request and return by itself.
        if (++calls == 3)
            frame.Cancel();
    });
    frame.Find();
    QObject::disconnect(stop);
    // The third report came after the first class: the scan ended there.
    EXPECT_EQ(frame.ProgressPosition(), 0);
    // A maximum above 1 shows that more classes were waiting, so at most one hit means that the
    // scan was cut short and not that it ran out of classes.
    EXPECT_GT(frame.ProgressMax(), 1);
    EXPECT_LE(found(frame).size(), 1);

    // The found bolt opens at its class.
    frame.SetKind(FindFrame::byDesignation);
    // The type and the mask "*7798*" set at the start of the test still stand, so going back to
    // this kind is enough to find the single bolt again.
    frame.Find();
    ASSERT_EQ(main.SRList().Count(), 1);
    // The double click handler gets no row of its own, so the hit is selected first, as the first
    // click of a real double click would do.
    main.SRSelection().select(main.SRList().index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    main.SRListDblClick();
    EXPECT_FALSE(main.Controls().Visible(QStringLiteral("pnFind")));
    EXPECT_FALSE(main.Controls().Checked(QStringLiteral("tbFind")));
    ASSERT_NE(main.InstantizedNode(), nullptr);
    EXPECT_EQ(main.InstantizedNode()->Node->OID(), "CLS_BOLT_GOST7798");
    EXPECT_EQ(main.CurrentPage(), MainForm::kPageParams);
}

TEST_F(UiFindTest, EnterInTheSearchTextStartsTheSearchOnTheScreen) {
    MainForm& main = open();
    openFind(main);
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->show();
    // The widgets are looked up by object name, so renaming one in the window makes these lookups
    // return null.
    auto* text = window->findChild<QLineEdit*>(QStringLiteral("teSimpleSearch"));
    ASSERT_NE(text, nullptr);
    // Searches the whole storage, so that the result doesn't depend on which folder the tree has
    // selected.
    main.Find()->SetFindWhere(FindFrame::ctxStorage);
    QTest::keyClicks(text, QStringLiteral("7798"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(found(*main.Find()), QStringList({"Болт ГОСТ 7798-70"}));
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/SearchFrame.png")));
    auto* attrs = window->findChild<QWidget*>(QStringLiteral("rbFindByAttrs"));
    ASSERT_NE(attrs, nullptr);
    // A real click has to reach the logic and come back to the widgets: Kind changes, and the
    // frame on the screen takes the height of 192 that FrameHeight gives for this kind.
    QTest::mouseClick(attrs, Qt::LeftButton);
    EXPECT_EQ(main.Find()->Kind(), FindFrame::byAttrs);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("frFind"))->height(), 192);
    // Lets the pending layout and paint events run, so that the picture shows the attribute panel
    // at its new size.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/SearchByAttributes.png")));
    window->hide();
}

TEST_F(UiFindTest, TheConditionEditorOffersKeyAttributesAndTheFrameKeepsTheConditions) {
    // A key attribute type 0 and one of 100 and above, besides the numeric ones of the catalog.
    catalog().attrTypes.push_back({1, QStringLiteral("Болт"), 0, QStringLiteral("Исполнение"), 2, 1});
    catalog().attrTypes.push_back({1, QStringLiteral("Болт"), 120, QStringLiteral("Покрытие"), 2, 1});
    // The window is opened only after the rows are added, because the catalog is loaded on
    // opening.
    MainForm& main = open();
    FindFrame& frame = openFind(main);
    frame.SetFindWhere(FindFrame::ctxStorage);
    frame.SetKind(FindFrame::byAttrs);
    // No active condition: the warning, and no search.
    frame.Find();
    ASSERT_EQ(messages.Texts(), QStringList({"Не заданы условия поиска."}));
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(frame.Controls().Enabled(QStringLiteral("tbEditSC")));

    UIForms* forms = FormsOf(&state);
    // AddCondition returns only when the editor is closed, so the script is set up beforehand. Its
    // condition is polled until the form exists and is showing, and its action then runs inside
    // the dialog.
    testing::UserScript user;
    user.When([&] { return forms->AddFindCondFormLogic() && forms->AddFindCondFormLogic()->IsShowing(); },
              [&] {
                  AddFindCondForm& editor = *forms->AddFindCondFormLogic();
                  EXPECT_EQ(editor.CurrentFolderText(), "Атрибуты изделий в контексте \"Хранилище\":");
                  int boltRow = -1;
                  for (int i = 0; i < int(editor.Rows().size()); ++i)
                      if (editor.Rows()[std::size_t(i)].name == QStringLiteral("Болт"))
                          boltRow = i;
                  // ASSERT leaves only this lambda, not the test. Without the cancel the editor
                  // would stay open and AddCondition would never return.
                  if (boltRow < 0)
                      editor.btCancelClick();
                  ASSERT_GE(boltRow, 0);
                  const auto& attrs = editor.Rows()[std::size_t(boltRow)].attrs;
                  QStringList names;
                  // names keeps the order of attrs, so a position in names also serves as the
                  // attribute index for Select.
                  for (const auto& attr : attrs)
                      names.append(attr.name);
                  EXPECT_EQ(names, QStringList({"Диаметр резьбы", "Длина резьбы", "Длина стержня", "Исполнение", "Покрытие",
                                                "Шаг резьбы"}));
                  // Identifiers 0 and 100 and above compare texts, 1-99 numbers.
                  const std::pair<const char*, AddFindCondForm::Panel> panels[] = {
                      {"Исполнение", AddFindCondForm::pnStringCondition},
                      {"Покрытие", AddFindCondForm::pnStringCondition},
                      {"Диаметр резьбы", AddFindCondForm::pnIntCondition}};
                  for (const auto& [name, panel] : panels) {
                      editor.Select(boltRow, int(names.indexOf(QString::fromUtf8(name))));
                      EXPECT_EQ(editor.VisiblePanel(), panel) << name;
                  }
                  // -1 selects the type without an attribute: there is nothing to compare, so no
                  // panel is shown and OK is off.
                  editor.Select(boltRow, -1);
                  EXPECT_EQ(editor.VisiblePanel(), AddFindCondForm::pnNone);
                  EXPECT_FALSE(editor.OKEnabled());
                  editor.Select(boltRow, int(names.indexOf(QStringLiteral("Покрытие"))));
                  EXPECT_EQ(editor.PanelAttrName(), "(Болт) Покрытие");
                  EXPECT_FALSE(editor.OKEnabled());
                  editor.SetConditionIndex(2);
                  editor.SetStrVal(QStringLiteral("Ц9"));
                  EXPECT_TRUE(editor.OKEnabled());
                  EXPECT_EQ(editor.GetVisibleBoolCondition(), bcEqualStr);
                  editor.Select(boltRow, int(names.indexOf(QStringLiteral("Диаметр резьбы"))));
                  EXPECT_TRUE(editor.OKEnabled());
                  // The index counts within the visible panel: 2 was equality for the text
                  // attribute above and is "greater than" for this number.
                  editor.SetConditionIndex(2);
                  // The rule's number is read with the display separator, kept with ".".
                  const QLocale before;
                  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
                  editor.SetIntVal(10.5);
                  EXPECT_EQ(editor.FormulaText(), "(Болт)Диаметр резьбы > 10,5");
                  EXPECT_EQ(editor.GetVisibleArgument(), "10.5");
                  // The default locale holds for the whole process, so it is put back before
                  // anything else formats a number.
                  QLocale::setDefault(before);
                  editor.SetIntVal(10);
                  EXPECT_EQ(editor.FormulaText(), "(Болт)Диаметр резьбы > 10");
                  EXPECT_EQ(editor.GetVisibleBoolCondition(), bcMore);
                  EXPECT_TRUE(QApplication::activeModalWidget()->grab().save(testing::ScreenshotFolder() +
                                                                             QStringLiteral("/SearchCondition.png")));
                  editor.btOKClick();
              });
    frame.AddCondition();
    // Tells apart an editor that was filled in and confirmed from one that never came up, in which
    // case none of the checks in the script would have run.
    EXPECT_TRUE(user.Finished());
    ASSERT_EQ(frame.ConditionCount(), 1);
    EXPECT_EQ(frame.Condition(0).text, "(Болт)Диаметр резьбы > 10");
    EXPECT_TRUE(frame.Condition(0).active);
    EXPECT_EQ(frame.Condition(0).condition->GetBoolCondition(), bcMore);
    EXPECT_EQ(frame.Condition(0).condition->SearchAttr().GetSearchAttrType(), satIndexAttr);
    frame.Find();
    EXPECT_EQ(found(frame), QStringList({"Болт ISO 4014", "Болт ГОСТ 7798-70"}));

    // Editing shows the condition as it stands; a cancel changes nothing.
    frame.SetCurrentCondition(0);
    EXPECT_TRUE(frame.Controls().Enabled(QStringLiteral("tbEditSC")));
    testing::UserScript edit;
    edit.When([&] { return forms->AddFindCondFormLogic() && forms->AddFindCondFormLogic()->IsShowing(); },
              [&] {
                  AddFindCondForm& editor = *forms->AddFindCondFormLogic();
                  EXPECT_EQ(editor.VisiblePanel(), AddFindCondForm::pnIntCondition);
                  EXPECT_EQ(editor.ConditionIndex(), 2);
                  EXPECT_EQ(editor.IntVal(), 10);
                  EXPECT_EQ(editor.PanelAttrName(), "(Болт) Диаметр резьбы");
                  editor.btCancelClick();
              });
    frame.EditCondition();
    EXPECT_TRUE(edit.Finished());
    EXPECT_EQ(frame.Condition(0).text, "(Болт)Диаметр резьбы > 10");

    // An inactive condition does not count.
    frame.SetConditionActive(0, false);
    // The warning from the first search is still recorded; without clearing it the list would hold
    // the text twice.
    messages.boxes.clear();
    frame.Find();
    EXPECT_EQ(messages.Texts(), QStringList({"Не заданы условия поиска."}));

    // Deleting asks; No keeps the row, Yes takes it.
    messages.boxes.clear();
    messages.answers = {kMsgNo};
    frame.DeleteCondition();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Удалить условие?\n(Болт)Диаметр резьбы > 10");
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(frame.ConditionCount(), 1);
    // The answer has to be in place before DeleteCondition asks. The row that No kept is the one
    // removed now, and with no row left the delete button goes off.
    messages.answers = {kMsgYes};
    frame.DeleteCondition();
    EXPECT_EQ(frame.ConditionCount(), 0);
    EXPECT_FALSE(frame.Controls().Enabled(QStringLiteral("tbDelSC")));
}

}  // namespace
}  // namespace quillon
