/*
 * Watches the windows of an X server over its own xcb connection, and waits for a state by
 * looking, sleeping until an event comes, and looking again. The constructor asks for the root's
 * events; TopLevel takes a fresh snapshot of the root's children, and WaitFor hands each snapshot
 * to a condition until it holds or the deadline passes. WaitForDrawn instead follows the damage
 * events of one window and judges its pixels. The waits share one event queue and discard what
 * they take from it, so each looks at the present state before it sleeps.
 */
#include "platform/testing/XWindows.h"

#include <xcb/damage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <poll.h>

namespace suite::testing {

namespace {

// Milliseconds of the monotonic clock, so setting the system time does not move a deadline: 12 s
// and 345678901 ns give 12345.
long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// xcb allocates replies and errors with malloc and leaves freeing them to the caller; a null reply
// is held as null.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Owned(T* reply) {
    return {reply, &std::free};
}

}  // namespace

XWindows::XWindows() {
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, and that too must be disconnected.
    // connection_ then stays null, which the public waits test before using it.
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name selects: for ":0.1" the number is 1, so one step is
    // taken.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = screens.data->root;
    // Windows coming, going, mapped and moved under the root; the window manager's properties on it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // Drawing into a window is reported by the DAMAGE extension (Xvfb has it).
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage && damage->present) {
        // The extension wants the client's version announced before its other requests.
        // damageEvent_ is set only after an answer, and WaitForDrawn gives up at once while it is
        // 0.
        auto version = Owned(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        if (version) damageEvent_ = damage->first_event;
    }
    xcb_flush(connection_);
}

XWindows::~XWindows() {
    if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t XWindows::Atom(const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so NONE means that the
    // request failed. Each call is a round trip to the server.
    auto reply = Owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name),
                                             nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Prefers the UTF-8 name and falls back to the older WM_NAME. A property that is absent or of
// another type has an empty value, which leads on to the next pair. The length of 4096 counts
// four-byte units, so up to 16384 bytes are read.
std::string XWindows::NameOf(xcb_window_t window) {
    for (const auto& [property, type] : {std::pair{Atom("_NET_WM_NAME"), Atom("UTF8_STRING")},
                                         std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        auto reply = Owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               size_t(xcb_get_property_value_length(reply.get())));
    }
    return {};
}

bool XWindows::IsMenu(xcb_window_t window) {
    auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
        nullptr));
    if (!reply) return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes are two atoms. A window without the property gives 0 and so
    // is no menu.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const xcb_atom_t popup = Atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    const xcb_atom_t dropDown = Atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
    return std::any_of(types, types + count, [&](xcb_atom_t type) { return type == popup || type == dropDown; });
}

std::vector<xcb_window_t> XWindows::WindowsOf(xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_window_t> windows;
    if (!connection_) return windows;
    auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // A missing property has format 0, and ids can be read only from 32-bit items; both cases give
    // an empty list, as does a window that is gone.
    if (!reply || reply->format != 32) return windows;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    windows.assign(ids, ids + xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_window_t)));
    return windows;
}

bool XWindows::WindowManagerRunning() { return !WindowsOf(root_, Atom("_NET_SUPPORTING_WM_CHECK")).empty(); }

std::vector<xcb_window_t> XWindows::ClientStacking() { return WindowsOf(root_, Atom("_NET_CLIENT_LIST_STACKING")); }

xcb_window_t XWindows::ActiveWindow() {
    const std::vector<xcb_window_t> active = WindowsOf(root_, Atom("_NET_ACTIVE_WINDOW"));
    return active.empty() ? 0 : active.front();
}

xcb_window_t XWindows::TransientFor(xcb_window_t window) {
    const std::vector<xcb_window_t> owner = WindowsOf(window, XCB_ATOM_WM_TRANSIENT_FOR);
    return owner.empty() ? 0 : owner.front();
}

// Besides a window id, the server may answer with the special values None (0) or PointerRoot (1),
// which are no windows.
xcb_window_t XWindows::InputFocus() {
    if (!connection_) return XCB_NONE;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    if (!reply) return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    return focus;
}

// -1 when there is no answer, for example for a destroyed window; otherwise the X value: 0
// unmapped, 1 mapped under an unmapped ancestor, 2 viewable.
int XWindows::MapState(xcb_window_t window) {
    if (!connection_) return -1;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    if (!reply) return -1;
    const int state = reply->map_state;
    std::free(reply);
    return state;
}

int XWindows::FileDescriptor() const { return connection_ ? xcb_get_file_descriptor(connection_) : -1; }

// Empties the queue without blocking. xcb may have read several events from the socket at once,
// and those no longer make the file descriptor readable, so a caller polling it has to take them
// all.
bool XWindows::TakeEvents() {
    bool some = false;
    while (xcb_generic_event_t* event = connection_ ? xcb_poll_for_event(connection_) : nullptr) {
        some = true;
        std::free(event);
    }
    return some;
}

std::vector<XWindows::Window> XWindows::TopLevel() {
    std::vector<Window> windows;
    if (!connection_) return windows;
    auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // A name given later wakes a wait as well.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t id = children[i];
        // Asked for before the name is read, so that a change after the reading still sends an
        // event. The mask is this client's own and leaves other clients' selections alone.
        xcb_change_window_attributes(connection_, id, XCB_CW_EVENT_MASK, &mask);
        auto attributes = Owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id),
                                                                nullptr));
        auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
        // A window can be destroyed between the tree query and these requests; its replies are
        // then null and it is left out.
        if (!attributes || !geometry) continue;
        Window window;
        window.id = id;
        window.name = NameOf(id);
        window.x = geometry->x;
        window.y = geometry->y;
        window.width = geometry->width;
        window.height = geometry->height;
        window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        window.menu = IsMenu(id);
        windows.push_back(window);
    }
    xcb_flush(connection_);
    return windows;
}

xcb_generic_event_t* XWindows::NextEvent(long long deadline) {
    for (;;) {
        // The queue comes before the socket: waiting for a reply also reads events in, and poll
        // would then sleep although one is there. The caller frees the event; null means the
        // deadline passed or the connection broke.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
        if (xcb_connection_has_error(connection_)) return nullptr;
        // Worked out anew on each turn, so a poll that wakes early or is interrupted does not
        // lengthen the wait.
        const long long left = deadline - Now();
        if (left <= 0) return nullptr;
        pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&watched, 1, int(left));
    }
}

std::optional<XWindows::Window> XWindows::WaitFor(
    const std::function<std::optional<Window>(const std::vector<Window>&)>& done, int deadlineMs) {
    if (!connection_) return std::nullopt;
    const long long deadline = Now() + deadlineMs;
    for (;;) {
        // Looked at after the root's events were asked for, so that nothing mapped meanwhile is missed.
        if (auto found = done(TopLevel())) return found;
        // The event's kind does not matter here; whatever arrives leads to a new snapshot. The
        // condition is tried at least once, even with a deadline of 0.
        xcb_generic_event_t* event = NextEvent(deadline);
        if (!event) return std::nullopt;
        std::free(event);
    }
}

std::optional<XWindows::Window> XWindows::WaitForWindow(const std::regex& name, int deadlineMs) {
    return WaitFor(
        [&](const std::vector<Window>& windows) -> std::optional<Window> {
            // The pattern may match anywhere in the name, so "Set" finds "Settings"; anchors are
            // needed for the whole name. The first match in the server's stacking order, from the
            // bottom, is taken.
            for (const Window& window : windows)
                if (window.viewable && std::regex_search(window.name, name)) return window;
            return std::nullopt;
        },
        deadlineMs);
}

bool XWindows::WaitForMenu(bool shown, int deadlineMs) {
    return WaitFor(
               [&](const std::vector<Window>& windows) -> std::optional<Window> {
                   const auto menu = std::find_if(windows.begin(), windows.end(),
                                                  [](const Window& w) { return w.viewable && w.menu; });
                   if (shown && menu != windows.end()) return *menu;
                   // An empty Window merely says that the condition holds; only has_value() is
                   // looked at.
                   if (!shown && menu == windows.end()) return Window{};
                   return std::nullopt;
               },
               deadlineMs)
        .has_value();
}

// Reads the window's area from the root, so the picture is what the screen shows there, including
// other windows lying over it.
std::optional<XWindows::Picture> XWindows::PictureOf(xcb_window_t window) {
    auto place = Owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    auto screen = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    if (!place || !geometry || !screen) return std::nullopt;
    // The area is cut to the screen, since the server refuses to read outside it. A window at x
    // -10 with width 100 gives left 0 and right 90, so 90 columns.
    const int left = std::max(0, int(place->dst_x)), top = std::max(0, int(place->dst_y));
    const int right = std::min(int(screen->width), place->dst_x + int(geometry->width));
    const int bottom = std::min(int(screen->height), place->dst_y + int(geometry->height));
    if (right <= left || bottom <= top) return std::nullopt;
    auto image = Owned(xcb_get_image_reply(connection_,
                                           xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(left),
                                                         int16_t(top), uint16_t(right - left), uint16_t(bottom - top),
                                                         ~0u),
                                           nullptr));
    if (!image) return std::nullopt;
    // 24- and 32-bit visuals come as four bytes a pixel.
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    Picture picture{right - left, bottom - top, {}};
    // Fewer than four bytes a pixel cannot be read this way: 100 by 10 pixels at two bytes give a
    // count of 500, less than 1000.
    if (count < picture.width * picture.height) return std::nullopt;
    picture.pixels.reserve(size_t(count));
    // The top byte is alpha or padding and is dropped, so that it cannot make equal colours
    // differ.
    for (int i = 0; i < count; ++i) picture.pixels.push_back(pixels[i] & 0xFFFFFF);
    return picture;
}

// An area of one colour counts as not drawn yet, since a fresh window may show just its
// background; a single differing pixel is enough.
bool XWindows::Drawn(xcb_window_t window) {
    const std::optional<Picture> picture = PictureOf(window);
    return picture && std::any_of(picture->pixels.begin(), picture->pixels.end(),
                                  [&](uint32_t pixel) { return pixel != picture->pixels.front(); });
}

bool XWindows::WaitForDrawn(xcb_window_t window, int deadlineMs) {
    if (!connection_ || !damageEvent_) return false;
    const long long deadline = Now() + deadlineMs;
    const xcb_damage_damage_t damage = xcb_generate_id(connection_);
    // Created before the first look, so that drawing between the two is still reported. The
    // checked form waits for the server's verdict and so finds out here that the window no longer
    // exists.
    if (auto error = Owned(xcb_request_check(
            connection_, xcb_damage_create_checked(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY))))
        return false;  // the window is gone
    bool drawn = Drawn(window);
    while (!drawn) {
        xcb_generic_event_t* event = NextEvent(deadline);
        if (!event) break;
        // The top bit marks events sent by another client; without it, 145 becomes 17, the plain
        // DestroyNotify.
        const uint8_t type = event->response_type & 0x7F;
        bool gone = false;
        if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
            // Asked again for the next drawing, then looked at.
            xcb_damage_subtract(connection_, damage, XCB_NONE, XCB_NONE);
            // The report comes only when the damage goes from empty to not empty, so it is emptied
            // before the look: drawing during or after the look then sends a new event. The
            // requests in Drawn also send the subtract on its way.
            drawn = Drawn(window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            // This event comes from the selection on the root, so it tells of the root's direct
            // children.
            gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window;
        }
        std::free(event);
        if (gone) return false;
    }
    xcb_damage_destroy(connection_, damage);
    xcb_flush(connection_);
    return drawn;
}

std::optional<XWindows::Window> XWindows::WaitForDrawnWindow(const std::regex& name, int deadlineMs) {
    const long long deadline = Now() + deadlineMs;
    for (;;) {
        const long long left = deadline - Now();
        if (left <= 0) return std::nullopt;
        const auto window = WaitForWindow(name, int(left));
        if (!window) return std::nullopt;
        // Both steps share one deadline: if the window took 20000 of 60000 ms to appear, 40000 are
        // left for its drawing. If it goes before it is drawn, the search starts again for another
        // of the name. At least 1 ms is passed on, so the time left never turns negative.
        if (WaitForDrawn(window->id, int(std::max(1LL, deadline - Now())))) return window;
    }
}

}  // namespace suite::testing
