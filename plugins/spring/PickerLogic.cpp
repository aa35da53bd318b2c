/*
 * Computes the values that the diameter and coil pickers offer and writes the chosen one back to
 * the candidate row at index `count`, which must hold the starting value before construction.
 * Diameters are read once from the catalogue table; coil numbers are five cells recomputed around
 * a centre after each move. The scale runs in halves up to 20 and in whole coils above, always
 * judged on the absolute coil number.
 */
#include "plugins/spring/PickerLogic.h"

#include "plugins/common/TextRoutines.h"

#include <algorithm>

namespace plugins::spring {

DiameterPickerLogic::DiameterPickerLogic(SpringCore& core) : core_(core) {
    CandidateLists& c = core_.candidates;
    double& exchange = c.d[std::size_t(c.count)];
    exchange = core_.NearestWireDiameter(exchange);
    dbffile table;
    if (!core_.Tables().pathOf || !DbfOpen(table, core_.Tables().pathOf(0))) {
        if (core_.Tables().reportMissing) {
            core_.Tables().reportMissing(QStringLiteral("spces000.DBF"));
        }
        return;
    }
    int selected = -1;
    const DbfField diameter = DbfFindField(table, QStringLiteral("DPR"));
    for (std::uint32_t k = 1; k <= DbfRecordCount(table); ++k) {
        DbfGoTo(table, k);
        const double value = DbfFieldNumber(table, diameter);
        // The first record that is too thick ends the list, so later ones are not looked at: with
        // D1 = 25 a wire of 10 stays and 10.5 stops the loop.
        if (value * 2.5 > core_.state.D1) {
            break;
        }
        if (value == exchange) {
            // Records count from 1 and cells from 0; each record before the stop adds one cell, so
            // k - 1 is its cell index.
            selected = int(k - 1);
        }
        // 0.8 is shown as 0.800, 2.5 as 2.50 and 12 as 12.0.
        const int decimals = value < 1 ? 3 : value >= 10 ? 1 : 2;
        cells_.push_back(FormatFixed(6, decimals, value));
    }
    DbfClose(table);
    // Every shown row is whole but the last, which shows what is left: no empty cell can be picked.
    rows_ = int((cells_.size() + Columns - 1) / Columns);
    selected_ = selected < 0 ? 0 : selected;
}

QString DiameterPickerLogic::Cell(int column, int row) const {
    const std::size_t at = std::size_t(row * Columns + column);
    return column >= 0 && column < Columns && row >= 0 && at < cells_.size() ? cells_[at] : QString();
}

bool DiameterPickerLogic::Pick(int column, int row) {
    bool ok = false;
    // The value is read back from the shown text, so the diameter taken has the decimals of the
    // cell.
    const double value = StrToFloatOk(Cell(column, row).trimmed(), ok);
    if (!ok || value <= 0) {
        return false;
    }
    CandidateLists& c = core_.candidates;
    c.d[std::size_t(c.count)] = value;
    return true;
}

CoilPickerLogic::CoilPickerLogic(SpringCore& core, bool increment) : core_(core), increment_(increment) {
    const CandidateLists& c = core_.candidates;
    const double exchange = c.n[std::size_t(c.count)];
    base_ = increment_ ? core_.state.n : 0;
    // For the increment the sum n + ΔN is rounded and n taken off again, so the total lands on the
    // scale.
    centre_ = increment_ ? RoundCoils(base_ + exchange) - base_ : RoundCoils(exchange);
    fillGrid();
}

void CoilPickerLogic::fillGrid() {
    const double a = absolute(centre_);
    // The lowest coil number the scale offers: 1 for the coil picker, 2 absolute coils for ΔN.
    const double low = increment_ ? 2.5 : 2;
    double start = 0;
    leftEnabled_ = increment_ ? a > 3 : a > 2;
    if (!leftEnabled_) {
        start = fromAbsolute(increment_ ? 2 : 1);
    } else if (a > low && a <= 20) {
        // Two half steps back put the centre in the middle cell: 10 gives 9, 9.5, 10, 10.5, 11.
        start = centre_ - 1;
    } else if (a == 21) {
        start = increment_ ? centre_ - 1.5 : 19.5;
    } else if (a > 21 && a < 298) {
        start = centre_ - 2;
    } else {
        start = centre_ - 1;
    }
    rightEnabled_ = a < 298;
    if (!rightEnabled_) {
        start = fromAbsolute(296);
    }
    double step = a > 22 ? 1 : 0.5;
    values_[0] = start;
    for (int k = 1; k < Cells; ++k) {
        // The step changes inside the row once a cell reaches 20: from 19 the cells are 19, 19.5,
        // 20, 21, 22.
        if (absolute(values_[k - 1]) >= 20) {
            step = 1;
        }
        values_[k] = values_[k - 1] + step;
    }
}

QString CoilPickerLogic::Cell(int column) const {
    return column >= 0 && column < Cells ? FormatFixed(5, 1, values_[column]) : QString();
}

void CoilPickerLogic::PressLeft() {
    double a = absolute(centre_);
    if (a < 21) {
        a = std::max(a - 2.5, 2.0);
    } else if (a == 21) {
        // Near the change of step the five steps are mixed: 21 goes over 20, 19.5, 19 and 18.5 to
        // 18.
        a = 18;
    } else if (a == 22) {
        a = 18.5;
    } else if (a == 23) {
        a = 19;
    } else if (a == 24) {
        a = 19.5;
    } else {
        a = a - 5;
    }
    centre_ = fromAbsolute(a);
    fillGrid();
}

void CoilPickerLogic::PressRight() {
    const double top = increment_ ? 296 : 298;
    double a = absolute(centre_);
    if (a > 19.5) {
        a = std::min(a + 5, top);
    } else if (a == 19.5) {
        a = 24;
    } else if (a == 19) {
        a = 23;
    } else if (a == 18.5) {
        a = 22;
    } else if (a == 18) {
        a = 21;
    } else {
        a = a + 2.5;
    }
    centre_ = fromAbsolute(a);
    fillGrid();
}

void CoilPickerLogic::Pick(int column) {
    CandidateLists& c = core_.candidates;
    c.n[std::size_t(c.count)] = values_[std::size_t(std::clamp(column, 0, Cells - 1))];
}

}  // namespace plugins::spring
