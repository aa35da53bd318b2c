#pragma once
// Window helpers of the host over Qt's widget trees: the window a box of the library belongs above, walking and
// ordering the child windows of a window, whether a window lies within another, and the state of keys.
//
//   if (QWidget* popup = GetLastPopupWindow(); popup && !IsChildOrDescendant(GetMainWindow(), QApplication::activeWindow()))
//       popup->activateWindow();
#include <functional>

class QWidget;

namespace ornil2 {

// The window of `main` that was active last: a shown top-level window `main` owns (its parent chain leads to
// `main`), else `main` itself. Without `main`, the active window of the application, else its first shown
// top-level window, else null.
QWidget* LastPopupWindowOf(QWidget* main);
// The same for the host's main window.
QWidget* GetLastPopupWindow();
// The first direct child window of `parent`, from the top of the stacking order (the child raised last), for
// which `test` holds. The next child is taken before the test runs, so the test may delete the child. Null when
// none does (or without a parent).
QWidget* FirstThatWnd(QWidget* parent, const std::function<bool(QWidget* child, void* data)>& test, void* data);
// Whether `window` is `wnd` or a window below it, child of a child included.
bool IsChildOrDescendant(QWidget* wnd, const QWidget* window);
// Orders the children of `parent` by the caller's ranks 1, 2, ... (one rank a child): for each rank the first
// child from the top that `rank(child, n)` takes is placed directly below the child placed for the rank before;
// the child of the first rank that has one goes to the top and is shown. Ranks no child takes are skipped.
void SetWindowsZOrder(QWidget* parent, const std::function<bool(QWidget* child, int rank)>& rank);

// The host's virtual-key numbers the library asks about.
enum : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
    VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70,
};
// The virtual-key number of a Qt key (digits and Latin letters are their own characters, F1-F24 from 0x70); 0
// for a key without one.
int VirtualKeyOfQtKey(int qtKey);
// Whether the key is down now or was pressed since the last question about it; false for -1. The application's
// key and mouse events are followed from the first question (or from the host's main window being set) on.
bool IsPressedKey(int virtualKey);
// Starts following the application's activations, keys and mouse buttons (the host's main window being set does).
void WatchHostWindows();

} // namespace ornil2
