#include "plugins/common/widgets/MessageBoxWindows.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace plugins {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

bool widgetsAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void printMessage(const QString& caption, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

}  // namespace

QWidget* BoxOwner(QWidget* owner) {
    if (owner != nullptr) {
        return owner;
    }
    // The innermost modal window first: it blocks every other window, so what it runs asked for the box, and the
    // window system may still hold another window active (the host's, after a click on it).
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

void QtPrompter::ShowMessage(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon) {
    if (!widgetsAvailable()) {
        printMessage(caption, text);
        return;
    }
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, BoxOwner(owner));
    box.setTextFormat(Qt::PlainText);  // the text may carry the names of files and parts, never markup
    box.exec();
}

bool QtPrompter::AskYesNo(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
                          DefaultAnswer defaultAnswer) {
    if (!widgetsAvailable()) {
        printMessage(caption, text);
        return false;
    }
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, BoxOwner(owner));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace plugins
