// materials_app_screenshot <picture.png> <program> [arguments...]
// Runs on an X server of its own (started by xvfb-run): starts the program, waits until the screen shows a window
// that has stopped changing, saves the whole screen and ends the program. Exit code 0 when the picture was saved.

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

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: materials_app_screenshot <picture.png> <program> [arguments...]\n", stderr);
        return 2;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(arguments[2], arguments.mid(3));
    if (!program.waitForStarted(10000)) return 3;

    // The program paints once it has connected to its catalog; the picture is taken when two grabs in a row agree.
    QElapsedTimer elapsed;
    elapsed.start();
    QImage previous;
    QImage current;
    while (elapsed.elapsed() < 30000 && program.state() == QProcess::Running) {
        Pause(200);
        current = GrabScreen();
        if (ShowsSomething(current) && current == previous) break;
        previous = current;
    }
    const bool saved = ShowsSomething(current) && current.save(arguments[1]);
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    return saved ? 0 : 1;
}
