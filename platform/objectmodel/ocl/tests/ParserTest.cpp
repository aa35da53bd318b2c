/*
 * Checks that expression texts become the right syntax trees, or fail with a useful error. Two
 * data files supply real expressions in bulk, which only have to parse. Tables then check the
 * position and wording of syntax errors, the values of literals, and how keywords and names are
 * read. The remaining tests cover the limit on nesting and the interpreter's reuse of parsed
 * texts.
 */
#include "platform/objectmodel/ocl/Expression.h"
#include "platform/objectmodel/ocl/Interpreter.h"
#include "FakeModel.h"
#include "platform/testing/CaseName.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

struct DataLine {
    QString context;  // class and member of a derivation; empty for other expressions
    QString expression;
};

// Reads one expression per line and skips empty lines and lines that start with '#'. With
// derivations set, a line must hold at least a class and a member separated by a tab, since both
// parts are read without a check.
std::vector<DataLine> ReadDataFile(const char* name, bool derivations) {
    QFile f(QStringLiteral(SUITE_TEST_DATA_DIR "/tests/data/") + QLatin1String(name));
    // A function that returns a value cannot use ASSERT_TRUE. A file that does not open is
    // recorded as a failure here, and the callers' size checks then stop their tests.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    std::vector<DataLine> out;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (derivations) {
            const QStringList parts = line.split(u'\t');
            // Everything after the second tab is the expression, and tabs inside it are put back.
            // Class, member, "a", "b" gives the context "class.member" and the expression "a", a
            // tab, "b".
            out.push_back({parts[0] + u'.' + parts[1], parts.mid(2).join(u'\t')});
        } else {
            // In this file a line break inside an expression is written as a backslash and an "r",
            // so that each expression fits on one line.
            out.push_back({QString(), QString(line).replace(QStringLiteral("\\r"), QStringLiteral("\n"))});
        }
    }
    return out;
}

TEST(OclParserTest, EveryDerivationOfTheModelParses) {
    const auto lines = ReadDataFile("derivations.txt", true);
    // The exact count keeps the test from passing on a file that is cut short or empty. It has to
    // change together with the data file.
    ASSERT_EQ(lines.size(), 234u);
    for (const auto& l : lines) {
        // Errors are caught line by line, so a single run reports every derivation that does not
        // parse, with its class and member.
        try {
            Parse(l.expression);
        } catch (const ParseError& e) {
            ADD_FAILURE() << l.context.toStdString() << ": " << e.what();
        }
    }
}

TEST(OclParserTest, EveryExpressionOfWindowsAndRequestsParses) {
    const auto lines = ReadDataFile("quoted.txt", false);
    // Only a lower bound, so expressions can be added to the file without touching the test.
    ASSERT_GT(lines.size(), 400u);
    for (const auto& l : lines) {
        try {
            Parse(l.expression);
        } catch (const ParseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// A text that must not parse, where the error has to point, and a part of the message it must
// contain.
struct SyntaxErrorCase {
    const char* text;
    int position;  // 1-based
    const char* fragment;
};
class OclParserErrorTest : public ::testing::TestWithParam<SyntaxErrorCase> {};

TEST_P(OclParserErrorTest, NamesPositionAndExpression) {
    const auto& c = GetParam();
    try {
        Parse(QString::fromUtf8(c.text));
        FAIL() << "no error for " << c.text;
    } catch (const ParseError& e) {
        EXPECT_EQ(e.position(), c.position) << e.what();
        // The error carries the complete text, not just the part that failed, so a caller can show
        // it without having kept it.
        EXPECT_EQ(e.expression(), QString::fromUtf8(c.text));
        const QString message = e.message();
        EXPECT_TRUE(message.contains(QStringLiteral("position %1").arg(c.position))) << e.what();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.text))) << e.what();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fragment))) << e.what();
    }
}

// When the text ends too early the position is one past its end: "parts->select(kind=0" has 20
// characters and the error is at 21. A text literal that is not closed is reported at its opening
// quote, position 8 in "name = 'abc", and an empty text at position 1.
INSTANTIATE_TEST_SUITE_P(Table, OclParserErrorTest, ::testing::Values(
    SyntaxErrorCase{"parts->select(kind=0", 21, "')' expected"},
    SyntaxErrorCase{"if a then b endif", 13, "'else' expected"},
    SyntaxErrorCase{"name + ", 8, "operand expected"},
    SyntaxErrorCase{"name = 'abc", 8, "text literal not closed"},
    SyntaxErrorCase{"a.b.", 5, "name of a member or operation expected"},
    SyntaxErrorCase{"x # y", 3, "unexpected character"},
    SyntaxErrorCase{"a b", 3, "unexpected 'b'"},
    SyntaxErrorCase{"", 1, "operand expected"},
    SyntaxErrorCase{"99999999999999999999", 1, "out of range"}),
    suite::testing::NameOfRow<&SyntaxErrorCase::text>());

// Input nested too deeply has to end as a ParseError before the recursion uses up the stack, while
// the depths that real expressions reach must still be accepted.
TEST(OclParserTest, DeepNestingIsRefusedNotACrash) {
    QString deep;
    for (int i = 0; i < 5000; ++i) deep += u'(';
    EXPECT_THROW(Parse(deep), ParseError);
    QString ifs;
    // Builds "if a then 0 else if a then 1 else ... 0 endif endif", thirty levels deep, each one
    // inside the else branch of the level before.
    for (int i = 0; i < 30; ++i) ifs += QStringLiteral("if a then %1 else ").arg(i);
    ifs += u'0';
    for (int i = 0; i < 30; ++i) ifs += QStringLiteral(" endif");
    EXPECT_NO_THROW(Parse(ifs));
    // A long flat chain builds a deep tree too.
    EXPECT_THROW(Parse(QStringLiteral("1") + QStringLiteral("+1").repeated(50000)), ParseError);
    // Member access and "not" build trees in other ways than a sum does, so each needs its own
    // check against the limit.
    EXPECT_THROW(Parse(QStringLiteral("a") + QStringLiteral(".b").repeated(50000)), ParseError);
    EXPECT_THROW(Parse(QStringLiteral("not ").repeated(50000) + u'a'), ParseError);
    // The limit has to leave room for a sum of 501 terms, so it cannot be lowered at will.
    EXPECT_NO_THROW(Parse(QStringLiteral("1") + QStringLiteral("+1").repeated(500)));
}

// A literal as written in an expression and the value it must have after parsing, before anything
// is evaluated.
struct LiteralCase {
    const char* text;
    Value expected;
};
class OclLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(OclLiteralTest, ReadsAsWritten) {
    const auto e = Parse(QString::fromUtf8(GetParam().text));
    // The literal has to be the root itself; a tree that merely evaluates to the same value does
    // not pass. This is an ASSERT because the value of another kind of node would mean nothing.
    ASSERT_EQ(e->root().kind, Node::Kind::Literal) << GetParam().text;
    EXPECT_EQ(e->root().value, GetParam().expected) << e->root().value.debugText().toStdString();
}

// The quoting of texts into expressions writes a quote as \' and a backslash as '\ '.subString(1,1);
// a backslash before anything but a quote or a backslash stands for itself.
INSTANTIATE_TEST_SUITE_P(Table, OclLiteralTest, ::testing::Values(
    LiteralCase{"'abc'", Value("abc")},
    LiteralCase{"''", Value(QString())},
    LiteralCase{R"('\'')", Value("'")},
    LiteralCase{R"('it\'s')", Value("it's")},
    LiteralCase{R"('a\\b')", Value("a\\b")},
    LiteralCase{R"('\ ')", Value("\\ ")},
    LiteralCase{"'Материал'", Value(u"Материал")},
    LiteralCase{"12", Value(12)},
    LiteralCase{"1.5", Value(1.5)},
    LiteralCase{"2e3", Value(2000.0)},
    LiteralCase{"true", Value(true)},
    LiteralCase{"False", Value(false)},
    LiteralCase{"nil", Value()}),
    suite::testing::NameOfRow<&LiteralCase::text>());

// Keywords are read in any case, as Qt folds case (the long s folds to s); names keep their text and carry it in
// lower case for lookups, Latin or not.
TEST(OclParserTest, KeywordsAndNamesReadInAnyCase) {
    // Texts are UTF-16 so that Cyrillic names and the long s can be written directly. An empty
    // name means that this kind of node carries none.
    struct Case {
        const char16_t* text;
        Node::Kind kind;
        const char16_t* name;
        const char16_t* lowerName;
    };
    // Word operators are stored in lower case however they were written, while names keep their
    // spelling. "nameAndDocument" and "Ifs" contain the keywords "and" and "if" but must stay
    // whole names. For a member access the root is the outermost call, so "Self.MaterialName"
    // carries the name of the member.
    const Case cases[] = {
        {u"IF a THEN b ELSE c EndIf", Node::Kind::If, u"", u""},
        {u"a AND b", Node::Kind::Binary, u"and", u"and"},
        {u"a Xor b", Node::Kind::Binary, u"xor", u"xor"},
        {u"a DIV b", Node::Kind::Binary, u"div", u"div"},
        {u"a <= b", Node::Kind::Binary, u"<=", u"<="},
        {u"NOT a", Node::Kind::Unary, u"not", u"not"},
        {u"- a", Node::Kind::Unary, u"-", u"-"},
        {u"SELF", Node::Kind::Self, u"", u""},
        {u"\u017Felf", Node::Kind::Self, u"", u""},
        {u"NULL", Node::Kind::Literal, u"", u""},
        {u"Self.MaterialName", Node::Kind::Call, u"MaterialName", u"materialname"},
        {u"nameAndDocument", Node::Kind::Name, u"nameAndDocument", u"nameanddocument"},
        {u"Ifs", Node::Kind::Name, u"Ifs", u"ifs"},
        {u"Материал.Имя", Node::Kind::Call, u"Имя", u"имя"},
        {u"x->Select(y | y.ok)", Node::Kind::Call, u"Select", u"select"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto e = Parse(text);
        EXPECT_EQ(e->root().kind, c.kind) << text.toStdString();
        EXPECT_EQ(e->root().name, QString::fromUtf16(c.name)) << text.toStdString();
        EXPECT_EQ(e->root().lowerName, QString::fromUtf16(c.lowerName)) << text.toStdString();
    }
    // The variable before the bar is kept in the call node, apart from the operation's name.
    EXPECT_EQ(Parse(QStringLiteral("x->Select(y | y.ok)"))->root().iteratorVariable, u"y");
    // A keyword or word operator cannot stand where an operand is due, whatever its case.
    EXPECT_THROW(Parse(QStringLiteral("a + THEN")), ParseError);
    EXPECT_THROW(Parse(QStringLiteral("a + Mod")), ParseError);
}

// Equal texts must give the very same parsed object, so expressions that are evaluated again and
// again are not parsed anew.
TEST(OclParserTest, InterpreterParsesEachTextOnce) {
    testing::FakeModel model;
    auto a = model.ocl().parse(QStringLiteral("parts->first"));
    auto b = model.ocl().parse(QStringLiteral("parts->first"));
    EXPECT_EQ(a.get(), b.get());
    // The first expression is still held at this point, so its address cannot be reused and a
    // different address really means a different object.
    EXPECT_NE(a.get(), model.ocl().parse(QStringLiteral("parts->last")).get());
}

}  // namespace
}  // namespace om::ocl
