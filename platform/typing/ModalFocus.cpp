#include "platform/typing/ModalFocus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace suite::typing {

namespace {

// The window of the program that the X server holds the input focus on, if it is shown; none otherwise.
QWindow* FocusOfTheServer(xcb_connection_t* connection) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply) return nullptr;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->isVisible() && window->winId() == focus) return window;
    return nullptr;
}

// Qt hears of the server's focus as from the server: the focus event it missed, sent to the window again.
void TellTheFocus(xcb_connection_t* connection, QWindow& window) {
    char event[32] = {};
    xcb_focus_in_event_t focusIn{};
    focusIn.response_type = XCB_FOCUS_IN;
    focusIn.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    focusIn.event = xcb_window_t(window.winId());
    focusIn.mode = XCB_NOTIFY_MODE_NORMAL;
    std::memcpy(event, &focusIn, sizeof focusIn);
    xcb_send_event(connection, false, focusIn.event, XCB_EVENT_MASK_FOCUS_CHANGE, event);
    xcb_flush(connection);
}

// The window is `owner` or one of its own (a modal window does not block those).
bool OwnedBy(QWindow* window, const QWindow* owner) {
    constexpr int kChainDepth = 64;
    for (int depth = 0; window && depth < kChainDepth; ++depth, window = window->transientParent())
        if (window == owner) return true;
    return false;
}

void FollowTheServersFocus() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // Qt's own focus is right while it names a shown window: a focus change is then on its way to it.
    if (QWindow* known = QGuiApplication::focusWindow(); known && known->isVisible()) return;
    QWindow* focus = FocusOfTheServer(connection);
    if (!focus) return;
    // A modal window still up blocks the window (the manager's choice once a window the modal window opened has
    // closed): the modal window takes the focus, as Qt would pass it on had it heard of it in time.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !OwnedBy(focus, modal->windowHandle())) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    TellTheFocus(connection, *focus);
}

// Sees every modal window of the program hidden; the focus is looked at once the hiding is done.
class ModalEnds : public QObject {
public:
    explicit ModalEnds(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && (window->isModal() || window->testAttribute(Qt::WA_ShowModal)))
            QMetaObject::invokeMethod(this, &FollowTheServersFocus, Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

void KeepFocusAfterModalWindows() {
    static QPointer<QObject> watch;
    if (watch || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    watch = new ModalEnds(qApp);
}

}  // namespace suite::typing
