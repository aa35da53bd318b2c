/*
 * Shows a modal QMessageBox built from the icon and button bits of the flags and translates the
 * pressed button into the id codes of the message service.
 */
#include "materials/foundation/widgets/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QtDebug>

namespace materials {

int TQtMessageService::ShowMessageBox(const QString& text, const QString& caption, int flags) {
    // A plain QCoreApplication cannot show widgets, and with no application at all the cast of
    // null also gives null, so both cases end here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning().noquote() << caption << ':' << text;
        return NegativeAnswer(flags);
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & mbIconMask) {
    case mbIconError: icon = QMessageBox::Critical; break;
    case mbIconQuestion: icon = QMessageBox::Question; break;
    case mbIconWarning: icon = QMessageBox::Warning; break;
    case mbIconInformation: icon = QMessageBox::Information; break;
    default: break;
    }
    // Unknown button flags keep this lone OK button, as unknown icon flags keep NoIcon.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (flags & mbButtonsMask) {
    case mbOKCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case mbYesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        // Enter therefore answers Yes; with OK and Cancel it answers OK.
        defaultButton = QMessageBox::Yes;
        break;
    default: break;
    }
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // the text may hold the user's data, never markup
    box.setDefaultButton(defaultButton);
    switch (box.exec()) {
    case QMessageBox::Cancel: return idCancel;
    case QMessageBox::Yes: return idYes;
    case QMessageBox::No: return idNo;
    case QMessageBox::Ok: return idOK;
    default: return NegativeAnswer(flags);  // closed by the window's close button
    }
}

}  // namespace materials
