#pragma once

// Waits on the window system's events for a window a test has shown: its exposure and its activation come from
// the window system (another process under xcb), so a test waits for the event itself, never for a time. Header
// only: the test programs that show windows link Qt's GUI module, the test support does not.

#include "platform/testing/Waiting.h"

#include <QWindow>

namespace suite::testing {

// Until the shown window is exposed (may be drawn). False when the deadline passed first or there is no window.
inline bool WaitForExposed(QWindow* window, int deadlineMs = kDeadlineMs) {
    if (!window) return false;
    return WaitForEvent(window, QEvent::Expose, [window] { return window->isExposed(); }, deadlineMs);
}

// Until the window is the active one (has the keyboard focus). False when the deadline passed first.
inline bool WaitForActive(QWindow* window, int deadlineMs = kDeadlineMs) {
    if (!window) return false;
    return WaitForSignal(window, &QWindow::activeChanged, [window] { return window->isActive(); }, deadlineMs);
}

}  // namespace suite::testing
