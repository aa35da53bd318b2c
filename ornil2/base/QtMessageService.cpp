#include "ornil2/base/QtMessageService.h"

#include "ornil2/base/HostWindows.h"
#include "platform/qttexts/QtTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ornil2 {

namespace {

QMessageBox::Icon iconOf(unsigned style) {
    switch (style & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The buttons of each box type with the answers they give.
std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsOf(unsigned style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

} // namespace

void QtMessageService::ModalBoxState(bool ended) {
    if (!mainWindow_) return;
    ModalBoxEvent event(ended);
    QCoreApplication::sendEvent(mainWindow_, &event);
}

int QtMessageService::ShowBox(const std::u16string& text, const std::u16string& caption, unsigned style, unsigned) {
    // The box belongs above the window its user works in: the main window's last active popup. While the user is
    // in a window outside the main window's, the popup comes to the front first.
    QWidget* owner = LastPopupWindowOf(mainWindow_);
    if (mainWindow_ && owner != mainWindow_ && !IsChildOrDescendant(mainWindow_, QApplication::activeWindow())) {
        owner->raise();
        owner->activateWindow();
    }
    if (!mainWindow_) owner = nullptr;
    // The box's buttons speak Russian like its text, in a host without Qt's Russian translation too.
    qttexts::InstallQtRussianTexts();
    QMessageBox box(iconOf(style), QString::fromStdU16String(caption), QString::fromStdU16String(text),
                    QMessageBox::NoButton, owner);
    const auto buttons = buttonsOf(style);
    for (const auto& [button, answer] : buttons) box.addButton(button);
    box.setObjectName("ornil2MessageBox");
    // The text names files, documents and libraries and comes through the language dictionary: shown as written,
    // never as HTML (whose pictures Qt would read by their names).
    box.setTextFormat(Qt::PlainText);
    // Task-modal boxes block the whole application, the others their owner window.
    box.setWindowModality((style & MB_TASKMODAL) || !mainWindow_ ? Qt::ApplicationModal : Qt::WindowModal);
    const auto clicked = QMessageBox::StandardButton(box.exec());
    for (const auto& [button, answer] : buttons)
        if (button == clicked) return answer;
    // Closed without a button: the box's cancel answer, or OK for a box that has only OK.
    const unsigned type = style & MB_TYPEMASK;
    return type == MB_OK ? IDOK : type == MB_YESNO ? IDNO : type == MB_ABORTRETRYIGNORE ? IDABORT : IDCANCEL;
}

bool QtMessageService::PostBalloon(std::unique_ptr<BalloonRequest> request) {
    if (!mainWindow_ || !request) return false;
    QCoreApplication::postEvent(mainWindow_, new BalloonEvent(std::move(request)));
    return true;
}

void QtMessageService::Beep(unsigned) { QApplication::beep(); }

std::u16string QtMessageService::ApplicationName() const {
    return QCoreApplication::applicationName().toStdU16String();
}

} // namespace ornil2
