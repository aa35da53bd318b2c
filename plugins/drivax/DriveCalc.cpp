/*
 * Tries catalogue sections and pulley diameters pair by pair on one shared state. A variant runs
 * through geometry, force, permissible stress and belt count, and each stage reads what the
 * earlier ones left in the state, so the section and D1 must be loaded first. A search collects
 * the accepted pairs as record numbers, then calculates each of them again to build its row. A
 * rejected variant leaves its partial values behind; Z above 0 is what marks the state as a usable
 * result.
 */
#include "plugins/drivax/DriveCalc.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"

#include <cmath>

namespace plugins::drivax {

namespace {

// Steps shared by both roads: driven diameter, ratio, speed, wrap angle, standard belt length and
// centre distance. False when the geometry rejects the variant.
bool driveGeometry(DriveState& s, const DriveCatalog& catalog, int mode) {
    // The target ignores slip: D1 = 100 with U_ = 2.5 looks for the standard diameter nearest 250.
    if (mode == ModeChooseDriven) {
        s.D2 = NearestStandard(catalog.diameters, s.D1 * s.U_);
    }
    // Smallest centre distance allowed. It is tested against the requested A_ here and against the
    // final A at the end, because fitting a standard belt length moves the pulleys. It also keeps
    // delta / A_ below 1 for the arcsine.
    const double amin = 0.55 * (s.D1 + s.D2 + s.Section.H);
    if (amin > s.A_) {
        return false;
    }
    // Slip slows the driven pulley, so the true ratio exceeds D2 / D1: 250 / (0.98 · 100) is about
    // 2.551.
    s.U = s.D2 / ((1 - s.Eps) * s.D1);
    // Millimetres and revolutions per minute become metres per second: D1 = 100 at 1500 gives
    // about 7.85.
    s.V1 = double(Pi) * s.D1 * s.N1 / 60 / 1000;
    const double delta = std::fabs(s.D2 - s.D1) / 2;
    const double dm = (s.D1 + s.D2) / 2;
    const double gamma = 2 * ArcSin(delta / s.A_);
    const double alpha = RadToDeg(double(Pi) - gamma);
    const double lc = 2 * s.A_ * std::cos(gamma / 2) + double(Pi) * dm + gamma * delta;
    if (alpha < 90) {
        return false;
    }
    // The clamp comes after the choice, so a belt at LMIN or LMAX need not be one of the standard
    // lengths.
    s.L = NearestStandard(catalog.lengths, lc);
    if (s.Section.LMIN > s.L) {
        s.L = s.Section.LMIN;
    }
    if (s.L > s.Section.LMAX) {
        s.L = s.Section.LMAX;
    }
    // Solves 2A² - wA + delta² = 0 for the centre distance that the chosen belt gives. With D1 =
    // 100, D2 = 250 and L = 1600, w is about 1050.2 and A comes to 519.7, kept as 520. A negative
    // w can pass this test, but its A is negative and fails the last one.
    const double w = s.L - double(Pi) * dm;
    if (w * w < 8 * delta * delta) {
        return false;
    }
    // Halves go to the even neighbour (the default rounding mode).
    s.A = std::nearbyint((w + std::sqrt(w * w - 8 * delta * delta)) / 4);
    return amin <= s.A;
}

// Taken at the requested distance A_, as in driveGeometry, not at the final A.
double wrapAngleDegrees(const DriveState& s) {
    return RadToDeg(double(Pi) - 2 * ArcSin(std::fabs(s.D2 - s.D1) / 2 / s.A_));
}

// Permissible useful stress of the variant; false when the section's document has no formula.
bool permissibleStress(DriveState& s, bool withSpeed, bool* unsupported) {
    // Stays 0 without a speed; SigmaD is then 0 and the normative document is not looked at.
    double sigma0 = 0;
    if (withSpeed) {
        // Belt runs per second: 8 m/s on a 1600 mm belt gives 5.
        const double nu = s.V1 / (0.001 * s.L);
        const double de = s.D1 * RatioFactor(s.U);
        if (!BasicUsefulStress(TrimPrintable(s.Section.NTD), nu, s.Section.BP, de, s.V1, sigma0)) {
            if (unsupported != nullptr) {
                *unsupported = true;
            }
            return false;
        }
    }
    // Wrap-angle factor: about 1 at 180 degrees and about 0.69 at 90, the smallest angle
    // driveGeometry lets through.
    const double cAlpha = 1.24 * (1 - std::exp(-wrapAngleDegrees(s) / 110));
    s.SigmaD = sigma0 * 0.87 * cAlpha;
    return true;
}

// Fills both pulleys, index 1 from D1 and index 2 from D2. Z must be set before the call, since
// the pulley width depends on it.
void pulleyDimensions(DriveState& s, const DriveCatalog& catalog) {
    const BeltSection& section = s.Section;
    for (int i = 1; i <= 2; ++i) {
        const double d = i == 1 ? s.D1 : s.D2;
        for (const GrooveAngle& g : catalog.angles) {
            // Both bounds are inclusive, so a diameter on the border of two ranges takes the angle
            // of the earlier record.
            if (g.NAME == s.Section.NAME && g.DMIN <= d && d <= g.DMAX) {
                s.PUL_Fi[i] = g.ANGLE;
                break;
            }
        }
        s.PUL_H[i] = section.PUL_H;
        s.PUL_De[i] = d + 2 * section.PUL_B;
        s.PUL_E[i] = section.PUL_E;
        s.PUL_F[i] = section.PUL_F;
        s.PUL_R[i] = section.PUL_R;
        // The order must match PUL_B1 as LoadCatalog fills it: an angle of 36 takes the second
        // width.
        const double angles[4] = {34, 36, 38, 40};
        for (int k = 0; k < 4; ++k) {
            if (s.PUL_Fi[i] == angles[k]) {
                s.PUL_B1[i] = section.PUL_B1[std::size_t(k)];
            }
        }
        // Two edge distances plus the gaps between grooves: F = 10, E = 15 and Z = 3 give 50.
        s.PUL_S[i] = 2 * s.PUL_F[i] + (s.Z - 1) * s.PUL_E[i];
    }
    s.PUL_BP = s.Section.BP;
    s.PUL_B = section.PUL_B;
}

VariantRow variantRow(const DriveState& s, int k, CalcRoad road) {
    VariantRow row;
    row.RECNO = k;
    row.MarkNtd = MarkNtdText(s);
    StoreVariantResults(s, road, row);
    row.D1B = row.D1;
    row.D2B = row.D2;
    return row;
}

// One section comes up again for many diameters and threshold passes, so its name is added only
// once.
void noteUnsupported(SearchResult& result, const DriveState& s) {
    const QString name = TrimPrintable(s.Section.NAME + u' ' + s.Section.NTD);
    if (!result.unsupportedSections.contains(name)) {
        result.unsupportedSections.push_back(name);
    }
}

void startSearch(DriveState& s) {
    s.Eps = s.TypeBelt == 0 ? 0.02 : 0.01;
    s.VariantSection.clear();
    s.VariantDiameter.clear();
}

}  // namespace

// With 100, 112, 125 and a target of 118, the distances are 7 up and 6 down, so 112 is returned.
double NearestStandard(const std::vector<double>& ascending, double target) {
    if (ascending.empty()) {
        return 0;
    }
    if (target >= ascending.back()) {
        return ascending.back();
    }
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        if (ascending[i] > target) {
            if (i == 0) {
                return ascending[0];
            }
            return ascending[i] - target < target - ascending[i - 1] ? ascending[i] : ascending[i - 1];
        }
    }
    // An ordinary target has returned by now, because the last entry exceeds it; a NaN, which
    // fails every comparison, ends here.
    return ascending.back();
}

void LoadSection(DriveState& s, const DriveCatalog& catalog, int recNo) {
    s.SectionRecNo = recNo;
    s.Section = catalog.Section(recNo);
}

// Cz depends on the count being sought, hence the iteration. If Ft / (sigmaD · area) is 3, z runs
// 1, 3, 3.158, 3.171 and settles near 3.172.
BeltCountResult IterateBeltCount(double Ft, double sigmaD, double area) {
    BeltCountResult r;
    double z = 1;
    for (int step = 0; step < BeltCountIterationLimit; ++step) {
        const double zp = z;
        // Both branches meet at 7 belts, where the line also gives 0.85, so the factor has no
        // jump.
        r.Cz = zp < 7 ? 1.025 - 0.025 * zp : 0.85;
        const double product = sigmaD * area * r.Cz;
        z = product != 0 ? Ft / product : 0;
        if (z < 0 && zp < 0) {
            z = 0;
        }
        if (z == zp) {
            break;
        }
    }
    r.z = std::fabs(z) < 0.01 ? 0 : z;
    return r;
}

// Rounds up unless the excess is below 0.01: 2.02 gives 3 and 2.005 gives 2. At threshold 0.8 a
// count of 0.8 gives one belt and 0.79 none; negative counts also give 0.
int WholeBeltCount(double z, double threshold) {
    return z >= threshold ? int(std::trunc(z + 0.99)) : 0;
}

// The document text must equal one of the two translated names exactly, so callers trim it first.
// `sigma0` is written only on a match.
bool BasicUsefulStress(const QString& ntd, double nu, double bp, double de, double v1, double& sigma0) {
    if (ntd == TranslateText(QStringLiteral("ГОСТ 1284.1-89"))) {
        sigma0 = 5.55 / PowerOf(0.09, nu) - 6 * PowerOf(1.57, bp / 1000) / (de / 1000) - 0.001 * v1 * v1;
        return true;
    }
    if (ntd == TranslateText(QStringLiteral("ТУ 38-40534-75"))) {
        sigma0 = (27.1 - 5.1 * std::log10(nu)) * PowerOf(-0.421, bp) - 49 * bp / de - 0.00112 * v1 * v1;
        return true;
    }
    return false;
}

// A ratio below 1 is inverted, so 0.5 and 2 both give about 1.128. The factor is 1 at equal speeds
// and approaches 1.14.
double RatioFactor(double u) {
    const double r = u >= 1 ? u : 1 / u;
    return 1.14 - 0.14 * std::exp(2.43 * (1 - r));
}

int CalcVariant(DriveState& s, const DriveCatalog& catalog, int mode, bool* unsupported) {
    s.Z = 0;
    if (!driveGeometry(s, catalog, mode)) {
        return 0;
    }
    // Kf raises the force but is divided out of the torque, so TMIN and TMAX bound the nominal
    // torque. N = 5 kW, Kf = 1.2, V1 = 10 and D1 = 100 give Ft = 600 N and T = 25 N·m.
    const double Ft = 1000 * s.Kf * s.N / s.V1;
    const double T = Ft * s.D1 * 0.001 / 2 / s.Kf;
    if (T < s.Section.TMIN || T > s.Section.TMAX) {
        return 0;
    }
    if (!permissibleStress(s, true, unsupported)) {
        return 0;
    }
    const BeltCountResult count = IterateBeltCount(Ft, s.SigmaD, s.Section.A);
    // Rejects huge counts before WholeBeltCount converts them to int.
    if (std::fabs(count.z) > 1000000) {
        return 0;
    }
    s.Z = WholeBeltCount(count.z, s.Threshold);
    if (s.Z > 0) {
        // Once the iteration has settled, this equals SigmaD · z / Z. 2.4 belts made 3 carry 0.8
        // of SigmaD, while 2.005 cut to 2 exceeds it and is rejected.
        s.SigmaR = Ft / (s.Z * s.Section.A * count.Cz);
        if (s.SigmaR > s.SigmaD) {
            s.Z = 0;
        }
    }
    pulleyDimensions(s, catalog);
    return s.Z;
}

int CalcCheckVariant(DriveState& s, const DriveCatalog& catalog, int mode, bool* unsupported) {
    s.Z = 0;
    if (!driveGeometry(s, catalog, mode)) {
        return 0;
    }
    // Runs the CalcVariant formulas backwards: TMAX = 25, Kf = 1.2 and D1 = 100 give Ft = 600, and
    // at 10 m/s N = 5 kW. N is therefore overwritten here.
    const double Ft = 2000 * s.Section.TMAX * s.Kf / s.D1;
    s.N = s.N1 > 0 ? Ft / 1000 / s.Kf * s.V1 : 0;
    if (!permissibleStress(s, s.N1 > 0, unsupported)) {
        return 0;
    }
    const double cz = s.Zmax < 7 ? 1.025 - 0.025 * s.Zmax : 0.85;
    // Without a speed there is no stress to compare, and geometry alone decides.
    if (s.N1 > 0) {
        s.SigmaR = Ft / (s.Zmax * s.Section.A * cz);
        if (s.SigmaR > s.SigmaD) {
            return 0;
        }
    }
    s.Z = s.Zmax;
    pulleyDimensions(s, catalog);
    return s.Z;
}

namespace {

using VariantCalculation = int (*)(DriveState&, const DriveCatalog&, int, bool*);

// One pass of a search over every section and catalogue diameter from the section's DMIN up (to D1max when
// capped): each pair is calculated, a section the tables cannot serve is noted, and the pairs whose belt count
// fits (1..Zmax) are kept as variants.
void collectVariants(DriveState& s, const DriveCatalog& catalog, SearchResult& result, bool capAtD1max,
                     VariantCalculation calculate) {
    const int sectionCount = int(catalog.sections.size());
    const int diameterCount = int(catalog.diameters.size());
    for (int sec = 1; sec <= sectionCount; ++sec) {
        LoadSection(s, catalog, sec);
        for (int d = 1; d <= diameterCount; ++d) {
            s.D1 = catalog.Diameter(d);
            if ((capAtD1max && s.D1 > s.D1max) || s.D1 < s.Section.DMIN) {
                continue;
            }
            bool unsupported = false;
            // The outcome is read from s.Z. Geometry and torque are tested before the stress
            // formula, so a section is noted as unsupported only if some pair gets that far.
            calculate(s, catalog, ModeChooseDriven, &unsupported);
            if (unsupported) {
                noteUnsupported(result, s);
            }
            if (s.Z > 0 && s.Z <= s.Zmax) {
                s.VariantSection.push_back(sec);
                s.VariantDiameter.push_back(d);
            }
        }
    }
}

}  // namespace

SearchResult DesignSearch(DriveState& s, const DriveCatalog& catalog) {
    SearchResult result;
    startSearch(s);
    s.Threshold = 0.8;
    // Lower thresholds admit smaller fractional belt counts, so each pass runs only when the one
    // before found nothing.
    do {
        collectVariants(s, catalog, result, false, &CalcVariant);
        // Leaving before the decrement keeps the threshold that admitted these variants, which the
        // recalculation below needs to reach the same Z.
        if (!s.VariantSection.empty()) {
            break;
        }
        s.Threshold -= 0.1;
    } while (s.Threshold > 0);

    for (std::size_t k = 0; k < s.VariantSection.size(); ++k) {
        LoadSection(s, catalog, s.VariantSection[k]);
        s.D1 = catalog.Diameter(s.VariantDiameter[k]);
        CalcVariant(s, catalog, ModeChooseDriven);
        result.rows.push_back(variantRow(s, int(k), CalcRoad::Design));
    }
    return result;
}

SearchResult CheckSearch(DriveState& s, const DriveCatalog& catalog) {
    SearchResult result;
    startSearch(s);
    collectVariants(s, catalog, result, true, &CalcCheckVariant);
    for (std::size_t k = 0; k < s.VariantSection.size(); ++k) {
        LoadSection(s, catalog, s.VariantSection[k]);
        s.D1 = catalog.Diameter(s.VariantDiameter[k]);
        CalcCheckVariant(s, catalog, ModeChooseDriven);
        // RECNO is the position in the variant lists; once a duplicate is dropped it no longer
        // equals the row's position in `rows`.
        const VariantRow row = variantRow(s, int(k), CalcRoad::Check);
        bool same = false;
        for (const VariantRow& r : result.rows) {
            if (r.MarkNtd == row.MarkNtd && r.D1 == row.D1 && r.D2 == row.D2 && r.L == row.L && r.A == row.A
                && (s.N1 <= 0 || r.KZ == row.KZ)) {
                same = true;
                break;
            }
        }
        if (!same) {
            result.rows.push_back(row);
        }
    }
    return result;
}

void StoreVariantResults(const DriveState& s, CalcRoad road, VariantRow& row) {
    row.D1 = s.D1;
    row.D2 = s.D2;
    row.L = s.L;
    row.U = RoundToStep(ResultStep, s.U);
    row.A = s.A;
    row.Z = s.Z;
    row.KZ = ReserveFactor(s, road);
}

QString MarkNtdText(const DriveState& s) {
    return (s.Section.NAME + u' ' + s.Section.NTD).left(20);
}

double ReserveFactor(const DriveState& s, CalcRoad road) {
    // The zero test also prevents a division by zero.
    if ((road == CalcRoad::Check && s.N1 <= 0) || s.SigmaR == 0) {
        return 0;
    }
    return RoundToStep(ResultStep, s.SigmaD / s.SigmaR);
}

}  // namespace plugins::drivax
