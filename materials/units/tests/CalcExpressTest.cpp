#include "materials/units/CalcExpress.h"

#include "materials/foundation/DecimalSeparator.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using materials::ECalcExpressError;
using materials::TCalcExpress;
using materials::TDecimalSeparatorScope;

namespace {

// The interpreter as the measurement manager sets it up: one variable, PARAM; the program separator ",".
class CalcExpressFixture {
public:
    CalcExpressFixture() : comma_(u',') { express.Variables().append(QStringLiteral("PARAM")); }
    TDecimalSeparatorScope comma_;
    TCalcExpress express;
};

struct FormulaCase {
    const char* formula;
    double param;
    double result;
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.formula << " [PARAM=" << c.param << "]"; }

class CalcExpressFormulaTest : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(CalcExpressFormulaTest, ComputesTheFormulaAsWritten) {
    CalcExpressFixture f;
    const FormulaCase& c = GetParam();
    ASSERT_NO_THROW(f.express.SetFormula(QString::fromUtf8(c.formula)));
    const double result = f.express.Calculate({c.param});
    if (std::isnan(c.result))
        EXPECT_TRUE(std::isnan(result)) << result;
    else
        EXPECT_DOUBLE_EQ(result, c.result);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Table, CalcExpressFormulaTest, ::testing::Values(
    // Precedence: one level for * / and the words and comparisons, above + and -; all from the left.
    FormulaCase{"2+3*4", 0, 14}, FormulaCase{"(2+3)*4", 0, 20}, FormulaCase{"2^3^2", 0, 64},
    FormulaCase{"1+2<3", 0, 2}, FormulaCase{"10-4-3", 0, 3}, FormulaCase{"8/4/2", 0, 1},
    // Variables, named in any case.
    FormulaCase{"PARAM*1000", 2, 2000}, FormulaCase{"param*1000", 2, 2000}, FormulaCase{"Param*1000", 2, 2000},
    // A minus before a digit at the start belongs to the number; before anything else it negates the term.
    FormulaCase{"-2^2", 0, 4}, FormulaCase{"-PARAM^2", 2, -4}, FormulaCase{"-PARAM*3+1", 2, -5},
    FormulaCase{"2*(-3)", 0, -6}, FormulaCase{"(-PARAM)*2", 3, -6}, FormulaCase{"+PARAM", 3, 3},
    FormulaCase{"- 2^2", 0, -4},
    // Power: integral exponents are multiplied out, also for a negative base.
    FormulaCase{"PARAM^(-2)", 2, 0.25}, FormulaCase{"(-2)^3", 0, -8}, FormulaCase{"0^PARAM", 3, 0},
    FormulaCase{"PARAM^0", 0, 1}, FormulaCase{"4^0,5", 0, 2}, FormulaCase{"(-8)^0,5", 0, kNaN},
    // Integer operations truncate toward zero.
    FormulaCase{"7 mod 3", 0, 1}, FormulaCase{"-7 mod 3", 0, -1}, FormulaCase{"7 div 2", 0, 3},
    FormulaCase{"7,9 div 2", 0, 3}, FormulaCase{"5 div 0", 0, 0}, FormulaCase{"5 mod 0,4", 0, 0},
    FormulaCase{"-2147483648 div (-1)", 0, 2147483648.0}, FormulaCase{"1e10 div 2", 0, 0},
    // Logic.
    FormulaCase{"1 и 0", 0, 0}, FormulaCase{"1 или 0", 0, 1}, FormulaCase{"1 ИЛИ 0", 0, 1},
    FormulaCase{"0,5 и 1", 0, 1}, FormulaCase{"0 И 1", 0, 0}, FormulaCase{"0 или 0", 0, 0},
    // Comparisons; against a written number they guard: pass the whole part on or stop with 0.
    FormulaCase{"PARAM >= 10", 12.7, 12}, FormulaCase{"PARAM >= 10", 5, 0}, FormulaCase{"3 > 2", 0, 1},
    FormulaCase{"2 > 3", 0, 0}, FormulaCase{"PARAM > PARAM", 1, 0}, FormulaCase{"(1 < 2) = 1", 0, 1},
    FormulaCase{"PARAM <> 1", 1, 0}, FormulaCase{"(PARAM >= 10)+1", 5, 0}, FormulaCase{"PARAM = 3", 3, 3},
    // Functions.
    FormulaCase{"sgn(-5)", 0, -1}, FormulaCase{"sign(5)", 0, 1}, FormulaCase{"sgn(0)", 0, 0},
    FormulaCase{"h(0)", 0, 1}, FormulaCase{"heaviside(-1)", 0, 0}, FormulaCase{"cos(0)", 0, 1},
    FormulaCase{"sin(0)", 0, 0}, FormulaCase{"tg(0)", 0, 0}, FormulaCase{"abs(-2,5)", 0, 2.5},
    FormulaCase{"sqrt(PARAM)", 9, 3}, FormulaCase{"ln(exp(2))", 0, 2}, FormulaCase{"arcsin(1)*2", 0, std::numbers::pi},
    FormulaCase{"arccos(1)", 0, 0}, FormulaCase{"arctg(1)*4", 0, std::numbers::pi}, FormulaCase{"arcctg(0)", 0, std::numbers::pi / 2},
    FormulaCase{"ctg(PARAM)", 1, 1 / std::tan(1.0)}, FormulaCase{"sh(0)", 0, 0}, FormulaCase{"ch(0)", 0, 1},
    FormulaCase{"th(1000)", 0, 1}, FormulaCase{"cth(1)", 0, 1 / std::tanh(1.0)}, FormulaCase{"SIN(0)", 0, 0},
    // Numbers with the program's separator and an exponent; spaces anywhere between tokens.
    FormulaCase{"1,5e3", 0, 1500}, FormulaCase{"2E-3", 0, 0.002}, FormulaCase{" 1 +  2 ", 0, 3},
    // Floating-point faults flow on as IEEE values.
    FormulaCase{"1/0", 0, kInf}, FormulaCase{"ln(0)", 0, -kInf}, FormulaCase{"sqrt(-1)", 0, kNaN},
    FormulaCase{"arcsin(2)", 0, kNaN}, FormulaCase{"sqrt(-1)+1", 0, kNaN}, FormulaCase{"-1/0", 0, -kInf}),
    suite::testing::NameOfRow<&FormulaCase::formula>());

class CalcExpressRejectTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CalcExpressRejectTest, RefusesWithTheFormulaMessage) {
    CalcExpressFixture f;
    try {
        f.express.SetFormula(QString::fromUtf8(GetParam()));
        FAIL() << "accepted";
    } catch (const ECalcExpressError& e) {
        EXPECT_STREQ(e.what(), "Ошибка в формуле");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CalcExpressRejectTest, ::testing::Values(
    "2*-3", "(1+2, 1+2)", "2 3", "sin 2", "PARAM^(PARAM+1)", "PARAM^-2", "1e", "1,", "1,5e+",
    // A comparison must stand apart from letters: "param<" is one (unknown) word.
    "PARAM<2",
    "(1+2", "1+2)", "", "   ", "()", "2+", "*2", "1+-2", "sin(", "x*2", "Или 1", "1.5", "2;", "2 # 3",
    "sin(1;2)", "PARAM^", "1 mod", "(((1))"),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param); });

TEST(CalcExpressTest, StartsWithTheFormulaZero) {
    TCalcExpress express;
    EXPECT_EQ(express.Formula(), QStringLiteral("0"));
    EXPECT_EQ(express.Calculate({}), 0.0);
}

TEST(CalcExpressTest, RejectedFormulaComputesWhatWasReadOnlyWhenJustTheParenthesesFailed) {
    CalcExpressFixture f;
    f.express.SetFormula(QStringLiteral("PARAM*2"));
    EXPECT_THROW(f.express.SetFormula(QStringLiteral("1+2)")), ECalcExpressError);
    EXPECT_EQ(f.express.Calculate({5}), 3.0);
    EXPECT_THROW(f.express.SetFormula(QStringLiteral("(PARAM+2")), ECalcExpressError);
    EXPECT_EQ(f.express.Calculate({5}), 7.0);
    // Any other error leaves no formula behind: the previous one is gone too.
    EXPECT_THROW(f.express.SetFormula(QStringLiteral("2*-3")), ECalcExpressError);
    EXPECT_EQ(f.express.Calculate({5}), 0.0);
}

TEST(CalcExpressTest, LowerCasesLatinLettersOnly) {
    CalcExpressFixture f;
    f.express.SetFormula(QStringLiteral("PARAM ИЛИ 0"));
    EXPECT_EQ(f.express.Formula(), QStringLiteral("param ИЛИ 0"));
}

TEST(CalcExpressTest, VariablesTakeTheirValuesByPlaceAndMissingValuesCountAsZero) {
    TCalcExpress express;
    express.Variables() << QStringLiteral("A") << QStringLiteral("b");
    express.SetFormula(QStringLiteral("a*10+B"));
    EXPECT_EQ(express.Calculate({3, 4}), 34.0);
    EXPECT_EQ(express.Calculate({3}), 30.0);
}

TEST(CalcExpressTest, LogicSkipsTheSecondOperandOnceTheFirstDecides) {
    CalcExpressFixture f;
    // The guard on the right would stop the whole calculation were it computed.
    f.express.SetFormula(QStringLiteral("0 и (PARAM > 100)"));
    EXPECT_EQ(f.express.Calculate({1}), 0.0);
    f.express.SetFormula(QStringLiteral("1 или (PARAM > 100)"));
    EXPECT_EQ(f.express.Calculate({1}), 1.0);
    f.express.SetFormula(QStringLiteral("1 и (PARAM > 100)"));
    EXPECT_EQ(f.express.Calculate({1}), 0.0);
}

TEST(CalcExpressTest, NumbersFollowTheSeparatorTheFormulaWasReadWith) {
    TCalcExpress express;
    {
        TDecimalSeparatorScope point(u'.');
        express.SetFormula(QStringLiteral("1.5*2"));
        EXPECT_THROW(TCalcExpress().SetFormula(QStringLiteral("1,5")), ECalcExpressError);
    }
    // Read once: a later change of the display separator does not change what the formula computes.
    TDecimalSeparatorScope comma(u',');
    EXPECT_EQ(express.Calculate({}), 3.0);
}

TEST(CalcExpressTest, RefusesFormulasTooDeepToComputeSafely) {
    CalcExpressFixture f;
    const QString nested = QString(100000, u'(') + QStringLiteral("1") + QString(100000, u')');
    EXPECT_THROW(f.express.SetFormula(nested), ECalcExpressError);
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 100000; ++i) chain += QStringLiteral("+1");
    EXPECT_THROW(f.express.SetFormula(chain), ECalcExpressError);
    // Ordinary depth is well within the limit.
    f.express.SetFormula(QString(50, u'(') + QStringLiteral("PARAM") + QString(50, u')') + QStringLiteral("+1+1+1"));
    EXPECT_EQ(f.express.Calculate({1}), 4.0);
}

}  // namespace
