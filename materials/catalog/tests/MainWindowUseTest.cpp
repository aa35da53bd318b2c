// The main window as a user meets it every day: keys, shortcuts by scope, context menus, copying, and panes that
// follow the current object.

#include "materials/catalog/CatalogWindows.h"
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/controls/Locator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/WizardForm.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/CatalogMapping.h"
#include "materials/model/BusinessModel.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/ShownWindows.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowWaiting.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/XWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>

namespace materials::catalogtest {

class MainWindowUseTest : public CatalogFixture {
protected:
    MainWindowUseTest() {
        LoadDemoCatalog(*space);
        window.reset(CreateCatalogMainWindow(*system));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(suite::testing::WaitForActive(window->windowHandle())) << "the main window is the active one";
        ProcessEvents();
    }
    ~MainWindowUseTest() override {
        window.reset();
        GetFormManager().Reset();
    }
    TMainWindowLogic& Logic() { return window->Logic(); }
    // Selects the pair "angle of Ст3сп" in the sortament tree, the way a click does.
    void SelectAnglePair() {
        om::Object* angle = space->EvaluateList(
            QStringLiteral("Sortament.allInstances->select(name='Уголок равнополочный')"), nullptr).front();
        om::Object* st3 = space->EvaluateList(QStringLiteral("Material.allInstances->select(name='Ст3сп')"), nullptr)
                              .front();
        Logic().SetActiveTab(mtSortament);
        TCatalogTreeModel& tree = Logic().Tree(mtSortament);
        om::Object* link = EnsureSortamentMaterial(angle, st3);
        const QModelIndex pair = tree.ChildShowing(tree.Locate(angle), link);
        ASSERT_TRUE(pair.isValid());
        window->TreeView(mtSortament)->setFocus();
        window->TreeView(mtSortament)->setCurrentIndex(pair);
        ProcessEvents();
    }
    QStringList MenuTexts(QWidget* widget) {
        QStringList texts;
        const std::unique_ptr<QMenu> menu = window->ContextMenuOf(widget);
        if (menu)
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) texts << a->text();
        return texts;
    }

    TdmCommonUtils commonUtils;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TfrmClient> window;
};

// A tool bar button's tooltip names its command's shortcut, in every tool bar of the window and as the command's
// caption reads now: "Удалить объект (Del)".
TEST_F(MainWindowUseTest, ToolBarTipsNameTheShortcuts) {
    Logic().SetEditMode(true);
    SelectAnglePair();
    int named = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            QAction* action = button->defaultAction();
            if (!action || action->shortcut().isEmpty() || !button->isVisible()) continue;
            SCOPED_TRACE(action->objectName().toStdString());
            const QPoint at = button->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
            QApplication::sendEvent(button, &help);
            const QString keys = action->shortcut().toString(QKeySequence::NativeText);
            EXPECT_TRUE(QToolTip::text().startsWith(action->toolTip())) << QToolTip::text().toStdString();
            EXPECT_TRUE(QToolTip::text().contains(keys)) << QToolTip::text().toStdString();
            ++named;
            QToolTip::hideText();
        }
    EXPECT_GE(named, 10) << "the main tool bar and the panels' bars have commands with shortcuts";
    QAction* remove = Logic().Action(QStringLiteral("ActionDelete"));
    EXPECT_EQ(ToolBarButtonTip(*remove), remove->toolTip() + QStringLiteral(" (Del)"));
}

// Escape belongs to dialogs: the main window stays open on it wherever the focus is, and in the search box it
// sends the focus back to the active tree.
TEST_F(MainWindowUseTest, EscapeNeverClosesTheMainWindow) {
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->TreeView(mtMaterial)->setFocus();
    QTest::keyClick(window->TreeView(mtMaterial), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    QLineEdit* search = window->SearchBox()->GetSearchEdit();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->TreeView(Logic().ActiveTab()));
    QTest::keyClick(window->TypoSizeGrid(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

// A fast find leaves the found object current in the tree with the focus there: the editing commands it allows are
// enabled and Shift+Insert adds it to the favourites instead of pasting into the search box.
TEST_F(MainWindowUseTest, AFastFindHandsTheFocusToTheTreeWithTheFoundObject) {
    Logic().SetActiveTab(mtMaterial);
    QLineEdit* search = window->SearchBox()->GetSearchEdit();
    search->setFocus();
    search->setText(QStringLiteral("Ст3"));
    ProcessEvents();
    window->SearchBox()->OnButtonClick(nullptr, btFirst);
    ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->TreeView(mtMaterial));
    EXPECT_TRUE(Logic().TreeActive());
    om::Object* found = Logic().GetNodeSubject(mtMaterial, Logic().SelectedNode(mtMaterial));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(TextOf(found, u"name").startsWith(QStringLiteral("Ст3"))) << TextOf(found, u"name").toStdString();
    EXPECT_TRUE(Logic().Action(QStringLiteral("ActionAddToSelected"))->isEnabled());
}

// The search window blocks the main window and is its transient: the window manager keeps it above the main
// window, so a click on the disabled main window does not hide it.
TEST_F(MainWindowUseTest, TheSearchWindowIsTransientForTheMainWindowItBlocks) {
    Logic().Action(QStringLiteral("ActionSearch"))->trigger();
    ProcessEvents();
    TfrmSearch* search = SearchWindow();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->isVisible());
    ASSERT_NE(search->windowHandle(), nullptr);
    EXPECT_EQ(search->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(search->isEnabled());
    search->close();
    ProcessEvents();
    EXPECT_TRUE(window->isEnabled());
    delete search;  // the window of this test's catalog
}

using suite::testing::ShownWindows;
using suite::testing::WindowManagerOnScreen;

// The main window on an X server with a window manager, as a desktop user has it.
class MainWindowUseOnDisplay : protected WindowManagerOnScreen, public MainWindowUseTest {};

// The search window blocks the main window: the window manager knows it as the main window's transient and keeps it
// above after a click on the main window; the condition editor the search window opens is the search window's own.
TEST_F(MainWindowUseOnDisplay, TheSearchWindowAndItsConditionEditorStayAboveTheWindowsTheyBelongTo) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(openbox, "openbox", "openbox");
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ASSERT_TRUE(screen.WindowManagerRunning());
    const WId main = window->winId();
    Logic().Action(QStringLiteral("ActionSearch"))->trigger();
    TfrmSearch* search = SearchWindow();
    ASSERT_NE(search, nullptr);
    const WId searchId = search->winId();
    ASSERT_TRUE(WaitOnScreen([&] { return StackedAbove(searchId, main); })) << "the search window is shown above";
    EXPECT_EQ(screen.TransientFor(searchId), main);

    // A click on the main window where the search window does not cover it: the manager makes the main window
    // active and raises it, with its transient above it; the program hands the activation on to the search window.
    const QPoint point = window->geometry().bottomLeft() + QPoint(10, -10);
    ASSERT_FALSE(search->frameGeometry().contains(point)) << "the point is on the main window";
    bool clicked = false;
    const QMetaObject::Connection heard = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, qApp,
        [&](QWindow* focus) { clicked = clicked || focus == window->windowHandle(); });
    ASSERT_TRUE(ClickAt(xdotool, point));
    ASSERT_TRUE(WaitOnScreen([&] {
        clicked = clicked || screen.ActiveWindow() == main;
        return clicked && screen.ActiveWindow() == searchId;
    })) << "the click reached the manager, and the search window is active again";
    QObject::disconnect(heard);
    EXPECT_TRUE(StackedAbove(searchId, main));

    bool editorAbove = false;
    xcb_window_t editorOwner = 0;
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            const WId editorId = dialog.winId();
            editorAbove = WaitOnScreen([&] { return StackedAbove(editorId, searchId); });
            editorOwner = screen.TransientFor(editorId);
            dialog.reject();
            return dialog.result();
        });
        search->Action(QStringLiteral("ActionAddCondition"))->trigger();
    }
    EXPECT_TRUE(editorAbove);
    EXPECT_EQ(editorOwner, searchId);
    search->close();
    ProcessEvents();
    delete search;  // the window of this test's catalog
}

// The typo-size window the main window opens and its editor: each is stacked above the window it was opened from,
// and the typo-size window stays above the main window while its editor is open (the window manager once raised the
// main window over it with the editor, which belonged to the main window).
TEST_F(MainWindowUseOnDisplay, TheTypoSizeWindowStaysAboveTheMainWindowWhileItsEditorIsOpen) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(openbox, "openbox", "openbox");
    ASSERT_TRUE(screen.WindowManagerRunning());
    TCatalogWindows windows(space->Extensions());
    Logic().SetEditMode(true);
    SelectAnglePair();
    // The typo-size list of the pair has the keys, as after a click on it.
    window->TypoSizeGrid()->setFocus();
    ProcessEvents();
    const WId main = window->winId();
    WId sizesId = 0;
    bool sizesAbove = false, editorOnTop = false, sizesAboveMain = false;
    const auto onTop = [&](WId id) {
        const std::vector<xcb_window_t> stacking = screen.ClientStacking();
        return !stacking.empty() && stacking.back() == xcb_window_t(id);
    };
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        const WId id = dialog.winId();
        if (auto* sizes = dynamic_cast<TfrmSortamentTypoSizes*>(&dialog)) {
            sizesId = id;
            sizesAbove = WaitOnScreen([&] { return onTop(id) && StackedAbove(id, main); });
            sizes->Logic().ActionUpdate()->trigger();
        } else if (dynamic_cast<TfrmTypoSizeEditor*>(&dialog)) {
            // Once the editor is on top the window manager has stacked what it raises with it.
            editorOnTop = WaitOnScreen([&] { return onTop(id); });
            sizesAboveMain = StackedAbove(sizesId, main);
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    Logic().Action(QStringLiteral("ActionTSVUpdate"))->trigger();
    ASSERT_NE(sizesId, WId(0)) << "the typo-size window opened";
    EXPECT_TRUE(sizesAbove);
    EXPECT_TRUE(editorOnTop) << "the editor opened above the windows";
    EXPECT_TRUE(sizesAboveMain);
}

// F10 opens the menu bar as on any desktop: its first menu opens with the keys in it, Escape closes it.
TEST_F(MainWindowUseOnDisplay, F10OpensTheMenuBar) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    window->TreeView(mtMaterial)->setFocus();
    ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QStringLiteral("F10")}));
    ASSERT_TRUE(suite::testing::WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
        << "F10 opened a menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("&Файл"));
    ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(suite::testing::WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(window->isVisible()) << "Escape closed the menu, not the window";
}

// Alt+X ("Выход") ends the work wherever the focus is in the window, the "Свойства" grid of a material included.
TEST_F(MainWindowUseOnDisplay, AltXClosesTheMainWindowWhereverTheFocusIs) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    SelectAnglePair();
    const std::vector<std::pair<const char*, QWidget*>> places = {
        {"properties", window->PropertyGrid()}, {"tree", window->TreeView(mtSortament)},
        {"typo-sizes", window->TypoSizeGrid()}, {"summary", window->SummaryGrid()},
        {"search", window->SearchBox()->GetSearchEdit()}};
    for (const auto& [name, place] : places) {
        SCOPED_TRACE(name);
        if (!window->isVisible()) {
            window->show();
            window->activateWindow();
        }
        ASSERT_TRUE(suite::testing::WaitForActive(window->windowHandle()));
        place->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(suite::testing::WaitUntil([place] { return QApplication::focusWidget() == place; }));
        ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QStringLiteral("alt+x")}));
        EXPECT_TRUE(suite::testing::WaitUntil([this] { return !window->isVisible(); })) << "Alt+X closed the window";
    }
}

// Ctrl+Tab goes to the next tree tab with the keys in its tree ("Сортаменты" from "Материалы" at once, not eleven Tab
// presses away); Ctrl+Shift+Tab goes back, round the tabs.
TEST_F(MainWindowUseOnDisplay, CtrlTabGoesToTheNextTreeWithTheKeysInIt) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    Logic().SetActiveTab(mtMaterial);
    window->PropertyGrid()->setFocus(Qt::OtherFocusReason);
    ProcessEvents();
    struct TStep {
        const char* Keys;
        int Tab;
    };
    constexpr int kLast = -1;  // before the first tab, the last one shown (the classifier's once the catalog has one)
    for (const TStep& step : {TStep{"ctrl+Tab", mtSortament}, TStep{"ctrl+Tab", mtProcessing},
                              TStep{"ctrl+shift+Tab", mtSortament}, TStep{"ctrl+shift+Tab", mtMaterial},
                              TStep{"ctrl+shift+Tab", kLast}}) {
        SCOPED_TRACE(step.Keys);
        const int expected = step.Tab != kLast ? step.Tab : Logic().IsTabVisible(mtLegacy) ? int(mtLegacy) : int(mtGost);
        ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QString::fromLatin1(step.Keys)}));
        QTreeView* tree = window->TreeView(expected);
        EXPECT_TRUE(suite::testing::WaitUntil([&] { return QApplication::focusWidget() == tree; }))
            << "the keys are in the tree of tab " << expected;
        EXPECT_EQ(Logic().ActiveTab(), expected);
    }
}

// The program's main window over a catalog file of the test's own with the demo catalog and the catalog's windows,
// on an X server without a window manager: what a window gives back when it closes is the program's own doing.
class CatalogOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogFixture::EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("catalog.db"));
        ASSERT_TRUE(CatalogFixture::CreateCatalogFile(path));
        GetCoreObject().SetAutomation(false);
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(CatalogFixture::ConnectObjectSpace(*objectSpace, QStringLiteral("Provider=SQLite;Data Source=") + path))
            << GetCoreObject().ErrorText().toStdString();
        catalogWindows = std::make_unique<TCatalogWindows>(objectSpace->Extensions());
        window.reset(CreateCatalogMainWindow(objectSpace.get()));
        ASSERT_TRUE(window->LoadDemo());
        window->show();
        window->activateWindow();
    }
    void TearDown() override {
        window.reset();
        catalogWindows.reset();
        GetClipBoard().SetSystem(nullptr);
        GetFormManager().Reset();
        objectSpace.reset();
    }
    QTemporaryDir dir;
    TdmCommonUtils commonUtils;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TCatalogWindows> catalogWindows;
    std::unique_ptr<TfrmClient> window;
};

// The wizard's window has no parent: its closing left no window active, and Ins did nothing until a click. After
// "Готово" the main window is active again with the keys in its tree: Ins on the keyboard opens the wizard again.
TEST_F(CatalogOnDisplay, AfterAWizardsDoneInsInTheTreeOpensTheWizardAgain) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    TMainWindowLogic& logic = window->Logic();
    logic.Action(QStringLiteral("ActionAbilityOnly"))->setChecked(false);  // the new material shows in the tree
    logic.SetActiveTab(mtMaterial);
    logic.SetEditMode(true);
    QTreeView* tree = window->TreeView(mtMaterial);
    tree->setFocus();
    tree->setCurrentIndex(logic.Tree(mtMaterial).index(0, 0));
    ASSERT_TRUE(suite::testing::WaitForActive(window->windowHandle()));
    // The keys as the user presses them, to the window that has the X server's focus.
    const auto xdo = [&](const QStringList& arguments) {
        QProcess run;
        run.start(xdotool, arguments);
        return run.waitForFinished() && run.exitCode() == 0;
    };
    // Each wizard runs modally as the program runs it; once it is active, the user's part is queued to it.
    int wizards = 0;
    ShownWindows shownWizards([&](QWidget& shownWindow) {
        auto* form = dynamic_cast<TStdWizardForm*>(&shownWindow);
        if (!form) return;
        QMetaObject::invokeMethod(form, [&, form] {
            ++wizards;
            EXPECT_TRUE(suite::testing::WaitForActive(form->windowHandle())) << "the wizard is the active window";
            if (wizards == 1) {
                // The name given, then Enter through the five further steps and on "Готово".
                form->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QStringLiteral("Сталь 98"));
                EXPECT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Return"),
                                 QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return"),
                                 QStringLiteral("Return")}));
            } else if (form->Logic().Wizard()) {
                form->Logic().Wizard()->Abort();
            }
        }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Insert")}));
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return wizards == 1; })) << "Ins opened the wizard";
    ASSERT_TRUE(suite::testing::WaitUntil([&] {
        om::Object* selected = logic.GetNodeSubject(mtMaterial, logic.SelectedNode());
        return selected && TextOf(selected, u"name") == QStringLiteral("Сталь 98");
    })) << "the new material is selected";
    EXPECT_TRUE(suite::testing::WaitForActive(window->windowHandle())) << "the main window is active again";
    EXPECT_EQ(QApplication::focusWidget(), tree);
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Insert")}));
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return wizards == 2; })) << "Ins opened the wizard again";
}

// In a selection for a caller Escape is "Отменить выбор" wherever the focus is: the selection ends as a cancel
// (false, as when the window is closed) and the window stays; the command is there only while a selection runs.
TEST_F(MainWindowUseTest, EscapeCancelsASelectionWhereverTheFocusIs) {
    QAction* cancel = Logic().Action(QStringLiteral("ActionCancelSelect"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    const std::vector<QWidget*> places = {window->TreeView(mtMaterial), window->SearchBox()->GetSearchEdit(),
                                          window->TypoSizeGrid()};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->metaObject()->className());
        bool offered = false;
        QMetaObject::invokeMethod(window.get(), [&] {
            offered = cancel->isVisible() && cancel->isEnabled();
            place->setFocus();
            QTest::keyClick(place, Qt::Key_Escape);
        }, Qt::QueuedConnection);
        QString location;
        EXPECT_FALSE(window->Select(true, location, nullptr));
        EXPECT_TRUE(offered);
        EXPECT_TRUE(location.isEmpty());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(cancel->isVisible());
    }
}

// Wherever the focus is, the enabled commands that act there have one shortcut each: the window's own lists act
// in the whole window, each frame's list only inside its frame.
TEST_F(MainWindowUseTest, NoTwoEnabledActionsShareAShortcutInOneScope) {
    SelectAnglePair();
    GetClipBoard().AddObject(Logic().Instances().GetCurrent());
    const std::vector<std::pair<QWidget*, int>> places = {
        {window->TreeView(mtSortament), ackSortamentTree}, {window->TypoSizeGrid(), ackTypoSizes},
        {window->InstanceGrid(), ackSortamentEx},           {window->PropertyGrid(), ackProperties},
        {window->SummaryGrid(), ackSummary},                {window->DefinedSizesGrid(), ackOther},
        {window->TypoSizeLocator()->ValueEdit(), ackTypoSizes}};
    for (bool edit : {false, true}) {
        Logic().SetEditMode(edit);
        for (const auto& [focus, kind] : places) {
            Logic().ActiveControlChanged(kind);
            std::map<QString, QString> seen;
            for (QAction* a : window->findChildren<QAction*>()) {
                if (!a->isEnabled() || a->shortcut().isEmpty()) continue;
                bool acts = false;
                for (QObject* o : a->associatedObjects()) {
                    auto* w = qobject_cast<QWidget*>(o);
                    if (!w || qobject_cast<QMenu*>(w)) continue;
                    if (a->shortcutContext() == Qt::WindowShortcut) acts |= w->window() == window.get();
                    else if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) acts |= w == focus || w->isAncestorOf(focus);
                    else acts |= w == focus;
                }
                if (!acts) continue;
                const QString key = a->shortcut().toString();
                EXPECT_FALSE(seen.count(key)) << key.toStdString() << ": " << a->objectName().toStdString() << " and "
                                              << seen[key].toStdString() << " at " << focus->objectName().toStdString()
                                              << (edit ? " (edit mode)" : "");
                seen[key] = a->objectName();
            }
        }
    }
    GetClipBoard().Clear();
}

// A command that nothing handles is never enabled, whatever its rule says; those that are handled work.
TEST_F(MainWindowUseTest, EnabledActionsAllHaveHandlers) {
    SelectAnglePair();
    Logic().SetEditMode(true);
    for (QAction* a : Logic().Actions())
        if (a->isEnabled()) { EXPECT_TRUE(HasActionHandler(a)) << a->objectName().toStdString(); }
    for (const char* name : {"ActionPropertiesViewInherited", "ActionPropertiesPaste", "ActionPropertiesCopy",
                             "ActionPropertiesChangeFilter"})
        EXPECT_FALSE(Logic().Action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(Logic().Action(QStringLiteral("ActionAbout"))->isEnabled());
    // No help installed: the user is told so instead of nothing happening.
    Logic().Action(QStringLiteral("ActionHelp"))->trigger();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Справка не установлена"))) << boxes.Last().Text.toStdString();
}

// The typo-size filter's key acts in the typo-size list: Alt+F shows the locator there.
TEST_F(MainWindowUseTest, AltFInTheTypoSizesShowsTheLocator) {
    SelectAnglePair();
    window->TypoSizeGrid()->setFocus();
    ProcessEvents();
    ASSERT_EQ(Logic().ActiveControlKind(), ackTypoSizes);
    QTest::keyClick(window->TypoSizeGrid(), Qt::Key_F, Qt::AltModifier);
    ProcessEvents();
    EXPECT_TRUE(Logic().Action(QStringLiteral("ActionTSVLocator"))->isChecked());
    EXPECT_TRUE(window->TypoSizeLocator()->isVisible());
    // Typing filters the list through the locator's expression.
    QTest::keyClicks(window->TypoSizeLocator()->ValueEdit(), QStringLiteral("50X"));
    ProcessEvents();
    ASSERT_EQ(Logic().TypoSizes().Rows().size(), 1u);
    EXPECT_EQ(TextOf(Logic().TypoSizes().Rows().front(), u"itemValue"), QStringLiteral("50x50x5"));
}

// A tab's tree is built when its tab first shows: shown by its button after the window opened, it holds the tab's
// nodes, opens its menu, copies its rows on Ctrl+C and takes the focus by Tab where the start's trees do (before
// the search box below them).
TEST_F(MainWindowUseTest, TreeFirstShownByItsTabButtonWorksAsTheTreesShownAtStart) {
    window->PageBar()->ShowPage(mtProcessing);
    ProcessEvents();
    QTreeView* tree = window->TreeView(mtProcessing);
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(Logic().ActiveTab(), mtProcessing);
    EXPECT_EQ(tree->model(), &Logic().Tree(mtProcessing));
    ASSERT_GT(tree->model()->rowCount(), 0);
    EXPECT_TRUE(MenuTexts(tree).contains(QStringLiteral("Свернуть дерево")));
    tree->setFocus();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tree->model()->index(0, 0).data().toString());
    std::vector<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w != window.get(); w = w->nextInFocusChain()) chain.push_back(w);
    const auto place = [&chain](QWidget* w) { return std::find(chain.begin(), chain.end(), w) - chain.begin(); };
    EXPECT_LT(place(window->TreeView(mtMaterial)), place(tree));
    EXPECT_LT(place(tree), place(window->SearchBox()->GetSearchEdit()));
}

// The path panel and the grids open their menus; Ctrl+C copies the chosen rows where no command binds it.
TEST_F(MainWindowUseTest, PathPanelAndGridsHaveMenusAndCtrlCCopiesRows) {
    SelectAnglePair();
    EXPECT_EQ(MenuTexts(window->SelectedPathPanel()), QStringList{QStringLiteral("Копировать в буфер обмена")});
    Logic().Action(QStringLiteral("ActionCopyToClipBoard"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->SelectedPathText());
    EXPECT_TRUE(window->SelectedPathText().endsWith(QStringLiteral("Ст3сп ГОСТ 380-2005")))
        << window->SelectedPathText().toStdString();
    EXPECT_EQ(MenuTexts(window->PropertyGrid()).size(), 14);
    EXPECT_TRUE(MenuTexts(window->SummaryGrid()).contains(QStringLiteral("Подробнее...")));
    EXPECT_TRUE(MenuTexts(window->InstanceGrid()).contains(QStringLiteral("Создать экземпляр сортамента...")));
    EXPECT_TRUE(MenuTexts(window->TreeView(mtSortament)).contains(QStringLiteral("Свернуть дерево")));

    QTableView* summary = window->SummaryGrid();
    summary->setFocus();
    summary->selectionModel()->select(summary->model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(summary, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), summary->model()->index(0, 0).data().toString() +
                                                         QLatin1Char('\t') +
                                                         summary->model()->index(0, 1).data().toString());
    QTreeView* tree = window->TreeView(mtSortament);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ст3сп ГОСТ 380-2005"));
}

// Ctrl+C on the instance row of the "Сортамент" pane copies the instance into the program's clipboard, and its
// designation reaches the desktop's clipboard as text.
TEST_F(MainWindowUseTest, CtrlCOnAnInstanceCopiesItsDesignationToTheDesktopClipboard) {
    SelectAnglePair();
    Logic().SetEditMode(true);
    om::Object* instance = Logic().Instances().GetCurrent();
    ASSERT_NE(instance, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("прежний текст"));
    GetClipBoard().Clear();
    // The user clicks the instance's row.
    QTableView* instances = window->InstanceGrid();
    const QModelIndex row = Logic().Instances().List().index(Logic().Instances().List().IndexOf(instance), 1);
    QTest::mouseClick(instances->viewport(), Qt::LeftButton, {}, instances->visualRect(row).center());
    ProcessEvents();
    ASSERT_EQ(Logic().ActiveControlKind(), ackSortamentEx);
    ASSERT_EQ(QApplication::focusWidget(), instances);
    QTest::keyClick(instances, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TextOf(instance, u"name"));
    EXPECT_EQ(TextOf(instance, u"name"), QStringLiteral("Уголок равнополочный 25x25x3 ГОСТ 8509-93/Ст3сп ГОСТ 535-2005"));
    EXPECT_EQ(GetClipBoard().Objects(), std::vector<om::Object*>{instance}) << "the program's clipboard as before";
    GetClipBoard().Clear();
}

// Every pane follows the current object: after the applicability toggle no instance is shown, its designation
// included, and the path panel empties with the panes.
TEST_F(MainWindowUseTest, DesignationAndPathFollowTheApplicabilityToggle) {
    SelectAnglePair();
    ASSERT_FALSE(window->DesignationText().isEmpty());
    ASSERT_FALSE(window->SelectedPathText().isEmpty());
    QAction* ability = Logic().Action(QStringLiteral("ActionAbilityOnly"));
    ability->setChecked(!ability->isChecked());
    ProcessEvents();
    EXPECT_EQ(Logic().Instances().GetCurrent(), nullptr);
    EXPECT_TRUE(window->DesignationText().isEmpty()) << window->DesignationText().toStdString();
    EXPECT_TRUE(window->SelectedPathText().isEmpty()) << window->SelectedPathText().toStdString();
    SelectAnglePair();
    Logic().Action(QStringLiteral("ActionCollapse"))->trigger();
    ProcessEvents();
    EXPECT_TRUE(window->SelectedPathText().isEmpty());
    EXPECT_TRUE(window->DesignationText().isEmpty());
}

// The first typo-size used is the one the grid highlights.
TEST_F(MainWindowUseTest, TheFocusedTypoSizeIsHighlighted) {
    SelectAnglePair();
    om::Object* focused = Logic().TypoSizes().GetFocused();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(window->TypoSizeGrid()->currentIndex().row(), Logic().TypoSizes().List().IndexOf(focused));
}

// Switching the typo-size list between the sizes with instances and the allowed ones keeps a highlighted row, and
// the instance pane and its designation follow that row.
TEST_F(MainWindowUseTest, TheTypoSizeSwitchKeepsTheFocusedRowHighlightedAndThePanesOnIt) {
    SelectAnglePair();
    window->TypoSizeGrid()->setFocus();
    ProcessEvents();
    QAction* withInstances = Logic().Action(QStringLiteral("ActionTSVAbility"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        withInstances->trigger();
        ProcessEvents();
        om::Object* focused = Logic().TypoSizes().GetFocused();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(window->TypoSizeGrid()->currentIndex().row(), Logic().TypoSizes().List().IndexOf(focused));
        om::Object* instance = Logic().Instances().GetCurrent();
        if (instance) { EXPECT_EQ(LinkOf(instance, u"typoSizeValue"), focused); }
        EXPECT_EQ(window->DesignationText().isEmpty(), instance == nullptr) << window->DesignationText().toStdString();
    }
}

// The applicability editor is reached from its toolbar button, shown in edit mode for a node of a catalog tree.
TEST_F(MainWindowUseTest, TheApplicabilityEditorOpensFromItsToolbarButton) {
    QAction* editor = Logic().Action(QStringLiteral("ActionAbilityEditor"));
    QToolButton* button = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(editor))) button = b;
    ASSERT_NE(button, nullptr) << "no toolbar holds the applicability editor";
    EXPECT_EQ(button->text(), QStringLiteral("Изменение применяемости материалов..."));
    EXPECT_FALSE(button->isVisible()) << "an editing command is not shown in read mode";
    Logic().SetEditMode(true);
    SelectAnglePair();
    ASSERT_TRUE(button->isVisible());
    ASSERT_TRUE(button->isEnabled());
    QString title;
    TModalRunnerScope runner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
        return dialog.result();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Изменение применяемости материалов для \""))) << title.toStdString();
}

// The road of an edit ends where the user looks: after a wizard's Finish (a new material, then the same material
// changed) and after a copy, the material tree shows the object selected, current and in view.
TEST_F(MainWindowUseTest, TheTreeShowsTheObjectAfterAWizardAndAfterACopy) {
    TCatalogWindows windows(space->Extensions());
    Logic().SetEditMode(true);
    Logic().SetActiveTab(mtMaterial);
    QTreeView* view = window->TreeView(mtMaterial);
    TCatalogTreeModel& tree = Logic().Tree(mtMaterial);
    om::Object* steel = space->EvaluateList(QStringLiteral("Material.allInstances->select(name='Ст3сп')"), nullptr).front();
    const QModelIndex start = tree.Locate(steel);
    ASSERT_TRUE(start.isValid());
    view->setFocus();
    view->setCurrentIndex(start.parent());
    ProcessEvents();
    const auto shown = [&](const QString& name) -> om::Object* {
        const QModelIndex current = view->currentIndex();
        om::Object* object = tree.ObjectAt(current);
        EXPECT_NE(object, nullptr) << name.toStdString();
        if (!object) return nullptr;
        EXPECT_EQ(TextOf(object, u"name"), name);
        EXPECT_TRUE(view->selectionModel()->isSelected(current)) << name.toStdString();
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(current))) << name.toStdString() << " is in view";
        EXPECT_EQ(Logic().GetNodeSubject(mtMaterial, Logic().SelectedNode()), object);
        return object;
    };
    const auto wizardNamed = [](const QString& name) {
        return [name](QDialog& dialog) {
            if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
                form->ShowAndStart();
                form->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(name);
                form->Logic().ActionOK();
                if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
            } else {
                dialog.reject();
            }
            return dialog.result();
        };
    };
    {
        TModalRunnerScope runner(wizardNamed(QStringLiteral("Сталь новая")));
        Logic().Action(QStringLiteral("ActionNewTreeLeaf"))->trigger();
        ProcessEvents();
    }
    om::Object* made = shown(QStringLiteral("Сталь новая"));
    ASSERT_NE(made, nullptr);
    {
        TModalRunnerScope runner(wizardNamed(QStringLiteral("Сталь новая изменённая")));
        Logic().Action(QStringLiteral("ActionUpdate"))->trigger();
        ProcessEvents();
    }
    EXPECT_EQ(shown(QStringLiteral("Сталь новая изменённая")), made);
    // Somewhere else first, so that the copy's place is reached by the locate and not left as it was.
    view->setCurrentIndex(tree.Locate(steel));
    ProcessEvents();
    {
        TModalRunnerScope runner([](QDialog& dialog) {
            if (auto* clone = dynamic_cast<TfrmCloneObject*>(&dialog)) {
                dialog.show();
                clone->NameEdit()->setText(QStringLiteral("Ст3сп копия"));
                clone->OkButton()->click();
            }
            if (dialog.result() != QDialog::Accepted) dialog.reject();
            return dialog.result();
        });
        Logic().Action(QStringLiteral("ActionNewOnBasis"))->trigger();
        ProcessEvents();
    }
    om::Object* copy = shown(QStringLiteral("Ст3сп копия"));
    EXPECT_NE(copy, steel);
    EXPECT_TRUE(window->grab().save(
        QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("CatalogMainWindow-after-copy.png"))));
}

// Closing the main window ends the program: the favourites window closes with it, so that nothing is left to steer
// a closed main window.
TEST_F(MainWindowUseTest, ClosingTheMainWindowClosesTheFavourites) {
    GetCoreObject().Client = window.get();
    Logic().Action(QStringLiteral("ActionSelected"))->trigger();
    ProcessEvents();
    QPointer<TfrmSelected> favourites = GetFavoritesForm();
    ASSERT_TRUE(favourites && favourites->isVisible());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(favourites->isVisible());
    GetCoreObject().Client = nullptr;
    delete favourites.data();
}

}  // namespace materials::catalogtest
