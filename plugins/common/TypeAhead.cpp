#include "plugins/common/TypeAhead.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>

namespace plugins {

namespace {

// The top-level widget whose X window is `id`.
QWidget* widgetOfWindow(std::uint32_t id) {
    if (id == 0) {
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != nullptr && w->windowHandle()->handle() != nullptr && w->winId() == id) {
            return w;
        }
    }
    return nullptr;
}

// `window` or a window it owns, through any number of windows between.
bool owns(const QWidget* window, const QWidget* other) {
    for (const QWidget* w = other; w != nullptr; w = w->parentWidget()) {
        if (w == window) {
            return true;
        }
    }
    return false;
}

// The modal window that keeps the keyboard from `window`, as Qt's modality rules have it; none when it is not
// blocked (an open pop-up takes the keys whatever is modal).
QWidget* blockingModal(const QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (window == nullptr || modal == nullptr || QApplication::activePopupWidget() != nullptr || owns(modal, window)) {
        return nullptr;
    }
    return modal->windowModality() == Qt::ApplicationModal || owns(window, modal) ? modal : nullptr;
}

}  // namespace

TypeAhead::TypeAhead() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection_ = x11->connection();
    }
    if (connection_ != nullptr) {
        qApp->installNativeEventFilter(this);
    }
}

TypeAhead::~TypeAhead() {
    if (connection_ != nullptr && qApp != nullptr) {
        qApp->removeNativeEventFilter(this);
    }
}

bool TypeAhead::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const bool sentBack = (event->response_type & 0x80) != 0;
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        return keyRead(reinterpret_cast<const xcb_key_press_event_t*>(event), sentBack);
    case XCB_FOCUS_IN: {
        // Followed as Qt follows it: focus changes the pointer makes by crossing a window do not count.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
            focus_ = focus->event;
            if (focus_ == focusSent_) {
                focusSent_ = 0;
            }
        }
        return false;
    }
    case XCB_FOCUS_OUT:
        if (reinterpret_cast<const xcb_focus_out_event_t*>(event)->detail != XCB_NOTIFY_DETAIL_POINTER) {
            focus_ = 0;
        }
        return false;
    default:
        return false;
    }
}

bool TypeAhead::keyRead(const xcb_key_press_event_t* key, bool sentBack) {
    WireEvent wire{};
    std::memcpy(wire.data(), key, sizeof(xcb_key_press_event_t));
    wire[0] = char(key->response_type & 0x7f);
    if (sentBack && keySent_) {
        keySent_ = false;
    } else if (keySent_ || keyInQt_ || !waiting_.empty()) {
        // Keys are delivered in the order typed: this one waits behind those before it.
        waiting_.push_back(wire);
        return true;
    }
    if (keyInQt_) {
        waiting_.push_front(wire);
        return true;
    }
    if (QWidget* modal = blockingModal(widgetOfWindow(keyWindow(key)))) {
        // Qt would drop the key: the modal window takes the keyboard first, then the key comes back to it.
        const auto modalWindow = std::uint32_t(modal->winId());
        if (focusSent_ != modalWindow) {
            focusSent_ = modalWindow;
            sendFocusIn(modalWindow);
        }
        waiting_.push_front(wire);
        sendNext();
        return true;
    }
    keyInQt_ = true;
    // Posted while Qt reads the server's events: handled once the events read have been delivered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            keyInQt_ = false;
            sendNext();
        },
        Qt::QueuedConnection);
    return false;
}

std::uint32_t TypeAhead::keyWindow(const xcb_key_press_event_t* key) const {
    return focus_ != 0 ? focus_ : key->event;
}

void TypeAhead::sendNext() {
    if (keySent_ || keyInQt_ || waiting_.empty()) {
        return;
    }
    const WireEvent next = waiting_.front();
    waiting_.pop_front();
    xcb_key_press_event_t key{};
    std::memcpy(&key, next.data(), sizeof key);
    keySent_ = true;
    send(key.event, next);
}

void TypeAhead::send(std::uint32_t window, const WireEvent& event) {
    // No event mask: the server sends it to the program that made the window, this one.
    xcb_send_event(connection_, false, window, XCB_EVENT_MASK_NO_EVENT, event.data());
    xcb_flush(connection_);
}

void TypeAhead::sendFocusIn(std::uint32_t window) {
    xcb_focus_in_event_t focus{};
    focus.response_type = XCB_FOCUS_IN;
    focus.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    focus.event = window;
    focus.mode = XCB_NOTIFY_MODE_NORMAL;
    WireEvent wire{};
    std::memcpy(wire.data(), &focus, sizeof focus);
    send(window, wire);
}

}  // namespace plugins
