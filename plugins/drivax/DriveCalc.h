#pragma once

// The V-belt drive calculations: one variant of the design road (`CalcVariant`) and of the check road
// (`CalcCheckVariant`), and the two searches over the catalogue that list the accepted variants.

#include "plugins/drivax/DriveCatalog.h"
#include "plugins/drivax/DriveState.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace plugins::drivax {

enum class CalcRoad { Design, Check };

// Mode 1 chooses the driven diameter from the standard ones; mode 2 takes D1 and D2 as they stand.
constexpr int ModeChooseDriven = 1;
constexpr int ModeGivenDiameters = 2;

// The fixed-point iteration of the belt count ends when two values agree; a pair of values that
// keeps swapping in the last bit ends here, with the last value.
constexpr int BeltCountIterationLimit = 1000;

// A row of the results grid. The user may change a row's pulley diameters `D1`, `D2`; `D1B`, `D2B` keep
// the ones the search found, to which the row can go back.
struct VariantRow {
    int RECNO = 0;  // position in VariantSection/VariantDiameter
    QString MarkNtd;
    double D1 = 0, D2 = 0;
    double D1B = 0, D2B = 0;
    double L = 0;
    double U = 0;
    double A = 0;
    int Z = 0;
    double KZ = 0;
};

struct SearchResult {
    std::vector<VariantRow> rows;
    // Sections skipped because no stress formula is known for their normative document.
    QStringList unsupportedSections;
};

// The standard value nearest to `target` in an ascending list: the shorter on a tie, the last one
// when the target is at or above it, the first one when the first is already above the target.
double NearestStandard(const std::vector<double>& ascending, double target);

// Makes section record `recNo` the current section of the state.
void LoadSection(DriveState& state, const DriveCatalog& catalog, int recNo);

struct BeltCountResult {
    double z = 0;   // fractional belt count; 0 below 0.01
    double Cz = 1;  // belt-count factor of the last trial
};
// Steps of the fixed-point iteration z = Ft / (SigmaD · Area · Cz(z)) from z = 1.
BeltCountResult IterateBeltCount(double Ft, double sigmaD, double area);
// The whole number of belts for a fractional count, or 0 below the threshold.
int WholeBeltCount(double z, double threshold);

// Basic useful stress of the section's normative document; false when the document has no formula.
bool BasicUsefulStress(const QString& ntd, double runsPerSecond, double bp, double de, double v1, double& sigma0);
// Speed factor Cu of the actual ratio.
double RatioFactor(double u);

// One design variant into the state; returns Z (0 = rejected). `unsupported` is set when the section's
// normative document has no stress formula (the variant is then rejected).
int CalcVariant(DriveState& state, const DriveCatalog& catalog, int mode, bool* unsupported = nullptr);
// One check variant (given number of belts Zmax, no torque test, power from the section's largest torque).
int CalcCheckVariant(DriveState& state, const DriveCatalog& catalog, int mode, bool* unsupported = nullptr);

// The searches of the two roads; they fill the variant lists and return the rows of the results grid.
SearchResult DesignSearch(DriveState& state, const DriveCatalog& catalog);
SearchResult CheckSearch(DriveState& state, const DriveCatalog& catalog);

// The results of the variant in the state, as a row of the results grid shows them, into `row` (its
// position and the diameters the search found aside).
void StoreVariantResults(const DriveState& state, CalcRoad road, VariantRow& row);

// "Designation normative-document", as the 20-character grid column holds it.
QString MarkNtdText(const DriveState& state);
// SigmaD / SigmaR rounded to 0.001; 0 in a check without speed.
double ReserveFactor(const DriveState& state, CalcRoad road);
// The step the results list rounds the ratio and the reserve factor to; the report prints the drive's computed
// quantities to it.
inline constexpr double ResultStep = 0.001;

}  // namespace plugins::drivax
