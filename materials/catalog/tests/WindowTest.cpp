/*
 * Opens the catalog's main window on the demo data and checks it through its logic object, its
 * widgets and the objects behind them. A test typically changes something through window->Logic(),
 * a widget or the stored settings, calls ProcessEvents so that pending layout and events are
 * handled, and then reads the widgets back. The settings tests pass values through TRegistryXML
 * files in a temporary folder. Several tests also save pictures into SUITE_CATALOG_SHOT_DIR. The
 * form manager and the fast find outlive a single test and are reset for that reason.
 */
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/controls/SearchBox.h"
#include "materials/catalog/core/LinkedObjectsFrames.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/Designations.h"

#include <QTemporaryDir>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QTreeView>

#include <map>
#include <set>

namespace materials::catalogtest {

// Each test gets a freshly filled catalog with the window already visible. Message boxes go to the
// scripted service, where a test can count them and read their text.
class CatalogWindowTest : public CatalogFixture {
protected:
    // The catalog is filled before the window is created, so the trees find their data at
    // start-up. Events are processed last, to give the shown window its layout before a test
    // measures it.
    CatalogWindowTest() {
        LoadDemoCatalog(*space);
        window.reset(CreateCatalogMainWindow(*system));
        window->show();
        ProcessEvents();
    }
    // The window is destroyed before the form manager is reset, while the manager that refers to
    // it as its client still exists. The reset keeps the next test from inheriting this window.
    ~CatalogWindowTest() override {
        window.reset();
        GetFormManager().Reset();
    }
    // The common pictures exist before the window, as at start-up.
    TdmCommonUtils commonUtils;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TfrmClient> window;
};

// The fixture has already loaded the demo, so this second request meets a filled catalog and must
// be refused with exactly one message.
TEST_F(CatalogWindowTest, DemoCatalogLoadsOnlyIntoAnEmptyCatalog) {
    EXPECT_FALSE(window->LoadDemo());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Демонстрационный справочник загружается только в пустой справочник."));
}

// The reference is well formed and names a Material, but no object in the catalog has this
// identifier. The failure must show up both as false and as one message.
TEST_F(CatalogWindowTest, ReferenceThatCannotBeFollowedWarnsAndAnswersFalse) {
    EXPECT_FALSE(window->Navigate(nullptr, QStringLiteral("0^Material:VFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Объект не найден."));
}

// One picture of the window on the demo catalog per tree kind, saved beside the test program.
TEST_F(CatalogWindowTest, PicturesOfEveryTreeOnTheDemoCatalog) {
    TMainWindowLogic& logic = window->Logic();
    EXPECT_EQ(GetFormManager().Client(), window.get());
    const QString folder = QStringLiteral(SUITE_CATALOG_SHOT_DIR);
    for (int tab = 0; tab < mtCount; ++tab) {
        logic.SetActiveTab(tab);
        TCatalogTreeModel& tree = logic.Tree(tab);
        // Open the first group down to its first object that has children, and select the deepest node.
        QModelIndex node = tree.index(0, 0);
        // At most four levels are opened. The break comes before node is reassigned, so node stays
        // on the deepest valid entry when a branch ends earlier.
        for (int depth = 0; node.isValid() && depth < 4; ++depth) {
            window->TreeView(tab)->expand(node);
            // Children are loaded on demand; without this call index(0, 0, node) could find none
            // under a node that has some.
            tree.EnsureChildren(node);
            const QModelIndex child = tree.index(0, 0, node);
            if (!child.isValid()) break;
            node = child;
        }
        // The selection is set in the logic and in the view, so that the panes and the highlighted
        // row agree in the picture.
        if (node.isValid()) logic.SelectNode(tab, node);
        if (node.isValid()) window->TreeView(tab)->setCurrentIndex(node);
        ProcessEvents();
        // The tree's own description name goes into the file name, which keeps the pictures of the
        // tabs apart.
        const QString file = QDir(folder).filePath(QStringLiteral("CatalogMainWindow-%1.png")
                                                       .arg(logic.Tree(tab).Description().Name));
        EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        // The legacy tree may be empty on the demo data; the other trees must show at least one
        // root row.
        if (tab != mtLegacy) { EXPECT_GT(tree.rowCount(), 0) << tab; }
    }
}

TEST_F(CatalogWindowTest, StatusBarShowsTheEditStateAndTheClipboardInEditMode) {
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Чтение"));
    window->Logic().SetEditMode(true);
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Редактирование"));
    // Nothing has been copied yet, so the clipboard panel shows a zero and not an empty text.
    EXPECT_EQ(window->StatusText(4), QStringLiteral("0"));
}

TEST_F(CatalogWindowTest, FormManagerReachesTheWindowThroughItsInterfaces) {
    TMainWindowLogic& logic = window->Logic();
    // Picks a material group without a parent, which sits at the root of its tree. The front()
    // call relies on the demo catalog having at least one.
    om::Object* group = space->EvaluateList(QStringLiteral("MaterialGroup.allInstances->select(partOf=nil)"), nullptr).front();
    logic.SetActiveTab(mtMaterial);
    const QModelIndex at = logic.Tree(mtMaterial).Locate(group);
    ASSERT_TRUE(at.isValid()) << group->classInfo().name.toStdString();
    logic.SelectNode(mtMaterial, at);
    ASSERT_TRUE(logic.SelectedNode().isValid());
    const QString reference = logic.GetCurrentReference();
    ASSERT_FALSE(reference.isEmpty()) << logic.ActiveTab() << " " << logic.SelectedNode().isValid();
    // Leaves the material tab on purpose, so that following the reference has to switch back to
    // it.
    logic.SetActiveTab(mtSortament);
    // The view passed in belongs to the shape tree, yet the reference decides the target. The kind
    // reported next is likewise that of the tree reached, not of the view given.
    EXPECT_TRUE(GetFormManager().Navigate(window->TreeView(mtShape), reference)) << reference.toStdString();
    EXPECT_EQ(GetFormManager().GetTreeKind(window->TreeView(mtShape)), tkMaterial);
    EXPECT_EQ(window->TreeView(mtMaterial)->currentIndex(), QModelIndex(logic.SelectedNode()));
}

TEST_F(CatalogWindowTest, LinkedObjectsOfAnInstanceStartWithItsCode) {
    om::Object* instance = space->EvaluateList(QStringLiteral("SortamentEx.allInstances"), nullptr).front();
    // Sets a known code, so the first row can be compared with a fixed text.
    instance->set(u"code", QStringLiteral("0001"));
    TframeSummary summary(*space);
    summary.SetObject(instance);
    ASSERT_GT(summary.List().Count(), 3);
    EXPECT_EQ(summary.List().CellText(0, 0), QStringLiteral("Код"));
    EXPECT_EQ(summary.List().CellText(0, 1), QStringLiteral("0001"));
    // Passes a document if the instance's material link has one, and null otherwise. The list must
    // be empty in both cases, which also shows that the earlier rows are cleared.
    summary.SetObject(LinkOf(LinkOf(instance, u"sortamentMaterial"), u"gost_TU") ? space->EvaluateList(
        QStringLiteral("GOST.allInstances"), nullptr).front() : nullptr);
    EXPECT_EQ(summary.List().Count(), 0);  // a document is no property-having object

    // The viewer draws the designation; a larger font gives a larger picture, and a small one still fills the
    // visible area.
    TfrmSortamentExViewer viewer;
    // The viewer needs a real size before it draws, because the picture is fitted to the visible
    // area; hence the resize, show and event processing before the object is set.
    viewer.resize(300, 200);
    viewer.show();
    ProcessEvents();
    viewer.SetSortamentEx(instance);
    const QImage small = viewer.Image();
    ASSERT_FALSE(small.isNull());
    EXPECT_FALSE(viewer.Picture()->pixmap().isNull());
    viewer.FontSize()->setCurrentText(QStringLiteral("22"));
    viewer.Italic()->setChecked(true);
    const QImage large = viewer.Image();
    // Only half the height is required. The small drawing is enlarged to fill the visible area, so
    // its picture height says little about the font. The measured comparison below is the stricter
    // one.
    EXPECT_GT(large.height(), small.height() / 2);
    // Nothing is drawn on this image. It gives the painter a device, so that the designation can
    // be measured with the viewer's font at the same size and slant.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    QFont font = viewer.Picture()->font();
    font.setPointSize(22);
    font.setItalic(true);
    painter.setFont(font);
    const QSize drawing = MeasureDesignation(instance, DesignationPatternOf(instance), painter);
    EXPECT_GE(large.width(), drawing.width());
    EXPECT_GE(large.height(), drawing.height());
    // The picture's parent widget is the visible area, which even the small designation has to
    // span in width.
    EXPECT_GE(small.width(), viewer.Picture()->parentWidget()->width());
    viewer.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("SortamentExViewer.png")));
}

// The demo's typo-size designations and instance names come from its patterns, built by the designation engine.
TEST_F(CatalogWindowTest, DemoDesignationsComeFromThePatternsAndTheInstanceGridDrawsThem) {
    // Keys join the sortament's name and the size's value, as in "Круг:36", because the same value
    // may occur in several sortaments.
    std::map<QString, QString> sizes;
    for (om::Object* size : space->EvaluateList(QStringLiteral("TypoSizeValue.allInstances"), nullptr))
        sizes[TextOf(LinkOf(size, u"sortament"), u"name") + u':' + TextOf(size, u"itemValue")] = TextOf(size, u"itemKey");
    EXPECT_TRUE(sizes.count(QStringLiteral("Уголок равнополочный:25x25x3")));
    EXPECT_TRUE(sizes.count(QStringLiteral("Лист алюминиевый:1,5")));
    EXPECT_TRUE(sizes.count(QStringLiteral("Круг:36")));
    // This text stands for a missing designation pattern. Finding it as a size value would mean
    // the demo had built its sizes without one.
    EXPECT_FALSE(sizes.count(QStringLiteral("Круг:Не настроен шаблон обозначения!")));
    std::set<QString> names;
    for (om::Object* instance : space->EvaluateList(QStringLiteral("SortamentEx.allInstances"), nullptr)) {
        names.insert(TextOf(instance, u"name"));
        // The stored name must equal the plain designation built again now, so a change to the
        // patterns or the engine that the stored names do not follow fails here.
        EXPECT_EQ(TextOf(instance, u"name"), BuildDesignation(instance, dmPlain));
    }
    EXPECT_TRUE(names.count(QStringLiteral("Круг 20 ГОСТ 2590-2006/Сталь 45 ГОСТ 1050-2013")));
    EXPECT_TRUE(names.count(QStringLiteral("Уголок равнополочный 50x50x5 ГОСТ 8509-93/Ст3сп ГОСТ 535-2005")));

    // The instance grid of a sortament material shows the fraction: rows twice as high as one line.
    TMainWindowLogic& logic = window->Logic();
    logic.SetActiveTab(mtSortament);
    TCatalogTreeModel& tree = logic.Tree(mtSortament);
    QModelIndex node = tree.index(0, 0);
    // Goes two levels below the first root node. Unlike the picture test, node turns invalid when
    // a level has no children, and the assertion after the loop reports that.
    for (int depth = 0; node.isValid() && depth < 2; ++depth) {
        window->TreeView(mtSortament)->expand(node);
        tree.EnsureChildren(node);
        node = tree.index(0, 0, node);
    }
    ASSERT_TRUE(node.isValid());
    logic.SelectNode(mtSortament, node);
    window->TreeView(mtSortament)->setCurrentIndex(node);
    ProcessEvents();
    ASSERT_GT(logic.Instances().List().Count(), 0);
    QTableView* instances = nullptr;
    // The grid is recognised by the model it shows, so the test does not depend on a widget name.
    for (QTableView* view : window->findChildren<QTableView*>())
        if (view->model() == &logic.Instances().List()) instances = view;
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->verticalHeader()->defaultSectionSize(),
              DesignationRowHeight(QFontMetrics(instances->font()), false));
    EXPECT_TRUE(window->grab().save(
        QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("CatalogMainWindow-instances.png"))));
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

TEST_F(CatalogWindowTest, SettingsWithoutStoredValuesShowEverythingAndAreWrittenBack) {
    QTemporaryDir dir;
    // The file does not exist yet in the new temporary folder, so loading finds no values and the
    // defaults apply.
    TRegistryXML registry(dir.filePath(QStringLiteral("settings.xml")));
    TMainWindowLogic& logic = window->Logic();
    window->LoadSettings(registry);
    for (const char* name : {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary",
                             "ActionViewSelected", "ActionViewFind", "ActionAbilityOnly"})
        EXPECT_TRUE(logic.Action(QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_TRUE(logic.Panels().SearchBar);
    logic.Action(QStringLiteral("ActionViewFind"))->setChecked(false);
    window->SaveSettings(registry);
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    // The default passed is true, so false can come only from a value that was really written.
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("ActionViewFind.Checked"), true));
    EXPECT_GT(registry.ReadInteger(QStringLiteral("pnRight.Width"), 0), 0);
    // Switches the search bar on again before loading. Otherwise the final check would pass even
    // if LoadSettings did nothing.
    logic.Action(QStringLiteral("ActionViewFind"))->setChecked(true);
    window->LoadSettings(registry);
    EXPECT_FALSE(logic.Panels().SearchBar);
}

// The sizes of the main window's panes, as its settings name them.
constexpr const char* kPaneSizes[] = {"pnRight.Width", "pcProperties.Height", "cxGridSummary.Height", "pnTSV.Width"};

// A width or height that is not a number (a hand-edited configuration) keeps the pane's size: read as 0 it
// hid the pane and was written back as 0.
TEST_F(CatalogWindowTest, UnreadablePaneSizesKeepThePanesAndAreNotSavedAsZero) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.xml"));
    TRegistryXML registry(file);
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kPaneSizes)
        registry.WriteString(QString::fromLatin1(name), QStringLiteral("abc"));
    // The values must be in the file by now, because the window loads them through a second
    // registry object opened on the same file.
    registry.Flush();
    window->resize(1024, 768);
    window->show();
    ProcessEvents();
    TRegistryXML stored(file);
    window->LoadSettings(stored);
    ProcessEvents();
    // Saves through the first registry, which still holds "abc" from the setup. The default of 0
    // in the loop below means that a missing or unreadable value fails as well as a stored zero.
    window->SaveSettings(registry);
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kPaneSizes)
        EXPECT_GT(registry.ReadInteger(QString::fromLatin1(name), 0), 0) << name;
}

// Sizes saved on a larger screen are fitted to the window: a right-hand pane wider than the window hid the whole
// catalog tree, and the tree's zero width was saved back.
TEST_F(CatalogWindowTest, PaneSizesSavedLargerThanTheWindowLeaveEveryPaneShown) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.xml"));
    TRegistryXML registry(file);
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    // 2400 exceeds both dimensions of the 1024 by 768 window, so none of the four sizes can be
    // applied as stored.
    for (const char* name : kPaneSizes)
        registry.WriteInteger(QString::fromLatin1(name), 2400);
    registry.Flush();
    window->resize(1024, 768);
    ProcessEvents();
    // An instance, so that the typo-size and instance panes show.
    TMainWindowLogic& logic = window->Logic();
    om::Object* instance = space->EvaluateList(QStringLiteral("SortamentEx.allInstances"), nullptr).front();
    // Navigates before the settings are loaded, so the panes to be measured are already showing
    // when the sizes are fitted.
    ASSERT_TRUE(logic.Navigate(nullptr, TextOf(instance, u"simpleLocation")));
    ProcessEvents();
    TRegistryXML stored(file);
    window->LoadSettings(stored);
    ProcessEvents();
    const QTreeView* tree = window->TreeView(logic.ActiveTab());
    // 50 pixels is the smallest extent this test accepts as still usable, here and for the other
    // panes.
    EXPECT_GE(tree->width(), 50) << "the catalog tree stays in view";
    EXPECT_GE(window->PropertyGrid()->height(), 50);
    EXPECT_GE(window->SummaryGrid()->height(), 50);
    EXPECT_GE(window->TypoSizeGrid()->width(), 50);
    EXPECT_GE(window->InstanceGrid()->width(), 50);
    EXPECT_GE(window->InstanceGrid()->height(), 50);
    window->SaveSettings(registry);
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    EXPECT_LT(registry.ReadInteger(QStringLiteral("pnRight.Width"), 0), window->width());
    EXPECT_LT(registry.ReadInteger(QStringLiteral("pnTSV.Width"), 0), window->width());
    // The two heights are compared as a sum, because they share the window's height. Stored
    // unchanged they would add up to 4800; each fitting on its own would not be enough.
    EXPECT_LT(registry.ReadInteger(QStringLiteral("pcProperties.Height"), 0) +
                  registry.ReadInteger(QStringLiteral("cxGridSummary.Height"), 0),
              window->height());
}

}  // namespace materials::catalogtest

namespace materials::catalogtest {

// The window's search box runs the fast find in the active tree; the picture shows the found material selected.
TEST_F(CatalogWindowTest, TheSearchBoxFindsAMaterialInTheTreeAndAPictureShowsIt) {
    // The fast find keeps its state outside the window, so it is reset before the search and again
    // at the end, for the sake of the next test.
    GetFastFind().Reset();
    TlxSearchBoxBarManager* box = window->SearchBox();
    // The text comes first, since the search buttons depend on it; the next line makes sure that
    // the first-match button can be pressed.
    box->Controller().SearchEdit.SetText(QStringLiteral("45"));
    ASSERT_TRUE(box->ButtonItem(btFirst)->isEnabled());
    box->ButtonItem(btFirst)->trigger();
    ProcessEvents();
    om::Object* found = window->Logic().GetNodeSubject(mtMaterial, window->Logic().SelectedNode());
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(TextOf(found, u"name").contains(QStringLiteral("45")));
    // There is nothing before the first match, so stepping back must be disabled.
    EXPECT_FALSE(box->ButtonItem(btPrior)->isEnabled());
    box->ButtonItem(btNext)->trigger();
    ProcessEvents();
    const QString file = QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("CatalogMainWindow-FastFind.png"));
    EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
    // Neither search step may raise a message; a box such as one for no match would be recorded
    // here.
    EXPECT_TRUE(boxes.Shown().empty());
    GetFastFind().Reset();
}

}  // namespace materials::catalogtest
