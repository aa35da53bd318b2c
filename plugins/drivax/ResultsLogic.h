#pragma once

// Behaviour of the results window ("Подобранные передачи") and its diameter editor: sorting of the
// variant rows, the report of a row, changed and restored pulley diameters, and finishing.

#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/DriveState.h"
#include "plugins/drivax/MainWindowLogic.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace plugins::drivax {

enum class ResultColumn { MarkNtd, D1, D2, L, U, A, Z, KZ };
constexpr int ResultColumnCount = 8;
enum class SortMarker { None, Down, Up };

// What the diameter editor shows and allows.
struct DiameterEdit {
    QString ViewD1;  // the computed diameters, as text
    QString ViewD2;
    double MinValue = 0;  // the section's smallest driving pulley
    double MaxValue = 4000;
    double D1 = 0;
    double D2 = 0;
};

class ResultsLogic {
public:
    ResultsLogic(DriveState& state, const DriveCatalog& catalog, CalcRoad road, MainWindowLogic& main);

    void SetRows(std::vector<VariantRow> rows);
    const std::vector<VariantRow>& Rows() const { return rows_; }
    static QString ColumnTitle(ResultColumn column);
    static bool IsSortButton(ResultColumn column) { return column != ResultColumn::D2; }

    // A click on a column title: MARK&NTD clears every marker, another column steps its marker
    // none -> down -> up -> none; then the rows are sorted again.
    void ClickTitle(ResultColumn column);
    SortMarker Marker(ResultColumn column) const { return markers_[std::size_t(column)]; }

    // The variant of `row` recomputed into the state, for its report.
    void View(int row);
    // Writes the variant of `row` into the data file and ends the dialogue. PluginError when the
    // file cannot be written (the dialogue then goes on).
    void Finish(int row);
    DiameterEdit EditDiameters(int row);
    // The refusal of changed diameters that no groove-angle row of the section covers (the pulley would
    // keep another variant's angle and groove width): the section, the diameter and the covered ranges.
    // Nothing when both are covered. The section of `row` is made current.
    std::optional<QString> GrooveProblem(int row, double d1, double d2);
    // PluginError with the groove problem's text when a diameter is not covered.
    void ApplyDiameters(int row, double d1, double d2);
    void Restore(int row);
    bool RestoreEnabled(int row) const;
    DriveState& State() { return state_; }
    const QString& MessageCaption() const { return state_.MessageCaption; }

private:
    void loadVariant(int row);
    void applyDiameters(int row, double d1, double d2);
    void recompute();
    void sortRows();

    DriveState& state_;
    const DriveCatalog& catalog_;
    CalcRoad road_;
    MainWindowLogic& main_;
    std::vector<VariantRow> rows_;
    std::array<SortMarker, ResultColumnCount> markers_{};
};

}  // namespace plugins::drivax
