#pragma once

// The drop-down pickers of the spring forms: catalogue wire diameters that fit the outer diameter,
// working-coil numbers on the coil scale, and the check road's coil increment on the same scale. Each
// exchanges its value through the candidate row given by the candidate count.

#include "plugins/spring/SpringCore.h"

#include <QString>

#include <vector>

namespace plugins::spring {

class DiameterPickerLogic {
public:
    static constexpr int Columns = 10;

    // Puts the exchange row's diameter on the catalogue and fills the cells up to the first diameter
    // whose 2.5 times exceed the outer diameter.
    explicit DiameterPickerLogic(SpringCore& core);

    int RowCount() const { return rows_; }
    QString Cell(int column, int row) const;
    int SelectedColumn() const { return selected_ % Columns; }
    int SelectedRow() const { return selected_ / Columns; }
    // A click on a cell: an empty cell gives nothing back (the callers divide by the diameter).
    bool Pick(int column, int row);

private:
    SpringCore& core_;
    std::vector<QString> cells_;
    int rows_ = 0;
    int selected_ = 0;
};

class CoilPickerLogic {
public:
    static constexpr int Cells = 5;
    // Coil numbers (the exchange row's coil number) or, with `increment`, the coil increment ΔN
    // tested on the absolute coil number n + ΔN.
    CoilPickerLogic(SpringCore& core, bool increment);

    double Centre() const { return centre_; }
    QString Cell(int column) const;
    double Value(int column) const { return values_[std::size_t(column)]; }
    bool LeftEnabled() const { return leftEnabled_; }
    bool RightEnabled() const { return rightEnabled_; }
    // Five scale steps to the left or right.
    void PressLeft();
    void PressRight();
    void Pick(int column);

private:
    void fillGrid();
    double absolute(double c) const { return increment_ ? base_ + c : c; }
    double fromAbsolute(double a) const { return increment_ ? a - base_ : a; }

    SpringCore& core_;
    bool increment_;
    double base_ = 0;  // n of the state for the increment picker
    double centre_ = 0;
    double values_[Cells] = {};
    bool leftEnabled_ = true;
    bool rightEnabled_ = true;
};

}  // namespace plugins::spring
