#pragma once

// `TMainForm` ("Расчеты клиноременной передачи"): the window the export shows modally. It starts the
// design and check calculations, resets the inputs and reads and writes input-data files.

#include "plugins/drivax/CalcWindowLogic.h"
#include "plugins/drivax/MainWindowLogic.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QPushButton;

namespace plugins::drivax {

class CalcWindow;

class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowLogic& logic, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindowLogic& Logic() { return logic_; }
    QAction* WriteAction() const { return miWrite_; }
    QPushButton* DesignButton() const { return btnStrCalc_; }
    QPushButton* CheckButton() const { return btnGeomCalc_; }
    CalcWindow& DesignWindow() { return *design_; }
    CalcWindow& CheckWindow() { return *check_; }

    void NewCalculation();
    void ReadData();
    void WriteData();
    void ShowCalcWindow(CalcWindow& window);

    // The file chosen in the save dialog, or empty; replaced by tests.
    std::function<QString(const QString& suggested)> askSavePath;
    // The file chosen in the data preview, or empty; replaced by tests.
    std::function<QString(const QString& lastDataFileName)> askReadPath;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeDateLabel();

    MainWindowLogic& logic_;
    CalcWindowLogic designLogic_;
    CalcWindowLogic checkLogic_;
    QLabel* lblTitle_;
    QLabel* lblDateSborka_;
    QPushButton* btnGeomCalc_;
    QPushButton* btnStrCalc_;
    QAction* miWrite_;
    CalcWindow* design_;
    CalcWindow* check_;
};

}  // namespace plugins::drivax
