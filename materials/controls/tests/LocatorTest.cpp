/*
 * Checks the search locator at three levels: the text of its filter expression, the result of that
 * expression on live objects, and the widget with its keys and buttons. TextChanged turns the
 * typed text into the value, Expression wraps the base expression in a select whose condition
 * depends on the search kind, and ArgumentVariables carries the value to the interpreter beside
 * the text. The widget tests count the callbacks of the logic object, so a key press is judged by
 * whether it searched, cancelled or reported a new value.
 */
#include "materials/controls/Locator.h"
#include "TypoModel.h"
#include "platform/testing/CaseName.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace materials {
namespace {

// The base expression reads typoSizeValue, which is enough for tests of the text alone. A test
// that evaluates the expression puts TypoSize.allInstances in its place.
TlxLocatorLogic TypoLocator(TlxLocatorMethod method, bool active = true) {
    TlxLocatorLogic logic;
    logic.SetAttribute(QStringLiteral("itemValue"));
    logic.SetArgument(QStringLiteral("varArgument"));
    logic.SetBaseExpression(QStringLiteral("typoSizeValue->orderby(itemOrder)"));
    logic.SetMethod(method);
    logic.SetActive(active);
    return logic;
}

struct LocatorExpressionCase {
    TlxLocatorMethod method;
    bool active;
    const char* expression;
};
class ControlsLocatorExpression : public ::testing::TestWithParam<LocatorExpressionCase> {};

// An idle locator still has its select, with true as the condition, so the whole base list passes
// through it.
TEST_P(ControlsLocatorExpression, ConditionFollowsTheSearchKindAndNamesTheArgumentVariable) {
    EXPECT_EQ(TypoLocator(GetParam().method, GetParam().active).Expression(), QString::fromUtf8(GetParam().expression));
}
INSTANTIATE_TEST_SUITE_P(
    Table, ControlsLocatorExpression,
    ::testing::Values(
        LocatorExpressionCase{lmContain, false, "typoSizeValue->orderby(itemOrder)->select(true)"},
        LocatorExpressionCase{lmContain, true,
                              "typoSizeValue->orderby(itemOrder)->select(itemValue.regExpMatch(varArgument))"},
        LocatorExpressionCase{lmBeginFrom, true,
                              "typoSizeValue->orderby(itemOrder)->select(itemValue.subString(1,varArgument.length)"
                              ".toUpper=varArgument)"},
        LocatorExpressionCase{lmFullHit, true,
                              "typoSizeValue->orderby(itemOrder)->select(itemValue.toUpper=varArgument)"},
        LocatorExpressionCase{lmSQLLike, true,
                              "typoSizeValue->orderby(itemOrder)->select(itemValue.sqlLikeCaseInsensitive(varArgument))"}),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param.active ? "active" : "idle"); });

struct LocatorValueCase {
    TlxLocatorMethod method;
    const char* typed;
    const char* value;
};
class ControlsLocatorValue : public ::testing::TestWithParam<LocatorValueCase> {};

// In a LIKE pattern a blank is a character to be matched, so trimming would change what is found.
// The other kinds tried here drop the outer blanks and leave * and ? as typed.
TEST_P(ControlsLocatorValue, SqlLikeKeepsBlanksAndMapsWildcardsOthersTrim) {
    TlxLocatorLogic logic = TypoLocator(GetParam().method);
    logic.TextChanged(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(logic.Value(), QString::fromUtf8(GetParam().value));
}
INSTANTIATE_TEST_SUITE_P(Table, ControlsLocatorValue,
                         ::testing::Values(LocatorValueCase{lmSQLLike, " a*b?c ", " a%b_c "},
                                           LocatorValueCase{lmContain, " a*b?c ", "a*b?c"},
                                           LocatorValueCase{lmFullHit, "   ", ""}),
    suite::testing::NameOfRow<&LocatorValueCase::typed>());

// The typed value reaches the expression as a variable: a quote in it cannot change what the expression does.
TEST(ControlsLocatorEvaluation, ArgumentIsPassedAsAVariableNotFormattedIntoTheText) {
    testing::TypoWorld world;
    ASSERT_TRUE(world.errors.isEmpty()) << world.errors.join(u'\n').toStdString();
    // The second argument is the itemOrder the list is sorted by; the orders 2, 1, 3 differ from
    // the order of adding, so the sorting takes part in the result.
    world.AddTypo(QStringLiteral("10'X"), 2);
    world.AddTypo(QStringLiteral("20"), 1);
    world.AddTypo(QStringLiteral("110'Y"), 3);
    TlxLocatorLogic logic = TypoLocator(lmContain);
    logic.SetBaseExpression(QStringLiteral("TypoSize.allInstances->orderby(itemOrder)"));
    logic.TextChanged(QStringLiteral("0'"));
    // The typed quote is absent because the text names the variable and does not contain its
    // value.
    EXPECT_FALSE(logic.ListExpression().contains(u'\''));
    // The context value is empty: the expression starts from allInstances and needs no object to
    // begin with.
    const om::ocl::Value found =
        world.ocl->interpreter().evaluate(logic.ListExpression(), om::ocl::Value(), logic.ArgumentVariables());
    QStringList values;
    for (const om::ocl::Value& v : found.elements())
        values << om::ocl::RuntimeModel::object(v.toObject())->get(u"itemValue").toString();
    // "20" has the zero but no quote after it and drops out. The other two follow by itemOrder, 2
    // before 3.
    EXPECT_EQ(values, (QStringList{"10'X", "110'Y"}));
    // Nothing typed: the list shows the base expression.
    logic.TextChanged(QStringLiteral("  "));
    // Under lmContain the blanks trim to an empty value, and ListExpression then gives the base
    // expression without a select around it.
    EXPECT_EQ(logic.ListExpression(), logic.BaseExpression());
}

TEST(ControlsLocatorEvaluation, BeginFromComparesTheUpperCasedValue) {
    testing::TypoWorld world;
    ASSERT_TRUE(world.errors.isEmpty());
    world.AddTypo(QStringLiteral("ABC"), 1);
    world.AddTypo(QStringLiteral("XAB"), 2);
    TlxLocatorLogic logic = TypoLocator(lmBeginFrom);
    logic.SetBaseExpression(QStringLiteral("TypoSize.allInstances"));
    // Typed in lower case against upper-case data, to show that the case typed does not matter.
    // For two characters the compared prefix of "ABC" is "AB", while "XAB" gives "XA" and is left
    // out.
    logic.TextChanged(QStringLiteral("ab"));
    const om::ocl::Value found =
        world.ocl->interpreter().evaluate(logic.Expression(), om::ocl::Value(), logic.ArgumentVariables());
    // Fatal on a mismatch, because the next line takes the first element without a check of its
    // own.
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(om::ocl::RuntimeModel::object(found.elements()[0].toObject())->get(u"itemValue").toString(), "ABC");
}

class ControlsLocatorWidget : public ::testing::Test {
protected:
    void SetUp() override {
        // The width is fixed because the first test derives the edit's width from it: 400 - 145 -
        // 6 leaves 249 pixels.
        locator.resize(400, 24);
        locator.Logic().OnSearch = [this] { ++searches; };
        locator.Logic().OnCancelShortCut = [this] { ++cancels; };
        locator.Logic().OnValueChange = [this] { ++valueChanges; };
    }
    TlxLocator locator;
    int searches = 0;
    int cancels = 0;
    int valueChanges = 0;
};

TEST_F(ControlsLocatorWidget, LoadingSelectsContainsWhateverWasStored) {
    EXPECT_EQ(locator.MethodList()->count(), 0);
    // A kind chosen before Loaded does not survive it, so a caller who wants another kind must
    // choose it afterwards.
    locator.Logic().SetMethod(lmFullHit);
    locator.Loaded();
    EXPECT_EQ(locator.Logic().Method(), lmContain);
    EXPECT_EQ(locator.MethodList()->count(), 4);
    EXPECT_EQ(locator.MethodList()->currentText(), QStringLiteral("...содержится..."));
    EXPECT_EQ(locator.ValueEdit()->toolTip(), QStringLiteral("Условие фильтра"));
    EXPECT_EQ(locator.ValueEdit()->width(), 400 - 145 - 6);
    // The last of the four entries. Changing the list's index is enough for the logic to take over
    // the kind.
    locator.MethodList()->setCurrentIndex(3);
    EXPECT_EQ(locator.Logic().Method(), lmSQLLike);
}

TEST_F(ControlsLocatorWidget, BlanksLeaveTheSearchOffAndWithTheButtonTypingRaisesNoValueChange) {
    locator.Loaded();
    QTest::keyClicks(locator.ValueEdit(), QStringLiteral("   "));
    EXPECT_FALSE(locator.SearchAction()->isEnabled());
    EXPECT_FALSE(locator.ValueButton()->isEnabled());
    QTest::keyClicks(locator.ValueEdit(), QStringLiteral("m"));
    EXPECT_TRUE(locator.ValueButton()->isEnabled());
    // Four characters have been typed by now without a value change being reported. Once the
    // locator button is switched off below, a single further character reports one.
    EXPECT_EQ(valueChanges, 0);
    QTest::keyClick(locator.ValueEdit(), Qt::Key_Return);
    EXPECT_EQ(searches, 0) << "Enter does not search";
    QTest::keyClick(locator.ValueEdit(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(searches, 1);
    locator.SetLocatorButton(false);
    QTest::keyClicks(locator.ValueEdit(), QStringLiteral("x"));
    EXPECT_EQ(valueChanges, 1);
}

TEST_F(ControlsLocatorWidget, CtrlSWithAnEmptyValueIsTheCancelShortcutWhenItIsOne) {
    locator.Loaded();
    // With an empty value and no cancel shortcut set, the key neither searches nor cancels.
    QTest::keyClick(locator.ValueEdit(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(cancels, 0);
    locator.Logic().SetCancelShortCut(TShortCut(Qt::ControlModifier, Qt::Key_S));
    // Sent to the list of kinds this time: the shortcut is handled there as well as in the edit.
    QTest::keyClick(locator.MethodList(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(cancels, 1);
}

TEST_F(ControlsLocatorWidget, CancelShortcutNeedsTheExactModifiers) {
    locator.Loaded();
    locator.Logic().SetCancelShortCut(TShortCut(Qt::AltModifier, Qt::Key_F));
    // Alt+Shift+F includes the Alt of the shortcut, so a check for that modifier alone would
    // accept it. The whole set of modifiers has to be equal.
    QTest::keyClick(locator.ValueEdit(), Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(cancels, 0);
    QTest::keyClick(locator.ValueEdit(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace materials
