#pragma once

// Keys typed on an X display as a person typing fast types them, for the plug-ins' tests of a key that opens a
// window and the keys typed into that window right after it (suites named ...OnDisplay). Header only: the test
// programs that show windows link Qt's widgets, the test support does not.

#include "platform/testing/WindowWaiting.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace plugins::testing {

// Shows `window` and waits until it has the keyboard, as the window a person types into.
inline bool ShowWithKeyboard(QWidget& window) {
    window.show();
    window.activateWindow();
    return suite::testing::WaitForActive(window.windowHandle());
}

// Types `keys` (xdotool's names: "ctrl+l", "a", "comma") into the window that has the keyboard, back to back: the
// program handles none of them before the last one is sent (the test waits for xdotool here, outside the event
// loop), so every key after the first is read from the server while the first is still to do what it does.
inline bool TypeBackToBack(const QString& xdotool, const QStringList& keys) {
    QProcess typing;
    typing.start(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys);
    return typing.waitForFinished(suite::testing::kDeadlineMs) && typing.exitStatus() == QProcess::NormalExit
           && typing.exitCode() == 0;
}

// Runs the event loop until a modal window above `form` is up and `done` holds for it, then rejects that window.
// On the deadline every modal window above `form` is rejected, so that a failing test ends.
inline bool WaitInOpenedWindow(const QWidget& form, const std::function<bool(QWidget&)>& done) {
    const auto rejectAbove = [&form] {
        for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &form;
             modal = QApplication::activeModalWidget()) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog == nullptr) {
                break;
            }
            dialog->reject();
        }
    };
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, rejectAbove);
    failSafe.start(suite::testing::kDeadlineMs);
    bool held = false;
    suite::testing::WaitUntil([&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (held || modal == nullptr || modal == &form || !done(*modal)) {
            return held;
        }
        held = true;
        rejectAbove();
        return true;
    });
    return held;
}

// Types `keys` back to back into the window that has the keyboard and waits until the modal window they open (named
// `window`: its object or class name) holds `expected` in its field `field`; gives the text the field held last.
inline QString TypedIntoOpenedWindow(const QString& xdotool, const QWidget& form, const QStringList& keys,
                                     const QString& window, const QString& field, const QString& expected) {
    if (!TypeBackToBack(xdotool, keys)) {
        return QStringLiteral("(xdotool failed)");
    }
    QString typed;
    WaitInOpenedWindow(form, [&](QWidget& opened) {
        if (opened.objectName() != window && QLatin1String(opened.metaObject()->className()) != window) {
            return false;
        }
        auto* edit = opened.findChild<QLineEdit*>(field);
        typed = edit != nullptr ? edit->text() : QString();
        return typed == expected;
    });
    return typed;
}

}  // namespace plugins::testing
