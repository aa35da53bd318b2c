#pragma once
// Texts the property-definition windows share (buttons, questions), translated in the section "PropDefs".

#include <QString>

class QDialogButtonBox;
class QPushButton;

namespace materials {

QString PropDefText(const QString& text);
// A button of a button box shown or not: a box lays out every button it holds, so a hidden one leaves it.
void ShowBoxButton(QDialogButtonBox* box, QPushButton* button, bool shown);

}  // namespace materials
