#pragma once

// Keys typed ahead of a window that is opening reach that window. A key that opens a modal window (F4 on the
// results grid, Ctrl+L, Enter on a button) is handled at once, but the X server gives the new window the keyboard
// only once the window manager has activated it, and Qt chooses the window a key goes to when it reads the key from
// the server, not when it delivers it. The keys typed meanwhile went to the window that had the keyboard, which the
// new modal window then blocked, and Qt dropped them: at a usual typing pace (a key every 40 to 80 ms) the first
// digits of a value typed right after the key that opened its field were lost, and keys sent back to back all were.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <array>
#include <cstdint>
#include <deque>

struct xcb_connection_t;
struct xcb_key_press_event_t;

namespace plugins {

// For the length of an export call (`ApplicationScope` holds one), on the X11 platform: a key read from the server
// goes on to Qt only when the key before it has been delivered; the keys behind it wait here in their order and go
// back through the server one at a time, so that Qt picks each key's window after the keys before it have done
// what they do. A key whose window is blocked by the active modal window first makes that modal window the one Qt
// gives the keys to, as the window manager's activation will, and then reaches its focus widget. Other platforms
// deliver keys unchanged.
class TypeAhead : public QObject, public QAbstractNativeEventFilter {
public:
    TypeAhead();
    ~TypeAhead() override;
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // An event as the server sends it: 32 bytes, whatever its structure's own size.
    using WireEvent = std::array<char, 32>;

    // True when the key is taken here (kept, or sent back through the server); false lets Qt handle it now.
    bool keyRead(const xcb_key_press_event_t* key, bool sentBack);
    // The window Qt gives the key to: the window it last saw take the keyboard, else the key's own window.
    std::uint32_t keyWindow(const xcb_key_press_event_t* key) const;
    // Sends the first waiting key back through the server, when Qt has delivered the one before it.
    void sendNext();
    void send(std::uint32_t window, const WireEvent& event);
    void sendFocusIn(std::uint32_t window);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t focus_ = 0;        // as Qt keeps it: the window of the last focus-in, 0 after a focus-out
    std::uint32_t focusSent_ = 0;    // the modal window a focus-in was sent for
    std::deque<WireEvent> waiting_;  // keys read while others were before them, in their order
    bool keySent_ = false;           // a waiting key is on its way back through the server
    bool keyInQt_ = false;           // a key went on to Qt and has not been delivered yet
};

}  // namespace plugins
