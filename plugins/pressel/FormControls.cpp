/*
 * Sorts a key press in a number field into one of four outcomes, returns the focus to a field, and
 * builds the three form buttons. FilterTypedKey changes the field only for Replaced; for Typed the
 * caller still has to let the key reach it.
 */
#include "plugins/pressel/FormControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace plugins::pressel {

KeyHandling FilterTypedKey(QLineEdit* edit, const QKeyEvent* key, const KeyFilter& filter) {
    if (key->text().isEmpty() || key->modifiers() & (Qt::AltModifier | Qt::ControlModifier) || key->key() == Qt::Key_Escape
        || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return
        || key->key() == Qt::Key_Enter) {
        return KeyHandling::NotTyping;
    }
    const QChar typed = key->key() == Qt::Key_Backspace ? QChar(u'\b') : key->text().at(0);
    const auto passed = filter(edit->hasSelectedText() ? QString() : edit->text(), typed);
    if (!passed) {
        return KeyHandling::Dropped;
    }
    if (*passed == u'\b' || *passed == typed) {
        return KeyHandling::Typed;
    }
    // The insert also replaces a selection; the caller must then swallow the original key, or both
    // characters would appear.
    edit->insert(QString(*passed));
    return KeyHandling::Replaced;
}

void KeepFocus(QLineEdit* edit) {
    // The zero timer fires after the current handlers return; with the field as its context, the
    // call is dropped if the field is destroyed first.
    QTimer::singleShot(0, edit, [edit] {
        if (edit->window() == QApplication::activeModalWidget()) {
            edit->setFocus();
        }
    });
}

FormButtons MakeFormButtons(QWidget* form) {
    FormButtons b{new QPushButton(QStringLiteral("OK"), form), new QPushButton(QStringLiteral("Отмена"), form),
                  new QPushButton(QStringLiteral("Справка"), form)};
    b.ok->setObjectName(QStringLiteral("ButtonOk"));
    b.ok->setDefault(true);
    b.cancel->setObjectName(QStringLiteral("ButtonCancel"));
    b.cancel->setAutoDefault(false);
    b.help->setObjectName(QStringLiteral("ButtonHelp"));
    b.help->setAutoDefault(false);
    return b;
}

}  // namespace plugins::pressel
