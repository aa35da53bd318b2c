// A window another keeps disabled (a main window below a tool window it opened): when the window manager gives it
// the focus, by a click or on its own after a dialog closed, the window that holds it comes up with the keys, above
// it, whatever Qt heard of the focus meanwhile.

#include "platform/typing/ModalFocus.h"

#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace suite::typing {
namespace {

QApplication& FocusApplication() {
    static int argc = 1;
    static char name[] = "suite_typing_modal_focus_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

// Made before the window manager is started, which asks the application where it shows its windows.
struct WithApplication {
    QApplication& application = FocusApplication();
};

enum class TFocusRoad { ManagerActivates, ClickOnIt };

struct TFocusCase {
    const char* Name;
    TFocusRoad Road;
};

// The owner window on the left of the screen, the window it opened on the right (its transient, as the program's
// tool windows are), the owner disabled as long as the other is open.
class ModalFocusOnDisplay : public WithApplication,
                            public suite::testing::WindowManagerOnScreen,
                            public ::testing::TestWithParam<TFocusCase> {
protected:
    void SetUp() override {
        SUITE_REQUIRE_DISPLAY();
        SUITE_REQUIRE_PROGRAM(xdotoolProgram, "xdotool", "xdotool");
        xdotool = xdotoolProgram;
        ASSERT_TRUE(screen.WindowManagerRunning()) << "openbox runs";
        KeepFocusAfterModalWindows();
        owner.setWindowTitle(QStringLiteral("Владелец"));
        owner.setGeometry(20, 40, 400, 300);
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(suite::testing::WaitForActive(owner.windowHandle()));
        held.setWindowTitle(QStringLiteral("Окно инструмента"));
        held.setGeometry(500, 40, 300, 200);
        held.winId();
        held.windowHandle()->setTransientParent(owner.windowHandle());
        field->setFocus();
        held.show();
        held.activateWindow();
        owner.setEnabled(false);
        ASSERT_TRUE(ActiveAndOnTop(held)) << "the tool window opened on top";
    }
    void TearDown() override {
        held.close();
        owner.close();
    }
    bool ActiveAndOnTop(QWidget& window) {
        return WaitOnScreenAndProgram([&] {
            return OnTop(window.winId()) && screen.ActiveWindow() == xcb_window_t(window.winId()) &&
                   QApplication::activeWindow() == &window;
        });
    }

    QString xdotool;
    QWidget owner;
    QWidget held;
    QLineEdit* field = new QLineEdit(&held);
};

TEST_P(ModalFocusOnDisplay, TheWindowHoldingTheFocusedDisabledOneTakesTheKeysAboveIt) {
    const WId ownerId = owner.winId();
    bool ownerFocused = false;
    const QMetaObject::Connection heard = QObject::connect(
        &application, &QGuiApplication::focusWindowChanged, &application,
        [&](QWindow* focused) { ownerFocused = ownerFocused || focused == owner.windowHandle(); });
    while (screen.TakeEvents()) {
    }
    if (GetParam().Road == TFocusRoad::ManagerActivates) {
        // As a pager or the manager's own fallback does: the manager activates and raises the disabled window.
        ASSERT_TRUE(Xdotool(xdotool, {QStringLiteral("windowactivate"), QString::number(ownerId)}));
    } else {
        ASSERT_TRUE(ClickAt(xdotool, QPoint(120, 200)));
    }
    // The manager did hand the focus to the disabled window first, then the tool window took it back.
    EXPECT_TRUE(WaitOnScreenAndProgram([&] {
        ownerFocused = ownerFocused || screen.ActiveWindow() == xcb_window_t(ownerId);
        return ownerFocused && OnTop(held.winId()) && screen.ActiveWindow() == xcb_window_t(held.winId()) &&
               QApplication::activeWindow() == &held;
    })) << "the tool window is on top and active again";
    QObject::disconnect(heard);
    EXPECT_TRUE(StackedAbove(held.winId(), ownerId));
    EXPECT_FALSE(owner.isEnabled()) << "the owner stays disabled";
    EXPECT_TRUE(field->hasFocus()) << "the keys go to the tool window's field";
}

INSTANTIATE_TEST_SUITE_P(Focus, ModalFocusOnDisplay,
                         ::testing::Values(TFocusCase{"ManagerActivates", TFocusRoad::ManagerActivates},
                                           TFocusCase{"ClickOnIt", TFocusRoad::ClickOnIt}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace suite::typing
