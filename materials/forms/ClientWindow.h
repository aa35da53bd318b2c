#pragma once
// The window of a program that asked us for something (a bus client naming its window): the modal windows opened
// for it stay above it.
//
//   const TClientWindowScope scope(clientWindowId);   // 0: no caller window
//   ExecModal(window);

#include <QtGlobal>

#include <memory>

class QWindow;

namespace materials {

// The calling program's window (an X11 window id) as a foreign window, on X11 only; none for 0 or elsewhere.
std::unique_ptr<QWindow> ClientWindow(qint64 client);

// While it lives, modal windows the program opens stay above the caller's window (an X11 window id; 0 or another
// platform: nothing).
class TClientWindowScope {
public:
    explicit TClientWindowScope(qint64 client);
    ~TClientWindowScope();
    TClientWindowScope(const TClientWindowScope&) = delete;
    TClientWindowScope& operator=(const TClientWindowScope&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace materials
