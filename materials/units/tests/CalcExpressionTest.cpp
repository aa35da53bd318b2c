/*
 * Checks how a conversion text becomes a formula of PARAM and is computed, whichever decimal
 * separator the text and the program use. Each table row sets the separator through a scope before
 * the text is read, because reading depends on it, and then compares the value. The single tests
 * also look at Expression(), which reports the formula in its accepted form, or "0" when the text
 * could not be read.
 */
#include "materials/units/CalcExpression.h"

#include "materials/foundation/DecimalSeparator.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

using materials::TCalcExpression;
using materials::TDecimalSeparatorScope;

namespace {

struct ExpressionCase {
    const char* text;
    QChar separator;
    double param;
    double result;
};

void PrintTo(const ExpressionCase& c, std::ostream* os) {
    *os << c.text << " [separator " << char(c.separator.unicode()) << ", PARAM=" << c.param << "]";
}

class CalcExpressionFormTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(CalcExpressionFormTest, AcceptsEitherSeparatorAndAnImpliedParam) {
    const ExpressionCase& c = GetParam();
    TDecimalSeparatorScope separator(c.separator);
    TCalcExpression expression;
    expression.SetExpression(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(expression.Evaluate(c.param), c.result);
}

// "/2+1" with PARAM 4 is read as PARAM/2+1 and gives 3.
INSTANTIATE_TEST_SUITE_P(Table, CalcExpressionFormTest, ::testing::Values(
    ExpressionCase{"PARAM*0.001", u',', 2000, 2}, ExpressionCase{"PARAM*0.001", u'.', 2000, 2},
    ExpressionCase{"PARAM*0,001", u',', 2000, 2}, ExpressionCase{"PARAM*0,001", u'.', 2000, 2},
    ExpressionCase{"PARAM*1,8+32", u',', 100, 212}, ExpressionCase{"PARAM*1.8+32", u',', 100, 212},
    ExpressionCase{"PARAM*1.8+32", u'.', 100, 212}, ExpressionCase{"*1000", u',', 2, 2000},
    ExpressionCase{"/2+1", u'.', 4, 3}, ExpressionCase{"param-0.5", u',', 2.5, 2}),
    suite::testing::NameOfRow<&ExpressionCase::text>());

TEST(CalcExpressionTest, PutsParamInFrontOfATextThatDoesNotNameIt) {
    TDecimalSeparatorScope comma(u',');
    TCalcExpression expression;
    expression.SetExpression(QStringLiteral("*1000"));
    EXPECT_EQ(expression.Expression(), QStringLiteral("PARAM *1000"));
    EXPECT_EQ(expression.Evaluate(2), 2000.0);
}

// PARAM*2 is set first so that a leftover formula would show: it would give 10 for 5, not 0.
TEST(CalcExpressionTest, TextRejectedBothWaysBecomesZero) {
    TDecimalSeparatorScope comma(u',');
    TCalcExpression expression;
    expression.SetExpression(QStringLiteral("PARAM*2"));
    for (const char* text : {"PARAM**2", "(PARAM+1", "PARAM*1.000.5", "sin PARAM"}) {
        expression.SetExpression(QString::fromUtf8(text));
        EXPECT_EQ(expression.Expression(), QStringLiteral("0")) << text;
        EXPECT_EQ(expression.Evaluate(5), 0.0) << text;
    }
}

// The accepted form depends on the separator as well as on the text, so an unchanged text must not
// be skipped: the second reading would otherwise still report "PARAM*1,5".
TEST(CalcExpressionTest, TheSameTextReadsAgainWhenTheSeparatorChanged) {
    TCalcExpression expression;
    {
        TDecimalSeparatorScope comma(u',');
        expression.SetExpression(QStringLiteral("PARAM*1.5"));
        EXPECT_EQ(expression.Expression(), QStringLiteral("PARAM*1,5"));
    }
    TDecimalSeparatorScope point(u'.');
    expression.SetExpression(QStringLiteral("PARAM*1.5"));
    EXPECT_EQ(expression.Expression(), QStringLiteral("PARAM*1.5"));
    EXPECT_EQ(expression.Evaluate(2), 3.0);
}

// A zero divisor of div ends in 0, not in an exception.
TEST(CalcExpressionTest, EvaluatesToZeroWhenTheCalculationFails) {
    TCalcExpression expression;
    expression.SetExpression(QStringLiteral("PARAM div 0"));
    EXPECT_EQ(expression.Evaluate(7), 0.0);
}

}  // namespace
