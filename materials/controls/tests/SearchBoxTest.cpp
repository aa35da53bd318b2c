/*
 * Drives a search box that puts seven items on a window's toolbar and also reacts to keys sent to
 * other widgets of that window. The fixture builds a main window with a named toolbar and a
 * central widget that records keys, then attaches the box by bar manager and bar name. The search
 * kind, text and options are set through the controller that C() returns, and the tests look for
 * the effect in the toolbar's actions and fields. User input comes back through OnButtonClick and
 * OnMethodChange. A key found in the recorder is one the box let pass.
 */
#include "materials/controls/BarItems.h"
#include "materials/controls/SearchBox.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/WindowWaiting.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace materials {
namespace {

// A window with a search toolbar and a control of its own that records the keys it receives.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    QList<QKeyCombination> keys;

protected:
    // The base handler is not called, so the event stays accepted and does not travel on to the
    // parent window.
    void keyPressEvent(QKeyEvent* e) override {
        // The modifier keys pressed on their own are no shortcuts.
        if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt)
            keys.append(e->keyCombination());
    }
};

class ControlsSearchBox : public ::testing::Test {
protected:
    void SetUp() override {
        bar = window.addToolBar(QStringLiteral("Search"));
        // The object name is what SetBarName looks for below, so it has to be set first.
        bar->setObjectName(QStringLiteral("tbSearch"));
        other = new KeyRecorder(&window);
        window.setCentralWidget(other);
        box = new TlxSearchBoxBarManager(&window, QStringLiteral("sbMain"));
        box->SetBarManager(&window);
        box->SetBarName(QStringLiteral("tbSearch"));
        box->OnButtonClick = [this](QObject*, TlxButtonType b) { clicks.append(b); };
    }
    // The answers come in the order first, prior, next, last, so the position of a difference
    // tells which button it concerns.
    QList<bool> ButtonsEnabled() const {
        QList<bool> list;
        for (TlxButtonType b : {btFirst, btPrior, btNext, btLast}) list.append(box->ButtonItem(b)->isEnabled());
        return list;
    }
    TlxSearchBoxController& C() { return box->Controller(); }

    QMainWindow window;
    QToolBar* bar = nullptr;
    KeyRecorder* other = nullptr;
    TlxSearchBoxBarManager* box = nullptr;
    QList<TlxButtonType> clicks;
};

const QList<bool> kAllOn{true, true, true, true};
const QList<bool> kAllOff{false, false, false, false};

TEST_F(ControlsSearchBox, SevenItemsAreNamedAfterTheComponentAndLinkedInOrder) {
    QStringList names;
    for (QAction* a : bar->actions()) names << a->objectName();
    EXPECT_EQ(names, (QStringList{"sbMain_dbiCaption", "sbMain_dbiComboBox", "sbMain_dbiEdit", "sbMain_dbiFirst",
                                  "sbMain_dbiPrior", "sbMain_dbiNext", "sbMain_dbiLast"}));
    EXPECT_EQ(C().CaptionPanel.Caption(), QStringLiteral("Вид поиска"));
    EXPECT_EQ(box->ButtonItem(btPrior)->toolTip(), QStringLiteral("Найти предыдущий"));
    EXPECT_EQ(box->ButtonItem(btLast)->shortcut(), QKeySequence(QStringLiteral("Ctrl+End")));
    // The action's data is the button's number counted from 0 in the order first, prior, next,
    // last, which makes next 2.
    EXPECT_EQ(box->ButtonItem(btNext)->data().toInt(), 2);
    // A second placing finds the items by name instead of making new ones.
    box->SetBarName(QStringLiteral("tbSearch"));
    EXPECT_EQ(bar->actions().size(), 7);
    // The window's own actions are counted as well, because an item left over from the first
    // placing could be off the toolbar and still exist.
    EXPECT_EQ(window.findChildren<QAction*>(Qt::FindDirectChildrenOnly).size(), 7);
}

struct EmptySearchCase {
    const char* text;
    bool disableEmpty;
    bool enabled;
};
// WithParamInterface is used because TestWithParam brings a ::testing::Test of its own, and the
// fixture already has that base.
class ControlsSearchBoxEmptyText : public ControlsSearchBox, public ::testing::WithParamInterface<EmptySearchCase> {};

// Three blanks trim to nothing, so they count as empty: with the option they switch the buttons
// off, without it the same text leaves them on.
TEST_P(ControlsSearchBoxEmptyText, ButtonsFollowTheTrimmedTextOnlyWithTheOption) {
    C().SetOptions(GetParam().disableEmpty ? OptionBit(soDisableEmptySearch) : 0);
    C().SearchEdit.SetText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(ButtonsEnabled(), GetParam().enabled ? kAllOn : kAllOff);
}
INSTANTIATE_TEST_SUITE_P(Table, ControlsSearchBoxEmptyText,
                         ::testing::Values(EmptySearchCase{"   ", true, false}, EmptySearchCase{"a", true, true},
                                           EmptySearchCase{"", true, false}, EmptySearchCase{"   ", false, true},
                                           EmptySearchCase{"a", false, true}),
    suite::testing::NameOfRow<&EmptySearchCase::text>());

TEST_F(ControlsSearchBox, PickingASearchKindEnablesAllButtonsAndTellsTheWindow) {
    int methodChanges = 0;
    box->OnMethodChange = [&](QObject*) { ++methodChanges; };
    C().SearchEdit.SetText(QStringLiteral("   "));
    // No option was set here, so blanks disabling the buttons shows that the option is on by
    // default.
    ASSERT_EQ(ButtonsEnabled(), kAllOff);
    box->GetComboBox()->setCurrentIndex(3);
    EXPECT_EQ(C().Methods.Current(), lmSQLLike);
    EXPECT_EQ(methodChanges, 1);
    // The text is still blank at this point: picking a kind enables the buttons without regard to
    // it.
    EXPECT_EQ(ButtonsEnabled(), kAllOn);
    // The box's own selection is no pick.
    C().Methods.SetCurrent(lmFullHit);
    // A kind set in code moves the combo box but raises no event; otherwise a handler that sets
    // the kind itself would be called again by its own change.
    EXPECT_EQ(methodChanges, 1);
    EXPECT_EQ(box->GetComboBox()->currentText(), QStringLiteral("Полностью совпадает"));
}

// "Вид поиска" shows each kind of search whole in its field ("Полностью совпадает" was cut to "Полностью совпад...").
TEST_F(ControlsSearchBox, TheKindOfSearchIsShownWhole) {
    window.show();
    QComboBox* combo = box->GetComboBox();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    // Keeps the loop from passing without a single check when the list is empty.
    ASSERT_GT(combo->count(), 0);
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        // The text is measured against the edit field, not the whole combo box, since the frame
        // and the arrow take part of the width.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(combo->currentText()))
            << combo->currentText().toStdString() << " in " << combo->width() << " pixels";
    }
}

TEST_F(ControlsSearchBox, CtrlKMovesToTheNextKindWrappingFromTheLast) {
    // This is the last kind in the list, index 3 in the test of picking, so the next step goes
    // round to the first.
    C().Methods.SetCurrent(lmSQLLike);
    QTest::keyClick(other, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(C().Methods.Current(), lmBeginFrom);
    EXPECT_TRUE(other->keys.isEmpty()) << "the box consumes Ctrl+K";
}

TEST_F(ControlsSearchBox, CtrlKWithOneKindIsConsumedAndWithTheBarHiddenReachesTheWindow) {
    C().Methods.SetAvailable(MethodBit(lmContain));
    // Refills the combo box after the set of kinds has changed.
    box->FillMethods();
    QTest::keyClick(other, Qt::Key_K, Qt::ControlModifier);
    // With one kind the step comes back to the same one, and the key is still kept from the
    // window's other control.
    EXPECT_EQ(C().Methods.Current(), lmContain);
    EXPECT_TRUE(other->keys.isEmpty());
    box->SetBarVisible(false);
    QTest::keyClick(other, Qt::Key_K, Qt::ControlModifier);
    // One entry and not two, because the recorder leaves out the press of Ctrl itself.
    EXPECT_EQ(other->keys.size(), 1);
}

TEST_F(ControlsSearchBox, TwoAvailableKindsGiveTwoItemsAndTheSecondIsSqlLike) {
    C().Methods.SetAvailable(MethodBit(lmContain) | MethodBit(lmSQLLike));
    box->FillMethods();
    ASSERT_EQ(box->GetComboBox()->count(), 2);
    // The index counts the available kinds: lmSQLLike is at 1 here but at 3 when the full set is
    // offered.
    box->GetComboBox()->setCurrentIndex(1);
    EXPECT_EQ(C().Methods.Current(), lmSQLLike);
}

TEST_F(ControlsSearchBox, EnterFindsTheFirstEvenWithDisabledButtonsAndCtrlKeysStep) {
    C().SearchEdit.SetText(QString());
    ASSERT_EQ(ButtonsEnabled(), kAllOff);
    QLineEdit* edit = box->GetSearchEdit();
    // A disabled QAction emits nothing when triggered, so these keys have to reach OnButtonClick
    // by another way than the button actions. Enter and Ctrl+Home both stand for the first match.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(clicks, (QList<TlxButtonType>{btFirst, btLast, btFirst, btPrior, btNext}));
}

TEST_F(ControlsSearchBox, HintsCarryTheShortcutsOnlyWithAccelerators) {
    EXPECT_EQ(box->GetComboBox()->toolTip(), QStringLiteral("Вид поиска (Ctrl+K)"));
    EXPECT_EQ(box->GetSearchEdit()->toolTip(), QStringLiteral("Строка для поиска (Ctrl+S)"));
    C().SetAcceleratorsEnabled(false);
    EXPECT_EQ(box->GetComboBox()->toolTip(), QStringLiteral("Вид поиска"));
    EXPECT_EQ(box->GetSearchEdit()->toolTip(), QStringLiteral("Строка для поиска"));
    // Without accelerators Ctrl+K is no longer the box's.
    C().Methods.SetCurrent(lmSQLLike);
    // With accelerators on, the same key takes lmSQLLike round to lmBeginFrom; the kind staying
    // put shows that the key was left alone.
    QTest::keyClick(other, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(C().Methods.Current(), lmSQLLike);
}

TEST_F(ControlsSearchBox, NarrowSearchEditWidthIsIgnored) {
    C().SearchEdit.SetWidth(150);
    // A width that is too small is dropped altogether, not raised to some minimum, so 150 stays.
    C().SearchEdit.SetWidth(20);
    EXPECT_EQ(C().SearchEdit.Width(), 150);
    EXPECT_EQ(box->GetSearchEdit()->width(), 150);
}

TEST_F(ControlsSearchBox, EscapeWithNowhereToGoKeepsTheKeyAndTheFocus) {
    window.show();
    // The result tells whether the key was used. No control to escape to has been named yet, so it
    // is not.
    EXPECT_FALSE(box->EditKeyDown(Qt::Key_Escape, Qt::NoModifier));
    QWidget* target = new QLineEdit(&window);
    // A child added to a window already on screen stays hidden until it is shown, and a hidden
    // widget cannot take the focus.
    target->show();
    C().SearchEdit.SetEscapeControl(target);
    EXPECT_TRUE(box->EditKeyDown(Qt::Key_Escape, Qt::NoModifier));
    // The target is still set, so this switch alone turns Escape off.
    C().SetEscapeEnabled(false);
    EXPECT_FALSE(box->EditKeyDown(Qt::Key_Escape, Qt::NoModifier));
}

TEST_F(ControlsSearchBox, ButtonsVisibilityAndTheCaptionReachTheToolbar) {
    C().ButtonPrior.SetVisible(false);
    EXPECT_FALSE(box->ButtonItem(btPrior)->isVisible());
    C().CaptionPanel.SetCaption(QStringLiteral("Поиск"));
    EXPECT_EQ(C().CaptionPanel.Caption(), QStringLiteral("Поиск"));
    C().SetVisibleComboBox(false);
    EXPECT_FALSE(C().VisibleComboBox());
}

TEST_F(ControlsSearchBox, DisableAllSearchButtonsReachesEveryLiveBox) {
    // With text present, the buttons going off below can come from nothing but the call that
    // disables them.
    C().SearchEdit.SetText(QStringLiteral("x"));
    ASSERT_EQ(ButtonsEnabled(), kAllOn);
    DisableAllSearchButtons();
    EXPECT_EQ(ButtonsEnabled(), kAllOff);
    EXPECT_TRUE(LiveSearchBoxControllers().contains(&C()));
}

TEST_F(ControlsSearchBox, TheActionsControllerSwitchesActionsOffWhileTyping) {
    TlxSearchBoxActionsController actions;
    QAction del(&window), copy(&window);
    // Off before typing starts. The controller has to put back the state it found, so leaving the
    // field enables del again but not copy.
    copy.setEnabled(false);
    actions.Add(&del);
    actions.Add(&copy);
    C().SetActionsController(&actions);
    // Called directly, so the test needs neither an active window nor real keyboard focus.
    box->EditFocusChanged(true);
    EXPECT_FALSE(del.isEnabled());
    box->EditFocusChanged(false);
    EXPECT_TRUE(del.isEnabled());
    EXPECT_FALSE(copy.isEnabled());
    actions.RemoveAction(&del);
    ASSERT_EQ(actions.Actions().size(), 1);
    EXPECT_EQ(actions.Actions()[0].Action, &copy);
    auto* gone = new QAction(&window);
    actions.Add(gone);
    delete gone;
    EXPECT_EQ(actions.Actions().size(), 1) << "an action that goes leaves the list";
}

TEST_F(ControlsSearchBox, CtrlSAnywhereInTheWindowFocusesTheTextField) {
    window.show();
    window.activateWindow();
    // A widget has the focus only in an active window, so without activation the checks below
    // would say nothing about the box.
    ASSERT_TRUE(suite::testing::WaitForActive(window.windowHandle())) << "the platform gave the window no focus";
    other->setFocusPolicy(Qt::StrongFocus);
    other->setFocus();
    // Makes sure the focus starts elsewhere; otherwise the later check could pass without the key
    // doing anything.
    ASSERT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(box->GetSearchEdit()->hasFocus());
    EXPECT_TRUE(other->keys.isEmpty());
}

TEST_F(ControlsSearchBox, NoBarManagerFreesTheItems) {
    // Undoes the placing done in SetUp: the box's items go, while the toolbar itself stays in the
    // window.
    box->SetBarManager(nullptr);
    EXPECT_TRUE(bar->actions().isEmpty());
    EXPECT_NE(box->GetSearchEdit(), nullptr) << "the text field belongs to the box, not to its item";
}

}  // namespace
}  // namespace materials
