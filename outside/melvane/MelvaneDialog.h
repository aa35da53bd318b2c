#pragma once

#include "outside/melvane/MelvaneDialogLogic.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace outside::melvane {

// The picker's window over `MelvaneDialogLogic`; OK is refused with the reason in the window while
// the fields cannot be sent.
class MelvaneDialog : public QDialog {
public:
    MelvaneDialog(const MaterialChoice& request, QWidget* parent);
    MelvaneDialogLogic& Logic() { return logic_; }
    QLineEdit* Edit(MelvaneDialogLogic::Field f) const { return edits_[f]; }
    void accept() override;

private:
    MelvaneDialogLogic logic_;
    QLineEdit* edits_[MelvaneDialogLogic::FieldCount] = {};
    QLabel* problem_ = nullptr;
};

}  // namespace outside::melvane
