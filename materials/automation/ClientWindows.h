#pragma once
// The windows the program opens for an automation client, as the server meets them. They are the windows' layer's
// (materials/automation/windows), which installs them at the program's start; a server without them opens no
// window, keeps none above a client and watches none.
//
//   const TCallerWindowScope caller(clientWindowId);   // modal windows opened meanwhile stay above the client's

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace materials {

class IClientWindows {
public:
    virtual ~IClientWindows() = default;
    // While the answer lives, the modal windows the program opens stay above the caller's window (an X11 window
    // id; 0 or another platform: nothing).
    virtual std::shared_ptr<void> KeepAboveCaller(qint64 client) = 0;
    // Tells `shown` of every top-level window the program shows, for as long as the answer lives.
    virtual std::shared_ptr<void> WatchShownWindows(std::function<void(QObject* window)> shown) = 0;
    virtual bool IsVisible(const QObject* window) const = 0;
    // Ends the window as by the user's cancel, once the event loop has it.
    virtual void Cancel(QObject* window) = 0;
};

// The installed windows; none until the windows' layer installs them. Installing answers what was installed.
IClientWindows* ClientWindows();
IClientWindows* InstallClientWindows(IClientWindows* windows);

// Keeps the modal windows the program opens above the client's window while it lives.
class TCallerWindowScope {
public:
    explicit TCallerWindowScope(qint64 client);
    TCallerWindowScope(const TCallerWindowScope&) = delete;
    TCallerWindowScope& operator=(const TCallerWindowScope&) = delete;

private:
    std::shared_ptr<void> scope_;
};

}  // namespace materials
