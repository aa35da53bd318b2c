/*
 * Turns the calculated drive in the state into the texts of a report's variables. A table built on
 * first use maps each variable name to a formula, and DriveReportValue finds the formula and runs
 * it on the state it is given. The formulas keep no values between calls, so the state must hold
 * the wanted variant whenever a value is asked for. Quantities that mean nothing without a speed
 * come out as a dash.
 */
#include "plugins/drivax/DriveReport.h"

#include "plugins/common/MathRoutines.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/drivax/DriveCalc.h"

#include <algorithm>
#include <functional>
#include <map>

namespace plugins::drivax {

namespace {

// For diameters, lengths and groove sizes: the report decimals apply in full, without the rounding
// step of reportResult.
QString reportView(const DriveState& s, double x) {
    return CommaDecimalText(FormatFixed(15, s.SizeDecimalViewR, x));
}

// The drive's computed quantities (ratio, speeds, stresses, reserve factor) are printed to the step the results list
// rounds the ratio and the reserve factor to, so that the report and the list agree; the settings' report decimals
// may print fewer.
constexpr int kResultDecimals = 3;
static_assert(ResultStep == 0.001, "three decimals print the results list's step");

// Rounds to the step first, then prints at most three decimals: 2.55102 becomes 2.551 even when
// the setting is 5, and a setting of 2 prints two.
QString reportResult(const DriveState& s, double x) {
    return CommaDecimalText(FormatFixed(15, std::min(s.SizeDecimalViewR, kResultDecimals), RoundToStep(ResultStep, x)));
}

// Used for inputs and the belt count; the decimals settings play no part.
QString reportShort(double x) {
    return NumberText(x);
}

const QString kReportDash = QStringLiteral("-");

using ReportFormula = std::function<QString(const DriveState&)>;

// The static map is filled once and returned by reference. Its formulas capture no state but
// receive it at each call, so one map serves any DriveState.
const std::map<QString, ReportFormula>& reportFormulas() {
    static const std::map<QString, ReportFormula> formulas = [] {
        std::map<QString, ReportFormula> f;
        // Wraps a formula so that it runs only when N1 is above 0. The formula is captured by
        // value because the wrapper outlives this builder.
        auto withSpeed = [](ReportFormula g) {
            return [g](const DriveState& s) { return s.N1 > 0 ? g(s) : kReportDash; };
        };
        f[QStringLiteral("TableNum")] = [](const DriveState& s) { return s.TableNum; };
        f[QStringLiteral("U_")] = [](const DriveState& s) { return reportShort(s.U_); };
        f[QStringLiteral("A_")] = [](const DriveState& s) { return reportShort(s.A_); };
        f[QStringLiteral("Kf")] = [](const DriveState& s) { return reportShort(s.Kf); };
        f[QStringLiteral("N")] = withSpeed([](const DriveState& s) { return reportShort(s.N); });
        f[QStringLiteral("n1")] = withSpeed([](const DriveState& s) { return reportShort(s.N1); });
        // Any type other than 0 takes the second name, which keeps the index inside the two names
        // StartUpDrivax sets.
        f[QStringLiteral("TypeBelt")] = [](const DriveState& s) { return s.BeltTypeNames[s.TypeBelt == 0 ? 0 : 1]; };
        f[QStringLiteral("D1")] = [](const DriveState& s) { return reportView(s, s.D1); };
        f[QStringLiteral("D2")] = [](const DriveState& s) { return reportView(s, s.D2); };
        f[QStringLiteral("U")] = [](const DriveState& s) { return reportResult(s, s.U); };
        f[QStringLiteral("A")] = [](const DriveState& s) { return reportView(s, s.A); };
        f[QStringLiteral("L")] = [](const DriveState& s) { return reportView(s, s.L); };
        f[QStringLiteral("NameBelt")] = [](const DriveState& s) { return TrimPrintable(s.Section.NAME + u' ' + s.Section.NTD); };
        f[QStringLiteral("Z")] = [](const DriveState& s) { return reportShort(s.Z); };
        f[QStringLiteral("V1")] = withSpeed([](const DriveState& s) { return reportResult(s, s.V1); });
        // Speed of the driven pulley after slip: with Eps = 0.02, 10 m/s becomes 9.8.
        f[QStringLiteral("V2")] = withSpeed([](const DriveState& s) { return reportResult(s, (1 - s.Eps) * s.V1); });
        f[QStringLiteral("Pul_Fi1")] = [](const DriveState& s) { return DegreesMinutesText(s.PUL_Fi[1]); };
        f[QStringLiteral("Pul_Fi2")] = [](const DriveState& s) { return DegreesMinutesText(s.PUL_Fi[2]); };
        // Members that hold a value for each pulley. "Pul_B" reads PUL_B1, the groove top width
        // chosen by angle, and not the state's single PUL_B.
        const std::pair<const char*, PulleyPair DriveState::*> pulleys[] = {
            {"Pul_De", &DriveState::PUL_De}, {"Pul_H", &DriveState::PUL_H}, {"Pul_B", &DriveState::PUL_B1},
            {"Pul_E", &DriveState::PUL_E},   {"Pul_F", &DriveState::PUL_F}, {"Pul_S", &DriveState::PUL_S}};
        for (const auto& pulley : pulleys) {
            for (int i = 1; i <= 2; ++i) {
                // Gives names such as "Pul_De1" and "Pul_De2". The member pointer and index are
                // copied into the formula, since the loop variables are gone when it runs.
                f[QString::fromLatin1(pulley.first) + QString::number(i)] = [member = pulley.second, i](const DriveState& s) {
                    return reportView(s, (s.*member)[i]);
                };
            }
        }
        f[QStringLiteral("SigmaR")] = withSpeed([](const DriveState& s) { return reportResult(s, s.SigmaR); });
        f[QStringLiteral("SigmaD")] = withSpeed([](const DriveState& s) { return reportResult(s, s.SigmaD); });
        // Divides the unrounded stresses and rounds once, as ReserveFactor does, so report and
        // list show the same factor. A zero SigmaR gives a dash instead of a division by zero.
        f[QStringLiteral("FactorStock")] = withSpeed([](const DriveState& s) {
            return s.SigmaR == 0 ? kReportDash : reportResult(s, s.SigmaD / s.SigmaR);
        });
        return f;
    }();
    return formulas;
}

}  // namespace

// Each name here has an entry in reportFormulas; a new variable has to be added in both places, or
// DriveReportValue returns nothing for it.
const QStringList& DriveReportVariables() {
    static const QStringList names = {
        QStringLiteral("TableNum"), QStringLiteral("NameBelt"), QStringLiteral("TypeBelt"), QStringLiteral("U_"),
        QStringLiteral("A_"),       QStringLiteral("N"),        QStringLiteral("n1"),       QStringLiteral("Kf"),
        QStringLiteral("D1"),       QStringLiteral("D2"),       QStringLiteral("U"),        QStringLiteral("A"),
        QStringLiteral("L"),        QStringLiteral("Z"),        QStringLiteral("V1"),       QStringLiteral("V2"),
        QStringLiteral("SigmaR"),   QStringLiteral("SigmaD"),   QStringLiteral("FactorStock"),
        QStringLiteral("Pul_Fi1"),  QStringLiteral("Pul_Fi2"),  QStringLiteral("Pul_De1"),  QStringLiteral("Pul_De2"),
        QStringLiteral("Pul_H1"),   QStringLiteral("Pul_H2"),   QStringLiteral("Pul_B1"),   QStringLiteral("Pul_B2"),
        QStringLiteral("Pul_E1"),   QStringLiteral("Pul_E2"),   QStringLiteral("Pul_F1"),   QStringLiteral("Pul_F2"),
        QStringLiteral("Pul_S1"),   QStringLiteral("Pul_S2")};
    return names;
}

// The name must match exactly, including case. An empty optional means an unknown name, whereas a
// known variable without a value returns the dash.
std::optional<QString> DriveReportValue(const DriveState& state, const QString& name) {
    const auto& formulas = reportFormulas();
    const auto it = formulas.find(name);
    if (it == formulas.end()) {
        return std::nullopt;
    }
    return it->second(state);
}

}  // namespace plugins::drivax
