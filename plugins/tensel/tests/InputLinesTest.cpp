// Every line of a saved "*.ces" file, in range, at its edges, absurd and no number, loaded through the file reader
// into the check form: what the form then shows, or which line the refusal names. A value is taken from a file
// exactly when its field would take it typed; the design form's fields have no typing limit, and take what the
// check form's fields of six characters (eight for F2) hold.
#include "platform/testing/CaseName.h"
#include "plugins/spring/tests/InputFileRefusal.h"
#include "plugins/tensel/VerifyCalcLogic.h"
#include "plugins/tensel/tests/TenselTestSupport.h"

#include <gtest/gtest.h>

using namespace plugins;
using namespace plugins::tensel;
using namespace plugins::spring;

namespace {

// name, Klass, Typ, Clearance, D1, right hook, left hook, F0, F1, F2, H, L2, G, Ro, InpTau, ΔN, n, d, L0: each other
// than the check form's defaults, so that a value taken shows.
const QStringList cesBaseLines = {
    QStringLiteral("51ХФА-Ш"), QStringLiteral("1"),      QStringLiteral("2"),     QStringLiteral("0.080"),
    QStringLiteral("25.00"),   QStringLiteral("25.0"),   QStringLiteral("35.0"),  QStringLiteral("1.00"),
    QStringLiteral("2.00"),    QStringLiteral("150.00"), QStringLiteral("40.00"), QStringLiteral("130.00"),
    QStringLiteral("80000"),   QStringLiteral("7850"),   QStringLiteral("0.00"),  QStringLiteral("0.00"),
    QStringLiteral("12.00"),   QStringLiteral("2.50"),   QStringLiteral("90.00")};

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
    case 6: return logic.Text(ProjectField::RightHook);
    case 7: return logic.Text(ProjectField::LeftHook);
    case 8: return logic.Text(ProjectField::F0);
    case 9: return logic.Text(ProjectField::F1);
    case 10: return logic.Text(ProjectField::F2);
    case 11: return logic.Text(ProjectField::H);
    case 12: return logic.Text(ProjectField::L2);
    // G, Ro and the other material's stress have no field: their values.
    case 13: return QString::number(s.G, 'g', 15);
    case 14: return QString::number(s.Ro, 'g', 15);
    case 15: return QString::number(s.InpTau, 'g', 15);
    case 16: return logic.Text(VerifyField::DeltaNs);  // the check form keeps its own
    case 17: return logic.Text(VerifyField::Ns);
    case 18: return logic.Text(VerifyField::Dpr);
    default: return QString::number(s.L0, 'g', 15);
    }
}

class TenselInputLinesTest : public ::testing::TestWithParam<LineCase> {
protected:
    plugins::tensel::testing::TenselLogicFixture f;
};

TEST_P(TenselInputLinesTest, TheCheckFormTakesWhatItsFieldTakesAndNamesTheLineItRefuses) {
    VerifyCalcLogic logic(f.core, f.plugin);
    plugins::spring::testing::ExpectInputLine([&](const QString& file) { logic.LoadInputData(file); },
                                              [&](int line) { return shownInCheckForm(logic, f.core.state, line); },
                                              f.DataFolder() + QStringLiteral("spring.ces"), cesBaseLines, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TenselInputLinesTest,
    ::testing::Values(
        LineCase{"Klass_above", 2, "3", Outcome::Shown, "2"}, LineCase{"Klass_no_number", 2, "1.5", Outcome::NotAWholeNumber},
        LineCase{"Typ_below", 3, "0", Outcome::Shown, "1"}, LineCase{"Typ_absurd", 3, "1e308", Outcome::NotAWholeNumber},
        LineCase{"Clearance_low_edge", 4, "0.05", Outcome::Shown, "0,050"},
        LineCase{"Clearance_high_edge", 4, "0.1", Outcome::Shown, "0,100"},
        LineCase{"Clearance_above", 4, "0.11", Outcome::OutOfRange},
        LineCase{"Clearance_absurd", 4, "1e308", Outcome::OutOfRange},
        LineCase{"D1_low_edge", 5, "2", Outcome::Shown, "2,00"}, LineCase{"D1_below", 5, "1.99", Outcome::OutOfRange},
        LineCase{"D1_high_edge", 5, "999999", Outcome::Shown, "999999,00"},
        LineCase{"D1_above", 5, "1000000", Outcome::OutOfRange}, LineCase{"D1_absurd", 5, "1e308", Outcome::OutOfRange},
        LineCase{"D1_no_number", 5, "20 mm", Outcome::NotANumber},
        LineCase{"right_hook_zero", 6, "0", Outcome::Shown, "0,0"},
        LineCase{"right_hook_high_edge", 6, "999999", Outcome::Shown, "999999,0"},
        LineCase{"right_hook_absurd", 6, "1e308", Outcome::OutOfRange},
        LineCase{"right_hook_negative", 6, "-1", Outcome::OutOfRange},
        LineCase{"left_hook_absurd", 7, "1e308", Outcome::OutOfRange},
        LineCase{"left_hook_above", 7, "1000000", Outcome::OutOfRange},
        LineCase{"F0_zero", 8, "0", Outcome::Shown, "0,00"}, LineCase{"F0_absurd", 8, "1e308", Outcome::OutOfRange},
        LineCase{"F1_high_edge", 9, "999999", Outcome::Shown, "999999,00"},
        LineCase{"F1_absurd", 9, "1e308", Outcome::OutOfRange},
        LineCase{"F2_high_edge", 10, "99999999", Outcome::Shown, "99999999,00"},
        LineCase{"F2_above", 10, "100000000", Outcome::OutOfRange}, LineCase{"F2_absurd", 10, "1e308", Outcome::OutOfRange},
        LineCase{"F2_zero", 10, "0", Outcome::OutOfRange}, LineCase{"F2_no_number", 10, "inf", Outcome::NotANumber},
        LineCase{"H_small", 11, "0.01", Outcome::Shown, "0,01"}, LineCase{"H_absurd", 11, "1e308", Outcome::OutOfRange},
        LineCase{"L2_high_edge", 12, "999999", Outcome::Shown, "999999,00"},
        LineCase{"L2_absurd", 12, "1e308", Outcome::OutOfRange}, LineCase{"L2_empty", 12, "", Outcome::NotANumber},
        LineCase{"G_absurd", 13, "1e308", Outcome::OutOfRange}, LineCase{"G_above", 13, "1000000", Outcome::OutOfRange},
        LineCase{"Ro_absurd", 14, "1e308", Outcome::OutOfRange},
        LineCase{"InpTau_high_edge", 15, "999999", Outcome::Shown, "999999"},
        LineCase{"InpTau_absurd", 15, "1e308", Outcome::OutOfRange},
        // The file's ΔN is judged with its n (12), as typed; the check form keeps its own.
        LineCase{"dN_low_edge", 16, "-10", Outcome::Shown, "0,0"},
        LineCase{"dN_one_coil_left", 16, "-11", Outcome::OutOfRange},
        LineCase{"dN_absurd", 16, "1e308", Outcome::OutOfRange},
        LineCase{"n_half_coils", 17, "1.5", Outcome::Shown, "1,5"},
        LineCase{"n_zero", 17, "0", Outcome::OutOfRange}, LineCase{"n_absurd", 17, "1e308", Outcome::OutOfRange},
        LineCase{"d_high_edge", 18, "999999", Outcome::Shown, "999999,000"},
        LineCase{"d_absurd", 18, "1e308", Outcome::OutOfRange}, LineCase{"d_no_number", 18, "nan", Outcome::NotANumber},
        LineCase{"L0_zero", 19, "0", Outcome::Shown, "0"}, LineCase{"L0_absurd", 19, "1e308", Outcome::OutOfRange}),
    suite::testing::NameOf<&LineCase::name>());

// The coils the check form keeps are moved, as for typed coils, when the loaded spring's coils leave fewer than two:
// the changed spring the report prints has two coils.
TEST(TenselInputLinesSpringTest, KeptCoilsFollowTheLoadedSpringAsForTypedCoils) {
    plugins::tensel::testing::TenselLogicFixture f;
    VerifyCalcLogic logic(f.core, f.plugin);
    ASSERT_TRUE(logic.FieldChanged(VerifyField::DeltaNs, QStringLiteral("-8")));
    QStringList lines = cesBaseLines;
    lines[16] = QStringLiteral("3");
    logic.LoadInputData(f.WriteInputFile(QStringLiteral("few.ces"), lines));
    EXPECT_EQ(logic.Text(VerifyField::Ns), QStringLiteral("3,0"));
    EXPECT_EQ(logic.Text(VerifyField::DeltaNs), QStringLiteral("-1,0"));
    ASSERT_EQ(logic.ClickOk(), CheckClick::Checked);
    const SpringState& s = f.core.state;
    EXPECT_DOUBLE_EQ(s.n + s.deltaN, 2);
    EXPECT_GT(s.L3, s.L0);
    EXPECT_GT(s.C, 0);
}

}  // namespace
