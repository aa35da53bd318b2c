#include "outside/host/ScriptDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>

namespace outside::host {

namespace {

bool hostKnownStep(const QString& step) {
    static const QStringList plain = {QStringLiteral("accept"), QStringLiteral("reject"), QStringLiteral("yes"),
                                      QStringLiteral("no"), QStringLiteral("ok")};
    if (plain.contains(step)) {
        return true;
    }
    if (step.startsWith(QStringLiteral("key:"))) {
        return !QKeySequence::fromString(step.mid(4)).isEmpty();
    }
    return step.startsWith(QStringLiteral("shot:")) && step.size() > 5;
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
    if (step.startsWith(QStringLiteral("shot:"))) {
        const QString file = step.mid(5);
        print_(QStringLiteral("shot: %1 (%2)").arg(file, modal->windowTitle()));
        modal->window()->grab().save(file);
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
