#include "quillon/ui/TypeAhead.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace quillon {

TypeAhead::TypeAhead(QWidget* window) : window_(window) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || !window)
        return;
    application->installEventFilter(this);
    if (const auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>()) {
        connection_ = x11->connection();
        application->installNativeEventFilter(this);
    }
    installed_ = true;
}

TypeAhead::~TypeAhead() {
    if (!installed_)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    if (connection_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TypeAhead::runs() const {
    return window_ && QApplication::activeModalWidget() == window_;
}

bool TypeAhead::inside(const QWidget* widget) const {
    // Its pop-ups (a list's drop-down) are the window's too.
    for (; widget; widget = widget->parentWidget())
        if (widget == window_)
            return true;
    return false;
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !runs() || inside(widget))
        return false;
    QWidget* field = window_->focusWidget() ? window_->focusWidget() : window_.data();
    const std::unique_ptr<QEvent> key(static_cast<QKeyEvent*>(event)->clone());
    QApplication::sendEvent(field, key.get());
    return true;
}

bool TypeAhead::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 kind = event->response_type & 0x7F;
    const auto modal = xcb_window_t(window_->internalWinId());
    if (kind == XCB_FOCUS_IN) {
        // From here on the server gives the window the keys: what was held goes first.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (modal && focus->event == modal && focus->detail != XCB_NOTIFY_DETAIL_POINTER && !windowFocused_) {
            windowFocused_ = true;
            sendHeld();
        }
        return false;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
        return false;
    // A key sent again comes back marked as sent: it goes through, in its turn.
    if ((event->response_type & 0x80) != 0 && sentBack_ > 0) {
        --sentBack_;
        return false;
    }
    if (!runs() || !modal)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const bool forAnother = !windowFocused_ && key->event != modal;
    if (!forAnother && sentBack_ == 0)
        return false;
    // Meant for the window below, or typed while held keys are on their way back: held, and sent behind them.
    const char* bytes = reinterpret_cast<const char*>(event);
    held_.emplace_back(bytes, bytes + sizeof(xcb_key_press_event_t));
    if (windowFocused_)
        sendHeld();
    return true;
}

void TypeAhead::sendHeld() {
    const auto modal = xcb_window_t(window_ ? window_->internalWinId() : 0);
    if (!connection_ || !modal || held_.empty())
        return;
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    for (std::vector<char>& bytes : held_) {
        xcb_key_press_event_t key;
        std::memcpy(&key, bytes.data(), sizeof key);
        key.response_type &= 0x7F;
        key.event = modal;
        key.child = XCB_NONE;
        // To the client that made the window (this one), as the server would have given it.
        xcb_send_event(connection, false, modal, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
        ++sentBack_;
    }
    held_.clear();
    xcb_flush(connection);
}

}  // namespace quillon
