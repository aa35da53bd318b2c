#include "materials/forms/CommonStyles.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace materials {

namespace {

// A read-only editor is painted with its parent's background, as a label would be.
void TakeParentColour(QWidget* control, bool editable) {
    QPalette palette = control->palette();
    const QPalette parentPalette = control->parentWidget() ? control->parentWidget()->palette() : QPalette();
    palette.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : parentPalette.color(QPalette::Window));
    control->setPalette(palette);
}

}  // namespace

void TcxCommonStyles::SetControlEditable(QWidget* control, bool editable) {
    if (!control) return;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(!editable);
        TakeParentColour(edit, editable);
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(!editable);
        TakeParentColour(spin, editable);
    }
    if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setReadOnly(!editable);
        TakeParentColour(text, editable);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setReadOnly(!editable);
        TakeParentColour(plain, editable);
    }
    // A combo box without its drop-down cannot change its value: Qt has no read-only combo box, so it is disabled.
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setEnabled(editable);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setEnabled(editable);
}

}  // namespace materials
