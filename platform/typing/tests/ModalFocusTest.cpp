// A window another keeps disabled (a main window below a tool window it opened): when the window manager gives it
// the focus, by a click or on its own after a dialog closed, the window that holds it comes up with the keys, above
// it, whatever Qt heard of the focus meanwhile. And a focus the server left nowhere goes back to the window focused
// before, even when the window that last had it is gone.

#include "platform/typing/ModalFocus.h"
#include "platform/typing/tests/TypingApplication.h"

#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WindowManagerOnScreen.h"
#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace suite::typing {
namespace {

// Made before the window manager is started, which asks the application where it shows its windows.
struct WithApplication {
    QApplication& application = TypingApplication();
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

// A screen whose window manager lost track of the focus: the manager's mark is on the root (the focus rules take a
// focus left nowhere back only where a manager runs), but no manager acts, so a focus the server leaves nowhere stays
// there unless the program takes it back.
class LostFocusOnDisplay : public WithApplication, public ::testing::Test {
protected:
    void SetUp() override {
        SUITE_REQUIRE_DISPLAY();
        connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_window_t mark = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, mark, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, Atom("_NET_SUPPORTING_WM_CHECK"),
                            XCB_ATOM_WINDOW, 32, 1, &mark);
        ServerFocus();
        // Connected before the focus rules (each test runs in a program of its own): the progress window is gone
        // before they look, and after Qt is done with it.
        QObject::connect(&application, &QGuiApplication::focusWindowChanged, &held, [this](QWindow* focus) {
            if (focus || !progress) return;
            QMetaObject::invokeMethod(&held, [this] {
                delete progress;
                progress = nullptr;
            }, Qt::QueuedConnection);
        });
        KeepFocusAfterModalWindows();
        held.setWindowTitle(QStringLiteral("Окно"));
        held.setGeometry(20, 40, 400, 300);
        held.show();
        held.activateWindow();
        ASSERT_TRUE(suite::testing::WaitForActive(held.windowHandle()));
    }
    void TearDown() override {
        delete progress;
        held.close();
        if (connection) xcb_disconnect(connection);
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    xcb_window_t ServerFocus() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }

    xcb_connection_t* connection = nullptr;
    QWidget held;
    QWidget* progress = nullptr;
};

// A progress window had the keys; the focus went nowhere (a manager that lost track of it) and the window is gone by
// the time the focus is looked at (it was a local of the save): the window focused before it takes the keys back.
TEST_F(LostFocusOnDisplay, AFocusLeftNowhereByAWindowGoneSinceGoesToTheOneFocusedBefore) {
    progress = new QWidget(&held, Qt::Dialog);
    progress->setWindowTitle(QStringLiteral("Сохранение"));
    progress->setGeometry(500, 40, 300, 120);
    // Activated once, when it can be: an activation a show defers to the map could come after the loss below.
    progress->setAttribute(Qt::WA_ShowWithoutActivating);
    progress->show();
    ASSERT_TRUE(suite::testing::WaitForExposed(progress->windowHandle()));
    progress->activateWindow();
    ASSERT_TRUE(suite::testing::WaitUntil([&] {
        return QApplication::activeWindow() == progress && ServerFocus() == xcb_window_t(progress->winId());
    }));
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // The program sees a time after that change (as it does a manager's, which sets the focus at an event's time):
    // a focus it asks for is not taken as older than the loss.
    const char stamp = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(held.winId()), Atom("SUITE_TEST_TIME"),
                        XCB_ATOM_CARDINAL, 8, 1, &stamp);
    xcb_flush(connection);
    EXPECT_TRUE(suite::testing::WaitUntil([&] {
        return !progress && QApplication::activeWindow() == &held && ServerFocus() == xcb_window_t(held.winId());
    })) << "the window focused before the progress window has the keys again (progress "
        << (progress ? "still there" : "gone") << ", Qt's active window "
        << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->windowTitle()) : "none")
        << ", the server's focus " << ServerFocus() << ", the window's " << held.winId() << ")";
}

}  // namespace
}  // namespace suite::typing
