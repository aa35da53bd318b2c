// materials_app_screenshot <picture.png> [--then <command>] <program> [arguments...]
// Runs on an X server of its own (started by xvfb-run): starts the program, waits until the screen shows a window
// that has stopped changing, saves the whole screen and ends the program. With --then the command (a script that
// drives the program as a user would) runs once the window is there, and the picture is taken after it ended and
// the screen has settled again. Exit code 0 when the picture was saved (and the command succeeded).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

// An empty X screen is one colour; a mapped and painted window brings others.
bool ShowsSomething(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first) return true;
        }
    }
    return false;
}

QImage GrabScreen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

void Pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The screen once two grabs in a row agree (or the time is up, or the program has ended).
QImage SettledScreen(const QProcess& program, int timeout) {
    QElapsedTimer elapsed;
    elapsed.start();
    QImage previous;
    QImage current;
    while (elapsed.elapsed() < timeout && program.state() == QProcess::Running) {
        Pause(200);
        current = GrabScreen();
        if (ShowsSomething(current) && current == previous) break;
        previous = current;
    }
    return current;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int first = 2;
    QString then;
    if (arguments.size() > 3 && arguments[2] == QLatin1String("--then")) {
        then = arguments[3];
        first = 4;
    }
    if (arguments.size() <= first) {
        std::fputs("usage: materials_app_screenshot <picture.png> [--then <command>] <program> [arguments...]\n", stderr);
        return 2;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(arguments[first], arguments.mid(first + 1));
    if (!program.waitForStarted(10000)) return 3;

    // The program paints once it has connected to its catalog; the picture is taken when two grabs in a row agree.
    QImage current = SettledScreen(program, 30000);
    bool driven = true;
    if (!then.isEmpty()) {
        QProcess command;
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        command.start(then, {});
        driven = command.waitForFinished(90000) && command.exitStatus() == QProcess::NormalExit &&
                 command.exitCode() == 0;
        current = SettledScreen(program, 20000);
    }
    const bool saved = driven && ShowsSomething(current) && current.save(arguments[1]);
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    return saved ? 0 : 1;
}
