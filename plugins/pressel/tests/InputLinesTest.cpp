// Every line of a saved "*.ccs" file, in range, at its edges, absurd and no number, loaded through the file reader
// into the check form: what the form then shows, or which line the refusal names. A value is taken from a file
// exactly when its field would take it typed (or, for the values no one types, when its field shows it whole).
#include "platform/testing/CaseName.h"
#include "plugins/pressel/VerifyCalcLogic.h"
#include "plugins/pressel/tests/PresselTestSupport.h"
#include "plugins/spring/tests/InputFileRefusal.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::pressel;
using namespace plugins::spring;

namespace {

// name, Klass, Typ, Clearance, D1, n2, n3, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0: each other than the check
// form's defaults, so that a value taken shows.
const QStringList ccsBaseLines = {
    QStringLiteral("60С2А"), QStringLiteral("1"),     QStringLiteral("3"),    QStringLiteral("0.15"),
    QStringLiteral("30"),    QStringLiteral("1"),     QStringLiteral("0"),    QStringLiteral("10"),
    QStringLiteral("200"),   QStringLiteral("20"),    QStringLiteral("40"),   QStringLiteral("80000"),
    QStringLiteral("7850"),  QStringLiteral("300"),   QStringLiteral("1"),    QStringLiteral("8"),
    QStringLiteral("3"),     QStringLiteral("60")};

using plugins::spring::testing::InputLineCase;
using Outcome = plugins::spring::testing::LineOutcome;
using LineCase = InputLineCase;

// What the check form shows of the value of `line` after a load.
QString shownInCheckForm(const VerifyCalcLogic& logic, const SpringState& s, int line) {
    switch (line) {
    case 2: return logic.Text(ProjectField::Klass);
    case 3: return logic.Text(ProjectField::Type);
    case 4: return logic.Text(ProjectField::Clearance);
    case 5: return logic.Text(ProjectField::Diam);
    case 6: return logic.Ns2Text();
    case 7: return logic.Ns3Text();
    case 8: return logic.Text(ProjectField::F1);
    case 9: return logic.Text(ProjectField::F2);
    case 10: return logic.Text(ProjectField::H);
    case 11: return logic.Text(ProjectField::L2);
    // G, Ro and the other material's stress have no field: their values.
    case 12: return QString::number(s.G, 'g', 15);
    case 13: return QString::number(s.Ro, 'g', 15);
    case 14: return QString::number(s.InpTau, 'g', 15);
    case 15: return logic.Text(VerifyField::DeltaNs);
    case 16: return logic.Text(VerifyField::Ns);
    case 17: return logic.Text(VerifyField::Dpr);  // two decimals after a load
    // The check form derives its free length; the file's is kept in the state until then.
    default: return QString();
    }
}

class PresselInputLinesTest : public ::testing::TestWithParam<LineCase> {
protected:
    PresselLogicFixture f;
};

TEST_P(PresselInputLinesTest, TheCheckFormTakesWhatItsFieldTakesAndNamesTheLineItRefuses) {
    VerifyCalcLogic logic(f.core, f.plugin);
    const QString l0Before = logic.Text(VerifyField::L0);
    plugins::spring::testing::ExpectInputLine([&](const QString& file) { logic.LoadInputData(file); },
                                              [&](int line) { return shownInCheckForm(logic, f.core.state, line); },
                                              f.DataFolder() + QStringLiteral("spring.ccs"), ccsBaseLines, GetParam());
    if (GetParam().outcome != Outcome::Shown) {
        EXPECT_EQ(logic.Text(VerifyField::L0), l0Before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PresselInputLinesTest,
    ::testing::Values(
        // Class and category are whole numbers their fields move into range, as typed.
        LineCase{"Klass_in_range", 2, "2", Outcome::Shown, "2"}, LineCase{"Klass_above", 2, "7", Outcome::Shown, "3"},
        LineCase{"Klass_absurd", 2, "1e308", Outcome::NotAWholeNumber, nullptr},
        LineCase{"Typ_edge", 3, "4", Outcome::Shown, "4"}, LineCase{"Typ_no_number", 3, "x", Outcome::NotAWholeNumber, nullptr},
        // The clearance of class 1.
        LineCase{"Clearance_low_edge", 4, "0.05", Outcome::Shown, "0,050"},
        LineCase{"Clearance_high_edge", 4, "0.25", Outcome::Shown, "0,250"},
        LineCase{"Clearance_above", 4, "0.26", Outcome::OutOfRange, nullptr},
        LineCase{"Clearance_absurd", 4, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"Clearance_no_number", 4, "0,15", Outcome::NotANumber, nullptr},
        // Six characters for D1, F1, H and L2, eight for F2.
        LineCase{"D1_low_edge", 5, "2", Outcome::Shown, "2,00"}, LineCase{"D1_below", 5, "1.99", Outcome::OutOfRange, nullptr},
        LineCase{"D1_high_edge", 5, "999999", Outcome::Shown, "999999,00"},
        LineCase{"D1_above", 5, "1000000", Outcome::OutOfRange, nullptr},
        LineCase{"D1_absurd", 5, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"D1_empty", 5, "", Outcome::NotANumber, nullptr},
        // The end coils no one types: what their fields of five characters with three decimals show.
        LineCase{"n2_low_edge", 6, "0", Outcome::Shown, "0,000"}, LineCase{"n2_high_edge", 6, "9.999", Outcome::Shown, "9,999"},
        LineCase{"n2_above", 6, "10", Outcome::OutOfRange, nullptr},
        LineCase{"n2_absurd", 6, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"n2_negative", 6, "-0.75", Outcome::OutOfRange, nullptr},
        LineCase{"n3_in_range", 7, "0.75", Outcome::Shown, "0,750"},
        LineCase{"n3_absurd", 7, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"n3_no_number", 7, "nan", Outcome::NotANumber, nullptr},
        LineCase{"F1_low_edge", 8, "0", Outcome::Shown, "0,00"}, LineCase{"F1_negative", 8, "-1", Outcome::OutOfRange, nullptr},
        LineCase{"F1_absurd", 8, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"F2_high_edge", 9, "99999999", Outcome::Shown, "99999999,00"},
        LineCase{"F2_above", 9, "100000000", Outcome::OutOfRange, nullptr},
        LineCase{"F2_zero", 9, "0", Outcome::OutOfRange, nullptr},
        LineCase{"F2_absurd", 9, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"H_high_edge", 10, "999999", Outcome::Shown, "999999,00"},
        LineCase{"H_absurd", 10, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"L2_small", 11, "0.01", Outcome::Shown, "0,01"}, LineCase{"L2_absurd", 11, "1e308", Outcome::OutOfRange, nullptr},
        // G, Ro and the other material's stress as the material picker exchanges them.
        LineCase{"G_high_edge", 12, "999999", Outcome::Shown, "999999"},
        LineCase{"G_above", 12, "1000000", Outcome::OutOfRange, nullptr},
        LineCase{"G_absurd", 12, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"Ro_absurd", 13, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"Ro_zero", 13, "0", Outcome::OutOfRange, nullptr},
        LineCase{"InpTau_zero", 14, "0", Outcome::Shown, "0"},
        LineCase{"InpTau_high_edge", 14, "999999", Outcome::Shown, "999999"},
        LineCase{"InpTau_absurd", 14, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"InpTau_no_number", 14, "inf", Outcome::NotANumber, nullptr},
        // ΔN leaves the changed spring two coils at the least (8 here), as typed.
        LineCase{"dN_low_edge", 15, "-6", Outcome::Shown, "-6,0"},
        LineCase{"dN_one_coil_left", 15, "-7", Outcome::OutOfRange, nullptr},
        LineCase{"dN_high_edge", 15, "999999", Outcome::Shown, "999999,0"},
        LineCase{"dN_absurd", 15, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"dN_absurd_negative", 15, "-1e308", Outcome::OutOfRange, nullptr},
        // n decides the ΔN before it: the refusal names ΔN.
        LineCase{"n_too_few_for_dN", 16, "0.5", Outcome::OutOfRange, nullptr, 15},
        LineCase{"n_half_coils", 16, "1.5", Outcome::Shown, "1,5"},
        LineCase{"n_zero", 16, "0", Outcome::OutOfRange, nullptr},
        LineCase{"n_absurd", 16, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"d_in_range", 17, "2.5", Outcome::Shown, "2,50"}, LineCase{"d_zero", 17, "0", Outcome::OutOfRange, nullptr},
        LineCase{"d_absurd", 17, "1e308", Outcome::OutOfRange, nullptr},
        LineCase{"d_no_number", 17, "3 mm", Outcome::NotANumber, nullptr},
        LineCase{"L0_negative", 18, "-1", Outcome::OutOfRange, nullptr},
        LineCase{"L0_absurd", 18, "1e308", Outcome::OutOfRange, nullptr}),
    suite::testing::NameOf<&LineCase::name>());

// The file of fewer than two coils: no coils are taken from a spring of 1.5 coils (the coil field leaves ΔN at 0
// for it), so the file holds none; the free length stays above the solid length.
TEST(PresselInputLinesSpringTest, ASpringOfFewerThanTwoCoilsKeepsItsCoilsAndItsLengths) {
    PresselLogicFixture f;
    VerifyCalcLogic logic(f.core, f.plugin);
    QStringList lines = ccsBaseLines;
    lines[14] = QStringLiteral("0");
    lines[15] = QStringLiteral("1.5");
    const QString path = f.DataFolder() + QStringLiteral("few.ccs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QStringLiteral("\r\n")).toLocal8Bit());
    file.close();
    ASSERT_NO_THROW(logic.LoadInputData(path));
    EXPECT_EQ(logic.Text(VerifyField::Ns), QStringLiteral("1,5"));
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("0,0"));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    const SpringState& s = f.core.state;
    EXPECT_GT(s.L0 + s.deltaN * s.t, s.L3);
}

}  // namespace
