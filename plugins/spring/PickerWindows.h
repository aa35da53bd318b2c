#pragma once

// The drop-down pickers as borderless windows at the mouse pointer, over `PickerLogic`.

#include "plugins/spring/ExistingSpring.h"
#include "plugins/spring/PickerLogic.h"

#include <QDialog>

class QTableWidget;
class QToolButton;

namespace plugins::spring {

class DiameterPickerWindow : public QDialog {
public:
    DiameterPickerWindow(SpringCore& core, QWidget* parent);
    DiameterPickerLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    // A click on a cell; empty cells are not taken.
    void CellClicked(int row, int column);

private:
    DiameterPickerLogic logic_;
    QTableWidget* grid_ = nullptr;
};

class CoilPickerWindow : public QDialog {
public:
    CoilPickerWindow(SpringCore& core, bool increment, QWidget* parent);
    CoilPickerLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    QToolButton* LeftButton() const { return left_; }
    QToolButton* RightButton() const { return right_; }
    void Refresh();

private:
    CoilPickerLogic logic_;
    QTableWidget* grid_ = nullptr;
    QToolButton* left_ = nullptr;
    QToolButton* right_ = nullptr;
};

// The check forms' pickers, shown modally over the exchange row; true when the user picked. The coil
// picker starts from the exchange row's coils (the count is set to 0 for it).
bool PickDiameter(SpringCore& core, QWidget* owner);
bool PickCoils(SpringCore& core, bool increment, QWidget* owner);
// The picker of a check form's existing-spring field, its value exchanged through the exchange row; true
// when one was taken.
bool PickExistingSpring(ExistingSpring& spring, VerifyField field, QWidget* owner);

}  // namespace plugins::spring
