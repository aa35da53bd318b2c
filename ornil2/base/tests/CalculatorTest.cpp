/*
 * Runs formula texts through Calc, which takes UTF-16, writes a double and returns a code, 0 for
 * success. A table covers operators, functions and error codes; separate tests cover long numbers,
 * nesting depth, blank texts and names. Named values outlive a call and last until CalcReset, so
 * tests that count or reuse names reset first. The last test makes random expressions and compares
 * each result with what python3 prints for the same line.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ornil2/base/Calculator.h"

using namespace ornil2;
namespace o1 = outside::ornil1;

namespace {

std::u16string calcText(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()).toStdU16String(); }

struct CalcCase {
    const char* text;
    int code;
    double value;  // checked when code is 0
};

// GoogleTest finds this by argument-dependent lookup and prints the expression for a failed row
// instead of the raw bytes of the struct.
void PrintTo(const CalcCase& c, std::ostream* os) { *os << c.text; }

class Ornil2CalcTableTest : public ::testing::TestWithParam<CalcCase> {
protected:
    // Names are kept between calls, so without the reset a row could see a value left by another
    // test.
    void SetUp() override { CalcReset(); }
};

TEST_P(Ornil2CalcTableTest, EvaluatesOrReportsTheCode) {
    // No row expects this start value, so a Calc that returned 0 without writing the result would
    // fail the check below.
    double result = -12345;
    const std::u16string text = calcText(GetParam().text);
    EXPECT_EQ(Calc(text.c_str(), result), GetParam().code) << GetParam().text;
    if (GetParam().code == 0) { EXPECT_NEAR(result, GetParam().value, 1e-12) << GetParam().text; }
}

INSTANTIATE_TEST_SUITE_P(Table, Ornil2CalcTableTest, ::testing::Values(
    CalcCase{"1+2*3", 0, 7}, CalcCase{"-2*3", 0, -6}, CalcCase{"2*-3", 0, -6}, CalcCase{"1<2==1", 0, 1},
    CalcCase{"7%2", 0, 3}, CalcCase{"7.9%2.5", 0, 3}, CalcCase{"7%0.5", 8, 0}, CalcCase{"1/0", 8, 0},
    CalcCase{"1 ? 2 : 1/0", 8, 0}, CalcCase{"2 3", 2, 0}, CalcCase{"sin 1", 2, 0}, CalcCase{"(1", 2, 0},
    CalcCase{"a+b=3", 2, 0}, CalcCase{"a=b=1", 2, 0}, CalcCase{"1 & 2", 2, 0}, CalcCase{"1 &", 2, 0},
    CalcCase{"1||0&&0", 0, 1}, CalcCase{"1 - 2 - 3", 0, -4}, CalcCase{"1 ? 2 : 0 ? 3 : 4", 0, 3},
    CalcCase{"0 ? 5 : 6", 0, 6}, CalcCase{"1 ? 0 ? 7 : 8 : 9", 0, 8}, CalcCase{"!0 + !5", 0, 1},
    CalcCase{"sind(30)", 0, 0.5}, CalcCase{"deg(rad(45))", 0, 45}, CalcCase{"SIN(0)+Sin(0)+sin(0)", 0, 0},
    CalcCase{"sqrt(-1)", 6, 0}, CalcCase{"ln(0)", 7, 0}, CalcCase{"lg(100)", 0, 2}, CalcCase{"acos(2)", 10, 0},
    CalcCase{"tand(90)", 5, 0}, CalcCase{"round(2.5)+round(-2.5)", 0, 0},
    CalcCase{"round(1e300)", 0, -2147483648.0}, CalcCase{"-2147483648.0 % -1", 0, 2147483648.0},
    CalcCase{"ceil(1.2)*floor(-1.2)", 0, -4}, CalcCase{"abs(-3)+exp(0)", 0, 4}, CalcCase{"2 <= 2 != 0", 0, 1},
    CalcCase{".5+1.5e1", 0, 15.5}, CalcCase{"1 # 2", 2, 0}, CalcCase{"SIN", 2, 0}),
    suite::testing::NameOfRow<&CalcCase::text>());

// A number is read whole however many characters it has, as the C library reads it.
TEST(Ornil2CalcTest, LongNumbersAreReadWhole) {
    double result = 0;
    const std::u16string ones = std::u16string(1099, u'0') + u"1";
    EXPECT_EQ(Calc(ones.c_str(), result), 0);
    EXPECT_EQ(result, 1.0);
    // The exponent comes after 3000 digits: 2.555... times 0.1 plus 1 is 1.2555.... A number cut
    // short would lose the e-1 and miss this value.
    const std::u16string fraction = u"2." + std::u16string(3000, u'5') + u"e-1+1";
    EXPECT_EQ(Calc(fraction.c_str(), result), 0);
    EXPECT_NEAR(result, 1.2555555555555555, 1e-12);
    EXPECT_EQ(Calc((std::u16string(2000, u'0') + u"1 2").c_str(), result), 2) << "two numbers in a row";
}

TEST(Ornil2CalcTest, TangentOfARightAngleIsAnError) {
    // cos(pi/2) in doubles is about 6e-17, below the threshold.
    double r = 0;
    EXPECT_EQ(Calc(u"tan(1.5707963267948966)", r), 5);
}

TEST(Ornil2CalcTest, StackDepthEndsAtEightySymbols) {
    double r = 0;
    // 79 signs and the digit make exactly 80 symbols, and an odd number of signs leaves -1. One
    // sign more, below, gives code 1.
    const std::u16string fine = std::u16string(79, u'-') + u"1";
    EXPECT_EQ(Calc(fine.c_str(), r), 0);
    EXPECT_EQ(r, -1);
    const std::u16string deep = std::u16string(80, u'-') + u"1";
    EXPECT_EQ(Calc(deep.c_str(), r), 1);
    // The opening parentheses alone pass the limit, so the code is 1 although the text is well
    // formed.
    const std::u16string parens = std::u16string(100, u'(') + u"1" + std::u16string(100, u')');
    EXPECT_EQ(Calc(parens.c_str(), r), 1);
}

TEST(Ornil2CalcTest, EmptyAndBlankTexts) {
    // Starting from 5 shows whether Calc wrote the result: empty and null texts set it to 0, while
    // a text of blanks returns 0 and leaves it alone.
    double r = 5;
    EXPECT_EQ(Calc(u"", r), 0);
    EXPECT_EQ(r, 0);
    r = 5;
    EXPECT_EQ(Calc(u"   \t ", r), 0);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(Calc(nullptr, r), 0);
    EXPECT_EQ(r, 0);
}

TEST(Ornil2CalcTest, NamedValuesLiveUntilReset) {
    CalcReset();
    PArray<o1::string> names(0, 1, true);
    double r = 0;
    // The list receives a name when Calc first meets it, even as the target of an assignment;
    // later uses add nothing.
    EXPECT_EQ(Calc(u"a=5", r, &names), 0);
    EXPECT_EQ(r, 5);
    ASSERT_EQ(names.Count(), 1u);
    EXPECT_EQ(names[0]->u16(), u"a");
    EXPECT_EQ(Calc(u"a*2", r, &names), 0);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(names.Count(), 1u);
    // An unknown name counts as 0 and is no error. No list is passed here, so A is not reported in
    // names.
    EXPECT_EQ(Calc(u"A*2", r), 0) << "A and a are different names";
    EXPECT_EQ(r, 0);
    CalcReset();
    // The reset forgot a but did not empty the caller's list, so a is new again and is appended as
    // a second entry.
    EXPECT_EQ(Calc(u"a*2", r, &names), 0);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(names.Count(), 2u);
    EXPECT_EQ(names[1]->u16(), u"a");
}

TEST(Ornil2CalcTest, ErrorsWithNamesAreDeferredAndEveryNameIsReported) {
    CalcReset();
    PArray<o1::string> names(0, 1, true);
    double r = 0;
    // With a list, evaluation goes on after the error to collect x, and the code comes back with
    // 1000 added: 6 becomes 1006.
    EXPECT_EQ(Calc(u"sqrt(-1)+x", r, &names), 1006);
    ASSERT_EQ(names.Count(), 1u);
    EXPECT_EQ(names[0]->u16(), u"x");
    EXPECT_EQ(Calc(u"1/0", r, &names), 1008);
    // Without the list the first error ends the evaluation before later names are read.
    EXPECT_EQ(Calc(u"sqrt(-1)+y", r), 6);
    // Only x is known: the call before stopped at sqrt(-1) and never reached y.
    EXPECT_EQ(CalcIdents().Count(), 1u);
}

TEST(Ornil2CalcTest, CyrillicNamesAreNamesAndOtherWideCharactersEndWithTheirCode) {
    CalcReset();
    double r = 0;
    EXPECT_EQ(Calc(u"длина = 12", r), 0);
    EXPECT_EQ(Calc(u"длина / 4", r), 0);
    EXPECT_EQ(r, 3);
    // '№' is no letter: its code less 1000.
    EXPECT_EQ(Calc(u"1 + \u2116", r), 0x2116 - 1000);
}

TEST(Ornil2CalcTest, OverlongNamesAreRefused) {
    double r = 0;
    const std::u16string name(300, u'n');
    EXPECT_EQ(Calc(name.c_str(), r), 2);
}

// Random arithmetic expressions checked against Python's own evaluator.
std::string randomExpression(std::mt19937& gen, int depth) {
    std::uniform_int_distribution<int> pick(0, 9);
    // Depth 0 forces a plain number, which ends the recursion. Otherwise 0 to 2 give a number, 3 a
    // minus sign, 4 parentheses and 5 to 9 a binary operator.
    const int kind = depth <= 0 ? 0 : pick(gen);
    if (kind < 3) {
        std::uniform_int_distribution<int> n(1, 999);
        std::ostringstream s;
        s << n(gen);
        if (pick(gen) < 4) s << '.' << n(gen);
        return s.str();
    }
    if (kind == 3) return "-" + randomExpression(gen, depth - 1);
    if (kind == 4) return "(" + randomExpression(gen, depth - 1) + ")";
    static const char* ops[] = {" + ", " - ", " * ", " / "};
    return randomExpression(gen, depth - 1) + ops[pick(gen) % 4] + randomExpression(gen, depth - 1);
}

TEST(Ornil2CalcTest, RandomArithmeticAgreesWithPython) {
    // The system's own interpreter first: a per-user one may depend on the home folder.
    SUITE_REQUIRE_PROGRAM(python, "python3", "python3");
    // The fixed seed lets a failing expression come up again on the next run of the same build.
    std::mt19937 gen(20261213);
    std::vector<std::string> expressions;
    for (int i = 0; i < 400; ++i) expressions.push_back(randomExpression(gen, 5));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath("expressions.txt");
    {
        // The inner block closes the stream, so the whole file is on disk before Python opens it.
        std::ofstream out(input.toStdString());
        for (const std::string& e : expressions) out << e << '\n';
    }
    QProcess process;
    process.start(python, {"-c",
                           "import sys\n"
                           "for line in open(sys.argv[1]):\n"
                           "    try: print(repr(float(eval(line))))\n"
                           "    except ZeroDivisionError: print('div')\n",
                           input});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList answers = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Answers are matched to expressions by position, so one missing line would shift all later
    // pairs.
    ASSERT_EQ(answers.size(), qsizetype(expressions.size()));
    int compared = 0;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        double r = 0;
        const std::u16string text = calcText(expressions[i]);
        const int code = Calc(text.c_str(), r);
        if (answers[qsizetype(i)] == "div") {
            EXPECT_EQ(code, 8) << expressions[i];
            continue;
        }
        ASSERT_EQ(code, 0) << expressions[i];
        const double expected = answers[qsizetype(i)].toDouble();
        // The tolerance is relative; the tiny addend keeps it above zero when the expected value
        // is 0.
        EXPECT_NEAR(r, expected, std::fabs(expected) * 1e-12 + 1e-300) << expressions[i];
        ++compared;
    }
    // Lines that divide by zero skip the value check, so this makes sure that over 300 of the 400
    // were really compared.
    EXPECT_GT(compared, 300);
}

} // namespace
