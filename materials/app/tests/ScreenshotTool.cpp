// materials_app_screenshot <picture.png> [--window <name>] [--then <command>] [--shows <name>]...
//                          <program> [arguments...]
// Runs on an X server of its own (started by xvfb-run): starts the program, waits until a window of the given name
// (any named window without --window) is shown and the program has drawn it, saves the whole screen and ends the
// program. With --then the command (a script that drives the program as a user would; it finds suite-x-wait, what
// it waits with, in $SUITE_X_WAIT) runs once the window is there, and the picture is taken after it ended, once the
// windows named are drawn. Every wait is on the X server's events (a window mapped or named, the DAMAGE extension's
// notices of drawing), never on a time. Exit code 0 when the picture was saved and shows each named window (the
// --window one and each --shows one) viewable, with a size and drawn in it; otherwise it says what is missing.

#include "platform/testing/XWindows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>

#include <cstdio>
#include <regex>

namespace {

constexpr int kDeadlineMs = 60000;

using suite::testing::XWindows;

// Whether the part of the picture holds more than one colour.
bool Drawn(const QImage& image, const QRect& part) {
    const QRect area = part.intersected(image.rect());
    if (area.isEmpty()) return false;
    const QRgb first = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

std::regex Pattern(const QString& name) { return std::regex(name.toStdString(), std::regex::extended); }

// The windows named, each shown and drawn: false, saying which, when one is not there.
bool WaitForShown(XWindows& windows, const QStringList& names, std::vector<XWindows::Window>& shown) {
    for (const QString& name : names) {
        const auto window = windows.WaitForDrawnWindow(Pattern(name), kDeadlineMs);
        if (!window) {
            std::fprintf(stderr, "no window named \"%s\" is shown and drawn\n", qPrintable(name));
            return false;
        }
        shown.push_back(*window);
    }
    return true;
}

int Usage() {
    std::fputs("usage: materials_app_screenshot <picture.png> [--window <name>] [--then <command>] [--shows <name>]..."
               " <program> [arguments...]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) return Usage();
    const QString picture = arguments[1];
    QString first = QStringLiteral(".");
    QString then;
    QStringList shows;
    int at = 2;
    for (; at + 1 < arguments.size() && arguments[at].startsWith(QLatin1String("--")); at += 2) {
        if (arguments[at] == QLatin1String("--window")) first = arguments[at + 1];
        else if (arguments[at] == QLatin1String("--then")) then = arguments[at + 1];
        else if (arguments[at] == QLatin1String("--shows")) shows << arguments[at + 1];
        else return Usage();
    }
    if (at >= arguments.size()) return Usage();
    XWindows windows;
    if (!windows.IsConnected()) {
        std::fputs("no X server (DISPLAY)\n", stderr);
        return 1;
    }

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(arguments[at], arguments.mid(at + 1));
    if (!program.waitForStarted(kDeadlineMs)) return 3;
    std::vector<XWindows::Window> shown;
    bool ok = WaitForShown(windows, {first}, shown);
    if (ok && !then.isEmpty()) {
        QProcess command;
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SUITE_X_WAIT"), QStringLiteral(SUITE_X_WAIT_PROGRAM));
        command.setProcessEnvironment(environment);
        command.start(then, {});
        // The command's own waits are bounded; this one only outlasts them.
        ok = command.waitForFinished(-1) && command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
        if (!ok) std::fprintf(stderr, "the command %s failed\n", qPrintable(then));
    }
    shown.clear();
    ok = ok && WaitForShown(windows, QStringList{first} + shows, shown);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const bool saved = !screen.isNull() && screen.save(picture);
    if (!saved) std::fprintf(stderr, "the picture was not saved to %s\n", qPrintable(picture));
    for (const XWindows::Window& window : shown) {
        const QRect place(window.x, window.y, window.width, window.height);
        const bool drawn = window.width > 0 && window.height > 0 && Drawn(screen, place);
        std::printf("window \"%s\" at %d,%d %dx%d%s\n", window.name.c_str(), window.x, window.y, window.width,
                    window.height, drawn ? "" : ": not drawn");
        ok = ok && drawn;
    }
    std::fflush(stdout);
    program.terminate();
    if (!program.waitForFinished(kDeadlineMs)) program.kill();
    return saved && ok ? 0 : 1;
}
