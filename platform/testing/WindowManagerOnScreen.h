#pragma once

// A window manager (openbox) on the test's X server, as a desktop user has one: started before the windows it
// manages, ended after them; what it says of its clients (stacking, the active one) is waited on as the server
// reports it. Header only, for the test programs that show windows (they link Qt's GUI module and suite_xwindows).

#include "platform/testing/Waiting.h"
#include "platform/testing/XWindows.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

namespace suite::testing {

// Starts openbox and waits until it manages windows. It names itself on the screen early in its start, before
// it reads the windows already there: a window mapped in between is never managed. Its start-up command runs
// once it is ready: the line that command writes is waited for.
inline bool StartWindowManager(QProcess& manager) {
    static const QByteArray ready = QByteArrayLiteral("suite-window-manager-ready");
    manager.setProgram(QStringLiteral("openbox"));
    manager.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                          QStringLiteral("echo ") + QString::fromLatin1(ready)});
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.start();
    if (!manager.waitForStarted()) return false;
    QByteArray said;
    return WaitForSignal(&manager, &QProcess::readyReadStandardOutput, [&] {
        said += manager.readAllStandardOutput();
        return said.contains(ready);
    });
}

class WindowManagerOnScreen {
protected:
    WindowManagerOnScreen() {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen.IsConnected()) return;
        StartWindowManager(manager);
    }
    ~WindowManagerOnScreen() {
        if (manager.state() == QProcess::NotRunning) return;
        manager.terminate();
        manager.waitForFinished();
    }
    // Runs the event loop until `done` holds, looking again after each thing the X server reports.
    bool WaitOnScreen(const std::function<bool()>& done) {
        QSocketNotifier notifier(screen.FileDescriptor(), QSocketNotifier::Read);
        // What a look itself read from the server is looked at before waiting on the connection again.
        const auto look = [&] {
            do {
                if (done()) return true;
            } while (screen.TakeEvents());
            return false;
        };
        return WaitForSignal(&notifier, &QSocketNotifier::activated, look);
    }
    // Runs the event loop until `done` holds, looking again after each event the program handles and each thing
    // the X server reports: for what both the window manager and the program must agree on (the window on top and
    // active, and the program's active window). A state reached may be left again before the wait returns (a
    // nested event loop of the program runs on first, the manager's late focus fallback and the program's answer to
    // it): it is waited for again, within the one deadline.
    bool WaitOnScreenAndProgram(const std::function<bool()>& done) {
        QSocketNotifier notifier(screen.FileDescriptor(), QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [this] {
            while (screen.TakeEvents()) {
            }
        });
        QDeadlineTimer deadline(kDeadlineMs);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            WaitUntil(done, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return true;
    }
    // Whether the window manager stacks `upper` above `lower` (both its clients).
    bool StackedAbove(WId upper, WId lower) {
        const std::vector<xcb_window_t> stacking = screen.ClientStacking();
        const auto at = [&](WId id) { return std::find(stacking.begin(), stacking.end(), xcb_window_t(id)); };
        return at(upper) != stacking.end() && at(lower) != stacking.end() && at(upper) > at(lower);
    }
    // Whether the window is the manager's topmost client.
    bool OnTop(WId id) {
        const std::vector<xcb_window_t> stacking = screen.ClientStacking();
        return !stacking.empty() && stacking.back() == xcb_window_t(id);
    }
    // xdotool with the arguments (a click, keys), as the user's mouse and keyboard reach the X server; true when it
    // ran.
    static bool Xdotool(const QString& xdotool, const QStringList& arguments) {
        QProcess run;
        run.start(xdotool, arguments);
        return run.waitForFinished() && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    }
    // A click of the first button at a point of the screen.
    static bool ClickAt(const QString& xdotool, const QPoint& point) {
        return Xdotool(xdotool, {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                                 QStringLiteral("click"), QStringLiteral("1")});
    }

    XWindows screen;
    QProcess manager;
};

}  // namespace suite::testing
