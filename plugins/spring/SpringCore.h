#pragma once

// The engineering both springs share: the calculation state every form of a spring plug-in works on,
// the catalogue lookups (standard wire diameters, allowable shear stresses) and the rounding rules. Each
// spring plug-in derives its core from `SpringCore` with its own `CalcSpring`.

#include "plugins/common/TrioDbf.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace plugins::spring {

// Lengths in mm, forces in N, stresses and the shear modulus in MPa, density in kg/m³, mass in kg.
struct SpringState {
    int Klass = 2;
    int Typ = 2;
    QString materialName;
    bool otherMaterial = false;
    QString otherMaterialName;
    double InpTau = 0;
    double Clearance = 0.1;
    double D1 = 20;
    double d = 0;
    double D = 0;
    double n = 0;
    double n1 = 0;
    double n2 = 0.75;
    double n3 = 0.75;
    double deltaN = 0;
    double F0 = 0;
    double F1 = 0;
    double F2 = 100;
    double F3 = 0;
    double targetH = 35;
    double targetL2 = 35;
    double f1 = 0, f2 = 0, f3 = 0;
    double L0 = 0, L1 = 0, L2 = 0, L3 = 0;
    double H = 0;
    double t = 0;
    double Tau = 0;
    double rTau = 0;
    double safety = 0;
    double G = 78500;
    double Ro = 8000;
    double Lr = 0;
    double Mass = 0;
    double C = 0;
    double L_Left_Hook = 0;
    double L_Right_Hook = 0;
};

// The candidate springs of the design search; position 0 is the check road's working place, and the
// position given by `count` is the exchange row of the pickers (the own-variant row on the result road).
struct CandidateLists {
    static constexpr int Size = 11;
    std::array<double, Size> d{};
    std::array<double, Size> n{};
    int count = 0;
};

// Where the catalogue tables are read and how a table that cannot be opened is reported.
struct SpringTableAccess {
    std::function<QString(int n)> pathOf;
    // Shows "База %s не доступна" for the name given.
    std::function<void(const QString& shownName)> reportMissing;
};

class SpringPluginState;

// Table access of a plug-in: `pathOf` from its table lookup, failures as "База %s не доступна".
SpringTableAccess PluginTableAccess(SpringPluginState& plugin);

// Coil numbers: half coils up to 20, whole coils above; exact halves go up.
double RoundCoils(double x);
// Developed wire length: quarter millimetres below 10, halves below 50, whole millimetres above.
double RoundLength(double x);

// Which spring a plug-in calculates: it chooses the spring file, the report templates, the help topics
// of the shared forms and the saved input data.
enum class SpringKind { Compression, Extension };

// One set per loaded plug-in, shared by all its forms; each spring plug-in's core derives from it.
class SpringCore {
public:
    SpringCore(SpringTableAccess tables, SpringKind kind);
    virtual ~SpringCore() = default;

    double NearestWireDiameter(double d);
    DbfNeighbourValues WireDiameterNeighbours(double d);
    // Allowable shear stress for wire diameter d under the current class, category and material. The
    // extension spring's lookup also leaves it in rTau.
    double AllowableStress(double d);
    // Derives every computed member of the state, by the spring's own formulas. A floating-point error
    // ends it quietly: the members computed so far keep their values and H and L2 are set to twice their
    // targets.
    virtual void CalcSpring() = 0;
    // Resets the state to the design form's defaults (material name as given, already translated); a spring with
    // defaults of its own adds them.
    virtual void SetDesignDefaults(const QString& materialName, const QString& otherMaterialName);

    // While set, a table that cannot be opened is reported only once (a search looks up hundreds of
    // times), and each table is read once and kept until the batch ends; `TableLost` tells whether a
    // lookup failed since it was set.
    void BeginLookupBatch();
    void EndLookupBatch();
    bool TableLost() const { return tableLost_; }

    const SpringTableAccess& Tables() const { return tables_; }

    SpringState state;
    CandidateLists candidates;
    const SpringKind kind;

private:
    double allowableStress(double d);
    // The table n, read from its file, or the one the batch keeps; nullptr when it cannot be opened.
    dbffile* openTable(int n, const QString& shownName);
    // Closes a table no batch keeps.
    void doneWith(dbffile* table);
    double tensileStrength(int tableNumber, const QString& shownName, double d);

    SpringTableAccess tables_;
    bool batch_ = false;
    bool tableLost_ = false;
    // The tables read in the batch, by number (the wire diameters and the four strength tables); and the one
    // read outside a batch.
    std::array<std::shared_ptr<dbffile>, 5> kept_;
    dbffile single_;
};

// Checks one step's result: infinite or not-a-number means the step divided by zero or was invalid.
double Checked(double value);
// A length rounded to 0.01 mm (`RoundToStep`); a length that is not finite, or whose rounding overflows, fails as
// `Checked` does.
double RoundedLength(double x);
// x to the power e for x >= 0; a negative x is an invalid operation.
double FloatPower(double x, double e);

}  // namespace plugins::spring
