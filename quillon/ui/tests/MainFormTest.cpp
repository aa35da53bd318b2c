#include "platform/testing/ControlsShown.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowWaiting.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "platform/testing/CaseName.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The browser window over the stand-in linked in: its logic and widget as the form factory makes them.
class UiMainFormTest : public testing::InProcessContentTest {
protected:
    void SetUp() override {
        InProcessContentTest::SetUp();
        SettingsStore::User().DeleteKey(QLatin1String(kClientSettingsKey));
    }
    void TearDown() override {
        state.GUI.reset();
        InProcessContentTest::TearDown();
    }
    MainForm& open(const QString& document = QStringLiteral("3DSolid")) {
        state.DocumentID = document;
        state.GUI = std::make_unique<UIForms>();
        UIForms* forms = FormsOf(&state);
        forms->frmMain = forms->CreateMainWindow(state, true, 0);
        MainForm& main = *forms->MainFormLogic();
        main.initForm(state);
        return main;
    }
    bool prepare(MainForm& main, const QString& location = QString(), const QString& parametr = QString()) {
        main.Location = location;
        main.Parametr = parametr;
        main.Command = 0;
        return main.initEx();
    }
    static QStringList visibleTabs(const MainForm& main) {
        QStringList tabs;
        for (int tab = 0; tab < MainForm::kTabCount; ++tab)
            if (main.TabVisible(tab))
                tabs.append(QString::number(tab));
        return tabs;
    }
    testing::ScriptedMessages messages;
};

TEST_F(UiMainFormTest, StartUpFillsTheTabsAndTheTreeOfTheFirstVisibleTab) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    // Standard parts, KTE and fastener sets are in the catalog; favourites always; the user tab never.
    EXPECT_EQ(visibleTabs(main), QStringList({"0", "1", "2", "4"}));
    EXPECT_EQ(main.CurrentTab(), 0);
    EXPECT_FALSE(main.Tree().IsEmpty());
    EXPECT_EQ(main.Tree().Top(0)->Text, QStringLiteral("Крепежные изделия"));
    EXPECT_EQ(main.FirstSelected(), main.Tree().Top(0));
    EXPECT_EQ(main.CurrentPage(), MainForm::kPageList);
    EXPECT_EQ(main.List().Count(), 1);
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("btnPick")));
    // The chamfer has no 3D method: the KTE tab holds only the holes.
    main.SelectTab(1);
    EXPECT_EQ(main.Tree().FindByOID(QStringLiteral("CLS_CHAMFER")), nullptr);
    EXPECT_NE(main.Tree().FindByOID(QStringLiteral("CLS_HOLE_ISO273")), nullptr);
    // The host's flags hide tabs; all hidden: none current, an empty tree.
    state.ShowParams = gspHideMainTab | gspHideKTETab | gspHideTCSTab | gspHideFavTab;
    main.SetTabsVisibility();
    main.UpdateCurrentTree();
    EXPECT_TRUE(visibleTabs(main).isEmpty());
    EXPECT_EQ(main.CurrentTab(), -1);
    EXPECT_TRUE(main.Tree().IsEmpty());
    state.ShowParams = gspHidePositioningModels;
    main.SetTabsVisibility();
    EXPECT_EQ(visibleTabs(main), QStringList({"0", "4"}));
    EXPECT_EQ(main.CurrentTab(), 0);
}

TEST_F(UiMainFormTest, RegistryValuesSetTestModeAndFastenerSetRights) {
    const QString key = QLatin1String(kClientSettingsKey);
    {
        MainForm& main = open();
        EXPECT_FALSE(state.TestMode);
        EXPECT_TRUE(main.User_Can_Change_TKR);
    }
    SettingsStore::User().WriteInteger(key, QStringLiteral("test_mode"), 2);
    SettingsStore::User().WriteInteger(key, QStringLiteral("No_TKR_Rights"), 1);
    {
        MainForm& main = open();
        EXPECT_FALSE(state.TestMode);
        EXPECT_FALSE(main.User_Can_Change_TKR);
    }
    SettingsStore::User().WriteInteger(key, QStringLiteral("test_mode"), 1);
    {
        MainForm& main = open();
        EXPECT_TRUE(state.TestMode);
        ASSERT_TRUE(prepare(main));
        EXPECT_TRUE(main.PageTabsVisible());
    }
}

TEST_F(UiMainFormTest, AForcedFolderInTheUserClassificationHidesTheStandardParts) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main, QString(), QStringLiteral("<FORCEFOLDER>UserClassificationPack</FORCEFOLDER>")));
    EXPECT_EQ(main.fForcedDirCode, "UserClassificationPack");
    EXPECT_FALSE(main.TabVisible(0));
    ASSERT_TRUE(prepare(main, QString(), QStringLiteral("<FORCEFOLDER>FLD_FASTENERS</FORCEFOLDER>")));
    main.SetTabsVisibility();
    EXPECT_TRUE(main.TabVisible(0));
    main.SelectTab(0);
    // The forced folder is the tree's root.
    ASSERT_FALSE(main.Tree().IsEmpty());
    EXPECT_EQ(main.Tree().Top(0)->Node->OID(), "FLD_FASTENERS");
    ASSERT_TRUE(prepare(main));
    EXPECT_EQ(main.fForcedDirCode, "rxFMPack");
}

TEST_F(UiMainFormTest, OneStandardPartNodeHidesItsTab) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    Content::Clear();
    Content::AddNode(QStringLiteral("rxFMPack"), QStringLiteral("root"), QString(), ntPartFolder);
    main.SetTabsVisibility();
    EXPECT_FALSE(main.TabVisible(0));
    Content::AddNode(QStringLiteral("F1"), QStringLiteral("folder"), QStringLiteral("rxFMPack"), ntPartFolder);
    main.SetTabsVisibility();
    EXPECT_TRUE(main.TabVisible(0));
}

TEST_F(UiMainFormTest, OnTopStyleEmptiesTheParameterText) {
    MainForm& main = open();
    main.Parametr = QStringLiteral("<FORMSTYLE>ONTOP</FORMSTYLE><MEASURE>4</MEASURE>");
    main.FormActivate();
    EXPECT_TRUE(main.StayOnTop());
    EXPECT_TRUE(main.Parametr.isEmpty());
    main.Parametr = QStringLiteral("<FORMSTYLE>NORMAL</FORMSTYLE>");
    main.FormActivate();
    EXPECT_FALSE(main.StayOnTop());
    EXPECT_EQ(main.Parametr, "<FORMSTYLE>NORMAL</FORMSTYLE>");
}

TEST_F(UiMainFormTest, AMissingDataFolderAndAnEmptyCatalogAreToldOnTheListPage) {
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        if (dispid == 18)
            return bus::Variant(QStringLiteral("/nonexistent/norvex-data"));
        if (dispid == 311 || dispid == 326 || dispid == 327)
            return bus::Variant(QStringLiteral("<?xml version=\"1.0\"?><DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>"));
        return std::nullopt;
    };
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    EXPECT_TRUE(main.WarningVisible());
    EXPECT_TRUE(main.WarningText().startsWith(QStringLiteral("Нет объектов для отображения.\r\nВозможные причины:")));
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("WARNING: EMPTY BASE")).size(), 1);
    // Only the data folder missing.
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        return dispid == 18 ? std::optional<bus::Variant>(bus::Variant(QStringLiteral("/nonexistent/norvex-data"))) : std::nullopt;
    };
    connection.NeedReload = true;
    ASSERT_TRUE(prepare(main));
    EXPECT_EQ(main.WarningText(), QStringLiteral("Хранилище данных недоступно:\r/nonexistent/norvex-data"));
    // A call back from a measurement skips the start-up.
    server->answer = nullptr;
    main.Command = 2;
    EXPECT_TRUE(main.initEx());
    EXPECT_EQ(main.WarningText(), QStringLiteral("Хранилище данных недоступно:\r/nonexistent/norvex-data"));
}

TEST_F(UiMainFormTest, LocationsThatNameNoElementAreUnavailable) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    for (const char* location : {"CLS_BOLT_GOST7798", "PART:CLS_BOLT_GOST7798", "PART:[1]", "PART:NOPE[1]"}) {
        messages.boxes.clear();
        EXPECT_FALSE(main.GoToLocation(QString::fromLatin1(location))) << location;
        ASSERT_EQ(messages.boxes.size(), 1u) << location;
        EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Выбранный элемент недоступен.")) << location;
        EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Information);
    }
    messages.boxes.clear();
    EXPECT_FALSE(main.GoToLocation(QString()));
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(UiMainFormTest, GoingToALocationInstantiatesTheClassWithItsValues) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main, QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]")));
    EXPECT_EQ(main.CurrentTab(), 0);
    ASSERT_NE(main.InstantizedNode(), nullptr);
    EXPECT_EQ(main.InstantizedNode()->Node->OID(), "CLS_BOLT_GOST7798");
    EXPECT_EQ(main.FirstSelected(), main.InstantizedNode());
    EXPECT_EQ(main.CurrentPage(), MainForm::kPageParams);
    EXPECT_TRUE(main.Controls().Enabled(QStringLiteral("btnPick")));
    // The band shows the designation of the typo-size the location names.
    EXPECT_EQ(main.Params().BandCaption(), QStringLiteral("Болт М8x50 ГОСТ 7798-70"));
    EXPECT_EQ(main.Controls().Text(QStringLiteral("pnParamsTop")), QStringLiteral("Болт М8x50 ГОСТ 7798-70"));
    // The table whose first column stays out of the short location comes first; the key table last.
    ParamRow& root = main.Params().Root();
    ASSERT_EQ(root.ChildCount(), 4);
    EXPECT_EQ(root.ChildRow(0)->Texts[1], QStringLiteral("Материалы"));
    EXPECT_EQ(root.ChildRow(3)->Texts[1], QStringLiteral("Основные параметры"));
    // Derived values, none "NULL_VALUE", no zero mass.
    QStringList names;
    for (int i = 0; i < main.ExtraInf().Count(); ++i) {
        EXPECT_NE(main.ExtraInf().Row(i).second, "NULL_VALUE");
        names.append(main.ExtraInf().Row(i).first);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Масса, кг"))) << names.join(u'|').toStdString();
    // Selecting another node goes back to the list.
    main.SelectNode(main.Tree().FindByOID(QStringLiteral("FLD_BOLTS")));
    EXPECT_EQ(main.InstantizedNode(), nullptr);
    EXPECT_EQ(main.CurrentPage(), MainForm::kPageList);
}

// The parameter tree shows a parameter in words, without its bracket group, and a number with the display separator
// and the unit the catalog names after the name's comma beside it, as the parameter table shows it; the derived values
// too. A free value's range is no name. The texts the tree keeps (and its copies and lookups use) stay as the catalog
// gives them.
TEST_F(UiMainFormTest, TheParameterTreeShowsWordsAndValuesWithTheDisplaySeparatorAndTheirUnits) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MainForm& main = open();
    ASSERT_TRUE(prepare(main, QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]")));
    ParamTreeModel& params = main.Params();
    const auto shown = [&](const QModelIndex& table) {
        QStringList rows;
        for (int r = 0; r < params.rowCount(table); ++r)
            rows << params.data(params.index(r, 0, table), Qt::DisplayRole).toString() + QLatin1Char('=') +
                        params.data(params.index(r, 2, table), Qt::DisplayRole).toString();
        return rows;
    };
    const QModelIndex keys = params.index(3, 0);
    ASSERT_EQ(params.data(keys, Qt::DisplayRole).toString(), QStringLiteral("Основные параметры"));
    const QString mm = QChar(0x00A0) + QStringLiteral("мм");
    EXPECT_EQ(shown(keys), (QStringList{QStringLiteral("Диаметр резьбы=8") + mm, QStringLiteral("Шаг резьбы=1,25") + mm,
                                        QStringLiteral("Длина=50") + mm, QStringLiteral("Длина резьбы=22") + mm,
                                        QStringLiteral("Размер под ключ=13") + mm, QStringLiteral("Высота головки=5,5") + mm}));
    // Words without a number take no unit; the tip holds the whole name.
    EXPECT_EQ(shown(params.index(0, 0)), QStringList{QStringLiteral("Наименование=Без указания материала")});
    EXPECT_EQ(params.data(params.index(2, 0, keys), Qt::ToolTipRole).toString(), QStringLiteral("[Размеры]Длина, мм"));
    EXPECT_EQ(params.Root().ChildRow(3)->ChildRow(1)->Texts[1], QStringLiteral("1.25"));
    QStringList derived;
    for (int i = 0; i < main.ExtraInf().Count(); ++i)
        derived << main.ExtraInf().data(main.ExtraInf().index(i, 0), Qt::DisplayRole).toString() + QLatin1Char('=') +
                       main.ExtraInf().data(main.ExtraInf().index(i, 1), Qt::DisplayRole).toString();
    EXPECT_TRUE(derived.contains(QStringLiteral("Масса=0,026") + QChar(0x00A0) + QStringLiteral("кг")))
        << derived.join(u'|').toStdString();
    EXPECT_TRUE(derived.contains(QStringLiteral("Обозначение=Болт М8x50 ГОСТ 7798-70"))) << derived.join(u'|').toStdString();
    QLocale::setDefault(saved);
}

// A parameter's name in words and its unit: the last bracket word, a free value's range left out, the unit after the
// last comma when it is one; a comma before other words is part of the name.
struct ParameterWordsCase {
    const char* name;
    const char* words;
    const char* unit;
};
class UiParameterWordsTest : public ::testing::TestWithParam<ParameterWordsCase> {};

TEST_P(UiParameterWordsTest, NameAndUnitAsTheWindowsShowThem) {
    const ParameterWords shown = ParameterWordsOf(QString::fromUtf8(GetParam().name));
    EXPECT_EQ(shown.words, QString::fromUtf8(GetParam().words));
    EXPECT_EQ(shown.unit, QString::fromUtf8(GetParam().unit));
}

INSTANTIATE_TEST_SUITE_P(
    Names, UiParameterWordsTest,
    ::testing::Values(ParameterWordsCase{"[Размеры]Длина, мм", "Длина", "мм"},
                      ParameterWordsCase{"Глубина, мм [1;200]", "Глубина", "мм"},
                      ParameterWordsCase{"Глубина [1;200]", "Глубина", ""},
                      ParameterWordsCase{"[Болт][Длина]", "Длина", ""}, ParameterWordsCase{"Масса, кг", "Масса", "кг"},
                      ParameterWordsCase{"[Резьба]Болт, винт", "Болт, винт", ""},
                      ParameterWordsCase{"[Материал]Наименование", "Наименование", ""}, ParameterWordsCase{"", "", ""}),
    [](const ::testing::TestParamInfo<ParameterWordsCase>& info) { return suite::testing::CaseName(info.index, "name"); });

TEST_F(UiMainFormTest, AHoleIn2DIsInstantiatedAtOnceWithoutAMass) {
    MainForm& main = open(QStringLiteral("2D"));
    ASSERT_TRUE(prepare(main));
    main.SelectTab(1);
    TreeItem* hole = main.Tree().FindByOID(QStringLiteral("CLS_HOLE_ISO273"));
    ASSERT_NE(hole, nullptr);
    main.SelectNode(hole);
    main.TreeDblClick();
    EXPECT_FALSE(main.IsShowing());
    EXPECT_EQ(main.Command, 0);
    EXPECT_EQ(main.InstantizedNode(), hole);
    for (int i = 0; i < main.ExtraInf().Count(); ++i)
        EXPECT_NE(main.ExtraInf().Row(i).first, QStringLiteral("Масса"));
    // In 2D the chamfer is there.
    EXPECT_NE(main.Tree().FindByOID(QStringLiteral("CLS_CHAMFER")), nullptr);
}

TEST_F(UiMainFormTest, TheListFollowsTheTreeAndADoubleClickedFolderOpens) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    TreeItem* fasteners = main.Tree().Top(0);
    main.SelectNode(fasteners);
    // A collapsed folder: the list shows it among its siblings; expanded: its children.
    EXPECT_EQ(main.List().Count(), 1);
    ASSERT_EQ(main.List().Item(0).Node->OID(), "FLD_FASTENERS");
    main.ListSelection().select(main.List().index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    main.ListDblClick();
    EXPECT_TRUE(fasteners->Expanded);
    EXPECT_EQ(main.List().Count(), 6);
    // Choosing in the list replaces the selection but keeps the active folder.
    const QString folder = main.Selector().ActiveFolderOID();
    const int bolts = main.FindListItemByOID(QStringLiteral("FLD_BOLTS"));
    ASSERT_GE(bolts, 0);
    main.ListSelection().select(main.List().index(bolts, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(main.Selector().SelectionCount(), 1);
    EXPECT_EQ(main.Selector().GetSelection(0), "FLD_BOLTS");
    EXPECT_EQ(main.Selector().ActiveFolderOID(), folder);
    EXPECT_EQ(main.FirstSelected()->Node->OID(), "FLD_BOLTS");
    // Keys: Backspace goes to the parent; Ctrl+C copies the text; F5 fills the tree again.
    EXPECT_TRUE(main.TreeListKeyDown(Qt::Key_Backspace, Qt::NoModifier, true));
    EXPECT_EQ(main.FirstSelected(), main.Tree().Top(0));
    EXPECT_TRUE(main.TreeListKeyDown(Qt::Key_C, Qt::ControlModifier, true));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Крепежные изделия"));
    EXPECT_TRUE(main.TreeListKeyDown(Qt::Key_F5, Qt::NoModifier, true));
    EXPECT_FALSE(main.Tree().IsEmpty());
    // Help: the list page 2, the parameter page 35.
    main.btnHelpClick();
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/browser.htm")));
    ASSERT_TRUE(main.GoToLocation(QStringLiteral("PART:CLS_NUT_GOST5915[8;1.25;6.5;13]")));
    main.btnHelpClick();
    EXPECT_TRUE(LastShownHelpPage().endsWith(QStringLiteral("/parameters.htm")));
    CloseHelp();
}

TEST_F(UiMainFormTest, TheRecentItemsMenuPutsTheNewestOnTop) {
    MainForm& main = open();
    QStringList locations, names;
    for (int i = 1; i <= 8; ++i) {
        locations.append(QStringLiteral("FAVLOC:C%1[]").arg(i));
        names.append(QStringLiteral("Изделие %1").arg(i));
    }
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("mLastInserted")));
    main.UpdateLastInsertedItems(locations.mid(0, 2), names.mid(0, 2));
    EXPECT_TRUE(main.Controls().Enabled(QStringLiteral("mLastInserted")));
    EXPECT_EQ(main.Controls().Text(QStringLiteral("mli7")), "Изделие 1");
    EXPECT_EQ(main.Controls().Text(QStringLiteral("mli6")), "Изделие 2");
    EXPECT_FALSE(main.Controls().Visible(QStringLiteral("mli1")));
    main.UpdateLastInsertedItems(locations, names);
    EXPECT_EQ(main.Controls().Text(QStringLiteral("mli1")), "Изделие 8");
    EXPECT_EQ(main.Controls().Hint(QStringLiteral("mli1")), "FAVLOC:C8[]");
    EXPECT_TRUE(main.Controls().Visible(QStringLiteral("mli1")));
}

TEST_F(UiMainFormTest, TheWindowPlacesAreKeptBetweenSessions) {
    const QString key = QLatin1String(kWindowPositionsKey);
    SettingsStore::User().DeleteKey(key);
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't OpenRead RegKey: Software\\Zorvan\\Norvex\\RNXClient\\SETTINGS\\UI")).size(), 1);
    WindowPositions p;
    p.left = 40;
    p.top = 30;
    p.width = 900;
    p.height = 640;
    p.treeWidth = 333;
    main.ApplyPositions(p);
    state.GUI.reset();
    const SettingsStore store = SettingsStore::User();
    EXPECT_EQ(store.ValueNames(key).size(), 8);
    EXPECT_EQ(store.ReadInteger(key, QStringLiteral("MFWIDTH"), 0), 900);
    EXPECT_EQ(store.ReadInteger(key, QStringLiteral("MFTREESPLITTER"), 0), 333);
    EXPECT_EQ(store.ReadInteger(key, QStringLiteral("MFISFULLSCREEN"), -1), 0);
    // The next session's first start takes them back.
    connection.NeedReload = true;
    MainForm& again = open();
    ASSERT_TRUE(prepare(again));
    EXPECT_EQ(again.Positions().width, 900);
    EXPECT_EQ(again.Positions().treeWidth, 333);
}

// At the size it opens with, the window shows its texts whole on every tab: its commands are not behind the tool
// bar's "»" button, the tree's tabs not behind scroll arrows ("Крепежные соединения"), no caption is cut.
TEST_F(UiMainFormTest, TheWindowShowsItsTabsCommandsAndCaptionsWholeAtItsDefaultSize) {
    const QString key = QLatin1String(kWindowPositionsKey);
    SettingsStore::User().DeleteKey(key);
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    main.ApplyPositions(WindowPositions());
    window->show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
    QStringList faults;
    for (int tab = 0; tab < 3; ++tab) {
        main.SelectTab(tab);
        QApplication::processEvents();
        faults << suite::testing::TextsNotShown(*window);
    }
    // A part's parameters: their names, values and captions beside the tree with its tabs.
    main.SelectTab(0);
    ASSERT_TRUE(main.GoToLocation(QStringLiteral("PART:CLS_BOLT_GOST7798[10;1.5;40;26;17;7]")));
    QApplication::processEvents();
    faults << suite::testing::TextsNotShown(*window);
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// On a screen of 1024 x 768 and on one of 1280 x 1024, at the place the window first opens with, a part's parameter
// names and values and its derived values (the designation, the mass) are read whole: neither list scrolls
// sideways and every text fits its cell, on more lines where it is long; the picture's tabs are whole.
TEST_F(UiMainFormTest, APartsParameterAndDerivedValuesAreReadWholeOnSmallAndLargeScreens) {
    SettingsStore::User().DeleteKey(QLatin1String(kWindowPositionsKey));
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
    main.SelectTab(0);
    ASSERT_TRUE(main.GoToLocation(QStringLiteral("PART:CLS_BOLT_GOST7798[10;1.5;40;26;17;7]")));
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        window->ApplyPositionsOn(WindowPositions(), QRect(QPoint(0, 0), screen));
        window->ParamTreeView()->expandAll();
        QApplication::processEvents();
        ASSERT_GT(main.Params().rowCount(), 0);
        ASSERT_GT(main.ExtraInf().Count(), 0);
        // The lists fit their columns and rows once the window's new size has reached them.
        const auto faultsShown = [&] {
            return suite::testing::CellTextsNotShown(*window->ParamTreeView()) +
                   suite::testing::CellTextsNotShown(*window->ExtraInfView()) + suite::testing::TextsNotShown(*window);
        };
        suite::testing::WaitUntil([&] { return faultsShown().isEmpty(); });
        const QStringList faults = faultsShown();
        EXPECT_TRUE(faults.isEmpty()) << screen.width() << "x" << screen.height() << ":\n"
                                      << faults.join(u'\n').toStdString();
    }
}

TEST_F(UiMainFormTest, PicturesOfTheWindowPerTabAndOfTheParameterPage) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 720);
    const QString folder = testing::ScreenshotFolder();
    const char* const names[] = {"Main", "KTE", "Fasteners", "User", "Favourites"};
    for (int tab : {0, 1, 2, 4}) {
        main.SelectTab(tab);
        if (!main.Tree().IsEmpty())
            main.SetExpanded(main.Tree().Top(0), true);
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/BrowserTab-%1.png").arg(QLatin1String(names[tab]))));
    }
    ASSERT_TRUE(main.GoToLocation(QStringLiteral("PART:CLS_BOLT_GOST7798[10;1.5;60;26;17;7]")));
    main.SetListViewStyle(ContentListModel::vsReport);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/BrowserParameters.png")));
}

// The widgets as a user meets them: clicks on the list and the tree reach the logic, menus hold only what works.
TEST_F(UiMainFormTest, ClicksOnTheWidgetsSelectOpenAndChoose) {
    MainForm& main = open();
    ASSERT_TRUE(prepare(main));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 720);
    window->show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
    main.SetExpanded(main.Tree().Top(0), true);
    auto* list = window->findChild<QListView*>(QStringLiteral("List"));
    ASSERT_NE(list, nullptr);
    const int bolts = main.FindListItemByOID(QStringLiteral("FLD_BOLTS"));
    ASSERT_GE(bolts, 0);
    const QPoint at = list->visualRect(main.List().index(bolts, 0)).center();
    // A click in the list selects the folder in the tree as well; a double click opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_NE(main.FirstSelected(), nullptr);
    EXPECT_EQ(main.FirstSelected()->Node->OID(), "FLD_BOLTS");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(main.FindNodeByOID(QStringLiteral("FLD_BOLTS"))->Expanded);
    const int bolt = main.FindListItemByOID(QStringLiteral("CLS_BOLT_GOST7798"));
    ASSERT_GE(bolt, 0);
    // A double click on a class shows its parameters and enables "Применить".
    const QPoint boltAt = list->visualRect(main.List().index(bolt, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, boltAt);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, boltAt);
    ASSERT_NE(main.InstantizedNode(), nullptr);
    EXPECT_EQ(main.CurrentPage(), QLatin1String(MainForm::kPageParams));
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("btnPick"))->isEnabled());
    // Every menu shown on the menu bar has something to offer.
    for (QAction* entry : window->findChild<QMenuBar*>(QStringLiteral("MainMenu"))->actions()) {
        if (!entry->isVisible() || !entry->menu())
            continue;
        bool any = false;
        for (QAction* item : entry->menu()->actions())
            any = any || (item->isVisible() && !item->isSeparator());
        EXPECT_TRUE(any) << entry->text().toStdString();
    }
    window->hide();
}

// The parameter tree marks rows by how deep their rows go: dark grey and bold italic three levels down, light grey
// with children (bold two levels down), nothing in the value column nor on a leaf.
TEST(UiParamTreeModelTest, RowsAreMarkedByTheDepthOfTheirRows) {
    ParamTreeModel model;
    model.BeginUpdate();
    ParamRow* three = model.Root().AddChild();
    ParamRow* two = three->AddChild();
    ParamRow* one = two->AddChild();
    ParamRow* leaf = one->AddChild();
    three->AddChild();  // a leaf beside a deeper branch changes nothing
    model.EndUpdate();
    const auto background = [&](const ParamRow* row, int column) {
        return model.data(model.IndexOf(row, column), Qt::BackgroundRole);
    };
    const auto font = [&](const ParamRow* row) { return model.data(model.IndexOf(row), Qt::FontRole); };
    EXPECT_EQ(background(three, 0).value<QColor>(), QColor(128, 128, 128));
    EXPECT_EQ(background(two, 0).value<QColor>(), QColor(192, 192, 192));
    EXPECT_EQ(background(one, 0).value<QColor>(), QColor(192, 192, 192));
    EXPECT_FALSE(background(leaf, 0).isValid());
    EXPECT_FALSE(background(three, 1).isValid());
    ASSERT_TRUE(font(three).isValid());
    EXPECT_TRUE(font(three).value<QFont>().bold());
    EXPECT_TRUE(font(three).value<QFont>().italic());
    ASSERT_TRUE(font(two).isValid());
    EXPECT_TRUE(font(two).value<QFont>().bold());
    EXPECT_FALSE(font(two).value<QFont>().italic());
    EXPECT_FALSE(font(one).isValid());
    EXPECT_FALSE(font(leaf).isValid());
}

}  // namespace
}  // namespace quillon
