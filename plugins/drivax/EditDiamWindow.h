#pragma once

// `TFormEditDiam`: the computed pulley diameters of a variant and the edits for changed ones.

#include "plugins/drivax/ResultsLogic.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;

namespace plugins::drivax {

class TNumEdit;

class EditDiamWindow : public QDialog {
    Q_OBJECT
public:
    // `problem` names why two diameters cannot be taken (OK then shows it and the editor stays).
    using DiameterProblem = std::function<std::optional<QString>(double d1, double d2)>;
    EditDiamWindow(const DiameterEdit& values, int decimals, DiameterProblem problem, QString messageCaption,
                   QWidget* parent);
    double D1() const;
    double D2() const;
    TNumEdit* EditD1() const { return edtD1_; }
    TNumEdit* EditD2() const { return edtD2_; }

    void accept() override;

private:
    DiameterProblem problem_;
    QString messageCaption_;
    QLabel* viewD1_;
    QLabel* viewD2_;
    TNumEdit* edtD1_;
    TNumEdit* edtD2_;
};

}  // namespace plugins::drivax
