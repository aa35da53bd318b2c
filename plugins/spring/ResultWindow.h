#pragma once

// "Результаты расчета": the variant table of the design road over `ResultLogic`.

#include "plugins/spring/ResultLogic.h"

#include <QDialog>

#include <array>
#include <functional>

class QTableWidget;
class QPushButton;

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::spring {

class ResultWindow : public QDialog {
public:
    ResultWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent);
    ResultLogic& Logic() { return logic_; }
    QTableWidget* Grid(int column) const { return grids_[std::size_t(column)]; }
    // A click on a row of any grid.
    void RowClicked(int row);
    // "OK" and a double click.
    void Confirm();
    // "Свой вариант".
    void OwnVariant();
    // "Подробно": the report of the selected row in the report preview.
    void ViewData();
    // Called with the report preview before it is shown modally (tests act on it there).
    std::function<void(ReportPreviewWindow&)> previewShown;
    void Refresh();

private:
    void selectInAll(int row);

    SpringPlugin& plugin_;
    ResultLogic logic_;
    std::array<QTableWidget*, ResultLogic::ColumnCount> grids_{};
};

// The result form over a design form after a search; true when it was confirmed, else the plug-in's
// result-cancelled flag is set.
bool ShowResultForm(SpringCore& core, SpringPlugin& plugin, QWidget* form);

}  // namespace plugins::spring
