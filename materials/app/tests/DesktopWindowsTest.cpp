// The program's windows on a desktop with a window manager (openbox), as the program opens them from its main window:
// every window that disables another is owned by it and stays above it, whatever takes the focus after a wizard or a
// dialog; a click on the disabled window leaves the window that holds it on top and active. Alt+X ends the program
// from wherever the keys are in the main window.

#include "materials/app/DesktopStartup.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/suppliers/SuppliersLogic.h"
#include "materials/controls/SearchBox.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codifier.h"
#include "materials/modules/material/CoatingModule.h"
#include "materials/modules/material/Composites.h"
#include "materials/modules/material/GlueModule.h"
#include "materials/modules/material/PairProperties.h"
#include "materials/space/CoreObject.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/ShownWindows.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "materials/app/tests/AppTestApplication.h"
#include "materials/app/tests/StartedDesktop.h"

using namespace materials;

namespace {

// The first node of a tree whose text starts with `text` (any node for an empty text without children: a
// material), depth first through the groups, read as the tree is opened.
QModelIndex FindNode(QAbstractItemModel& model, const QString& text, const QModelIndex& parent = {}) {
    if (model.canFetchMore(parent)) model.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        const bool leaf = !model.hasChildren(node);
        if (text.isEmpty() ? leaf : node.data().toString().startsWith(text)) return node;
        if (!leaf)
            if (const QModelIndex found = FindNode(model, text, node); found.isValid()) return found;
    }
    return {};
}
// Selects the node in the tree with the keys there, as a click on it does.
void SelectNodeIn(QTreeView& tree, const QString& text) {
    const QModelIndex node = FindNode(*tree.model(), text);
    ASSERT_TRUE(node.isValid()) << "the tree " << tree.objectName().toStdString() << " shows " << text.toStdString();
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) tree.expand(up);
    tree.setFocus();
    tree.setCurrentIndex(node);
    tree.scrollTo(node);
}
// Chooses the material (the first one for an empty text) in the material selection and presses its button.
void ChooseMaterial(QWidget& window, const QString& text) {
    auto* selection = dynamic_cast<TfrmMaterialSelect*>(&window);
    ASSERT_NE(selection, nullptr) << "the material selection is open";
    SelectNodeIn(*selection->Tree(), text);
    ASSERT_TRUE(selection->SelectButton()->isEnabled()) << "a material is chosen";
    selection->SelectButton()->click();
}

// Every folder the program would touch in a temporary folder of the test, and the program's application, made
// before the window manager looks at the display.
class TDesktopFolders {
protected:
    TDesktopFolders() {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = QDir(root.path()).filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv(variable, folder.toLocal8Bit());
        }
        AppTestApplication();
    }
    QTemporaryDir root;
};

// The program started on the demo catalog as far as its shown main window, under openbox.
class DesktopWindowsOnDisplay : protected TDesktopFolders,
                                protected suite::testing::WindowManagerOnScreen,
                                public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_DISPLAY();
        SUITE_REQUIRE_PROGRAM(openboxProgram, "openbox", "openbox");
        SUITE_REQUIRE_PROGRAM(xdotoolProgram, "xdotool", "xdotool");
        xdotool = xdotoolProgram;
        ASSERT_TRUE(screen.WindowManagerRunning());
        GetFormManager().Reset();
        TStartOptions options;
        options.Demo = true;
        services = StartDesktop(options, true);
        ASSERT_TRUE(services && services->MainWindow());
        main = services->MainWindow();
        main->activateWindow();
        ASSERT_TRUE(suite::testing::WaitForActive(main->windowHandle())) << "the main window is the active one";
    }
    void TearDown() override {
        services.reset();
        GetCoreObject().ReleaseMutex();
        GetCoreObject().SetError({}, false);
        GetFormManager().Reset();
    }

    // The newest window of the program that is shown, the main window not counted.
    QWidget* NewestWindow() const {
        for (int i = 0; i < GetFormManager().FormCount(); ++i)
            if (QWidget* form = GetFormManager().GetForm(i); form != main && form->isVisible()) return form;
        return nullptr;
    }

    // A point of `window` that none of the windows above it covers; none when they cover it whole.
    static QPoint UncoveredPointOf(const QWidget& window, const std::vector<QWidget*>& above) {
        const QRect area = window.geometry().adjusted(12, 12, -12, -12);
        for (const QPoint& point : {area.bottomLeft(), area.bottomRight(), area.topRight(), area.topLeft(),
                                    QPoint(area.center().x(), area.bottom()), QPoint(area.right(), area.center().y()),
                                    QPoint(area.center().x(), area.top()), QPoint(area.left(), area.center().y())}) {
            bool covered = false;
            for (QWidget* other : above) covered = covered || other->frameGeometry().contains(point);
            if (!covered) return point;
        }
        return {};
    }

    // The window opened on top, above the window it was opened from, whose transient it is.
    void ExpectOpenedAbove(QWidget& window, QWidget& owner) {
        const WId id = window.winId();
        EXPECT_TRUE(WaitOnScreen([&] { return OnTop(id) && StackedAbove(id, owner.winId()); }))
            << window.metaObject()->className() << " opens above the window it was opened from; stacked " << Stacking();
        EXPECT_EQ(screen.TransientFor(id), xcb_window_t(owner.winId()))
            << window.metaObject()->className() << " belongs to the window it was opened from, "
            << owner.metaObject()->className();
    }

    // The window is on top and active, above the main window, and the program knows it too: the keys and the
    // window's shortcuts reach it.
    void ExpectOnTopAndActive(QWidget& window, const char* after) {
        const WId id = window.winId();
        EXPECT_TRUE(WaitOnScreenAndProgram([&] {
            return OnTop(id) && screen.ActiveWindow() == xcb_window_t(id) && QApplication::activeWindow() == &window;
        })) << window.metaObject()->className() << " is on top, active and takes the keys after " << after
            << " (the window manager's active window " << ActiveName() << ", the program's "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
            << "; stacked " << Stacking() << ")";
        if (&window != main) { EXPECT_TRUE(StackedAbove(id, main->winId())) << "above the main window"; }
    }

    // The window is on top and active (above `owner`, whose transient it is); then a click on the part of `clicked`
    // (the disabled main window, or the window that opened it) that the windows leave uncovered, once the program
    // has heard of it, leaves it on top and active still.
    void ExpectOnTopAfterAClickOn(QWidget& clicked, QWidget& window, QWidget& owner,
                                  const std::vector<QWidget*>& above) {
        const WId id = window.winId();
        ExpectOpenedAbove(window, owner);
        const QPoint point = UncoveredPointOf(clicked, above);
        ASSERT_FALSE(point.isNull()) << "a part of " << clicked.metaObject()->className() << " is uncovered";
        // The window system hands the click's activation to the clicked window first: heard once either says so. A
        // modal window keeps it (the manager gives it to the modal window at once): there the manager's answer to
        // the click is what the server reports after it, the reports before it taken first.
        const bool modal = QApplication::activeModalWidget() == &window;
        bool heard = false;
        const QMetaObject::Connection focus = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, qApp,
            [&](QWindow* focused) { heard = heard || focused == clicked.windowHandle(); });
        while (screen.TakeEvents()) {
        }
        ASSERT_TRUE(ClickAt(xdotool, point));
        int looks = 0;
        EXPECT_TRUE(WaitOnScreen([&] {
            heard = heard || screen.ActiveWindow() == xcb_window_t(clicked.winId()) || (modal && ++looks > 1);
            return heard && OnTop(id) && screen.ActiveWindow() == xcb_window_t(id);
        })) << "after a click on " << clicked.metaObject()->className() << " the window "
            << window.metaObject()->className() << " is on top and active (the active window " << ActiveName()
            << "; stacked " << Stacking() << ")";
        QObject::disconnect(focus);
        EXPECT_TRUE(!main->isEnabled() || QApplication::activeModalWidget() == &window)
            << "the main window stays disabled (or blocked) meanwhile";
    }
    void ExpectOnTopAfterAClickOnTheMainWindow(QWidget& window, QWidget& owner, const std::vector<QWidget*>& above) {
        ExpectOnTopAfterAClickOn(*main, window, owner, above);
    }

    // Runs `inside` in the event loop of the first modal window of the kind `wanted` that the trigger runs, once it
    // is shown (a save's progress window may run before it).
    static void InsideModal(const std::function<void()>& trigger, const std::function<bool(QWidget&)>& wanted,
                            const std::function<void(QWidget&)>& inside) {
        bool ran = false;
        suite::testing::ShownWindows shown([&](QWidget& window) {
            if (ran || !wanted(window)) return;
            ran = true;
            QPointer<QWidget> target(&window);
            QMetaObject::invokeMethod(qApp, [target, &inside] {
                if (target) inside(*target);
            }, Qt::QueuedConnection);
        });
        trigger();
        EXPECT_TRUE(ran) << "the command ran its modal window";
    }

    // The program's windows the manager stacks, bottom first, by class (for a failure's message).
    std::string Stacking() {
        std::string text;
        for (xcb_window_t id : screen.ClientStacking()) {
            const char* name = "?";
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->internalWinId() == WId(id)) name = top->metaObject()->className();
            text += std::string(name) + " ";
        }
        return text;
    }

    // The class of the window the manager holds active (for a failure's message).
    std::string ActiveName() {
        const WId active = screen.ActiveWindow();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->internalWinId() == active) return top->metaObject()->className();
        const auto named = [this](xcb_window_t window) {
            const int state = screen.MapState(window);
            return std::string(state < 0 ? "gone" : state == XCB_MAP_STATE_UNMAPPED ? "unmapped" : "mapped");
        };
        if (const auto gone = windowsShown.find(active); gone != windowsShown.end()) {
            const xcb_window_t focus = screen.InputFocus();
            return gone->second + " (closed; its X window " + named(xcb_window_t(active)) + "; the input focus on " +
                   (focus == xcb_window_t(active) ? std::string("it") : std::to_string(focus)) + ")";
        }
        return active ? "another window" : "none";
    }

    QAction* MainAction(const char* name) const { return main->Logic().Action(QString::fromLatin1(name)); }

    QString xdotool;
    // Every window the test showed, by its X window, for what the window manager still names once it is gone.
    std::map<WId, std::string> windowsShown;
    suite::testing::ShownWindows noteShown{[this](QWidget& window) {
        windowsShown[window.winId()] = window.metaObject()->className();
    }};
    // Boxes are answered OK or Yes and recorded.
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::unique_ptr<TDesktopStartupServices> services;
    TfrmClient* main = nullptr;
};

// The module windows the main window opens, each blocking it: those that stay open beside it, and those that run as
// modal windows (the coatings, in edit mode the codifier).
struct TModuleCase {
    const char* Name;
    const char* Action;
    bool Modal;
    bool EditMode;
    const char* Class;  // the modal window's class
};

class ModuleWindowsOnDisplay : public DesktopWindowsOnDisplay, public ::testing::WithParamInterface<TModuleCase> {};

TEST_P(ModuleWindowsOnDisplay, AModuleWindowStaysOnTopOfTheMainWindowItDisables) {
    const TModuleCase& c = GetParam();
    if (c.EditMode) main->Logic().SetEditMode(true);
    QAction* command = MainAction(c.Action);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    if (!c.Modal) {
        command->trigger();
        QWidget* window = NewestWindow();
        ASSERT_NE(window, nullptr) << "the command opened its window";
        ExpectOnTopAfterAClickOnTheMainWindow(*window, *main, {window});
        window->close();
        QApplication::processEvents();
        EXPECT_TRUE(main->isEnabled()) << "closed, it gives the main window back";
        return;
    }
    InsideModal([&] { command->trigger(); }, [&](QWidget& shown) { return shown.inherits(c.Class); },
                [&](QWidget& window) {
                    ExpectOnTopAfterAClickOnTheMainWindow(window, *main, {&window});
                    window.close();
                });
    EXPECT_TRUE(main->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Windows, ModuleWindowsOnDisplay,
                         ::testing::Values(TModuleCase{"Glue", "ActionGlue", false, false, ""},
                                           TModuleCase{"PairProperties", "ActionPairProperties", false, false, ""},
                                           TModuleCase{"Composites", "ActionComposites", false, false, ""},
                                           TModuleCase{"Suppliers", "ActionSuppliers", false, false, ""},
                                           TModuleCase{"Search", "ActionSearch", false, false, ""},
                                           TModuleCase{"Coatings", "ActionCoating", true, false,
                                                       "materials::TfrmMainCoating"},
                                           TModuleCase{"Codifier", "ActionCodificator", true, true,
                                                       "materials::TfrmCodification"}),
                         [](const auto& info) { return suite::testing::CaseName(QString::fromLatin1(info.param.Name)); });

// The suppliers window in edit mode with the supplier tree's first node selected and the keys there, as the user
// has it when he works in it.
class SuppliersOnDisplay : public DesktopWindowsOnDisplay {
protected:
    TfrmSuppliers* OpenSuppliers() {
        main->Logic().SetEditMode(true);
        MainAction("ActionSuppliers")->trigger();
        TfrmSuppliers* window = SuppliersWindow();
        if (!window || !window->isVisible()) return nullptr;
        window->Logic().SetEditMode(true);
        if (!suite::testing::WaitForActive(window->windowHandle())) return nullptr;
        QTreeView* tree = window->SupplierTree();
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QApplication::processEvents();
        return window;
    }
    // Runs the wizard of the suppliers window's command to "Готово", as the user clicks "Далее" and "Готово"; the
    // wizard opens on top, the suppliers window's own. True when it ended with "Готово".
    bool RunWizard(TfrmSuppliers& suppliers, const char* command, const QString& name) {
        QAction* action = suppliers.Logic().Action(QString::fromLatin1(command));
        EXPECT_TRUE(action && action->isEnabled()) << command;
        if (!action || !action->isEnabled()) return false;
        bool done = false;
        InsideModal([&] { action->trigger(); }, [](QWidget& shown) { return dynamic_cast<TlxWizardForm*>(&shown); },
                    [&](QWidget& shown) {
            auto* wizard = dynamic_cast<TlxWizardForm*>(&shown);
            ASSERT_NE(wizard, nullptr) << "the command runs a wizard";
            ExpectOpenedAbove(*wizard, suppliers);
            if (auto* edit = wizard->findChild<QLineEdit*>(QStringLiteral("edName"))) edit->setText(name);
            for (int step = 0; step < 12 && wizard->isVisible(); ++step) wizard->Button(wbNext)->click();
            done = !wizard->isVisible();
        });
        return done;
    }
};

// "Готово" of the group wizard and of the supplier wizard (the new object saved behind a progress window): once the
// wizard is gone the suppliers window is on top and active again, above the main window it keeps disabled, and a
// click on the main window does not hide it.
TEST_F(SuppliersOnDisplay, AfterAWizardsDoneTheSuppliersWindowStaysOnTop) {
    TfrmSuppliers* suppliers = OpenSuppliers();
    ASSERT_NE(suppliers, nullptr);
    EXPECT_TRUE(RunWizard(*suppliers, "ActionNewGroup", QStringLiteral("Поставщики Урала")));
    ExpectOnTopAndActive(*suppliers, "the group wizard");
    EXPECT_TRUE(RunWizard(*suppliers, "ActionAddSupplier", QStringLiteral("Уралсталь")));
    ExpectOnTopAndActive(*suppliers, "the supplier wizard");
    ExpectOnTopAfterAClickOnTheMainWindow(*suppliers, *main, {suppliers});
    suppliers->close();
}

// A material chosen for a supplier ("Связать с материалом..."): the selection window belongs to the suppliers
// window, and once it is gone (the link saved) the suppliers window is on top and active again.
TEST_F(SuppliersOnDisplay, AfterAMaterialIsChosenTheSuppliersWindowStaysOnTop) {
    TfrmSuppliers* suppliers = OpenSuppliers();
    ASSERT_NE(suppliers, nullptr);
    ASSERT_TRUE(RunWizard(*suppliers, "ActionNewGroup", QStringLiteral("Поставщики Урала")));
    ASSERT_TRUE(RunWizard(*suppliers, "ActionAddSupplier", QStringLiteral("Уралсталь")));
    suppliers->List(0)->setFocus();
    QApplication::processEvents();
    QAction* link = suppliers->Logic().Action(QStringLiteral("ActionAddMaterial"));
    ASSERT_TRUE(link && link->isEnabled());
    bool chosen = false;
    InsideModal([&] { link->trigger(); }, [](QWidget& shown) { return dynamic_cast<TfrmMaterialSelect*>(&shown); },
                [&](QWidget& shown) {
        auto* selection = dynamic_cast<TfrmMaterialSelect*>(&shown);
        ASSERT_NE(selection, nullptr) << "the command runs the material selection";
        ExpectOpenedAbove(*selection, *suppliers);
        ChooseMaterial(*selection, {});
        chosen = !selection->isVisible();
    });
    EXPECT_TRUE(chosen);
    ExpectOnTopAndActive(*suppliers, "the choice");
    ExpectOnTopAfterAClickOnTheMainWindow(*suppliers, *main, {suppliers});
    suppliers->close();
}

// ---- the windows a module window opens ----

// What the user does to end a window a module window opened: Escape, or its own acceptance (a box's default
// answer, a wizard's "Далее" to "Готово", the material `Text` chosen in the selection, the dialog's OK).
enum TEnd { endEscape, endAccept };

// A window a command opens, by class (none: the first window the command shows), and how the user ends it; `Text`
// names what the user chooses or types (a material, a new name).
struct TOpened {
    const char* Class;
    TEnd End;
    const char* Text = "";
};

// A command of the module window, with the keys where the user has them for it (`Focus`), and the windows it opens
// one after another.
struct TCommandRun {
    const char* Command;
    std::function<void(QWidget& module)> Focus;
    std::vector<TOpened> Windows;
};

// A row: the module window the main window's command opens (a modal one runs in its own loop), in edit mode where
// asked, over a catalog prepared as `Catalog` leaves it; the commands run before it (their windows ended as the
// user ends them) and the command whose windows the row is about.
struct TOpenedCase {
    const char* Name;
    const char* Module;
    const char* ModalClass;  // the class of a module window that runs modally; none for one that stays beside
    bool EditMode;
    std::function<void(TCatalogSpace& space)> Catalog;
    std::vector<TCommandRun> Before;
    TCommandRun Run;
};

class WindowsOfModuleWindowsOnDisplay : public DesktopWindowsOnDisplay,
                                        public ::testing::WithParamInterface<TOpenedCase> {
protected:
    // Boxes are the program's own windows here, answered as the user answers them.
    TDialogMessageService dialogBoxes;
    TMessageServiceScope dialogBoxScope{dialogBoxes};

    // A command the user reaches in the window: one its menus, tool bars or context menus hold.
    static QAction* ReachableCommand(QWidget& window, const char* name) {
        std::vector<QWidget*> widgets{&window};
        for (QWidget* child : window.findChildren<QWidget*>()) widgets.push_back(child);
        for (QWidget* widget : widgets)
            for (QAction* action : widget->actions())
                if (action->objectName() == QLatin1String(name)) return action;
        return nullptr;
    }
    static bool Is(const QWidget& window, const char* className) {
        return className ? window.inherits(className) : !window.inherits("materials::TfrmApplyUpdates");
    }

    // Ends the window as the user does, and waits until it is gone (closed by the program when the keys missed it).
    void End(QWidget& window, const TOpened& opened) {
        QPointer<QWidget> target(&window);
        if (opened.End == endEscape) {
            EXPECT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QStringLiteral("Escape")}));
        } else if (auto* box = qobject_cast<QMessageBox*>(&window)) {
            box->defaultButton()->click();
        } else if (auto* wizard = dynamic_cast<TlxWizardForm*>(&window)) {
            // The fields take what the user types once the wizard has started on its first step.
            auto* name = wizard->findChild<QLineEdit*>(QStringLiteral("edName"));
            EXPECT_TRUE(suite::testing::WaitUntil([&] { return !target || !name || name->isEnabled(); }));
            for (const char* field : {"edName", "edCode"})
                if (auto* edit = wizard->findChild<QLineEdit*>(QString::fromLatin1(field)); edit && edit->isEnabled())
                    edit->setText(QString::fromUtf8(opened.Text));
            for (int step = 0; step < 12 && target && target->isVisible(); ++step) wizard->Button(wbNext)->click();
        } else if (dynamic_cast<TfrmMaterialSelect*>(&window)) {
            ChooseMaterial(window, QString::fromUtf8(opened.Text));
        } else if (auto* buttons = window.findChild<QDialogButtonBox*>(); buttons && buttons->button(QDialogButtonBox::Ok)) {
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            ADD_FAILURE() << "no way to accept " << window.metaObject()->className();
        }
        const bool gone = suite::testing::WaitUntil([&] { return !target || !target->isVisible(); });
        EXPECT_TRUE(gone) << window.metaObject()->className() << " ended";
        if (!gone && target) target->close();
    }

    // Runs the command from the module window; each window it opens is checked as it shows (owned by the module
    // window, on top, and with `clicks` on top still after a click on the module window and on the main window
    // below both) and ended as the user ends it. Once the command is done the module window is on top and active.
    void RunCommand(QWidget& module, const TCommandRun& run, bool clicks) {
        SCOPED_TRACE(run.Command);
        if (run.Focus) run.Focus(module);
        QApplication::processEvents();
        QAction* command = ReachableCommand(module, run.Command);
        ASSERT_NE(command, nullptr) << "a menu, tool bar or context menu of the window holds " << run.Command;
        ASSERT_TRUE(command->isEnabled()) << run.Command;
        size_t opened = 0;
        size_t ended = 0;
        QPointer<QWidget> working;
        std::vector<std::string> others;
        suite::testing::ShownWindows shown([&](QWidget& window) {
            if (&window == &module || window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip) return;
            if (opened < run.Windows.size() && Is(window, run.Windows[opened].Class)) {
                const TOpened& expected = run.Windows[opened++];
                working = &window;
                QPointer<QWidget> target(&window);
                QMetaObject::invokeMethod(qApp, [this, target, &expected, &module, clicks, &ended] {
                    if (target) Check(*target, module, clicks);
                    if (target) End(*target, expected);
                    ++ended;
                }, Qt::QueuedConnection);
            } else if (window.inherits("materials::TfrmApplyUpdates")) {
                // A save's progress belongs to the window that asked for the save, or to the module window once
                // that one has gone; which of the two depends on when the window manager hands the focus back.
                const QWindow* parent = window.windowHandle()->transientParent();
                EXPECT_TRUE(parent == module.windowHandle() || (working && parent == working->windowHandle()))
                    << "the save's progress belongs to the module window or the window it opened, not to "
                    << (parent ? parent->objectName().toStdString() + " " + parent->title().toStdString() : "none");
            } else {
                auto* box = qobject_cast<QMessageBox*>(&window);
                others.push_back(std::string(window.metaObject()->className()) + " " +
                                 (box ? box->text() : window.windowTitle()).toStdString());
                QPointer<QWidget> target(&window);
                QMetaObject::invokeMethod(qApp, [target] {
                    if (target) target->close();
                }, Qt::QueuedConnection);
            }
        });
        command->trigger();
        EXPECT_TRUE(suite::testing::WaitUntil([&] { return ended == run.Windows.size(); }))
            << "the command opened " << opened << " of its " << run.Windows.size() << " windows";
        for (const std::string& other : others) ADD_FAILURE() << "the command opened " << other;
        ExpectOnTopAndActive(module, run.Command);
    }

    // The window belongs to the module window and stays above it and the main window after a click on either.
    void Check(QWidget& window, QWidget& module, bool clicks) {
        if (!clicks) {
            ExpectOpenedAbove(window, module);
            return;
        }
        ExpectOnTopAfterAClickOn(module, window, module, {&window});
        if (!UncoveredPointOf(*main, {&window, &module}).isNull())
            ExpectOnTopAfterAClickOn(*main, window, module, {&window, &module});
    }

    // Opens the module window, runs the row's commands in it and closes it.
    void RunCase(const TOpenedCase& c) {
        if (c.Catalog) c.Catalog(main->Logic().Space());
        if (c.EditMode) main->Logic().SetEditMode(true);
        QAction* open = MainAction(c.Module);
        ASSERT_TRUE(open && open->isEnabled()) << c.Module;
        const auto work = [&](QWidget& module) {
            ExpectOnTopAndActive(module, "its opening");
            for (const TCommandRun& run : c.Before) {
                RunCommand(module, run, false);
                if (::testing::Test::HasFatalFailure()) break;
            }
            if (!::testing::Test::HasFatalFailure()) RunCommand(module, c.Run, true);
            module.close();
        };
        if (c.ModalClass) {
            InsideModal([&] { open->trigger(); }, [&](QWidget& shown) { return shown.inherits(c.ModalClass); }, work);
        } else {
            open->trigger();
            QWidget* module = NewestWindow();
            ASSERT_NE(module, nullptr) << "the command opened its window";
            work(*module);
            QApplication::processEvents();
        }
        EXPECT_TRUE(main->isEnabled()) << "closed, the module window gives the main window back";
    }
};

TEST_P(WindowsOfModuleWindowsOnDisplay, AWindowAModuleWindowOpensStaysAboveItAndGivesItTheKeysBack) {
    RunCase(GetParam());
}

// Where the user has the keys in each module window for its commands.
void FocusGlueTrees(QWidget& module) {
    auto& glue = dynamic_cast<TfrmMainGlue&>(module);
    SelectNodeIn(*glue.Tree(1), QStringLiteral("40Х"));
    SelectNodeIn(*glue.Tree(0), QStringLiteral("Ст3сп"));
}
void FocusGlues(QWidget& module) {
    FocusGlueTrees(module);
    QTableView* glues = dynamic_cast<TfrmMainGlue&>(module).GlueGrid();
    glues->setFocus();
    glues->setCurrentIndex(glues->model()->index(0, 1));
}
void FocusPairTrees(QWidget& module) {
    auto& pairs = dynamic_cast<TfrmMainPairProperties&>(module);
    SelectNodeIn(*pairs.Tree(1), QStringLiteral("40Х"));
    SelectNodeIn(*pairs.Tree(0), QStringLiteral("Ст3сп"));
}
void FocusComposite(QWidget& module) {
    SelectNodeIn(*dynamic_cast<TfrmComposites&>(module).TreeView(), QStringLiteral("Ст3сп"));
}
void FocusComponents(QWidget& module) {
    FocusComposite(module);
    QTableView* components = dynamic_cast<TfrmComposites&>(module).Grid(cpSostav);
    components->setFocus();
    components->setCurrentIndex(components->model()->index(0, 0));
}
void FocusCoatedMaterial(QWidget& module) {
    SelectNodeIn(*dynamic_cast<TfrmMainCoating&>(module).Tree(0), QStringLiteral("Ст3сп"));
}
void FocusCodificationGroup(QWidget& module) {
    QTreeView* tree = dynamic_cast<TfrmCodification&>(module).Tree();
    tree->setFocus();
    tree->setCurrentIndex(tree->model()->index(0, 0));
}

// The pair-properties module keeps the values of one registered group of definitions: the catalog's first.
void RegisterPairGroup(TCatalogSpace& space) {
    const std::vector<om::Object*> groups = space.EvaluateList(QStringLiteral("PropDefGroup.allInstances"), nullptr);
    ASSERT_FALSE(groups.empty()) << "the demo catalog has groups of property definitions";
    TExtAppSetupLogic setup(space, true);
    setup.Register(ModelCast<TPropDefGroup>(groups.front()));
}

const TCommandRun kAddGlue{"ActionAddGlue", FocusGlueTrees,
                           {{"materials::TfrmMaterialSelect", endAccept, "Ст3сп"}, {"materials::TfrmGlueMembers", endAccept}}};
const TCommandRun kAddComponent{"ActionNewComponent", FocusComponents, {{"materials::TfrmMaterialSelect", endAccept, "40Х"}}};
const TCommandRun kNewCodificationGroup{"ActionNew", nullptr, {{"materials::TlxWizardForm", endAccept, "01"}}};

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowsOfModuleWindowsOnDisplay,
    ::testing::Values(
        TOpenedCase{"GlueAdd", "ActionGlue", nullptr, true, nullptr, {}, kAddGlue},
        TOpenedCase{"GlueSource", "ActionGlue", nullptr, true, nullptr, {kAddGlue},
                    {"ActionGlueSource", FocusGlues, {{"materials::TfrmGlueMembers", endEscape}}}},
        TOpenedCase{"GlueDelete", "ActionGlue", nullptr, true, nullptr, {kAddGlue},
                    {"ActionDeleteGlue", FocusGlues, {{"QMessageBox", endAccept}}}},
        TOpenedCase{"GlueSearch", "ActionGlue", nullptr, true, nullptr, {kAddGlue},
                    {"ActionSearchGlue", FocusGlues, {{"materials::TfrmSearchAssembly", endEscape}}}},
        TOpenedCase{"GlueInform", "ActionGlue", nullptr, true, nullptr, {kAddGlue},
                    {"ActionGlueInform", FocusGlues, {{nullptr, endEscape}}}},
        TOpenedCase{"GlueTreeInform", "ActionGlue", nullptr, false, nullptr, {},
                    {"ActionInform", FocusGlueTrees, {{nullptr, endEscape}}}},
        TOpenedCase{"GlueAddProperty", "ActionGlue", nullptr, true, nullptr, {kAddGlue},
                    {"ActionAdd", FocusGlues, {{"materials::TfrmPropValueEditor", endEscape}}}},
        TOpenedCase{"GlueClipboard", "ActionGlue", nullptr, true, nullptr, {},
                    {"ActionClipboard", FocusGlueTrees, {{"materials::TfrmClipBoardGlue", endEscape}}}},
        TOpenedCase{"PairSetup", "ActionPairProperties", nullptr, true, nullptr, {},
                    {"ActionSetup", FocusPairTrees, {{"materials::TfrmExtAppSetup", endEscape}}}},
        TOpenedCase{"PairInform", "ActionPairProperties", nullptr, false, nullptr, {},
                    {"ActionInform", FocusPairTrees, {{nullptr, endEscape}}}},
        TOpenedCase{"PairAddProperty", "ActionPairProperties", nullptr, true, RegisterPairGroup, {},
                    {"ActionAdd", FocusPairTrees, {{"materials::TfrmPropValueEditor", endEscape}}}},
        TOpenedCase{"PairClipboard", "ActionPairProperties", nullptr, true, nullptr, {},
                    {"ActionClipboard", FocusPairTrees, {{"materials::TfrmClipBoardPairProperties", endEscape}}}},
        TOpenedCase{"CompositesAdd", "ActionComposites", nullptr, true, nullptr, {}, kAddComponent},
        TOpenedCase{"CompositesEdit", "ActionComposites", nullptr, true, nullptr, {kAddComponent},
                    {"ActionEditComponent", FocusComponents, {{"materials::TfrmComponentEditor", endEscape}}}},
        TOpenedCase{"CompositesDelete", "ActionComposites", nullptr, true, nullptr, {kAddComponent},
                    {"ActionDeleteComponent", FocusComponents, {{"QMessageBox", endAccept}}}},
        TOpenedCase{"CompositesInform", "ActionComposites", nullptr, false, nullptr, {},
                    {"ActionInform", FocusComposite, {{nullptr, endEscape}}}},
        TOpenedCase{"CompositesComponentInform", "ActionComposites", nullptr, true, nullptr, {kAddComponent},
                    {"ActionInformComponent", FocusComponents, {{nullptr, endEscape}}}},
        TOpenedCase{"CompositesHelp", "ActionComposites", nullptr, false, nullptr, {},
                    {"ActionHelp", FocusComposite, {{"QMessageBox", endAccept}}}},
        TOpenedCase{"CoatingKinds", "ActionCoating", "materials::TfrmMainCoating", true, nullptr, {},
                    {"ActionKinds", FocusCoatedMaterial, {{"materials::TfrmCoatingManager", endEscape}}}},
        TOpenedCase{"CoatingProperties", "ActionCoating", "materials::TfrmMainCoating", true, nullptr, {},
                    {"ActionPropDefs", FocusCoatedMaterial, {{"materials::TfrmPropDefManager", endEscape}}}},
        TOpenedCase{"CoatingLists", "ActionCoating", "materials::TfrmMainCoating", true, nullptr, {},
                    {"ActionSetup", FocusCoatedMaterial, {{"materials::TfrmCoatingExtAppSetup", endEscape}}}},
        TOpenedCase{"CoatingInform", "ActionCoating", "materials::TfrmMainCoating", false, nullptr, {},
                    {"ActionInform", FocusCoatedMaterial, {{nullptr, endEscape}}}},
        TOpenedCase{"CodifierNewGroup", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {}, kNewCodificationGroup},
        TOpenedCase{"CodifierChangeGroup", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {kNewCodificationGroup},
                    {"ActionUpdate", FocusCodificationGroup, {{"materials::TlxWizardForm", endEscape}}}},
        TOpenedCase{"CodifierGroupInform", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {kNewCodificationGroup},
                    {"ActionInformGroup", FocusCodificationGroup, {{"materials::TlxWizardForm", endEscape}}}},
        TOpenedCase{"CodifierDeleteGroup", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {kNewCodificationGroup},
                    {"ActionDelete", FocusCodificationGroup, {{nullptr, endAccept}}}},
        TOpenedCase{"CodifierTemplate", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {kNewCodificationGroup},
                    {"ActionSelectTemplate", FocusCodificationGroup, {{nullptr, endEscape}}}},
        TOpenedCase{"CodifierSetup", "ActionCodificator", "materials::TfrmCodification", true, nullptr, {},
                    {"ActionSetup", nullptr, {{"materials::TfrmCodificationSetup", endEscape}}}}),
    [](const auto& info) { return suite::testing::CaseName(QString::fromLatin1(info.param.Name)); });

// ---- Alt+X ("Выход") from wherever the keys are ----

// Where the user has the keys in the main window before he presses Alt+X, with the material Ст3сп chosen in the
// materials tree: `Typed` typed there, or the dialog `Open` opens there closed with `Close` (Escape or Enter: what
// the dialog's close saves shows its progress before the keys come back).
struct TAltXCase {
    const char* Name;
    bool EditMode;
    std::function<QWidget*(TfrmClient& main)> Place;
    const char* Typed = nullptr;
    const char* Open = nullptr;
    const char* Close = nullptr;
};

class AltXOnDisplay : public DesktopWindowsOnDisplay, public ::testing::WithParamInterface<TAltXCase> {};

TEST_P(AltXOnDisplay, AltXRunsTheProgramsCloseFromWhereverTheKeysAre) {
    const TAltXCase& c = GetParam();
    if (c.EditMode) main->Logic().SetEditMode(true);
    SelectNodeIn(*main->TreeView(mtMaterial), QStringLiteral("Ст3сп"));
    QTableView* properties = main->PropertyGrid();
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return properties->model()->rowCount() > 0; }))
        << "the material's properties are listed";
    properties->setCurrentIndex(properties->model()->index(0, 1));
    QWidget* place = c.Place(*main);
    ASSERT_NE(place, nullptr);
    place->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return QApplication::focusWidget() == place; }));
    if (c.Typed) {
        auto* edit = qobject_cast<QLineEdit*>(place);
        ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("type"), QString::fromUtf8(c.Typed)}));
        ASSERT_TRUE(suite::testing::WaitUntil([&] { return !edit || edit->text() == QString::fromUtf8(c.Typed); }));
    }
    if (c.Open) {
        // The dialog runs its own loop: the key that closes it is typed from there, once it has the keys.
        bool closed = false;
        InsideModal(
            [&] {
                ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QString::fromLatin1(c.Open)}));
                EXPECT_TRUE(suite::testing::WaitUntil([&] { return closed; })) << c.Open << " opened a dialog";
            },
            [](QWidget& shown) { return shown.isModal(); },
            [&](QWidget& dialog) {
                EXPECT_TRUE(suite::testing::WaitUntil([&] { return QApplication::activeWindow() == &dialog; }))
                    << dialog.metaObject()->className() << " has the keys";
                closed = Xdotool(xdotool, {QStringLiteral("key"), QString::fromLatin1(c.Close)});
            });
        // The dialog's close has run (a save's progress with it) once no window is modal.
        ASSERT_TRUE(suite::testing::WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    }
    ASSERT_TRUE(WaitOnScreen([&] { return screen.ActiveWindow() == xcb_window_t(main->winId()); }))
        << "the window manager holds the main window active";
    ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("key"), QStringLiteral("alt+x")}));
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return !main->isVisible(); }))
        << "Alt+X closed the main window (the program's end; Qt's active window "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << ")";
}

QWidget* PropertiesGrid(TfrmClient& main) { return main.PropertyGrid(); }
QWidget* PropertiesFilter(TfrmClient& main) { return main.findChild<QComboBox*>(QStringLiteral("cbPropertiesFilters")); }
QWidget* MaterialsTree(TfrmClient& main) { return main.TreeView(mtMaterial); }
QWidget* SearchEdit(TfrmClient& main) { return main.SearchBox()->GetSearchEdit(); }

INSTANTIATE_TEST_SUITE_P(
    Places, AltXOnDisplay,
    ::testing::Values(
        TAltXCase{"PropertiesRow", false, PropertiesGrid},
        TAltXCase{"PropertiesRowInEditMode", true, PropertiesGrid},
        TAltXCase{"PropertiesAfterTheValueDialogEscaped", true, PropertiesGrid, nullptr, "F4", "Escape"},
        TAltXCase{"PropertiesAfterTheValueDialogAccepted", true, PropertiesGrid, nullptr, "F4", "Return"},
        TAltXCase{"PropertiesAfterTheValueInformClosed", false, PropertiesGrid, nullptr, "F3", "Escape"},
        TAltXCase{"PropertiesFilter", false, PropertiesFilter},
        TAltXCase{"MaterialsTree", true, MaterialsTree},
        TAltXCase{"MaterialsTreeAfterTheInformClosed", false, MaterialsTree, nullptr, "F3", "Escape"},
        TAltXCase{"SearchBoxWithText", false, SearchEdit, "40"},
        TAltXCase{"Summary", false, [](TfrmClient& main) -> QWidget* { return main.SummaryGrid(); }}),
    [](const auto& info) { return suite::testing::CaseName(QString::fromLatin1(info.param.Name)); });

}  // namespace
