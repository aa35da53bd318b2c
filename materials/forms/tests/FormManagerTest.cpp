/*
 * Tests the form manager, the single object behind GetFormManager, which keeps the cursor stack,
 * the list of managed windows, the blocking of the main window and the selection under automation.
 * Managed forms enter its list when built and leave it when destroyed, so a test builds forms and
 * then questions the manager. That object outlives each test, so the fixture resets it before and
 * after. Helpers for buttons, edits and text lengths are tested as well; the length tests do
 * without the fixture and put a scripted message service in place for their own scope.
 */
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/ScreenCursor.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "platform/testing/CaseName.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace materials;

namespace {

class FormManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        formstest::EnsureApplication();
        GetFormManager().Reset();
    }
    // The test's local forms are destroyed by now, but a handler it set may still refer to its
    // locals, as the favourites lambda does, so nothing may be carried into the next test.
    void TearDown() override { GetFormManager().Reset(); }
    formstest::TTestConfiguration config;
};

// Gives a fixed answer and records the reference it was asked about, so a test can tell which of
// several choosers the manager turned to.
class TChooserForm : public TManagedForm, public IObjectChooser {
public:
    explicit TChooserForm(bool answer) : answer_(answer) {}
    bool ChooseLocation(const QString& reference) override {
        chosen = reference;
        return answer_;
    }
    bool ChooseObject(om::Object*) override { return answer_; }
    QString chosen;

private:
    bool answer_;
};

class TMainTestForm : public TManagedForm, public ITreeKindSource, public IFavoritesActionOwner {
public:
    // An action that is not checkable ignores setChecked, and the favourites state could then not
    // be seen on it.
    TMainTestForm() : favourites(this) { favourites.setCheckable(true); }
    // Any value but 0 would do, since 0 is what the manager answers when it finds no source.
    int GetTreeKind() override { return 7; }
    QAction* GetFavoritesAction() override { return &favourites; }
    QAction favourites;
};

// Adds no behaviour: the interface alone marks the form as one that disables the main window while
// it is open.
class TBlockingTestForm : public TManagedForm, public IClientBlockingForm {};

TEST_F(FormManagerFixture, CursorStackFallsBackToDefaultWhenPoppedEmpty) {
    TFormManager& manager = GetFormManager();
    manager.PushCursor(Qt::WaitCursor);
    manager.PushCursor(Qt::CrossCursor);
    EXPECT_EQ(ScreenCursor(), Qt::CrossCursor);
    manager.PopCursor();
    EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    // The first of these three pops empties the stack. The other two find nothing to remove and
    // must leave the arrow in place.
    manager.PopCursor();
    manager.PopCursor();
    manager.PopCursor();
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
    manager.ApplyCursor();
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
}

TEST_F(FormManagerFixture, WindowsListedNewestFirstAndForgottenWhenDestroyed) {
    // Held by pointer so that the newer form can be destroyed while the older one lives on.
    auto first = std::make_unique<TManagedForm>();
    auto second = std::make_unique<TManagedForm>();
    ASSERT_EQ(GetFormManager().FormCount(), 2);
    EXPECT_EQ(GetFormManager().GetForm(0), second.get());
    second.reset();
    ASSERT_EQ(GetFormManager().FormCount(), 1);
    EXPECT_EQ(GetFormManager().GetForm(0), first.get());
}

TEST_F(FormManagerFixture, ChooseLocationAsksNewestChooserAndIsTrueWithoutOne) {
    EXPECT_TRUE(GetFormManager().ChooseLocation(QStringLiteral("ref")));
    TChooserForm older(true);
    TChooserForm newer(false);
    // The newest chooser's answer is final: it refuses, and the older one, which would agree, is
    // not asked, as its empty reference shows.
    EXPECT_FALSE(GetFormManager().ChooseLocation(QStringLiteral("ref")));
    EXPECT_EQ(newer.chosen, QStringLiteral("ref"));
    EXPECT_TRUE(older.chosen.isEmpty());
}

TEST_F(FormManagerFixture, TreeKindComesFromTheWindowTheControlSitsOn) {
    QLineEdit loose;
    EXPECT_EQ(GetFormManager().GetTreeKind(&loose), 0);
    EXPECT_EQ(GetFormManager().GetTreeKind(nullptr), 0);
    TMainTestForm main;
    // The edit sits two levels below the window, so the lookup has to climb past the panel.
    auto* panel = new QWidget(&main);
    auto* edit = new QLineEdit(panel);
    EXPECT_EQ(GetFormManager().GetTreeKind(edit), 7);
    TManagedForm plain;
    // The main window with kind 7 still exists here, yet the answer is 0: the control's own window
    // decides, not the list of open forms.
    EXPECT_EQ(GetFormManager().GetTreeKind(new QLineEdit(&plain)), 0);
    EXPECT_FALSE(GetFormManager().Navigate(edit, QStringLiteral("x")));
}

TEST_F(FormManagerFixture, BlockingWindowsKeepMainDisabledUntilTheLastCloses) {
    // Declared before the blocking windows and so destroyed after them, because their closing
    // enables it again.
    TMainTestForm main;
    GetFormManager().SetClient(&main);
    int favouritesHidden = 0;
    GetFormManager().SetHideFavoritesHandler([&] { ++favouritesHidden; });
    GetFormManager().SetFavoritesShown(true);
    // Asserted first, since finding the action unchecked later means something only if it was
    // checked here.
    ASSERT_TRUE(main.favourites.isChecked());

    TBlockingTestForm search;
    TBlockingTestForm coatings;
    search.show();
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(favouritesHidden, 1);
    EXPECT_FALSE(GetFormManager().FavoritesShown());
    EXPECT_FALSE(main.favourites.isChecked());
    coatings.show();
    // Two blocking windows are open, so closing one leaves one and the main window stays disabled;
    // closing the second enables it.
    search.close();
    EXPECT_FALSE(main.isEnabled());
    coatings.close();
    EXPECT_TRUE(main.isEnabled());

    auto suppliers = std::make_unique<TBlockingTestForm>();
    suppliers->show();
    EXPECT_FALSE(main.isEnabled());
    // Destroyed without close being called, so the release cannot depend on the close path alone.
    suppliers.reset();
    EXPECT_TRUE(main.isEnabled()) << "a blocking window destroyed while open releases the main window";
}

TEST_F(FormManagerFixture, SelectUnderAutomationMakesAFreshMainWindow) {
    struct TSelector : IObjectSelect {
        bool Select(bool, QString& location, QWidget*) override {
            location = QStringLiteral("chosen");
            return true;
        }
    } selector;
    QString location;
    // Neither automation nor a factory has been set yet, so there is no window to select in.
    EXPECT_FALSE(GetFormManager().Select(true, location, nullptr));
    int made = 0;
    GetFormManager().SetAutomation(true);
    GetFormManager().SetSelectWindowFactory([&]() -> IObjectSelect* {
        ++made;
        // The selector is a local of the test, so whoever receives the pointer must not delete it.
        // Both calls get the same one, which leaves the counter as the only sign that the factory
        // ran twice.
        return &selector;
    });
    EXPECT_TRUE(GetFormManager().Select(true, location, nullptr));
    EXPECT_TRUE(GetFormManager().Select(true, location, nullptr));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(location, QStringLiteral("chosen"));
}

TEST_F(FormManagerFixture, OkCancelButtonsFollowWhetherAnythingChanged) {
    QWidget window;
    auto* ok = new QPushButton(&window);
    auto* cancel = new QPushButton(&window);
    window.show();
    // The caption passed in is used only while nothing has changed; with changes the button reads
    // as a cancel button whatever is passed.
    UpdateOkCancelButtons(false, ok, cancel, QStringLiteral("&Закрыть"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(cancel->text(), QStringLiteral("&Закрыть"));
    UpdateOkCancelButtons(true, ok, cancel, QStringLiteral("&Закрыть"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(cancel->text(), QStringLiteral("О&тмена"));
    // Either button may be missing.
    UpdateOkCancelButtons(true, nullptr, nullptr, QStringLiteral("&Закрыть"));
}

TEST_F(FormManagerFixture, ReadOnlyEditLeavesTabOrder) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    SetEditsEditable({edit}, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::NoFocus);
    SetEditEditable(edit, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
}

struct TextLengthCase {
    const char* text;
    int min;
    int max;
    bool result;
};
// Prints the length before trimming: "  ab  " is reported as 6 although the check counts 2.
void PrintTo(const TextLengthCase& c, std::ostream* os) { *os << "length " << QString::fromUtf8(c.text).size() << " in " << c.min << ".." << c.max; }
class FormsCheckTextLengthTest : public ::testing::TestWithParam<TextLengthCase> {};

TEST_P(FormsCheckTextLengthTest, CountsTheTrimmedText) {
    TScriptedMessageService boxes;
    TMessageServiceScope scope(boxes);
    EXPECT_EQ(CheckTextLength(QString::fromUtf8(GetParam().text), GetParam().min, GetParam().max, false),
              GetParam().result);
    // With the last argument false even a failing row shows no box.
    EXPECT_TRUE(boxes.Shown().empty());
}
// "  ab  " trims to 2 and just fits, while three blanks trim to 0 and fall below the minimum of 1.
// "ёж" is 2 characters but 4 bytes in UTF-8, so a count of bytes would fail.
INSTANTIATE_TEST_SUITE_P(Table, FormsCheckTextLengthTest, ::testing::Values(
    TextLengthCase{"  ab  ", 1, 2, true}, TextLengthCase{"abc", 1, 2, false}, TextLengthCase{"   ", 1, 2, false},
    TextLengthCase{"", 0, 0, true}, TextLengthCase{"ёж", 2, 2, true}),
    suite::testing::NameOfRow<&TextLengthCase::text>());

TEST(FormsCheckTextLength, ErrorBoxNamesTheRange) {
    TScriptedMessageService boxes;
    // Declared after the service it installs, so it is undone before that service is destroyed.
    TMessageServiceScope scope(boxes);
    EXPECT_FALSE(CheckTextLength(QStringLiteral("abcdef"), 1, 5, true));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Количество символов должно лежать в диапазоне 1 - 5"));
    EXPECT_EQ(boxes.Last().Flags, mbIconError);
}

}  // namespace
