#pragma once
// The standard colours in a combo box.

class QComboBox;

namespace materials {

// Replaces the combo box's items with the sixteen standard colours (name as text, colour as item data).
void FillColorItems(QComboBox* combo);

}  // namespace materials
