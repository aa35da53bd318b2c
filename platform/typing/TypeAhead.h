#pragma once
// The keys a user types while a modal window opens reach that window, at any speed. The key (or the click) that
// opens a window is followed, at a normal typing speed, by more keys before the window system has given the new
// window the focus: they still go to the window the user typed in, which the modal window blocks from the moment it
// is shown, and Qt drops the key events of a blocked window (on X it picks a key's window when it reads the key from
// the server, so even keys read before the window opened are dropped when they are delivered). A key posted to a
// widget of the blocked window would act there, behind the user's back.
//
// While a TypeAhead lives, every modal window shown in the program keeps the window typed in taking input until the
// modal window has the focus, holds every key meant for anything but the modal window (mouse input there is dropped,
// as the blocking would) and then gives the held keys, in their order, to the modal window's focused control, after
// what the window does when it starts. Until the modal window closes, a key that reaches a widget of a window it
// blocks goes to its focused control too. Scopes nest: one watch serves them all.
//
//   const suite::typing::TypeAhead typeAhead;
//   dialog.exec();

#include <functional>

class QWidget;

namespace suite::typing {

class TypeAhead {
public:
    // Nothing without a widget application.
    TypeAhead();
    ~TypeAhead();
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

    // Tests: what runs once a modal window has the focus and the keys typed while it opened have reached it.
    static void SetDeliveredHook(std::function<void(QWidget& window)> hook);
};

}  // namespace suite::typing
