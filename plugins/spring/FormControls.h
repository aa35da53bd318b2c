#pragma once

// What the spring forms' windows share: the typed keys their number fields filter, the focus an invalid
// field keeps, and the "OK", "Отмена", "Справка" buttons.

#include "plugins/spring/GroundForm.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDialog;
class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace plugins::spring {

class SpringPlugin;

class MaterialPicker;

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
// "OK" (the default button), "Отмена" and "Справка" (also F1), named as the forms name them.
FormButtons MakeFormButtons(QWidget* form);

// The design and check forms' menu: "Загрузить данные" (Ctrl+L) calls `load`; "О программе" hidden.
void AddInputFormMenu(QLayout* formLayout, QWidget* form, const std::function<void()>& load);

// The material row: the box, the other-material button and the one shown while the picker is open.
struct MaterialRow {
    QHBoxLayout* layout;
    QComboBox* box;
    QPushButton* other;
    QPushButton* input;
};
MaterialRow MakeMaterialRow(QWidget* form);
// The box shows `entries` (refilled only when they changed) with `index` current.
void ShowMaterials(QComboBox* box, const QStringList& entries, int index);

// A field left for another field of the form (not for another window): `changed` judges its text;
// an invalid one keeps the focus. False for every other event.
bool FieldLeft(QLineEdit* edit, const QEvent* event, const std::function<bool()>& changed);

// The check forms' picker fields: the drop-down button at the field's end calls `open`.
void AddPickerButton(QLineEdit* edit, const std::function<void()>& open);
// A double click or a right click on a picker field calls `open` once the click is done; the field left
// for another field of the form calls `left`. True where the event is taken.
bool PickerFieldEvent(QLineEdit* edit, const QEvent* event, const std::function<void()>& open,
                      const std::function<void()>& left);

// "Идет расчет. Подождите, пожалуйста..." over a design form while its search runs, the form held still.
class SearchWait {
public:
    void Show(QWidget* form, bool show);
    // The wait window, while it is up.
    QWidget* Window() const { return wait_.get(); }

private:
    GroundForm ground_;
    std::unique_ptr<QWidget> wait_;
};

// A form field shows `text` (not set again when it stands), in red when `red`.
void ShowField(QLineEdit* edit, const QString& text, bool red);

// The other-material buttons: the material picker of the plug-in's folder, handed to `pick`, with the
// input button shown while it is open.
void PickOtherMaterial(SpringPlugin& plugin, QPushButton* input, const std::function<void(MaterialPicker&)>& pick);

}  // namespace plugins::spring
