// The stand-in of the host's design library: loads a plug-in by path and calls one of its exports with
// a data folder, as the host does, then prints the export's result and the files in the data folder.
//
//   design-host [--no-parent] [--no-application] [--script STEPS] [--timeout SECONDS]
//               PLUGIN EXPORT DATA_FOLDER
//
// For the V-belt plug-in's export, KestrumRun_DrivaxCalc, the third argument is the data file (it may be
// an empty text); the host passes it in a buffer of its own, prints the path that comes back and the
// file's contents.
//
// STEPS is a comma-separated list of ScriptDriver steps, e.g. "key:Alt+X,yes" or "shot:form.png,reject".
#include "outside/host/PluginLibrary.h"
#include "outside/host/ScriptDriver.h"
#include "plugins/drivax/DrivaxAbi.h"
#include "plugins/spring/SpringAbi.h"
#include "platform/qttexts/QtTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using outside::host::ScriptDriver;

void hostPrint(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void hostListResultFiles(const QString& folder) {
    hostPrint(QStringLiteral("result files:"));
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        hostPrint(QStringLiteral("  %1 %2").arg(f.fileName()).arg(f.size()));
    }
}

// The V-belt plug-in reads its inputs from the data file the host names and hands back the file it
// wrote the results into: the host keeps a buffer of its own for the path.
int hostCallDrivax(DrivaxCalcFunction calc, QWidget* parent, const QString& dataPath) {
    constexpr size_t kPathBufferSize = 4096;
    QByteArray buffer(int(kPathBufferSize), '\0');
    const QByteArray path = dataPath.toUtf8();
    if (size_t(path.size()) >= kPathBufferSize) {
        std::fprintf(stderr, "data file path too long\n");
        return 2;
    }
    std::memcpy(buffer.data(), path.constData(), size_t(path.size()));
    const int result = calc(parent, buffer.data(), kPathBufferSize);
    hostPrint(QStringLiteral("result: %1").arg(result));
    if (result == 1) {
        const QString written = QString::fromUtf8(buffer.constData());
        hostPrint(QStringLiteral("data file: %1").arg(written));
        QFile file(written);
        if (file.open(QIODevice::ReadOnly)) {
            hostPrint(QString::fromUtf8(file.readAll()));
        }
    }
    return 0;
}

// A host calls its plug-ins from a window that is on the screen: a window manager places a window when it maps it,
// and a plug-in's form is centred over the window where it then stands, so the call waits for the host's window to
// be shown (at most a few seconds: without a screen that maps it, the call goes on).
void hostWaitUntilShown(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle->isExposed()) {
        return;
    }
    QEventLoop loop;
    struct ExposeWatch : QObject {
        QEventLoop& loop;
        explicit ExposeWatch(QEventLoop& l) : loop(l) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
                loop.quit();
            }
            return false;
        }
    } watch(loop);
    handle->installEventFilter(&watch);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    handle->removeEventFilter(&watch);
}

// The script and its deadline are set up when an application exists: the host's own, or the one the
// plug-in makes when the host has none.
QStringList hostSteps;
int hostTimeoutSeconds = 0;

void hostStartScript() {
    if (hostSteps.isEmpty() && hostTimeoutSeconds <= 0) {
        return;
    }
    auto* driver = new ScriptDriver(hostSteps, &hostPrint, QCoreApplication::instance());
    if (hostTimeoutSeconds > 0) {
        // A dialogue the script does not end is ended here, so that no test waits for ever.
        QTimer::singleShot(hostTimeoutSeconds * 1000, driver, [] {
            hostPrint(QStringLiteral("timeout: closing the plug-in's windows"));
            while (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
                if (auto* d = qobject_cast<QDialog*>(modal)) {
                    d->reject();
                }
                QCoreApplication::processEvents();
                if (QApplication::activeModalWidget() == modal) {
                    break;
                }
            }
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Calls a calculation plug-in as the host's design library does."));
    parser.addHelpOption();
    const QCommandLineOption noParent(QStringLiteral("no-parent"), QStringLiteral("Pass no parent window."));
    const QCommandLineOption noApplication(QStringLiteral("no-application"),
                                           QStringLiteral("Start no Qt application: the plug-in makes its own."));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Steps acting on the plug-in's windows."),
                                    QStringLiteral("steps"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Close the plug-in's windows after seconds."),
                                     QStringLiteral("seconds"));
    parser.addOptions({noParent, noApplication, script, timeout});
    parser.addPositionalArgument(QStringLiteral("plugin"), QStringLiteral("Path of the plug-in library."));
    parser.addPositionalArgument(QStringLiteral("export"), QStringLiteral("CalcProject or CalcVerify."));
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Data folder for the result files."));
    parser.process(arguments);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 3) {
        std::fprintf(stderr, "%s\n", parser.helpText().toLocal8Bit().constData());
        return 2;
    }
    hostSteps = parser.value(script).split(u',', Qt::SkipEmptyParts);
    if (const QStringList bad = ScriptDriver::BadSteps(hostSteps); !bad.isEmpty()) {
        std::fprintf(stderr, "unknown script steps: %s\n", bad.join(u' ').toLocal8Bit().constData());
        return 2;
    }
    hostTimeoutSeconds = parser.value(timeout).toInt();

    std::unique_ptr<QApplication> application;
    std::unique_ptr<QMainWindow> hostWindow;
    if (parser.isSet(noApplication)) {
        qAddPreRoutine(&hostStartScript);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
        // Qt's own dialogs speak the host's language, as the host program's do.
        qttexts::InstallQtRussianTexts();
        hostStartScript();
        if (!parser.isSet(noParent)) {
            hostWindow = std::make_unique<QMainWindow>();
            hostWindow->setWindowTitle(QStringLiteral("Design library host"));
            hostWindow->resize(640, 480);
            hostWindow->show();
            hostWaitUntilShown(*hostWindow);
        }
    }

    outside::host::PluginLibrary library;
    QString error;
    if (!library.Load(positional[0], &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", positional[0].toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
        return 3;
    }
    const QByteArray exportName = positional[1].toLatin1();
    void* entry = library.Resolve(exportName.constData(), &error);
    if (entry == nullptr) {
        std::fprintf(stderr, "no export %s: %s\n", exportName.constData(), error.toLocal8Bit().constData());
        return 3;
    }
    if (exportName == "KestrumRun_DrivaxCalc") {
        return hostCallDrivax(reinterpret_cast<DrivaxCalcFunction>(entry), hostWindow.get(), positional[2]);
    }
    auto calc = reinterpret_cast<SpringCalcFunction>(entry);
    const QByteArray folder = positional[2].toUtf8();
    const int result = calc(hostWindow.get(), folder.constData());
    hostPrint(QStringLiteral("result: %1").arg(result));
    hostListResultFiles(positional[2]);
    return 0;
}
