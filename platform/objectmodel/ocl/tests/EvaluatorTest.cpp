/*
 * Runs expression texts through the interpreter of a fake model and compares the results as
 * values, debug texts or object names. Parameterized tables cover what needs no objects, such as
 * operators, texts, nil, numbers and collections, with a fresh model for each row. Two tests hold
 * RegExpMatch and case folding against QRegularExpression. The fixture tests share a small tree of
 * groups and materials, rebuilt for each test, and go from navigation, types and variables to
 * failures: error positions, cyclic data and a StepLimit that binds evaluations while it is in
 * scope.
 */
#include "platform/objectmodel/ocl/Interpreter.h"
#include "platform/objectmodel/ocl/Semantics.h"
#include "platform/objectmodel/ocl/TextMatch.h"
#include "FakeModel.h"
#include "platform/testing/CaseName.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace om::ocl {
namespace {

using testing::FakeModel;

// Debug text writes nil as nil and puts texts in quotes, so comparing by it keeps nil and ''
// apart, which the language itself holds equal.
QString Show(const Value& v) { return v.debugText(); }

// Expressions that need no objects: operators, literals, text operations, nil.
struct PlainCase {
    const char* expression;
    Value expected;
};
// Shared by the operator, text, nil and number tables; a row needs just an expression and its
// value.
class OclPlainExpressionTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(OclPlainExpressionTest, Evaluates) {
    FakeModel model;
    // The context object is nil, so a row can use literals and operations but no bare member
    // names.
    const Value v = model.ocl().evaluate(QString::fromUtf8(GetParam().expression), Value());
    EXPECT_EQ(Show(v), Show(GetParam().expected)) << GetParam().expression;
}

// The rows with 1/0 prove short-circuiting: evaluated, the right side would raise an error. "/"
// gives a real (3.5) where div gives 3. Unary minus binds tighter than plus, so "-1 + 1" is 0. 'B'
// < 'a' holds because operators compare by character code, unlike orderby, which collates. In the
// last row the whole conditional is one operand: 2 + 10 is 12.
INSTANTIATE_TEST_SUITE_P(Operators, OclPlainExpressionTest, ::testing::Values(
    PlainCase{"1+2*3", Value(7)},
    PlainCase{"(1+2)*3", Value(9)},
    PlainCase{"7/2", Value(3.5)},
    PlainCase{"7 div 2", Value(3)},
    PlainCase{"7 mod 2", Value(1)},
    PlainCase{"-1 + 1", Value(0)},
    PlainCase{"1 = 1.0", Value(true)},
    PlainCase{"'a' + 'b'", Value("ab")},
    PlainCase{"'abc' < 'abd'", Value(true)},
    PlainCase{"'B' < 'a'", Value(true)},
    PlainCase{"2 >= 2 and not (1 > 2)", Value(true)},
    PlainCase{"false or 1 <> 2", Value(true)},
    PlainCase{"true xor true", Value(false)},
    PlainCase{"false implies (1/0 = 1)", Value(true)},
    PlainCase{"false and (1/0 = 1)", Value(false)},
    PlainCase{"(1+2).asString + 'x'", Value("3x")},
    PlainCase{"1.5.asString", Value("1.5")},
    PlainCase{"2.0.asString", Value("2")},
    PlainCase{"true.asString", Value("True")},
    PlainCase{"if 1 < 2 then 'x' else 'y' endif.toUpper", Value("X")},
    PlainCase{"if false then 1 else if true then 2 else 3 endif endif + 10", Value(12)}),
    suite::testing::NameOfRow<&PlainCase::expression>());

// subString takes the first and last positions, counted from 1 and both included: (2,4) of
// 'abcdef' is 'bcd'. Positions outside the text are clamped, and a last before the first gives ''.
// A LIKE pattern must cover the whole text: in 'с%2_' the underscore takes the 0 of "Сталь 20",
// while 'с%2' leaves it over and fails. An invalid regular expression answers false and raises no
// error.
INSTANTIATE_TEST_SUITE_P(Texts, OclPlainExpressionTest, ::testing::Values(
    PlainCase{"'abcdef'.subString(2,4)", Value("bcd")},
    PlainCase{"'abc'.subString(0,2)", Value("ab")},
    PlainCase{"'abc'.subString(2,99)", Value("bc")},
    PlainCase{"'abc'.subString(3,2)", Value("")},
    PlainCase{"'\\ '.subString(1,1)", Value("\\")},
    // texts quoted into expressions: a quote as \', a backslash as '\ '.subString(1,1)
    PlainCase{R"('a\'b'+'\ '.subString(1,1)+'c')", Value("a'b\\c")},
    PlainCase{R"('\ '.subString(1,1)+''+'\ '.subString(1,1))", Value("\\\\")},
    PlainCase{"'Сталь'.length", Value(5)},
    PlainCase{"'Сталь'.toUpper", Value(u"СТАЛЬ")},
    PlainCase{"'AbC'.toLower", Value("abc")},
    PlainCase{"'Сталь 20'.regExpMatch('ЛЬ 2')", Value(true)},
    PlainCase{"'Сталь 20'.regExpMatch('^20')", Value(false)},
    PlainCase{"'x'.regExpMatch('(')", Value(false)},
    PlainCase{"'Сталь 20'.sqlLikeCaseInsensitive('с%2_')", Value(true)},
    PlainCase{"'Сталь 20'.sqlLikeCaseInsensitive('с%2')", Value(false)},
    PlainCase{"'a%b'.sqlLike('a%')", Value(true)},
    PlainCase{"'ab'.concat('c')", Value("abc")}),
    suite::testing::NameOfRow<&PlainCase::expression>());

// Nil: navigation from nil is nil, nil is the empty collection and the empty text, and false in a
// condition.
INSTANTIATE_TEST_SUITE_P(Nil, OclPlainExpressionTest, ::testing::Values(
    PlainCase{"nil + 'a'", Value("a")},
    PlainCase{"'a' + nil", Value("a")},
    PlainCase{"nil = ''", Value(true)},
    PlainCase{"nil <> ''", Value(false)},
    PlainCase{"nil = nil", Value(true)},
    PlainCase{"nil = 0", Value(false)},
    PlainCase{"nil < 1", Value(false)},
    PlainCase{"nil + 1", Value()},
    PlainCase{"nil->size", Value(0)},
    PlainCase{"nil->isEmpty", Value(true)},
    PlainCase{"nil->first", Value()},
    PlainCase{"nil.asString", Value("")},
    PlainCase{"nil.length", Value(0)},
    PlainCase{"nil.toUpper = ''", Value(true)},
    PlainCase{"not nil", Value(true)},
    PlainCase{"if nil then 1 else 2 endif", Value(2)},
    PlainCase{"nil->union(nil)->size", Value(0)}),
    suite::testing::NameOfRow<&PlainCase::expression>());

// Reals beyond the 64-bit integer range stay reals; rounding one of them into an integer is an error, never an
// undefined conversion.
INSTANTIATE_TEST_SUITE_P(BeyondIntegers, OclPlainExpressionTest, ::testing::Values(
    PlainCase{"0+-1e+49", Value(-1e49)},
    PlainCase{"1e300 - 1", Value(1e300)},
    PlainCase{"2.5.round", Value(3)},
    PlainCase{"(-2.5).floor", Value(-3)},
    PlainCase{"-2.5.floor", Value(-2)},
    PlainCase{"9223372036854775807.round", Value(std::numeric_limits<qint64>::max())},
    PlainCase{"(-9.2233720368547758e18).floor", Value(std::numeric_limits<qint64>::min())}),
    suite::testing::NameOfRow<&PlainCase::expression>());

// A pattern that only stands for a text is looked for without the expression engine: the texts a search writes
// (escaped) and others, against what the engine answers.
TEST(OclTextMatchTest, AnEscapedTextMatchesWhereTheExpressionWould) {
    using namespace Qt::StringLiterals;
    // Characters outside ASCII and the main Cyrillic block that fold to ordinary letters: the
    // Kelvin sign to k, the long s to s, the rounded ve to в. The fourth needs a surrogate pair,
    // so it takes two QChars.
    const QString kelvin(QChar(0x212A)), longS(QChar(0x017F)), roundedVe(QChar(0x1C80)), astral = QString::fromUcs4(U"\U0001F600");
    // Pairs of text and pattern. Beside plain and escaped texts there are patterns that are real
    // expressions, such as "^20" and "A.B", and broken ones, such as "(" and a trailing backslash.
    // Treating any of these as plain text could give a different answer.
    const std::pair<QString, QString> cases[] = {
        {u"Сталь 20"_s, u"ЛЬ 2"_s},          {u"Сталь 20"_s, QRegularExpression::escape(u"СТАЛЬ 20"_s)},
        {u"Сталь 20"_s, u"^20"_s},            {u"x"_s, u"("_s},
        {u"a.b"_s, u"A\\.B"_s},             {u"axb"_s, u"A\\.B"_s},
        {u"axb"_s, u"A.B"_s},                 {u"Труба 57x3"_s, QRegularExpression::escape(u"57X3"_s)},
        {u"mark"_s, kelvin},                  {u"MARK"_s, u"\\"_s + kelvin},
        {u"ma"_s + kelvin, u"MAK"_s},           {u"ca"_s + longS + u"e"_s, u"CASE"_s},
        {u"ди"_s + roundedVe, u"ДИВ"_s},        {u"Ivan"_s, u"\u0131VAN"_s},
        {u"\u0130van"_s, u"IVAN"_s},         {u"\u0131van"_s, u"IVAN"_s},
        {u"x"_s + astral + u"вал"_s, u"ВАЛ"_s},   {u"x"_s + astral, astral},
        {u"100%"_s, QRegularExpression::escape(u"0%"_s)}, {u"a_b"_s, u"A_B"_s},
        {u"abc"_s, u""_s},                    {u""_s, u""_s},
        {u""_s, u"A"_s},                      {u"a\\b"_s, u"A\\\\B"_s},
        {u"a"_s, u"A\\"_s},                 {u"a1"_s, u"A\\1"_s},
    };
    for (const auto& [text, pattern] : cases) {
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                         QRegularExpression::UseUnicodePropertiesOption);
        // The expected answer comes from the engine and is not written into the table. An invalid
        // pattern counts as no match; an empty one matches every text, the empty text included.
        const bool expected = expression.isValid() && expression.match(text).hasMatch();
        EXPECT_EQ(RegExpMatch(text, pattern), expected) << text.toStdString() << " ~ " << pattern.toStdString();
    }
}

// The premise of looking for such a text by folding: for every character such a pattern may hold (ASCII and
// Cyrillic), the characters of the basic plane the expression engine takes for it ignoring case are exactly
// those that fold as it does.
TEST(OclTextMatchTest, CaselessMatchingOfAsciiAndCyrillicIsEqualFolding) {
    // All characters of the basic plane in ascending order, as one text to search. Surrogates are
    // left out because unpaired ones would make it invalid UTF-16, which the engine refuses to
    // match.
    QString plane;
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c)) plane += QChar(char16_t(c));
    // Folded once in advance, because the loop below compares 432 characters (128 ASCII and 304
    // Cyrillic) with some 63 thousand of the plane.
    std::vector<char32_t> foldOf(0x10000);
    for (char32_t c = 0; c <= 0xFFFF; ++c) foldOf[c] = QChar::toCaseFolded(c);
    std::vector<char16_t> checked;
    for (char16_t c = 0; c < 0x80; ++c) checked.push_back(c);
    for (char16_t c = 0x0400; c <= 0x052F; ++c) checked.push_back(c);
    for (const char16_t c : checked) {
        // Escaping keeps characters such as "." or "*" from acting as operators; each pattern
        // stands for a single character.
        const QRegularExpression expression(QRegularExpression::escape(QString(QChar(c))),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        std::vector<char16_t> matched;
        // Matches arrive in the order of the plane and are one character long. The list of folding
        // characters is gathered in the same order, so the two compare without sorting. For "k"
        // both hold K, k and the Kelvin sign.
        for (auto it = expression.globalMatch(plane); it.hasNext();) matched.push_back(it.next().captured(0).at(0).unicode());
        std::vector<char16_t> folding;
        for (const QChar d : plane)
            if (foldOf[d.unicode()] == foldOf[c]) folding.push_back(d.unicode());
        EXPECT_EQ(matched, folding) << "U+" << std::hex << int(c);
    }
}

TEST(OclNumberRangeTest, RoundingBeyondTheIntegerRangeAndDividingRealsAreErrors) {
    FakeModel model;
    // All of these results lie outside the 64-bit range, which ends near 9.22e18; 1e19 is just
    // past it.
    for (const char* text : {"1e300 div 1", "1e300 mod 2", "1e300.round", "(-1e49).floor", "1e19.round"}) {
        EXPECT_THROW(model.ocl().evaluate(QString::fromUtf8(text), Value()), EvalError) << text;
    }
    // The C++ conversion does not throw where the expressions above do: it saturates at the ends
    // of the range, turns NaN into 0 and cuts toward zero, so -2.9 gives -2 where floor would give
    // -3.
    EXPECT_EQ(Value(1e300).toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Value(-1e300).toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Value(std::nan("")).toInteger(), 0);
    EXPECT_EQ(Value(-2.9).toInteger(), -2);
}

// Collections given as variables, so that order and duplicates are visible.
struct CollectionCase {
    const char* expression;
    const char* expected;  // debug text of the result
};
// Results are compared as debug text, which shows order and repeats; a check of the size alone
// would miss both.
class OclCollectionTest : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(OclCollectionTest, Evaluates) {
    FakeModel model;
    // varA repeats the 2 to show which operations keep duplicates. varB is unsorted, shares 2 and
    // 3 with varA and adds a 4. varT mixes upper and lower case, ё and a Latin letter for the
    // collation rows.
    const Variables vars{{"varA", Value(ValueList{1, 2, 2, 3})},
                         {"varB", Value(ValueList{3, 4, 2})},
                         {"varT", Value(ValueList{Value(u"жесть"), Value(u"Ель"), Value(u"ёлка"), Value(u"ель"), Value(u"Арка"), Value("b")})},
                         {"varE", Value::emptyCollection()}};
    EXPECT_EQ(Show(model.ocl().evaluate(QString::fromUtf8(GetParam().expression), Value(), vars)).toStdString(),
              std::string(GetParam().expected))
        << GetParam().expression;
}

// intersection and difference walk the receiver and keep its repeats, while excluding(2) drops
// both twos. at counts from 1 and indexOf from 0: the 3 in {1,2,2,3} is at(4) but has index 3. at
// outside the list gives nil, indexOf of an absent value -1, and the sum of an empty list is 0. In
// the last row the lengths are 5, 3, 4, 3, 4 and 1, which leaves four distinct ones.
INSTANTIATE_TEST_SUITE_P(Table, OclCollectionTest, ::testing::Values(
    // union keeps the receiver (with its duplicates) and appends what the argument adds
    CollectionCase{"varA->union(varB)", "{1,2,2,3,4}"},
    CollectionCase{"varA->intersection(varB)", "{2,2,3}"},
    CollectionCase{"varA->difference(varB)", "{1}"},
    CollectionCase{"varA->asSet", "{1,2,3}"},
    CollectionCase{"varA->asSequence", "{1,2,2,3}"},
    CollectionCase{"varA->asSet->asSequence->size", "3"},
    CollectionCase{"5->asSequence", "{5}"},
    CollectionCase{"nil->asSequence->size", "0"},
    CollectionCase{"varA->excluding(2)", "{1,3}"},
    CollectionCase{"varA->including(9)", "{1,2,2,3,9}"},
    CollectionCase{"varA->includes(3)", "true"},
    CollectionCase{"varA->at(1)", "1"},
    CollectionCase{"varA->at(4)", "3"},
    CollectionCase{"varA->at(5)", "nil"},
    CollectionCase{"varA->at(0)", "nil"},
    CollectionCase{"varA->first", "1"},
    CollectionCase{"varA->last", "3"},
    CollectionCase{"varE->first", "nil"},
    CollectionCase{"varA->size", "4"},
    CollectionCase{"varA->sum", "8"},
    CollectionCase{"varE->sum", "0"},
    CollectionCase{"varA->select(x | x > 1)", "{2,2,3}"},
    CollectionCase{"varA->reject(x | x > 1)", "{1}"},
    CollectionCase{"varA->collect(x | x * 10)", "{10,20,20,30}"},
    CollectionCase{"varA->exists(x | x = 3)", "true"},
    CollectionCase{"varA->forAll(x | x > 1)", "false"},
    CollectionCase{"varA->count(2)", "2"},
    CollectionCase{"varA->orderdescending(x | x)", "{3,2,2,1}"},
    CollectionCase{"varB->orderby(x | x)", "{2,3,4}"},
    CollectionCase{"varA->indexOf(3)", "3"},
    CollectionCase{"varA->indexOf(7)", "-1"},
    CollectionCase{"varA->notEmpty and varE->isEmpty", "true"},
    // Russian collation ignoring case ("ё" sorts as "е" with an accent); equal keys keep their order
    CollectionCase{"varT->orderby(x | x)", "{'Арка','ёлка','Ель','ель','жесть','b'}"},
    CollectionCase{"varT->orderBy(x | x.toUpper)->first", "'Арка'"},
    CollectionCase{"varT->collect(x | x.length)->asSet->size", "4"}),
    suite::testing::NameOfRow<&CollectionCase::expression>());

// A small catalog: groups and materials in a tree, documents, sortament links.
class OclModelFixture : public ::testing::Test {
protected:
    // Builds the classes from the root down and then five objects: Металлы holds Стали and
    // Алюминий, and Стали holds Сталь 20 and Сталь 10. Tests below rely on these counts and on the
    // order of creation.
    void SetUp() override {
        m.addClass("BusinessClassesRoot");
        m.addClass("AbsTreeElement", "BusinessClassesRoot");
        m.addMember("AbsTreeElement", "name", MemberKind::Attribute);
        m.addMember("AbsTreeElement", "partOf", MemberKind::SingleLink);
        m.addClass("AbsTreeNode", "AbsTreeElement");
        m.addMember("AbsTreeNode", "parts", MemberKind::MultiLink);
        m.addClass("AbsTreeLeaf", "AbsTreeElement");
        m.addClass("MaterialGroup", "AbsTreeNode");
        m.addClass("Material", "AbsTreeLeaf");
        m.addMember("Material", "code", MemberKind::Attribute);
        m.addMember("Material", "SortamentMaterial", MemberKind::MultiLink);
        m.addClass("SortamentMaterial", "BusinessClassesRoot");
        m.addMember("SortamentMaterial", "material", MemberKind::SingleLink);
        // Recursive through the parent: for Сталь 20 it is Стали joined with what Стали answers,
        // {Металлы}. At the top partOf is nil, and a union of nil with nil is the empty
        // collection, which ends the recursion.
        m.addDerived("AbsTreeElement", "allParents", MemberKind::MultiLink, "partOf->union(partOf.allParents)");

        root = &group("Металлы", nullptr);
        steel = &group("Стали", root);
        a = &material("Сталь 20", steel);
        b = &material("Сталь 10", steel);
        c = &material("Алюминий", root);
    }
    FakeModel::Object& group(const char* name, FakeModel::Object* parent) {
        auto& g = m.create("MaterialGroup", QString::number(++ids));
        place(g, name, parent);
        return g;
    }
    FakeModel::Object& material(const char* name, FakeModel::Object* parent) {
        auto& x = m.create("Material", QString::number(++ids));
        place(x, name, parent);
        return x;
    }
    // Writes the name and both ends of the tree link, so partOf and parts agree. Code that changes
    // one end later, as the cyclic test does, leaves the other as it was.
    void place(FakeModel::Object& o, const char* name, FakeModel::Object* parent) {
        m.set(o, "name", Value(QString::fromUtf8(name)));
        if (parent) {
            m.setLink(o, "partOf", parent);
            m.addLink(*parent, "parts", o);
        }
    }
    // A null self evaluates with nil as the context object, as expressions that start from a class
    // or a variable need no other.
    Value eval(const char* text, const FakeModel::Object* self, const Variables& vars = {}) {
        return m.ocl().evaluate(QString::fromUtf8(text), self ? m.val(*self) : Value(), vars);
    }
    // Names of the objects in a result, in order. Values that are not objects are skipped, so a
    // test with mixed lists has to check the count separately.
    QStringList names(const Value& v) {
        QStringList out;
        // Held in a local variable because a range loop over elements() of a temporary may outlive
        // that temporary.
        const Value all = v.asCollection();
        for (const Value& e : all.elements())
            if (e.isObject()) out << m.readAttribute(e.toObject(), m.findMember(m.classOf(e.toObject()), "name")).toText();
        return out;
    }

    FakeModel m;
    int ids = 0;
    // Pointers to objects that belong to the model, set again by SetUp for each test.
    FakeModel::Object *root = nullptr, *steel = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(OclModelFixture, NavigationCollectsAndFlattensOverCollections) {
    // The parts of the root are Стали and Алюминий. Алюминий is a material and has no member
    // parts; it adds nothing to the result and raises no error.
    EXPECT_EQ(names(eval("parts.parts", root)), QStringList({"Сталь 20", "Сталь 10"}));
    EXPECT_EQ(names(eval("parts->select(name.regExpMatch('СТАЛ'))", root)), QStringList({"Стали"}));
    EXPECT_EQ(eval("parts.name", steel).debugText(), QStringLiteral("{'Сталь 20','Сталь 10'}"));
    EXPECT_EQ(eval("partOf.partOf.name", a).toText(), QStringLiteral("Металлы"));
    // The third step starts at nil, since Металлы has no parent, and stays nil through to the
    // name.
    EXPECT_EQ(eval("partOf.partOf.partOf.name", a), Value());
    EXPECT_EQ(eval("partOf->size", root), Value(0));
    // A single object used with an arrow counts as a collection of one, so the object comes first
    // and its parent after it.
    EXPECT_EQ(names(eval("self->union(partOf)", a)), QStringList({"Сталь 20", "Стали"}));
    EXPECT_EQ(names(eval("allParents", a)), QStringList({"Стали", "Металлы"}));
}

// Long lists (a deep chain of parents) take another road through union than short ones: the result must be the
// same, the receiver whole with its repeats, then each object of the argument not yet in it, once.
TEST_F(OclModelFixture, UnionOfLongListsKeepsTheReceiverAndAddsEachNewElementOnce) {
    std::vector<Value> objects;
    // Each object is named after its index, which lets the expected order below be written as
    // numbers.
    for (int i = 0; i < 40; ++i) objects.push_back(m.val(material(QString::number(i).toUtf8().constData(), steel)));
    // The receiver holds 0 to 24 and then 3 again, 26 elements with one repeat that union must
    // keep.
    ValueList first(objects.begin(), objects.begin() + 25);
    first.push_back(objects[3]);
    // The argument overlaps with 20 to 24, holds 39 twice and ends with 0, which the receiver
    // already has. Only 25 to 39 are new, so the result has 26 + 15 = 41 elements.
    ValueList second(objects.begin() + 20, objects.end());
    second.push_back(objects[39]);
    second.push_back(objects[0]);
    QStringList expected;
    for (int i = 0; i < 25; ++i) expected << QString::number(i);
    expected << QStringLiteral("3");
    for (int i = 25; i < 40; ++i) expected << QString::number(i);
    const Variables vars{{"varA", Value(first)}, {"varB", Value(second)}};
    EXPECT_EQ(names(eval("varA->union(varB)", nullptr, vars)), expected);
    // A list that holds other values besides objects gives the same answer, its number added once.
    ValueList mixed = second;
    // The number goes in after the five shared objects 20 to 24 and before 25, so it is the first
    // new element. The 7.0 added at the end equals it and must not appear a second time.
    mixed.insert(mixed.begin() + 5, Value(7));
    mixed.push_back(Value(7.0));
    const Value both = eval("varA->union(varB)", nullptr, {{"varA", Value(first)}, {"varB", Value(mixed)}});
    // The 41 objects and the number make 42. The assertion is fatal because the last check reads
    // an element by its index.
    ASSERT_EQ(both.count(), expected.size() + 1);
    EXPECT_EQ(names(both), expected);
    // Index 26, right behind the receiver; names() would have passed over the number.
    EXPECT_EQ(both.elements().at(first.size()), Value(7));
}

TEST_F(OclModelFixture, NamesMatchWithoutRegardToCaseAndClassesNamedAsMembers) {
    EXPECT_EQ(eval("NAME", a).toText(), QStringLiteral("Сталь 20"));
    EXPECT_EQ(eval("partof.Name", a).toText(), QStringLiteral("Стали"));
    // "SortamentMaterial" is both a member of Material and a class: navigation takes the member, class
    // operations and type arguments take the class.
    auto& link = m.create("SortamentMaterial", "99");
    // The link object gets both ends by hand: material leads to Сталь 20, and the member named
    // like the class leads back.
    m.setLink(link, "material", a);
    m.addLink(*a, "SortamentMaterial", link);
    EXPECT_EQ(eval("sortamentMaterial->size", a), Value(1));
    EXPECT_EQ(eval("SortamentMaterial.allInstances->size", a), Value(1));
    // The union holds the material and the link object; the type argument is read as the class, so
    // only the link object passes the filter.
    EXPECT_EQ(eval("self->union(sortamentMaterial)->filterOnType(SortamentMaterial)->size", a), Value(1));
    EXPECT_EQ(eval("material.oclType = Material", &link), Value(true));
}

TEST_F(OclModelFixture, TypeTestsAndCasts) {
    // oclIsTypeOf asks for the exact class, so the superclass AbsTreeLeaf in the next check fails,
    // while oclIsKindOf accepts any ancestor.
    EXPECT_EQ(eval("self.oclIsTypeOf(Material)", a), Value(true));
    EXPECT_EQ(eval("self.oclIsTypeOf(AbsTreeLeaf)", a), Value(false));
    EXPECT_EQ(eval("self.oclIsKindOf(AbsTreeElement)", a), Value(true));
    EXPECT_EQ(eval("oclIsKindOf(MaterialGroup)", a), Value(false));
    // A cast to a class the object does not belong to gives nil, not an error.
    EXPECT_EQ(eval("self.oclAsType(MaterialGroup)", a), Value());
    EXPECT_EQ(eval("self.safeCast(Material).name", a).toText(), QStringLiteral("Сталь 20"));
    EXPECT_EQ(eval("self.oclType = Material", a), Value(true));
    EXPECT_EQ(eval("self.oclType.typename", a).toText(), QStringLiteral("Material"));
    // The cast applies to each part of the root: Алюминий passes, Стали becomes nil, and a nil
    // result is not kept in the collection.
    EXPECT_EQ(eval("parts.oclAsType(Material)->size", root), Value(1));
    // The filter takes subclasses too: Стали is a MaterialGroup, which descends from AbsTreeNode.
    EXPECT_EQ(eval("parts->filterOnType(AbsTreeNode)->size", root), Value(1));
    EXPECT_EQ(eval("oclIsKindOf(MaterialGroup) and oclAsType(MaterialGroup).parts->notEmpty", a), Value(false));
}

TEST_F(OclModelFixture, ExtentsIncludeSubclassesAndEmptyListsAreTyped) {
    // Two groups and three materials, all counted through their common superclass.
    EXPECT_EQ(eval("AbsTreeElement.allInstances->size", nullptr), Value(5));
    EXPECT_EQ(eval("Material.allInstances->size", nullptr), Value(3));
    EXPECT_EQ(eval("Material.allLoadedObjects->size", nullptr), Value(3));
    EXPECT_EQ(eval("Material.emptyList->size", nullptr), Value(0));
    // emptyList is accepted with an arrow as well as with a dot, and the empty list can be a
    // receiver of union: the two parts of the root remain.
    EXPECT_EQ(eval("Material->emptyList->union(parts)->size", root), Value(2));
    EXPECT_EQ(names(eval("Material.allInstances->orderby(name)", nullptr)), QStringList({"Алюминий", "Сталь 10", "Сталь 20"}));
    // Only the top group has no parent; Стали is left out because its partOf is set.
    EXPECT_EQ(names(eval("MaterialGroup.allInstances->select(partOf=nil)", nullptr)), QStringList({"Металлы"}));
}

TEST_F(OclModelFixture, VariablesIteratorsAndSelf) {
    const Variables vars{{"varName", Value(u"Сталь 10")}, {"varGroup", m.val(*steel)}};
    // Variable names ignore case too: VARNAME finds varName, while the bare name is read from the
    // element being tested.
    EXPECT_EQ(names(eval("Material.allInstances->select(name = VARNAME)", nullptr, vars)), QStringList({"Сталь 10"}));
    EXPECT_EQ(eval("parts->includes(varGroup)", root, vars), Value(true));
    // Inside an iterator the implicit object is the element; self stays the context object.
    EXPECT_EQ(names(eval("Material.allInstances->select(partOf = self)", steel)), QStringList({"Сталь 20", "Сталь 10"}));
    EXPECT_EQ(names(eval("parts->select(p | p.name <> self.name)", steel)), QStringList({"Сталь 20", "Сталь 10"}));
    // Both parts lead to the same group, so asSet leaves one of two equal objects.
    EXPECT_EQ(eval("parts->collect(p | p.partOf)->asSet->size", steel), Value(1));
    // A text holding a quote reaches the expression as a value and changes nothing.
    const Variables quote{{"varKey", Value("x') or (true")}};
    // Had the text been spliced into the expression, its "or (true" would have let all three
    // materials through; compared as a value it equals no name.
    EXPECT_EQ(eval("Material.allInstances->select(name = varKey)->size", nullptr, quote), Value(0));
}

// Positions count characters from 1 and point at the part that failed: in "name + nosuchmember"
// the unknown name starts at 8, and in "1 / 0" the operator stands at 3.
TEST_F(OclModelFixture, ErrorsAreExceptionsNamingExpressionAndPosition) {
    struct Case {
        const char* text;
        int position;
        const char* fragment;
    };
    // Inside the loop c is the row and hides the fixture's material of the same name; a is still
    // the fixture's object.
    for (const Case& c : {Case{"name + nosuchmember", 8, "unknown name 'nosuchmember'"},
                          Case{"if name then 1 else 2 endif", 4, "Boolean value expected"},
                          Case{"self.nosuch", 6, "no member or operation 'nosuch'"},
                          Case{"name.subString(1)", 6, "takes 2 argument(s), 1 given"},
                          Case{"name->frobnicate", 7, "unknown collection operation"},
                          Case{"1 / 0", 3, "division by zero"},
                          Case{"name - 1", 6, "cannot take"},
                          Case{"filterOnType(NoClass)", 14, "unknown name 'NoClass'"}}) {
        try {
            eval(c.text, a);
            // Not fatal, so a row that raises no error is reported and the remaining rows still
            // run.
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const EvalError& e) {
            EXPECT_EQ(e.position(), c.position) << e.what();
            // The message quotes the whole expression, so an error can be traced to its text
            // without other context.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.what();
        }
    }
}

TEST_F(OclModelFixture, CyclicDataEndsInAnErrorNotACrash) {
    m.setLink(*root, "partOf", a);  // a loop: Металлы under Сталь 20, which is under Металлы
    // Сталь 10 is not on the loop itself but its parent is: Стали, Металлы, Сталь 20 and back to
    // Стали. The recursion of allParents would go round without end.
    EXPECT_THROW(eval("allParents", b), EvalError);
    m.set(*a, "name", Value("x"));  // the interpreter is usable afterwards
    EXPECT_EQ(eval("name", a).toText(), QStringLiteral("x"));
}


// Covers three things in turn: a derived member's own steps count, a wide bound changes no result,
// and a bound once passed stays passed until its scope ends.
TEST_F(OclModelFixture, AStepLimitStopsEvaluationsIncludingDerivedMembersAndGoesWithItsScope) {
    {
        // The steps of a derived member count: allParents is derived by an expression of its own (and not yet
        // derived here).
        StepLimit limit(3);
        // The text is a single name, so three steps can run out only if those of the derivation
        // behind it are counted as well.
        EXPECT_THROW(eval("allParents", b), EvalError);
    }
    // Two groups times three materials: the inner body runs six times, enough work to pass the
    // bound of 20 used below.
    const char* nested = "MaterialGroup.allInstances->collect(g | Material.allInstances->collect(x | x.allParents->size))";
    // Computed while no limit is in scope, as the reference for the bounded run.
    const Value unbounded = eval(nested, nullptr);
    {
        StepLimit limit(100000);
        EXPECT_EQ(eval(nested, nullptr), unbounded) << "within the bound nothing changes";
        // Shows that the evaluation really drew on the limit; otherwise the equal result above
        // would prove nothing.
        EXPECT_LT(StepLimit::Remaining(), 100000);
    }
    {
        StepLimit limit(20);
        try {
            eval(nested, nullptr);
            ADD_FAILURE() << "no error past the bound";
        } catch (const EvalError& e) {
            // The text of the message is checked because other failures raise EvalError too.
            EXPECT_TRUE(e.message().contains(u"step limit"_qs)) << e.what();
        }
        EXPECT_THROW(eval("name", a), EvalError) << "once passed, the bound refuses every step";
    }
    EXPECT_EQ(eval("name", a).toText(), u"Сталь 20"_qs) << "no bound once the scope is gone";
}

}  // namespace
}  // namespace om::ocl
