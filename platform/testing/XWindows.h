#pragma once

// The windows of an X server, as tests that drive a program on one of their own (xvfb-run) wait on them: a window
// coming up under its name, a menu opening or closing, a window drawn are events the server reports (map, property
// and damage notices), never something to look for again and again or to give a time. No Qt: the screenshot tool
// and the scripts' helper suite-x-wait use it beside any program.

#include <xcb/xcb.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace suite::testing {

class XWindows {
public:
    struct Window {
        xcb_window_t id = 0;
        std::string name;  // _NET_WM_NAME, else WM_NAME
        int x = 0, y = 0, width = 0, height = 0;
        bool viewable = false;
        bool menu = false;  // a popup or drop-down menu (_NET_WM_WINDOW_TYPE)
    };

    // Connects to the server DISPLAY names; IsConnected() says whether that worked.
    XWindows();
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool IsConnected() const { return connection_ != nullptr; }
    // The top-level windows as they are now, in stacking order (bottom first).
    std::vector<Window> TopLevel();
    // What the screen shows where a window is, its part on the screen, one 0xRRGGBB value a pixel row by row (a
    // window under another one is read as what covers it: the server keeps no picture of a covered window); none
    // when the window is gone or off the screen.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    std::optional<Picture> PictureOf(xcb_window_t window);
    // The first viewable top-level window whose name matches, waiting for windows to be mapped or named; none when
    // the deadline passed first.
    std::optional<Window> WaitForWindow(const std::regex& name, int deadlineMs);
    // Until a menu is shown (shown true: the program handled the click that opens it) or none is (false: it handled
    // the choice). False when the deadline passed first.
    bool WaitForMenu(bool shown, int deadlineMs);
    // Until the window's program has drawn into it (its picture is more than one colour), looking again at each
    // notice of drawing. False when the window went or the deadline passed first.
    bool WaitForDrawn(xcb_window_t window, int deadlineMs);
    // WaitForWindow, then WaitForDrawn; a window of that name that goes meanwhile (a progress window, say) is passed
    // over for the next one.
    std::optional<Window> WaitForDrawnWindow(const std::regex& name, int deadlineMs);

    // What a window manager says about the screen (root properties) and its clients, for a test that runs one: the
    // manager is running once it named itself (_NET_SUPPORTING_WM_CHECK); its clients bottom first
    // (_NET_CLIENT_LIST_STACKING); the active one (_NET_ACTIVE_WINDOW, 0 for none); the window a client is
    // transient for (WM_TRANSIENT_FOR, 0 for none).
    bool WindowManagerRunning();
    std::vector<xcb_window_t> ClientStacking();
    xcb_window_t ActiveWindow();
    xcb_window_t TransientFor(xcb_window_t window);
    // Where the server holds the input focus (a window, 0 for none, 1 for the pointer's root); how a window is
    // mapped (XCB_MAP_STATE_*), -1 when it is gone.
    xcb_window_t InputFocus();
    int MapState(xcb_window_t window);
    // For a wait in a program's own event loop: the connection's descriptor (readable when the server reported
    // something), and the reported events taken, true when there were some (look again then).
    int FileDescriptor() const;
    bool TakeEvents();

private:
    std::vector<xcb_window_t> WindowsOf(xcb_window_t window, xcb_atom_t property);
    xcb_atom_t Atom(const char* name);
    std::string NameOf(xcb_window_t window);
    bool IsMenu(xcb_window_t window);
    bool Drawn(xcb_window_t window);
    // Looks at the windows after each event until `done` holds for them.
    std::optional<Window> WaitFor(const std::function<std::optional<Window>(const std::vector<Window>&)>& done,
                                  int deadlineMs);
    // The next event, or null when the deadline (a point of CLOCK_MONOTONIC in ms) passed first.
    xcb_generic_event_t* NextEvent(long long deadline);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;  // the first event code of the DAMAGE extension, 0 without it
};

}  // namespace suite::testing
