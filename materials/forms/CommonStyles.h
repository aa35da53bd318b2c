#pragma once
// The look of the program's controls. Qt draws every control in the desktop's own style, so the one thing left to
// do here is to switch a control between editing and showing a value.

class QWidget;

namespace materials {

class TcxCommonStyles {
public:
    // Text editors become read-only and take their parent's colour; combo boxes, check boxes, buttons and radio
    // buttons are disabled. Each kind of control is tested on its own.
    static void SetControlEditable(QWidget* control, bool editable);
};

}  // namespace materials
