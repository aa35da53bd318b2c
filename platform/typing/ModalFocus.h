#pragma once
// Once a modal window closes, the keys go to the window the window system has given the focus to. On X, Qt passes
// the focus a window gets on to the modal window that blocks it; when that modal window is gone before the window
// manager has given it the focus (a save's progress shown and closed at once after a dialog), Qt is left with no
// active window while the manager holds the focus on the window below: no shortcut of it acts (Alt+X, F3) until a
// click. From KeepFocusAfterModalWindows() on, once each modal window of the program has closed, Qt hears again of
// the focus the window system holds on a shown window of the program, when it names another window or none.
// A modal window still up that blocks the focused window takes the focus instead. And whenever the window manager
// gives the focus to a window another keeps disabled (a main window below a tool window it opened, which holds it
// disabled), by a click or as its own fallback after a dialog closed, the shown window that belongs to it and holds
// it comes up above it with the keys, whatever Qt heard of the focus meanwhile; and a focus the server left on
// nobody's window (the manager lost track of a window shown and closed at once) goes back to the window last focused.
//
//   suite::typing::KeepFocusAfterModalWindows();   // once; later calls do nothing

namespace suite::typing {

// Nothing without a widget application or off X.
void KeepFocusAfterModalWindows();

}  // namespace suite::typing
