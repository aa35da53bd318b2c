#pragma once

// `TFormEditDiam`: the computed pulley diameters of a variant and the edits for changed ones.

#include "plugins/drivax/ResultsLogic.h"

#include <QDialog>

class QLabel;

namespace plugins::drivax {

class TNumEdit;

class EditDiamWindow : public QDialog {
    Q_OBJECT
public:
    EditDiamWindow(const DiameterEdit& values, int decimals, QWidget* parent);
    double D1() const;
    double D2() const;
    TNumEdit* EditD1() const { return edtD1_; }
    TNumEdit* EditD2() const { return edtD2_; }

private:
    QLabel* viewD1_;
    QLabel* viewD2_;
    TNumEdit* edtD1_;
    TNumEdit* edtD2_;
};

}  // namespace plugins::drivax
