#pragma once

// The result form's behaviour: the variant table (one row per admissible candidate and the own-variant
// row last), the selection rules, the own variant and the confirmation that writes the result files.

#include "plugins/spring/SpringCore.h"

#include <QString>

#include <array>
#include <vector>

class QWidget;

namespace plugins::spring {

class SpringPluginState;

class ResultLogic {
public:
    static constexpr int ColumnCount = 5;

    ResultLogic(SpringCore& core, SpringPluginState& plugin);

    int RowCount() const { return core_.candidates.count; }
    // Texts of the grids, 0-based row.
    QString Cell(int column, int row) const;
    int SelectedRow() const { return selectedRow_; }  // 1-based
    // A click on a grid row (0-based). Refused for the own-variant row until it is filled.
    bool SelectCell(int row);
    bool SelectionRefused() const { return selectionRefused_; }
    bool OwnRowFilled() const { return ownRowFilled_; }

    // The own-variant form works on the last row in place; the result form keeps a copy for a cancel.
    void SaveOwnRow();
    void RestoreOwnRow();
    void SetSavedOwnRow(double d, double n);
    // The own-variant form applied or confirmed its values: mark the row filled and select it.
    void MarkOwnRowFilled();
    // After the own-variant form ended with OK: catalogue diameter, coil scale, recalculated row.
    void ConfirmOwnVariant();
    // Recalculates the last row from its d and n and rewrites its texts (d with `diameterDecimals`).
    void RewriteOwnRow(int diameterDecimals);

    // "Подробно": the selected row's d and n into the state, calculated, for its report.
    void LoadSelectedRow();

    QString ConfirmationText() const;
    // "OK" or a double click: asks, and on Yes writes "spr_pro.tas" and the spring file. True when the
    // form is to close with OK. PluginError when a file cannot be written.
    bool Confirm(QWidget* owner);

    SpringCore& Core() { return core_; }
    SpringPluginState& Plugin() { return plugin_; }

private:
    void writeRow(int row, int diameterDecimals);
    int lastRow() const { return core_.candidates.count; }

    SpringCore& core_;
    SpringPluginState& plugin_;
    std::vector<std::array<QString, ColumnCount>> cells_;
    int selectedRow_ = 1;
    bool selectionRefused_ = false;
    bool ownRowFilled_ = false;
    double savedD_ = 0;
    double savedN_ = 0;
};

}  // namespace plugins::spring
