#pragma once

// What the spring forms' windows share: the typed keys their number fields filter, the focus an invalid
// field keeps, and the "OK", "Отмена", "Справка" buttons.

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

namespace plugins::pressel {

// The character a field's filter lets in for the key typed (backspace is '\b'), or nothing.
using KeyFilter = std::function<std::optional<QChar>(const QString& text, QChar key)>;

enum class KeyHandling {
    NotTyping,  // Esc, Tab, Enter, shortcuts, keys without text: the field's own handling
    Dropped,    // the filter refused it
    Typed,      // it goes in as typed
    Replaced,   // another character went in (a comma typed as a point): the text changed here
};
// Runs a key pressed in `edit` through `filter` with the field's text (the empty text while a selection
// is to be replaced).
KeyHandling FilterTypedKey(QLineEdit* edit, const QKeyEvent* key, const KeyFilter& filter);

// The focus goes back to `edit` once the event being handled is done, while its window is the modal one.
void KeepFocus(QLineEdit* edit);

struct FormButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* help;
};
// "OK" (the default button), "Отмена" and "Справка", named as the forms name them.
FormButtons MakeFormButtons(QWidget* form);

}  // namespace plugins::pressel
