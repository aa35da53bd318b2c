#pragma once

// Behaviour of the two input windows: the design window ("Проектный расчет") and the check window
// ("Проверочный расчет"). Both copy their edits into the state, tell whether a search may start and
// run the search over the catalogue.

#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/DriveState.h"

#include <QString>

namespace plugins::drivax {

// The edits of an input window as numbers. The design window has no D1, the check window no N.
struct CalcInputs {
    double U_ = 1;
    double A_ = 0;
    double N = 0;
    double N1 = 0;
    double Kf = 1;
    double D1 = 0;
    double Zmax = 6;
    int TypeBelt = 1;
};

class CalcWindowLogic {
public:
    CalcWindowLogic(DriveState& state, CalcRoad road);

    CalcRoad Road() const { return road_; }
    QString Caption() const;
    // The values put into the edits when the window is shown.
    CalcInputs InputsForShow() const;
    // Copies the edits into the state (nothing while a file is being loaded) and decides whether the
    // search may start.
    void CheckInput(const CalcInputs& inputs);
    bool InputsValid() const { return inputsValid_; }
    // The check window's "Коэффициент динамичности" matters only with a speed.
    static bool KfEnabled(double n1) { return n1 != 0; }

    // Opens the catalogue and runs the road's search. PluginError when a table cannot be opened.
    SearchResult Search();
    const DriveCatalog& Catalog() const { return catalog_; }
    // Message texts after a search: no variant at all, and sections skipped for their document.
    static QString NoVariantsText();
    static QString UnsupportedText(const QStringList& sections);

    DriveState& State() { return state_; }

private:
    DriveState& state_;
    CalcRoad road_;
    bool inputsValid_ = false;
    DriveCatalog catalog_;
};

}  // namespace plugins::drivax
