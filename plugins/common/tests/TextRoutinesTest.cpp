/*
 * Runs the plug-ins' shared text, conversion, message and arithmetic routines on literal inputs
 * and compares what they give with values written out by hand. Most tests walk a local table with
 * a soft check per row, so one wrong row is reported by its label or input and the rows after it
 * still run. Failures that come back as a flag are checked together with the value returned beside
 * it; failures that are raised are either expected by type or turned into text by messageOf. The
 * tests share no state and need no order; the message test alone uses the disk, in a temporary
 * folder.
 */
#include "plugins/common/MathRoutines.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/ReportTemplate.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/TrioDbf.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

using namespace plugins;

namespace {

// One comparison, with `got` already computed: the routines run while the table is being built, so
// one that raises ends the test before any row is compared.
struct TextCase {
    const char* what;
    QString got;
    QString expected;
};

TEST(TextRoutinesTest, FixedWidthTexts) {
    // Widths are minimums for numbers but exact for padded texts: 1234.50 stays whole in width 3,
    // while "abcdef" is cut to "abc". Centring "ab" in 5 leaves 3 fill characters, and the odd one
    // goes to the right. Minutes are rounded without a carry into the degrees: 0.995 * 60 = 59.7
    // shows as 60 beside 29. Padding 300 characters to 400 gives 255, the longest text PadRight
    // returns here.
    const TextCase cases[] = {
        {"comma 12.500", CommaDecimalText(QStringLiteral("12.500")), QStringLiteral("12,5")},
        {"comma 12.000", CommaDecimalText(QStringLiteral("12.000")), QStringLiteral("12")},
        {"comma blanks", CommaDecimalText(QStringLiteral("  7.05 ")), QStringLiteral("7,05")},
        {"comma no point", CommaDecimalText(QStringLiteral("100")), QStringLiteral("100")},
        {"strip point", StripTrailingPoint(QStringLiteral("2. ")), QStringLiteral("2")},
        {"strip keeps decimals", StripTrailingPoint(QStringLiteral("2.50")), QStringLiteral("2.50")},
        {"strip no point", StripTrailingPoint(QStringLiteral("20")), QStringLiteral("20")},
        {"pad center", PadCenter(QStringLiteral("ab"), 5, u'*'), QStringLiteral("*ab**")},
        {"pad right cut", PadRight(QStringLiteral("abcdef"), 3, u' '), QStringLiteral("abc")},
        {"pad right fill", PadRight(QStringLiteral("ab"), 4, u'.'), QStringLiteral("ab..")},
        {"pad left fill", PadLeft(QStringLiteral("7"), 3, u'0'), QStringLiteral("007")},
        {"fixed", FormatFixed(6, 2, 3.14159), QStringLiteral("  3.14")},
        {"fixed uncut", FormatFixed(3, 2, 1234.5), QStringLiteral("1234.50")},
        {"int", FormatInt(42, 5), QStringLiteral("   42")},
        {"trim tab and CR LF", TrimPrintable(QStringLiteral("\tПружина 1\r\n")), QStringLiteral("Пружина 1")},
        {"trim unprintable only", TrimPrintable(QStringLiteral(" \t\x01 ")), QString()},
        {"degrees", DegreesMinutesText(35.5), QStringLiteral(" 35°30'")},
        {"degrees sixty minutes", DegreesMinutesText(29.995), QStringLiteral(" 29°60'")},
        {"number text", NumberText(12.5), QStringLiteral("12,5")},
        {"comma to point", CommaToPoint(QStringLiteral("1,5,6")), QStringLiteral("1.5,6")},
        {"replace first", ReplaceFirst(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")),
         QStringLiteral("a+b-c")},
        {"spaces", Spaces(3), QStringLiteral("   ")},
        {"field text", FieldText(2, 20), QStringLiteral("20,00")},
        {"field text three decimals", FieldText(3, 0.1), QStringLiteral("0,100")},
        {"stored number", StoredNumber(2, 20), QStringLiteral("20.00")},
        {"shown numbers", ShownNumbers(QStringLiteral("0.75 / 0.75")), QStringLiteral("0,75 / 0,75")},
        {"short text limit", PadRight(QString(300, u'x'), 400, u' '), QString(255, u'x')},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

// The start position and the result both count from the beginning of the text: searching from 3
// finds the point at 4, not at 2. The result is 0 when no point remains, and also when the start
// lies past the end, as 9 does in a text of 5.
TEST(TextRoutinesTest, PosFromCountsFromOne) {
    EXPECT_EQ(PosFrom(QStringLiteral("a.b.c"), u'.', 1), 2);
    EXPECT_EQ(PosFrom(QStringLiteral("a.b.c"), u'.', 3), 4);
    EXPECT_EQ(PosFrom(QStringLiteral("a.b.c"), u'.', 5), 0);
    EXPECT_EQ(PosFrom(QStringLiteral("a.b.c"), u'.', 9), 0);
}

TEST(TextRoutinesTest, ConversionsReportFailureWithoutRaising) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5}, {" -3.25 ", true, -3.25}, {"+1e3", true, 1000}, {"12,5", false, 0},
        {"", false, 0},       {"abc", false, 0},        {"1.5x", false, 0},  {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a conversion that leaves `ok` untouched
        // fails its row.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(StrToFloatOk(QString::fromLatin1(c.text), ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    EXPECT_EQ(StrToIntOk(QStringLiteral(" 42 "), ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToIntOk(QStringLiteral("4.2"), ok), 0);
    EXPECT_FALSE(ok);
    // Too large for 32 bits: this counts as a failure and gives 0, not a wrapped or clamped
    // number.
    EXPECT_EQ(StrToIntOk(QStringLiteral("99999999999"), ok), 0);
    EXPECT_FALSE(ok);
    // Without a flag the caller cannot tell an unreadable text from a stored 0.
    EXPECT_DOUBLE_EQ(StrToFloat0(QStringLiteral("x")), 0);
}

// A form field's text holds its number with the comma the windows show; a point, as a pasted text may hold, reads
// the same; the files' conversion keeps the point alone.
TEST(TextRoutinesTest, FieldTextsReadWithTheShownSeparator) {
    // One separator of either kind is accepted; a second one, alike or mixed, refuses the whole
    // text instead of reading its first part.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"22,5", true, 22.5}, {" 22.5 ", true, 22.5}, {"0,100", true, 0.1}, {"1,2,3", false, 0},
        {"1,2.3", false, 0},  {",", false, 0},       {"", false, 0},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(FieldNumberOk(QString::fromLatin1(c.text), ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // A separator with no digits after it still reads, unlike the lone "," refused above.
    double value = 0;
    EXPECT_TRUE(FieldValue(QStringLiteral("2, "), value));
    EXPECT_DOUBLE_EQ(value, 2);
    EXPECT_TRUE(FieldValue(QStringLiteral("2,50"), value));
    EXPECT_DOUBLE_EQ(value, 2.5);
}

// The message of what `action` raised; empty when it raised nothing.
QString messageOf(const std::function<void()>& action) {
    // Anything not derived from std::exception passes through and fails the calling test.
    try {
        action();
    } catch (const std::exception& e) {
        return ExceptionText(e);
    }
    return {};
}

// A message that carries a text of Qt, of the system or of the run-time library (English: "Permission denied",
// "Invalid floating point operation") says what failed in the user's words first and keeps that text in brackets
// after them, never running into a Russian sentence.
TEST(MessagesTest, LibraryTextsStandInBracketsAfterTheUsersWords) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path();  // a folder where a file is to be read or written
    dbffile table;
    // The result is not needed: the reason left in `table.error` is what the first row compares. A
    // folder cannot be opened as a file even by a privileged user, so the failure does not depend
    // on who runs the test.
    DbfOpen(table, path);
    // Each `words` ends with the opening bracket, so matching the start also proves that the
    // library's text comes after the user's words. An action that raises nothing gives an empty
    // message and fails here.
    const struct {
        const char* what;
        QString message;
        QString words;
        QString bracketed;  // empty: any text of the system
    } cases[] = {
        {"table", table.error, QStringLiteral("файл не открывается ("), {}},
        {"report template", messageOf([&] { ReadReportFile(path); }), QStringLiteral("Не удалось открыть файл ") + path + QStringLiteral(" ("), {}},
        {"saved report", messageOf([&] { SavePreparedReport({}, path); }), QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(" ("), {}},
        {"power", messageOf([] { PowerOf(2, 0); }), QStringLiteral("Недопустимая операция с плавающей точкой ("),
         QStringLiteral("Invalid floating point operation")},
        {"intersection", messageOf([] { LineIntersection({0, 0}, {0, 10}, {0, 10}, {10, 0}); }),
         QStringLiteral("Деление на ноль ("), QStringLiteral("Floating point division by zero")},
        {"run-time library", messageOf([] { throw std::length_error("basic_string::_M_create"); }),
         QStringLiteral("Непредвиденная ошибка ("), QStringLiteral("basic_string::_M_create")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.message.startsWith(c.words)) << c.what << ": " << c.message.toStdString();
        // The extra 1 is the closing bracket; a message with nothing between the brackets has
        // exactly that size and is refused.
        EXPECT_TRUE(c.message.endsWith(u')') && c.message.size() > c.words.size() + 1) << c.what << ": " << c.message.toStdString();
        if (!c.bracketed.isEmpty()) {
            EXPECT_EQ(c.message, c.words + c.bracketed + u')') << c.what;
        }
    }
    // A library text of blanks alone adds no brackets.
    EXPECT_EQ(WithLibraryText(QStringLiteral("файл не найден"), QStringLiteral("  ")), QStringLiteral("файл не найден"));
}

TEST(MathRoutinesTest, RoundingPowersAndIntersections) {
    // The step comes first: 12.344 / 0.01 = 1234.4 rounds to 1234 steps, which is 12.34.
    EXPECT_DOUBLE_EQ(RoundToStep(0.01, 12.344), 12.34);
    EXPECT_DOUBLE_EQ(RoundToStep(0.5, 7.74), 7.5);
    EXPECT_DOUBLE_EQ(RoundToStep(1, 2.5), 2) << "a half goes to the even multiple";
    // The exponent comes before the base, here and in PowerOf: this is 2 cubed, and swapped
    // arguments would give 9.
    EXPECT_DOUBLE_EQ(IntPower(3, 2), 8);
    EXPECT_DOUBLE_EQ(IntPower(-2, 2), 0.25);
    EXPECT_DOUBLE_EQ(IntPower(0, 5), 1);
    EXPECT_NEAR(PowerOf(0.5, 16), 4, 1e-12);
    EXPECT_THROW(PowerOf(2, 0), PluginError);
    EXPECT_EQ(LineIntersection({0, 0}, {10, 10}, {0, 10}, {10, 0}), QPoint(5, 5));
    // The first line is vertical and raises although the two meet at (0, 10); the next pair raises
    // because both have slope 1. Callers must expect either.
    EXPECT_THROW(LineIntersection({0, 0}, {0, 10}, {0, 10}, {10, 0}), PluginError);
    EXPECT_THROW(LineIntersection({0, 0}, {10, 10}, {0, 1}, {10, 11}), PluginError);
    EXPECT_DOUBLE_EQ(MaxFloat(1, 2), 2);
    EXPECT_DOUBLE_EQ(MinFloat(1, 2), 1);
    EXPECT_EQ(MinInt(3, -3), -3);
    EXPECT_NEAR(RadToDeg(std::acos(-1.0)), 180, 1e-9);
    // An argument beyond 1 gives a quarter turn, where std::asin would give NaN.
    EXPECT_DOUBLE_EQ(ArcSin(2), std::acos(-1.0) / 2);
    EXPECT_NEAR(ArcSin(0.5), std::asin(0.5), 1e-12);
}

}  // namespace
