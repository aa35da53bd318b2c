/*
 * Translates shared texts in one section and takes an unwanted button out of a button box.
 */
#include "materials/propdefs/PropDefTexts.h"

#include "materials/foundation/Localizer.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace materials {

QString PropDefText(const QString& text) { return Tr(text, QStringLiteral("PropDefs")); }

}  // namespace materials

namespace materials {

void ShowBoxButton(QDialogButtonBox* box, QPushButton* button, bool shown) {
    if (shown) return;
    box->removeButton(button);
    // removeButton leaves the button without a parent; the box has to own it again to delete it.
    button->setParent(box);
    button->hide();
}

}  // namespace materials
