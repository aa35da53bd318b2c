// The program's windows on a desktop with a window manager (openbox), as the program opens them from its main window:
// every window that disables another is owned by it and stays above it, whatever takes the focus after a wizard or a
// dialog; a click on the disabled window leaves the window that holds it on top and active.

#include "materials/app/DesktopStartup.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/suppliers/SuppliersLogic.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/CoreObject.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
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

// Tells of every window of the program shown while it lives.
class TShownWindows : public QObject {
public:
    explicit TShownWindows(std::function<void(QWidget&)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~TShownWindows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown_(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget&)> shown_;
};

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

    // A point of the main window that none of the windows covers.
    QPoint UncoveredPointOfMain(const std::vector<QWidget*>& above) const {
        const QRect area = main->geometry().adjusted(12, 12, -12, -12);
        for (const QPoint& point : {area.bottomLeft(), area.bottomRight(), area.topRight(), area.topLeft(),
                                    QPoint(area.center().x(), area.bottom()), QPoint(area.right(), area.center().y())}) {
            bool covered = false;
            for (QWidget* window : above) covered = covered || window->frameGeometry().contains(point);
            if (!covered) return point;
        }
        return {};
    }

    // The window is on top (above `owner`, whose transient it is) and active; then a click on the part of the
    // disabled main window it leaves uncovered, once the program has heard of it, leaves it on top and active still.
    void ExpectOnTopAfterAClickOnTheMainWindow(QWidget& window, QWidget& owner, const std::vector<QWidget*>& above) {
        const WId id = window.winId();
        EXPECT_TRUE(WaitOnScreen([&] { return OnTop(id) && StackedAbove(id, owner.winId()); }))
            << "the window opens above the window it was opened from; stacked " << Stacking();
        EXPECT_EQ(screen.TransientFor(id), xcb_window_t(owner.winId())) << "it belongs to the window it was opened from";
        const QPoint point = UncoveredPointOfMain(above);
        ASSERT_FALSE(point.isNull()) << "a part of the main window is uncovered";
        // The window system hands the click's activation to the main window first: heard once either says so. A modal
        // window keeps it (the manager gives it to the modal window at once): there the manager's answer to the click
        // is what the server reports after it, the reports before it taken first.
        const bool modal = QApplication::activeModalWidget() == &window;
        bool clicked = false;
        const QMetaObject::Connection heard = QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, qApp,
            [&](QWindow* focus) { clicked = clicked || focus == main->windowHandle(); });
        while (screen.TakeEvents()) {
        }
        ASSERT_TRUE(ClickAt(xdotool, point));
        int looks = 0;
        EXPECT_TRUE(WaitOnScreen([&] {
            clicked = clicked || screen.ActiveWindow() == xcb_window_t(main->winId()) || (modal && ++looks > 1);
            return clicked && OnTop(id) && screen.ActiveWindow() == xcb_window_t(id);
        })) << "after the click the window is on top and active (the main window "
            << (StackedAbove(main->winId(), id) ? "above it" : "below it") << ", the active window "
            << (screen.ActiveWindow() == xcb_window_t(main->winId()) ? "the main window" : "another") << " "
            << screen.ActiveWindow() << ", the window " << id << ", boxes " << boxes.Shown().size() << "; stacked "
            << Stacking() << ")";
        QObject::disconnect(heard);
        EXPECT_TRUE(!main->isEnabled() || QApplication::activeModalWidget() == &window)
            << "the main window stays disabled (or blocked) meanwhile";
    }

    // Runs `inside` in the event loop of the first modal window of the kind `wanted` that the trigger runs, once it
    // is shown (a save's progress window may run before it).
    static void InsideModal(const std::function<void()>& trigger, const std::function<bool(QWidget&)>& wanted,
                            const std::function<void(QWidget&)>& inside) {
        bool ran = false;
        TShownWindows shown([&](QWidget& window) {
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

    QAction* MainAction(const char* name) const { return main->Logic().Action(QString::fromLatin1(name)); }

    QString xdotool;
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
            EXPECT_TRUE(WaitOnScreen([&] { return OnTop(wizard->winId()); })) << "the wizard opens on top";
            EXPECT_EQ(screen.TransientFor(wizard->winId()), xcb_window_t(suppliers.winId()))
                << "it belongs to the suppliers window";
            if (auto* edit = wizard->findChild<QLineEdit*>(QStringLiteral("edName"))) edit->setText(name);
            for (int step = 0; step < 12 && wizard->isVisible(); ++step) wizard->Button(wbNext)->click();
            done = !wizard->isVisible();
        });
        return done;
    }
    // Once a window it opened is gone, the suppliers window is on top and active, above the main window.
    void ExpectSuppliersOnTop(TfrmSuppliers& suppliers, const char* after) {
        const WId id = suppliers.winId();
        EXPECT_TRUE(WaitOnScreen([&] { return OnTop(id) && screen.ActiveWindow() == xcb_window_t(id); }))
            << "the suppliers window is on top and active after " << after;
        EXPECT_TRUE(StackedAbove(id, main->winId()));
    }
};

// "Готово" of the group wizard and of the supplier wizard (the new object saved behind a progress window): once the
// wizard is gone the suppliers window is on top and active again, above the main window it keeps disabled, and a
// click on the main window does not hide it.
TEST_F(SuppliersOnDisplay, AfterAWizardsDoneTheSuppliersWindowStaysOnTop) {
    TfrmSuppliers* suppliers = OpenSuppliers();
    ASSERT_NE(suppliers, nullptr);
    EXPECT_TRUE(RunWizard(*suppliers, "ActionNewGroup", QStringLiteral("Поставщики Урала")));
    ExpectSuppliersOnTop(*suppliers, "the group wizard");
    EXPECT_TRUE(RunWizard(*suppliers, "ActionAddSupplier", QStringLiteral("Уралсталь")));
    ExpectSuppliersOnTop(*suppliers, "the supplier wizard");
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
    const WId id = suppliers->winId();
    suppliers->List(0)->setFocus();
    QApplication::processEvents();
    QAction* link = suppliers->Logic().Action(QStringLiteral("ActionAddMaterial"));
    ASSERT_TRUE(link && link->isEnabled());
    bool chosen = false;
    InsideModal([&] { link->trigger(); }, [](QWidget& shown) { return dynamic_cast<TfrmMaterialSelect*>(&shown); },
                [&](QWidget& shown) {
        auto* selection = dynamic_cast<TfrmMaterialSelect*>(&shown);
        ASSERT_NE(selection, nullptr) << "the command runs the material selection";
        EXPECT_TRUE(WaitOnScreen([&] { return OnTop(selection->winId()); })) << "the selection opens on top";
        EXPECT_EQ(screen.TransientFor(selection->winId()), xcb_window_t(id));
        // The first material of the tree, reached through its groups.
        QTreeView* tree = selection->Tree();
        QAbstractItemModel* model = tree->model();
        QModelIndex node = model->index(0, 0);
        while (node.isValid() && model->hasChildren(node)) {
            if (model->canFetchMore(node)) model->fetchMore(node);
            tree->expand(node);
            node = model->index(0, 0, node);
        }
        tree->setCurrentIndex(node);
        QApplication::processEvents();
        ASSERT_TRUE(selection->SelectButton()->isEnabled()) << "a material is chosen";
        selection->SelectButton()->click();
        chosen = !selection->isVisible();
    });
    EXPECT_TRUE(chosen);
    ExpectSuppliersOnTop(*suppliers, "the choice");
    ExpectOnTopAfterAClickOnTheMainWindow(*suppliers, *main, {suppliers});
    suppliers->close();
}

}  // namespace
