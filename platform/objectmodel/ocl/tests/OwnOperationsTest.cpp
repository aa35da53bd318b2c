/*
 * Evaluates the operations that this program adds to the expression language, using the
 * interpreter of a fake model. A table covers the operations that work on plain values and lists.
 * Separate tests cover those that depend on functions set in the environment, such as translation
 * and the decimal separator, or on the state and identity of an object. The order of registration
 * and the comma text helper are checked directly.
 */
#include "platform/objectmodel/ocl/OwnOperations.h"
#include "FakeModel.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

namespace om::ocl {
namespace {

using testing::FakeModel;

// One row of the table below: the text to evaluate and the value it must give. The expression also
// serves as the name of the test case.
struct OwnCase {
    const char* expression;
    Value expected;
};
class OclOwnOperationTest : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OclOwnOperationTest, Evaluates) {
    FakeModel model;
    // Lists are passed in as variables. varOneEmpty holds one empty text and varE holds nothing,
    // and asCommaList has to tell them apart: two quotes for the first, an empty text for the
    // second.
    const Variables vars{{"varClasses", Value(ValueList{Value("Material"), Value("SortamentEx")})},
                         {"varTexts", Value(ValueList{Value("a"), Value("b c"), Value("d\"e")})},
                         {"varOneEmpty", Value(ValueList{Value("")})},
                         {"varE", Value::emptyCollection()}};
    const Value v = model.ocl().evaluate(QString::fromUtf8(GetParam().expression), Value(), vars);
    // Both sides are compared by their debug text, which also makes a failing row readable.
    EXPECT_EQ(v.debugText(), GetParam().expected.debugText()) << GetParam().expression;
}

// strToIntDef accepts a leading space but gives the default for a trailing one, for empty text and
// for a number out of range. flagged tests bits: 6 is 4 + 2, so 4 is set and 1 is not.
// indexofString ignores case but compares whole texts, so 'Sortament' does not match 'SortamentEx'
// and gives -1.
INSTANTIATE_TEST_SUITE_P(Table, OclOwnOperationTest, ::testing::Values(
    OwnCase{"'12'.strToIntDef(0)", Value(12)},
    OwnCase{"'1x'.strToIntDef(7)", Value(7)},
    OwnCase{"'-5'.strToIntDef(0)", Value(-5)},
    OwnCase{"''.strToIntDef(3)", Value(3)},
    OwnCase{"' 12'.strToIntDef(3)", Value(12)},
    OwnCase{"'12 '.strToIntDef(3)", Value(3)},
    OwnCase{"'99999999999999999999'.strToIntDef(3)", Value(3)},
    OwnCase{"6.flagged(4)", Value(true)},
    OwnCase{"6.flagged(1)", Value(false)},
    OwnCase{"varClasses->indexofString('MATERIAL')", Value(0)},
    OwnCase{"varClasses->indexOfString('SortamentEx') >= 0", Value(true)},
    OwnCase{"varClasses->indexofString('Sortament')", Value(-1)},
    OwnCase{"varClasses->indexOf('SortamentEx')", Value(1)},
    OwnCase{"varTexts->asCommaList(1)", Value("a,\"b c\",\"d\"\"e\"")},
    OwnCase{"varOneEmpty->asCommaList(1)", Value("\"\"")},
    OwnCase{"varE->asCommaList(1)", Value("")},
    OwnCase{"'\t a b \n'.trim", Value("a b")},
    OwnCase{"'Материал'.translate", Value(u"Материал")}),
    suite::testing::NameOfRow<&OwnCase::expression>());

TEST(OclOwnOperationsTest, RegisteredInTheirOrderAmongTheStandardOnes) {
    OperationRegistry registry;
    RegisterOwnOperations(registry);
    // The whole list is compared, order included, so an operation that is added, renamed or moved
    // has to be changed here too.
    EXPECT_EQ(registry.names(), QStringList({"innerBoldID", "strToIntDef", "trim", "asCommaList", "indexOf", "indexofString",
                                             "addrAsInteger", "boldObjectIsNew", "flagged", "translate", "persistenceState"}));
}

TEST(OclOwnOperationsTest, TranslateAsksTheLocalizerInItsSection) {
    FakeModel model;
    QString section;
    // Keeps the section it was asked for and returns an empty text for anything it does not know,
    // which the operation must answer with the original text.
    model.ocl().environment().translate = [&](const QString& s, const QString& text) {
        section = s;
        return text == u"Материал" ? QStringLiteral("Material") : QString();
    };
    EXPECT_EQ(model.ocl().evaluate("'Материал'.translate", Value()).toText(), QStringLiteral("Material"));
    EXPECT_EQ(section, QStringLiteral("OCLadds"));
    EXPECT_EQ(model.ocl().evaluate("'Нет перевода'.translate", Value()).toText(), QStringLiteral("Нет перевода"));
}

TEST(OclEnvironmentTest, RealsBecomeTextWithTheProgramsSeparator) {
    FakeModel model;
    QChar separator = u',';
    // The separator is captured by reference, so changing the variable later shows whether the
    // function is asked at each conversion or its answer was kept.
    model.ocl().environment().decimalSeparator = [&] { return separator; };
    EXPECT_EQ(model.ocl().evaluate("(7/2).asString", Value()).toText(), QStringLiteral("3,5"));
    separator = u'.';
    // Division of two integers gives a real, 3.5, while 2.0 is written as "2" with no separator at
    // all.
    EXPECT_EQ(model.ocl().evaluate("(7/2).asString + ' .. ' + 2.0.asString", Value()).toText(), QStringLiteral("3.5 .. 2"));
}

// One class with one integer-like attribute is enough here, since the operations under test read
// the object's state and identity, not its members.
class OclObjectOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.addClass("BusinessClassesRoot");
        m.addMember("BusinessClassesRoot", "tmpOptions", MemberKind::Attribute);
    }
    // Evaluates with the given object as self, so an operation may be written with or without
    // "self." in front.
    Value eval(const char* text, const FakeModel::Object& self) { return m.ocl().evaluate(QString::fromUtf8(text), m.val(self)); }
    FakeModel m;
};

TEST_F(OclObjectOperationsTest, NewSavedAndTransientObjects) {
    auto& fresh = m.create("BusinessClassesRoot");
    EXPECT_EQ(eval("persistenceState", fresh).toText(), QStringLiteral("bvpsModified"));
    EXPECT_EQ(eval("boldObjectIsNew", fresh), Value(true));
    // The database id makes this object count as saved; the one above was created without an id
    // and counts as new.
    auto& saved = m.create("BusinessClassesRoot", "42");
    EXPECT_EQ(eval("self.persistenceState", saved).toText(), QStringLiteral("bvpsCurrent"));
    EXPECT_EQ(eval("self.boldObjectIsNew", saved), Value(false));
    EXPECT_EQ(eval("innerBoldID", saved), Value(42));
    saved.state = PersistenceState::Invalid;
    EXPECT_EQ(eval("persistenceState", saved).toText(), QStringLiteral("bvpsInvalid"));
    // A transient object counts as new even though it still has the database id 42.
    saved.state = PersistenceState::Transient;
    EXPECT_EQ(eval("persistenceState", saved).toText(), QStringLiteral("bvpsTransient"));
    EXPECT_EQ(eval("boldObjectIsNew", saved), Value(true));
    // A state without a name of its own gives an empty text and no error.
    saved.state = PersistenceState::Other;
    EXPECT_EQ(eval("persistenceState", saved).toText(), QString());
}

TEST_F(OclObjectOperationsTest, IdentityNumbersAndIdentifiers) {
    auto& x = m.create("BusinessClassesRoot", "7");
    auto& y = m.create("BusinessClassesRoot", "8");
    // The number is the same one that "M" keys are built from, and it differs between objects.
    EXPECT_EQ(eval("addrAsInteger", x), Value(x.identity));
    EXPECT_NE(eval("addrAsInteger", x), eval("addrAsInteger", y));
    // An unsaved object has an identifier of its own (a negative number) until it is saved.
    auto& fresh = m.create("BusinessClassesRoot");
    EXPECT_LT(eval("innerBoldID", fresh).toInteger(), 0);
    // An identifier that is not a decimal number raises the conversion error into the evaluation.
    auto& odd = m.create("BusinessClassesRoot", "V12AB");
    // Written as try and catch because the message matters as well as the type: it must quote the
    // identifier that could not be converted.
    try {
        eval("innerBoldID", odd);
        FAIL();
    } catch (const EvalError& e) {
        EXPECT_TRUE(e.message().contains("'V12AB' is not a valid integer value")) << e.what();
    }
    m.set(x, "tmpOptions", Value(8));
    EXPECT_EQ(eval("tmpOptions.flagged(8)", x), Value(true));
}

TEST(OclCommaTextTest, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(CommaText({"a", "b c", "d\"e"}), QStringLiteral("a,\"b c\",\"d\"\"e\""));
    // Within a longer list an empty text is simply nothing after the comma, so the result ends in
    // one. A comma or a tab inside a text forces quotes, as a space does.
    EXPECT_EQ(CommaText({"x,y", "tab\there", ""}), QStringLiteral("\"x,y\",\"tab\there\","));
    EXPECT_EQ(CommaText({}), QString());
}

}  // namespace
}  // namespace om::ocl
