#include "outside/host/ScriptDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QWindow>

namespace outside::host {

namespace {

bool hostKnownStep(const QString& step) {
    static const QStringList plain = {QStringLiteral("accept"), QStringLiteral("reject"), QStringLiteral("yes"),
                                      QStringLiteral("no"), QStringLiteral("ok"), QStringLiteral("place")};
    if (plain.contains(step)) {
        return true;
    }
    if (step.startsWith(QStringLiteral("key:"))) {
        return !QKeySequence::fromString(step.mid(4)).isEmpty();
    }
    if (step.startsWith(QStringLiteral("click:"))) {
        return step.size() > 6;
    }
    if (step.startsWith(QStringLiteral("window:"))) {
        return step.size() > 7;
    }
    return step.startsWith(QStringLiteral("shot:")) && step.size() > 5;
}

QString hostRectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString hostPlainText(QString text) {
    return text.remove(u'&');
}

// The window whose command an action is: a menu's action belongs to the window of the menu's owner,
// a tool bar's to the window of the tool bar (a hidden window's commands are not this window's).
QWidget* hostActionWindow(QAction* action) {
    for (QObject* o = action->parent(); o != nullptr; o = o->parent()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (widget != nullptr && qobject_cast<QMenu*>(widget) == nullptr) {
            return widget->window();
        }
    }
    return nullptr;
}

// The enabled, visible button or the enabled command of the window named by object name or text.
QObject* hostClickable(QWidget* window, const QString& name) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if ((button->objectName() == name || hostPlainText(button->text()) == name) && button->isEnabled()
            && button->isVisible() && button->window() == window) {
            return button;
        }
    }
    for (QAction* action : window->findChildren<QAction*>()) {
        if ((action->objectName() == name || hostPlainText(action->text()) == name) && action->isEnabled()
            && hostActionWindow(action) == window) {
            return action;
        }
    }
    return nullptr;
}

QMessageBox::StandardButton hostAnswer(const QString& step) {
    if (step == QStringLiteral("yes")) {
        return QMessageBox::Yes;
    }
    if (step == QStringLiteral("no")) {
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

}  // namespace

ScriptDriver::ScriptDriver(QStringList steps, Printer print, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), print_(std::move(print)) {
    // Polling the modal stack is the host's view of the screen: a window shown inside the plug-in's
    // own loop sends no signal the host could wait on.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

QStringList ScriptDriver::BadSteps(const QStringList& steps) {
    QStringList bad;
    for (const QString& s : steps) {
        if (!hostKnownStep(s)) {
            bad.push_back(s);
        }
    }
    return bad;
}

void ScriptDriver::tick() {
    if (Finished()) {
        timer_.stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    if (runStep(steps_.at(next_), modal)) {
        ++next_;
    }
}

bool ScriptDriver::runStep(const QString& step, QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (step == QStringLiteral("yes") || step == QStringLiteral("no") || step == QStringLiteral("ok")) {
        if (box == nullptr) {
            return false;
        }
        QAbstractButton* button = box->button(hostAnswer(step));
        if (button == nullptr) {
            return false;
        }
        print_(QStringLiteral("message: %1: %2").arg(box->windowTitle(), box->text()));
        button->click();
        return true;
    }
    if (step == QStringLiteral("accept") || step == QStringLiteral("reject")) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog == nullptr || box != nullptr) {
            return false;
        }
        step == QStringLiteral("accept") ? dialog->accept() : dialog->reject();
        return true;
    }
    if (step == QStringLiteral("place")) {
        // Once the window is on the screen: where it stands, and where the window it belongs to stands.
        if (modal->windowHandle() == nullptr || !modal->windowHandle()->isExposed()) {
            return false;
        }
        const QWidget* owner = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
        print_(QStringLiteral("place: %1 %2 over %3")
                   .arg(modal->objectName(), hostRectText(modal->frameGeometry()),
                        owner ? hostRectText(owner->frameGeometry()) : QStringLiteral("none")));
        return true;
    }
    if (step.startsWith(QStringLiteral("window:"))) {
        const QString name = step.mid(7);
        return modal->objectName() == name || modal->windowTitle() == name;
    }
    if (step.startsWith(QStringLiteral("click:"))) {
        const QString name = step.mid(6);
        QObject* clickable = box == nullptr ? hostClickable(modal, name) : nullptr;
        if (clickable == nullptr) {
            return false;
        }
        print_(QStringLiteral("click: %1").arg(name));
        // A click may open a loop of its own: it runs after this step has returned.
        QPointer<QObject> target(clickable);
        QMetaObject::invokeMethod(
            clickable,
            [target] {
                if (auto* button = qobject_cast<QAbstractButton*>(target.data())) {
                    button->click();
                } else if (auto* action = qobject_cast<QAction*>(target.data())) {
                    action->trigger();
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    if (step.startsWith(QStringLiteral("shot:"))) {
        // A window just shown may not have its size yet on a busy machine: the step waits for a picture that
        // can be saved.
        const QString file = step.mid(5);
        const QPixmap picture = modal->window()->grab();
        if (picture.isNull() || !picture.save(file)) {
            return false;
        }
        print_(QStringLiteral("shot: %1 (%2)").arg(file, modal->windowTitle()));
        return true;
    }
    // A key goes where a person's key would: to the focus widget of the active window. It is posted,
    // so the step returns before the plug-in's handler opens a loop of its own.
    const QKeySequence sequence = QKeySequence::fromString(step.mid(4));
    const QKeyCombination combination = sequence[0];
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, combination.key(),
                                                      combination.keyboardModifiers()));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, combination.key(),
                                                      combination.keyboardModifiers()));
    return true;
}

}  // namespace outside::host
