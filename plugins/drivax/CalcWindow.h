#pragma once

// The input windows `TFormProj` ("Проектный расчет") and `TFormProv` ("Проверочный расчет"): a page of
// numeric edits, a page with the subject of the calculation and the tool bar that starts the search.

#include "plugins/drivax/CalcWindowLogic.h"
#include "plugins/drivax/MainWindowLogic.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace plugins::drivax {

class ResultsWindow;
class TNumEdit;

class CalcWindow : public QDialog {
    Q_OBJECT
public:
    CalcWindow(CalcWindowLogic& logic, MainWindowLogic& main, QWidget* parent);

    CalcWindowLogic& Logic() { return logic_; }
    TNumEdit* Edit(const char* name) const;
    QComboBox* BeltType() const { return cbTypeBelt_; }
    QAction* CalcAction() const { return siCalc_; }
    QPlainTextEdit* SubjectMemo() const { return memoSubjectCalc_; }

    // The search; shows the results window modally.
    void Calculate();
    // The main window's write command, reached through "Записать данные".
    std::function<void()> writeData;
    // Called with the results window before it is shown (tests and screenshots act on it there).
    std::function<void(ResultsWindow&)> resultsShown;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void checkInput();
    void updateKf();
    CalcInputs editInputs() const;
    TNumEdit* addEdit(const char* name, const QString& label, double CalcInputs::*field);

    CalcWindowLogic& logic_;
    MainWindowLogic& main_;
    QTabWidget* pages_;
    QWidget* inputPage_;
    QGridLayout* grid_;
    QComboBox* cbTypeBelt_ = nullptr;
    QLabel* lblKf_ = nullptr;
    QPlainTextEdit* memoSubjectCalc_;
    QAction* siCalc_ = nullptr;
    std::vector<std::pair<TNumEdit*, double CalcInputs::*>> edits_;
};

}  // namespace plugins::drivax
