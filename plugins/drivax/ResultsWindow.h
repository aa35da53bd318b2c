#pragma once

// `TFormResProjCalc` ("Подобранные передачи"): the grid of the variants found by a search, with
// sorting by column, the report of a variant, the diameter editor and "Закончить расчеты".

#include "plugins/drivax/ResultsLogic.h"

#include <QDialog>

#include <functional>

class QAction;
class QTableWidget;

namespace plugins {
class ReportPreviewWindow;
}

namespace plugins::drivax {

class ResultsWindow : public QDialog {
    Q_OBJECT
public:
    ResultsWindow(ResultsLogic& logic, int editDecimals, QWidget* parent);

    QTableWidget* Grid() const { return grid_; }
    int CurrentRow() const;
    void SelectRow(int row);
    // "Возврат в главное окно" or a finished calculation: the calculation window closes too.
    bool CloseCalcWindow() const { return closeCalcWindow_; }
    // The main window's write command, reached through "Записать данные".
    std::function<void()> writeData;
    // Shows a diameter editor; replaced by tests.
    std::function<bool(const DiameterEdit&, double& d1, double& d2)> askDiameters;
    // Called with the report preview before it is shown modally (tests act on it there).
    std::function<void(ReportPreviewWindow&)> reportShown;

    void ViewResult();
    void EditDiameters();
    void RestoreDiameters();
    void FinishCalculation();
    void GoMain();
    void Refill();

private:
    void updateRestore();
    QString messageCaption() const;

    ResultsLogic& logic_;
    int editDecimals_;
    QTableWidget* grid_;
    QAction* restore_ = nullptr;
    QAction* restoreMenu_ = nullptr;
    bool closeCalcWindow_ = false;
};

}  // namespace plugins::drivax
