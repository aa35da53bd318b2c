#include "platform/typing/ModalFocus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace suite::typing {

namespace {

// Where the X server holds the input focus: its window, and the shown window of the program that is, if any.
struct ServerFocus {
    xcb_window_t Window = XCB_NONE;
    QWindow* Ours = nullptr;
};

// The program's shown top-level window on that X window, if any.
QWindow* ShownWindowOn(xcb_window_t window) {
    for (QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->handle() && shown->isVisible() && shown->winId() == window) return shown;
    return nullptr;
}

ServerFocus FocusOfTheServer(xcb_connection_t* connection) {
    ServerFocus focus;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply) return focus;
    focus.Window = reply->focus;
    std::free(reply);
    focus.Ours = ShownWindowOn(focus.Window);
    return focus;
}

// A window manager runs on the screen (it names its window on the root): it gives the focus. Without one the focus
// follows the pointer by the server's own rule and is nobody's to take back.
bool WindowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kCheck - 1, kCheck), nullptr);
    if (!atom) return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property) return false;
    const bool named = xcb_get_property_value_length(property) >= int(sizeof(xcb_window_t));
    std::free(property);
    return named;
}

// A window of this program's own connection that it shows no window for: one the program withdrew before the
// window manager took it on, which the manager then mapped and focused (it lost the withdrawal in the race).
bool GhostWindow(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (window == XCB_NONE || (window & ~setup->resource_id_mask) != setup->resource_id_base) return false;
    return !ShownWindowOn(window);
}

// Withdraws a ghost window that is still mapped, as the program withdrew it (the unmap, and the notice the window
// manager reads a withdrawal from).
void WithdrawGhost(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (!mapped) return;
    xcb_unmap_window(connection, window);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem) {
        char event[32] = {};
        xcb_unmap_notify_event_t unmap{};
        unmap.response_type = XCB_UNMAP_NOTIFY;
        unmap.event = screens.data->root;
        unmap.window = window;
        std::memcpy(event, &unmap, sizeof unmap);
        xcb_send_event(connection, false, screens.data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, event);
    }
    xcb_flush(connection);
}

// The focus is nobody's under a window manager: no window, the pointer's or the screen's root (where the server
// put it back when the focused window went), or a ghost window of the program's (then withdrawn again); not another
// program's window.
bool NobodysFocus(xcb_connection_t* connection, xcb_window_t focus) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem || !WindowManagerRuns(connection, screens.data->root)) return false;
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return true;
    for (xcb_screen_iterator_t it = screens; it.rem; xcb_screen_next(&it))
        if (it.data->root == focus) return true;
    if (!GhostWindow(connection, focus)) return false;
    WithdrawGhost(connection, focus);
    return true;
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

xcb_connection_t* Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The shown window that holds `disabled` disabled and belongs to it (a module window over the main window): the
// window the user must answer. One that is itself owned by another of them (a window the module window opened) wins,
// the active one first.
QWidget* HolderOf(const QWidget& disabled) {
    QWindow* owner = disabled.windowHandle();
    if (!owner) return nullptr;
    std::vector<QWidget*> holders;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &disabled || !window->isVisible() || !window->isEnabled() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip || !window->windowHandle())
            continue;
        if (OwnedBy(window->windowHandle()->transientParent(), owner)) holders.push_back(window);
    }
    if (QWidget* active = QApplication::activeWindow(); std::count(holders.begin(), holders.end(), active))
        return active;
    for (QWidget* holder : holders) {
        const bool ownsAnother = std::any_of(holders.begin(), holders.end(), [&](QWidget* other) {
            return other != holder && OwnedBy(other->windowHandle(), holder->windowHandle());
        });
        if (!ownsAnother) return holder;
    }
    return nullptr;
}

// The window manager gave the focus to a window another keeps disabled (its fallback once a dialog or a save's
// progress window has closed, or a click on it): the window that holds it comes up with the keys instead, above it,
// whatever Qt itself heard of the focus meanwhile. Whether there was such a window.
bool HandToTheHolder(WId focused) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isEnabled() || !window->windowHandle() ||
            window->windowHandle()->winId() != focused)
            continue;
        QWidget* holder = HolderOf(*window);
        if (!holder) return false;
        holder->raise();
        holder->activateWindow();
        return true;
    }
    return false;
}

// The window itself when shown, else the first shown one of its owners.
QWindow* ShownSelfOrOwner(QWindow* window) {
    constexpr int kChainDepth = 64;
    for (int depth = 0; window && !window->isVisible() && depth < kChainDepth; ++depth)
        window = window->transientParent();
    return window && window->isVisible() ? window : nullptr;
}

// The program's windows Qt named as the focus window, the latest last. A window destroyed since drops out, so that
// the one focused before it answers (the dialog a save's progress window went with was the last focused one).
std::vector<QPointer<QWindow>>& FocusHistory() {
    static std::vector<QPointer<QWindow>> history;
    return history;
}

void NoteFocus(QWindow* window) {
    constexpr std::size_t kKept = 16;
    auto& history = FocusHistory();
    history.erase(std::remove_if(history.begin(), history.end(),
                                 [window](const QPointer<QWindow>& kept) { return !kept || kept == window; }),
                  history.end());
    if (history.size() >= kKept) history.erase(history.begin());
    history.emplace_back(window);
}

// The shown window (or shown owner of a window) Qt last named as the focus window.
QWindow* LastFocus() {
    const auto& history = FocusHistory();
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (QWindow* shown = ShownSelfOrOwner(*it)) return shown;
    return nullptr;
}

void GiveTheFocusBack(QWindow* window);

// Hears the server give the focus to a window of the program, before Qt makes of it what it knows.
class ServerFocusWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_FOCUS_IN) return false;
        const auto* focusIn = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focusIn->detail == XCB_NOTIFY_DETAIL_POINTER || focusIn->mode == XCB_NOTIFY_MODE_GRAB ||
            focusIn->mode == XCB_NOTIFY_MODE_UNGRAB)
            return false;
        const WId focused = focusIn->event;
        QMetaObject::invokeMethod(qApp, [focused] {
            if (HandToTheHolder(focused)) return;
            // The manager focused a window the program had withdrawn: withdrawn again, the focus goes back.
            xcb_connection_t* connection = Connection();
            if (connection && GhostWindow(connection, xcb_window_t(focused)) &&
                NobodysFocus(connection, FocusOfTheServer(connection).Window))
                GiveTheFocusBack(LastFocus());
        }, Qt::QueuedConnection);
        return false;
    }
};

// The window, or the first shown one of its owners (else the window last focused that is still shown), takes the
// focus (the window that holds it disabled if it is), unless Qt names a shown focus window or a modal window is up.
void GiveTheFocusBack(QWindow* window) {
    if (QWindow* known = QGuiApplication::focusWindow(); known && known->isVisible()) return;
    // A modal window up has the focus its own way; an open menu would close on the activation.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    window = ShownSelfOrOwner(window);
    if (!window) window = LastFocus();
    if (!window) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window || !widget->isVisible()) continue;
        if (QWidget* target = widget->isEnabled() ? widget : HolderOf(*widget)) {
            target->raise();
            target->activateWindow();
        }
        return;
    }
}

// `owner`: the window the modal window that closed belonged to.
void FollowTheServersFocus(const QPointer<QWindow>& owner) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    const ServerFocus server = FocusOfTheServer(connection);
    QWindow* focus = server.Ours;
    if (!focus) {
        // The modal window went with the focus and the manager has focused nothing yet (or lost track of the
        // window it had focused, one shown and closed at once): the window it belonged to takes it back, as closing
        // a dialog gives the keys back to its owner.
        if (NobodysFocus(connection, server.Window)) GiveTheFocusBack(owner);
        return;
    }
    if (HandToTheHolder(focus->winId())) return;
    // A modal window still up blocks the window (the manager's choice once a window the modal window opened has
    // closed): the modal window takes the focus, as Qt would pass it on had it heard of it in time.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && !OwnedBy(focus, modal->windowHandle())) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    // The server's focus as it is now comes after every focus change it reported before: Qt, left naming another
    // window or none, hears it once more.
    if (QGuiApplication::focusWindow() == focus) return;
    TellTheFocus(connection, *focus);
}

// Sees every modal window of the program hidden; the focus is looked at once the hiding is done.
// And sees Qt lose its focus window: when the server's focus went nowhere (a window the manager focused went
// before the manager heard of it, and it lost track of the focus), the window last focused takes it back.
class ModalEnds : public QObject {
public:
    explicit ModalEnds(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (focus) {
                NoteFocus(focus);
                return;
            }
            QMetaObject::invokeMethod(this, [] {
                xcb_connection_t* connection = Connection();
                if (connection && !QGuiApplication::focusWindow() &&
                    NobodysFocus(connection, FocusOfTheServer(connection).Window))
                    GiveTheFocusBack(LastFocus());
            }, Qt::QueuedConnection);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow() && (window->isModal() || window->testAttribute(Qt::WA_ShowModal))) {
            const QPointer<QWindow> owner = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
            QMetaObject::invokeMethod(this, [owner] { FollowTheServersFocus(owner); }, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

void KeepFocusAfterModalWindows() {
    static QPointer<QObject> watch;
    if (watch || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    watch = new ModalEnds(qApp);
    static ServerFocusWatch serverFocus;
    qApp->installNativeEventFilter(&serverFocus);
}

}  // namespace suite::typing
