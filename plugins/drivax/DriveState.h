#pragma once

// The process-wide state of the V-belt plug-in: inputs, the current belt section, the results of the
// last variant computed and the variant lists of the last search. Every window of the plug-in reads
// and writes it directly; it lives from library load to unload.

#include "plugins/drivax/DriveCatalog.h"

#include <QString>

#include <array>
#include <vector>

namespace plugins::drivax {

// Pulley values are kept per pulley: index 1 is the driving pulley, index 2 the driven one (0 unused).
using PulleyPair = std::array<double, 3>;

struct DriveState {
    // folders, ending with "/"
    QString ModuleFolder;
    QString UserFolder;

    // captions
    QString MessageCaption;
    std::array<QString, 2> BeltTypeNames;  // index = TypeBelt

    // decimals of input fields, of the data file and of the report
    int SizeDecimalEdit = 4;
    int SizeDecimalSave = 8;
    int SizeDecimalViewR = 5;

    // inputs
    double U_ = 1;
    double A_ = 0;
    double N = 0;
    double N1 = 0;
    double Kf = 1;
    int Zmax = 6;
    int TypeBelt = 1;  // 1 cord-cord, 0 cord-fabric
    double D1max = 0;
    QString SubjectText;
    double Eps = 0.01;

    // The current belt section: record `SectionRecNo` of the section table as it was read. Its `A` is the
    // section's cross-section area, apart from the centre distance `A` of the results.
    int SectionRecNo = 0;
    BeltSection Section;

    // results
    double D1 = 90;
    double D2 = 0;
    double L = 0;
    double A = 0;
    double U = 0;
    double V1 = 0;
    int Z = 0;  // 0 = variant rejected
    double SigmaR = 0;
    double SigmaD = 0;
    PulleyPair PUL_Fi{};
    PulleyPair PUL_De{};
    PulleyPair PUL_H{};
    PulleyPair PUL_B1{};
    PulleyPair PUL_E{};
    PulleyPair PUL_F{};
    PulleyPair PUL_R{};
    PulleyPair PUL_S{};
    double PUL_BP = 0;
    double PUL_B = 0;

    // accepted variants of the last search: record numbers of the section and diameter tables
    std::vector<int> VariantSection;
    std::vector<int> VariantDiameter;
    double Threshold = 0.8;

    QString TableNum = QStringLiteral("1");
    QString LastDataFileName = QStringLiteral("default.drivax_dat");
    bool Loading = false;
};

// The library's one state.
DriveState& State();

// `ResetInputs`: the inputs of a new calculation. D1 is left as it is.
void ResetInputs(DriveState& state);

}  // namespace plugins::drivax
