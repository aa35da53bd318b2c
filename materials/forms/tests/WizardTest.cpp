/*
 * Checks the wizard at three levels. The window logic is driven through a recording view instead
 * of a screen: actions such as ActionNext or ActionCancel go in, and button states, step changes
 * and close requests are read back. The summary page is compared with both its model and its grid.
 * Last, whole wizards run through Execute in the standard window, where a modal runner takes the
 * user's place. In the logic tests the view must know its logic before a close can succeed, and a
 * wizard must be bound with SetWizard before ShowAndStart; questions to the user go to a scripted
 * message service that holds the answers.
 */
#include "materials/forms/SummaryPage.h"
#include "materials/forms/Wizard.h"
#include "materials/forms/WizardForm.h"
#include "materials/forms/WizardFormLogic.h"
#include "materials/forms/WizardLocalization.h"
#include "materials/forms/tests/FormsTestApp.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

#include <gtest/gtest.h>

namespace materials::formstest {
namespace {

// A view without a screen: it records what the logic asks of a window.
class TRecordingView : public IlxWizardView {
public:
    void BuildPages(TlxCustomWizard&) override { ++built; }
    void RestorePanels(TlxCustomWizard&) override { ++restored; }
    void Sync() override { ++syncs; }
    void FocusNextButton() override { ++focused; }
    // Plays the window's part in closing: the logic asks for the close, the view asks the logic
    // back through CloseQuery, and closed is set only if that agrees. The counter also rises for
    // refused requests, so a test can tell "refused" from "not requested".
    void RequestClose() override {
        ++closeRequests;
        if (logic && logic->CloseQuery()) closed = true;
    }
    // Widths are fixed at 8 per character unless a test enters its own for a text, so button sizes
    // do not depend on the fonts of the machine. The text is remembered to show what the logic
    // measured last.
    int TextWidth(const QString& text) const override {
        measured = text;
        return widths.value(text, 8 * int(text.size()));
    }

    // Set by the tests after construction, because logic and view need each other and the logic
    // takes the view in its constructor. While it is null, a close request is merely counted.
    TlxWizardFormLogic* logic = nullptr;
    int built = 0, restored = 0, syncs = 0, focused = 0, closeRequests = 0;
    // Once set it stays set; a test that closes twice has to clear it in between.
    bool closed = false;
    // Mutable because TextWidth is const but has to record its argument.
    mutable QString measured;
    QHash<QString, int> widths;
};

// A wizard with a number of steps, each with a panel of a host that is never shown, and its window logic.
struct TApplicationFirst {
    TApplicationFirst() { EnsureApplication(); }
};

class WizardLogicTest : public ::testing::Test {
protected:
    // Has to stay the first member: the host below is a QWidget, and Qt needs the application
    // object before any widget is made.
    TApplicationFirst application;

    // Adds the given number of visible steps, numbered from 0 in their captions, and an OnApply
    // that counts its calls and answers applyAnswer. With 0 steps just the mode and the handler
    // are set, for tests that add steps of their own. The panels are children of the host, which
    // deletes them.
    void Make(TlxWizardMode mode, int steps) {
        wizard.SetMode(mode);
        for (int i = 0; i < steps; ++i) {
            auto* panel = new QWidget(&host);
            panel->setObjectName(QStringLiteral("pnStep%1").arg(i));
            TlxWizardStep* step = wizard.Steps.Add();
            step->Panel = panel;
            step->SetCaptions(QStringLiteral("Шаг %1").arg(i));
        }
        wizard.OnApply = [this](TlxCustomWizard&, QVariant& value) {
            ++applies;
            value = applyAnswer;
        };
    }
    // Binds and shows: what Execute does before the user works.
    void Show() {
        // Linked before the wizard is bound, so that a close request made during the start would
        // already reach the logic.
        view.logic = &logic;
        logic.SetWizard(&wizard);
        logic.ShowAndStart();
    }
    QString NextCaption() const { return logic.Button(wbNext).Caption; }

    QWidget host;
    TlxCustomWizard wizard;
    TRecordingView view;
    // Declared after the host, the wizard and the view, so it is destroyed before them and does
    // not outlive what it points to.
    TlxWizardFormLogic logic{&view};
    TScriptedMessageService boxes;
    // Declared after the service it installs, so the scope ends while that service still exists.
    TMessageServiceScope scope{boxes};
    int applies = 0;
    bool applyAnswer = true;
};

// With step 1 hidden, Next goes from 0 straight to 2 and Back returns to 0. Step 2 is then the
// last visible one, which turns the Next caption into "Готово".
TEST_F(WizardLogicTest, HiddenStepsAreSkippedBothWaysAndTheLastVisibleStepFinishes) {
    Make(wmInsert, 3);
    wizard.Steps.Item(1)->SetVisible(false);
    Show();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 0);
    EXPECT_FALSE(logic.Button(wbBack).Visible);
    EXPECT_EQ(NextCaption(), QStringLiteral("Далее >"));
    logic.ActionNext();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 2);
    EXPECT_EQ(NextCaption(), QStringLiteral("Готово"));
    EXPECT_TRUE(logic.Button(wbBack).Visible);
    EXPECT_EQ(logic.TopCaption(), QStringLiteral("Шаг 2"));
    logic.ActionPrior();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 0);
    // The first press returns to step 2; the second, on the last visible step, applies the wizard
    // and closes the window.
    logic.ActionNext();
    logic.ActionNext();
    EXPECT_EQ(applies, 1);
    EXPECT_TRUE(logic.Applied());
    EXPECT_TRUE(view.closed);
}

TEST_F(WizardLogicTest, OneVisibleInsertStepHasNoBackAndFinishesAtOnceOrReadsOKForOneStepWizards) {
    for (bool oneStepOnly : {false, true}) {
        // The pass uses a wizard, view and logic of its own, because the option has to be in place
        // before binding and the fixture's objects serve one run.
        TlxCustomWizard w;
        w.SetMode(wmInsert);
        if (oneStepOnly) w.Options |= woOneStepOnly;
        QWidget panel;
        w.Steps.Add()->Panel = &panel;
        // The handler leaves the value as it came, and the wizard still counts as applied below: a
        // refusal has to be given explicitly.
        w.OnApply = [](TlxCustomWizard&, QVariant&) {};
        TRecordingView v;
        TlxWizardFormLogic l(&v);
        v.logic = &l;
        l.SetWizard(&w);
        l.ShowAndStart();
        EXPECT_FALSE(l.Button(wbBack).Visible);
        EXPECT_TRUE(l.NextFinishes());
        EXPECT_EQ(l.Button(wbNext).Caption, oneStepOnly ? QStringLiteral("OK") : QStringLiteral("Готово"));
        l.ActionNext();
        EXPECT_TRUE(l.Applied());
        // Unbinds while the wizard, its panel and the view are all still alive.
        l.SetWizard(nullptr);
    }
}

TEST_F(WizardLogicTest, UpdateModeShowsTabsOnlyWithTwoVisibleStepsAndOKFollowsStepComplete) {
    Make(wmUpdate, 2);
    bool complete = false;
    wizard.OnStepComplete = [&](TlxCustomWizard&, QVariant& value) { value = complete; };
    Show();
    EXPECT_TRUE(logic.TabsVisible());
    EXPECT_TRUE(logic.Button(wbOK).Visible);
    EXPECT_FALSE(logic.Button(wbNext).Visible);
    EXPECT_FALSE(logic.Button(wbOK).Enabled);
    complete = true;
    // The handler reads a local variable the wizard knows nothing about, so a refresh is needed
    // before OK follows the new answer.
    wizard.Refresh(true);
    EXPECT_TRUE(logic.Button(wbOK).Enabled);
    EXPECT_TRUE(logic.Button(wbOK).Default);
    // One visible step is left, so the tabs and the header go at once, without a refresh by the
    // test.
    wizard.Steps.Item(1)->SetVisible(false);
    EXPECT_FALSE(logic.TabsVisible());
    EXPECT_FALSE(logic.HeaderVisible());
    // OK refused by OnApply: the window stays, OK is off until the refresh that follows says otherwise.
    applyAnswer = false;
    // A value left untouched counts as complete. That is why OK is enabled again after the refused
    // apply below.
    wizard.OnStepComplete = [](TlxCustomWizard&, QVariant&) {};
    logic.ActionOK();
    EXPECT_FALSE(logic.Applied());
    EXPECT_TRUE(logic.Button(wbOK).Enabled);
    // A refused apply must not even ask the window to close.
    EXPECT_EQ(view.closeRequests, 0);
}

TEST_F(WizardLogicTest, InformModeOffersCloseAndHelpAndTheAdditionalButtonAtTheLeft) {
    Make(wmInform, 1);
    wizard.Additional.SetCaption(QStringLiteral("Показать отчет"));
    // Without this entry the 14 characters would measure 112. With the width pinned to 40, the
    // button is expected to be 60 wide.
    view.widths.insert(QStringLiteral("Показать отчет"), 40);
    Show();
    for (int b : {wbBack, wbNext, wbOK}) EXPECT_FALSE(logic.Button(b).Visible) << b;
    EXPECT_TRUE(logic.Button(wbHelp).Visible);
    EXPECT_TRUE(logic.Button(wbCancel).Visible);
    EXPECT_EQ(logic.Button(wbCancel).Caption, QStringLiteral("Закрыть"));
    EXPECT_TRUE(logic.Button(wbAdditional).Visible);
    EXPECT_TRUE(logic.Button(wbAdditional).AtLeft);
    EXPECT_EQ(logic.Button(wbAdditional).Width, 60);
    int clicks = 0;
    wizard.OnAdditionalClick = [&](TlxCustomWizard&) { ++clicks; };
    logic.AdditionalClick();
    EXPECT_EQ(clicks, 1);
    // An inform window counts as applied: closing never asks.
    logic.ActionCancel();
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(boxes.Shown().empty());

    // Without a caption the button is measured as "Additional"; hidden, it is not offered.
    wizard.Additional.SetCaption(QString());
    logic.ArrangeButtons();
    EXPECT_EQ(view.measured, QStringLiteral("Additional"));
    wizard.Additional.SetVisible(false);
    logic.ArrangeButtons();
    EXPECT_FALSE(logic.Button(wbAdditional).Visible);
}

// One row of the closing table: how the wizard is set up, whether the data changes after it is
// shown, and the scripted answer, followed by what is expected: whether a question appears and
// whether the window closes. Rows that expect no question mostly carry idNo, so a question asked
// by mistake would also keep the window open.
struct CloseCase {
    const char* name;
    TlxWizardMode mode;
    TlxWizardOptions options;
    bool change;      // the edited state changes after the window was shown
    int answer;       // what the user answers a question
    bool asked;
    bool closes;
};

class WizardCloseQueryTest : public WizardLogicTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WizardCloseQueryTest, CancelAsksExactlyWhenTheCheckSumOrTheOptionsSaySo) {
    const CloseCase& c = GetParam();
    Make(c.mode, 1);
    wizard.Options = c.options;
    QString state = QStringLiteral("Сталь");
    // The state is captured by reference, so each time the check sum is taken it covers the text
    // as it is at that moment.
    wizard.OnGetCheckSum = [&](TlxCustomWizard& w) { w.CheckSumStream.WriteString(state); };
    Show();
    // Changed after Show has stored its check sum, so the sum taken on closing differs from it. A
    // change made before Show would belong to the starting state and go unnoticed.
    if (c.change) state = QStringLiteral("Сталь 20");
    // The answer has to be scripted before the action, since the question is asked and answered
    // inside ActionCancel.
    boxes.Answer(c.answer);
    logic.ActionCancel();
    EXPECT_EQ(!boxes.Shown().empty(), c.asked);
    if (c.asked) {
        EXPECT_EQ(boxes.Last().Text, QStringLiteral("Отказываетесь от внесенных изменений?"));
        EXPECT_EQ(boxes.Last().Flags, mbYesNo | mbIconQuestion);
    }
    EXPECT_EQ(view.closed, c.closes);
}

// The check sum can only spare the user a question: with it an unchanged wizard closes silently,
// without it woUseStdCloseQuery asks even though nothing changed. Without woUseStdCloseQuery a
// changed wizard closes unasked, and inform mode ignores both options.
INSTANTIATE_TEST_SUITE_P(
    Table, WizardCloseQueryTest,
    ::testing::Values(
        CloseCase{"UnchangedClosesSilently", wmInsert, woUseCheckSum | woUseStdCloseQuery, false, idYes, false, true},
        CloseCase{"ChangedAsksYes", wmUpdate, woUseCheckSum | woUseStdCloseQuery, true, idYes, true, true},
        CloseCase{"ChangedAsksNo", wmUpdate, woUseCheckSum | woUseStdCloseQuery, true, idNo, true, false},
        CloseCase{"InformNeverAsks", wmInform, woUseCheckSum | woUseStdCloseQuery, true, idNo, false, true},
        CloseCase{"NoCheckSumAlwaysAsks", wmInsert, woUseStdCloseQuery, false, idNo, true, false},
        CloseCase{"NoCheckSumNoQuestionCloses", wmInsert, 0, false, idNo, false, true},
        CloseCase{"ChangedWithoutQuestionCloses", wmUpdate, woUseCheckSum, true, idNo, false, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(WizardLogicTest, AnOwnCloseQueryReplacesTheQuestionAndAbortClosesWithoutOne) {
    Make(wmInsert, 1);
    // With this option and no check sum the standard question would appear on each cancel, so the
    // empty message list below proves that the handler took its place.
    wizard.Options = woUseStdCloseQuery;
    bool allow = false;
    wizard.OnCloseQuery = [&](TlxCustomWizard& sender, bool& canClose) {
        EXPECT_EQ(&sender, &wizard);
        canClose = allow;
    };
    Show();
    logic.ActionCancel();
    EXPECT_FALSE(view.closed);
    allow = true;
    logic.ActionCancel();
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(boxes.Shown().empty());

    // The view does not clear its flag itself. The handler is set to refuse again, to show that
    // Abort closes the window in spite of it.
    view.closed = false;
    allow = false;
    wizard.Abort();
    EXPECT_TRUE(wizard.Aborted());
    EXPECT_TRUE(view.closed);
}

TEST_F(WizardLogicTest, CanNextAndCanPriorKeepTheStepAndDisableTheirButton) {
    Make(wmInsert, 2);
    bool canNext = false;
    // Asked again on each attempt: the first ActionNext is refused and switches the button off,
    // and the second succeeds once the variable has changed, since calling the action directly
    // does not go through the button.
    wizard.OnCanNext = [&](TlxCustomWizard&, QVariant& value) { value = canNext; };
    Show();
    logic.ActionNext();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 0);
    EXPECT_FALSE(logic.Button(wbNext).Enabled);
    canNext = true;
    logic.ActionNext();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 1);
    // Refusing Back works the same way from the other side: step 1 stays current and its Back
    // button is switched off.
    wizard.OnCanPrior = [](TlxCustomWizard&, QVariant& value) { value = false; };
    logic.ActionPrior();
    EXPECT_EQ(wizard.Steps.CurrentIndex(), 1);
    EXPECT_FALSE(logic.Button(wbBack).Enabled);
}

TEST_F(WizardLogicTest, TheCheckSumThatCountsIsTakenAfterOnShowAndPagesWaitForTheStart) {
    Make(wmInsert, 1);
    QString state = QStringLiteral("a");
    wizard.OnGetCheckSum = [&](TlxCustomWizard& w) { w.CheckSumStream.WriteString(state); };
    wizard.OnShow = [&](TlxCustomWizard&) { state = QStringLiteral("b"); };
    // Binding and starting are called separately here, instead of through Show, so that the state
    // between them can be checked: pages still disabled, first check sum already stored.
    view.logic = &logic;
    logic.SetWizard(&wizard);
    EXPECT_FALSE(logic.PagesEnabled());
    // This sum covers "a". OnShow then changes the text to "b", and the sum stored after it must
    // differ; otherwise what OnShow fills in would pass for an edit by the user.
    const std::int64_t bound = wizard.StoredCheckSum;
    logic.ShowAndStart();
    EXPECT_TRUE(logic.PagesEnabled());
    EXPECT_NE(wizard.StoredCheckSum, bound);
    logic.ActionCancel();
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(boxes.Shown().empty());
}

// An empty caption borrows from one other mode and goes no further: insert takes from update,
// update from inform, inform from update.
TEST_F(WizardLogicTest, StepCaptionsFallBackOnceAndFillEmptyModes) {
    Make(wmInsert, 0);
    TlxWizardStep* step = wizard.Steps.Add();
    step->SetModeCaption(wmUpdate, QStringLiteral("Основные сведения"));
    EXPECT_EQ(step->Caption(), QStringLiteral("Основные сведения"));  // insert shows update
    step->SetModeCaption(wmUpdate, QString());
    step->SetModeCaption(wmInsert, QStringLiteral("Введите наименование"));
    step->SetModeCaption(wmInform, QStringLiteral("Сведения"));
    // The insert caption is filled at this point too, but update takes the one for inform,
    // "Сведения".
    wizard.SetMode(wmUpdate);
    EXPECT_EQ(step->Caption(), QStringLiteral("Сведения"));  // update shows inform, never insert
    wizard.SetMode(wmInform);
    step->SetModeCaption(wmInform, QString());
    EXPECT_EQ(step->Caption(), QString());  // inform shows update, which is empty: no chain

    TlxWizardStep* fresh = wizard.Steps.Add();
    wizard.SetMode(wmInsert);
    // Writes the caption of the current mode, insert, and fills the modes that are still empty,
    // here both others. The second SetCaption finds them filled and changes insert alone.
    fresh->SetCaption(QStringLiteral("Группа"));
    for (TlxWizardMode m : {wmInsert, wmUpdate, wmInform}) EXPECT_EQ(fresh->ModeCaption(m), QStringLiteral("Группа"));
    fresh->SetCaption(QStringLiteral("Новая группа"));
    EXPECT_EQ(fresh->ModeCaption(wmInsert), QStringLiteral("Новая группа"));
    EXPECT_EQ(fresh->ModeCaption(wmUpdate), QStringLiteral("Группа"));
}

TEST_F(WizardLogicTest, TranslationFillsEmptyCaptionsOnceAndOnlyOnce) {
    Make(wmInsert, 0);
    wizard.WizardClass = QStringLiteral("Group");
    TlxWizardStep* step = wizard.Steps.Add();
    LocalizeWizard(wizard);
    EXPECT_EQ(step->ModeCaption(wmInsert), QStringLiteral("Добавление"));
    EXPECT_EQ(step->ModeCaption(wmUpdate), QStringLiteral("Изменение"));
    EXPECT_EQ(step->ModeCaption(wmInform), QStringLiteral("Информация"));
    EXPECT_TRUE(IsLocalized(wizard));
    EXPECT_TRUE(IsLocalized(*step));
    // Emptied on purpose: the step is already marked as localized, so a second pass must leave the
    // caption empty instead of filling it with "Добавление" again.
    step->SetModeCaption(wmInsert, QString());
    LocalizeWizard(wizard);
    EXPECT_EQ(step->ModeCaption(wmInsert), QString());  // translated once in its lifetime
}

TEST_F(WizardLogicTest, ManagedControlsFollowTheModeOnlyWhenItChanges) {
    Make(wmInsert, 1);
    auto* edit = new QLineEdit(&host);
    wizard.ManagedControls.Add(edit);
    wizard.SetMode(wmInform);
    EXPECT_TRUE(edit->isReadOnly());
    // Set by hand as a marker: if choosing the same mode again were applied to the controls, the
    // edit would turn read-only once more.
    edit->setReadOnly(false);
    wizard.SetMode(wmInform);  // the same mode touches nothing
    EXPECT_FALSE(edit->isReadOnly());
    wizard.SetMode(wmUpdate);
    EXPECT_FALSE(edit->isReadOnly());
}

TEST_F(WizardLogicTest, HelpShowsTheTopicTheWizardChoosesOnlyWithAHelpFile) {
    Make(wmInsert, 1);
    wizard.HelpContext = 711;
    std::vector<int> topics;
    SetHelpViewer([&](const QString&, int context) { topics.push_back(context); });
    // The handler receives the wizard's own context and may replace it: 711 comes in and 712 goes
    // to the viewer.
    wizard.OnGetHelpContext = [](TlxCustomWizard&, QVariant& value) { value = value.toInt() + 1; };
    Show();
    logic.ActionHelp();
    ASSERT_EQ(boxes.Shown().size(), 1u) << "without a help file the wizard says there is none";
    EXPECT_EQ(boxes.Last().Text, MissingHelpText());
    // Naming a help file is enough for the viewer to be called; the viewer is a stub that only
    // records the topic. The first ActionHelp had no file name and showed a message instead, so a
    // single topic is expected.
    SetApplicationHelpFile(QStringLiteral("/nonexistent/Materials.chm"));
    logic.ActionHelp();
    // The help file and the viewer are process-wide, and the viewer captures a local vector, so
    // both are cleared before the test ends.
    SetApplicationHelpFile({});
    SetHelpViewer({});
    EXPECT_EQ(topics, std::vector<int>({712}));
}

// ---- summary ----

TEST(WizardSummaryTest, SectionsKeepTheirOrderEmptyOnesShowDotsAndLongValuesAreCut) {
    // The first section's name would sort last, which shows that sections keep the order in which
    // they were added. Its value of 300 characters is cut to 255, and the section without rows
    // gets a single row of dots.
    EnsureApplication();
    TframeSummaryPage page;
    page.Sections().AddSection(QStringLiteral("Я последний по алфавиту"))->Add(QStringLiteral("Наименование"), QString(300, u'x'));
    page.Sections().AddSection(QStringLiteral("Свойства"));
    page.Refresh();
    const TSummaryModel& m = page.Model();
    ASSERT_EQ(m.SectionCount(), 2);
    EXPECT_EQ(m.SectionName(0), QStringLiteral("Я последний по алфавиту"));
    EXPECT_EQ(m.Value(0, 0).size(), 255);
    EXPECT_EQ(m.RowCount(1), 1);
    EXPECT_EQ(m.Param(1, 0), QStringLiteral("..."));
    EXPECT_EQ(m.Value(1, 0), QString());
    // The grid shows the same: each header across both columns, its rows below it.
    const QAbstractItemModel& grid = *page.View()->model();
    // Two sections of one row each make four grid rows: header, row, header, dots. Row numbers in
    // the grid therefore count the headers, unlike those in the model.
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.index(0, 0).data().toString(), QStringLiteral("Я последний по алфавиту"));
    EXPECT_EQ(page.View()->columnSpan(0, 0), 2);
    EXPECT_TRUE(page.RowAt(0)->IsHeader());
    EXPECT_EQ(grid.index(1, 0).data().toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(grid.index(1, 1).data().toString().size(), 255);
    EXPECT_EQ(page.View()->columnSpan(1, 0), 1);
    EXPECT_EQ(grid.index(3, 0).data().toString(), QStringLiteral("..."));
    // The grid reference was taken before this call, so Refresh has to empty that same model and
    // not put another in its place.
    page.Clear();
    page.Refresh();
    EXPECT_EQ(grid.rowCount(), 0);
}

// ---- the window ----

// A wizard run in the standard window, driven by a modal runner instead of a user.
class WizardWindowTest : public ::testing::Test {
protected:
    // The application is created in the body before the business system, and the evaluator takes
    // the finished system by reference. As it is declared after the system, it is destroyed first.
    WizardWindowTest() {
        EnsureApplication();
        system = CreateBusinessSystem();
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
};

TEST_F(WizardWindowTest, PanelsAreLentToTheWindowAndGivenBackAndTheStatusBarFollowsTheObject) {
    QWidget host;
    auto* panel = new QWidget(&host);
    auto* edit = new QLineEdit(panel);
    // An arbitrary place and size, so that a panel given back without its old geometry would be
    // noticed.
    const QRect bounds(5, 6, 200, 100);
    panel->setGeometry(bounds);
    om::Object* group = system->create(u"MaterialGroup");
    group->set(u"name", QStringLiteral("Стали"));

    TlxCustomWizard wizard;
    wizard.SetMode(wmUpdate);
    wizard.Steps.Add()->Panel = panel;
    wizard.SetCaption(QStringLiteral("Изменение"));
    wizard.WizardObject = group;
    wizard.MinWidth = 480;
    wizard.MinHeight = 380;
    wizard.OnApply = [](TlxCustomWizard&, QVariant&) {};
    QString status;
    bool lent = false;
    QSize size;
    // Runs inside Execute in place of the modal loop. The test's locals are captured by reference
    // and read once Execute has returned.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The cast to a reference throws if Execute opened another kind of dialog, so the test
        // cannot go on with the wrong window.
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        lent = panel->window() == &form;
        size = form.size();
        form.ShowAndStart();
        group->set(u"name", QStringLiteral("Стали легированные"));
        // Gives pending updates their turn after the object is renamed, before the status text is
        // read.
        QCoreApplication::processEvents();
        status = form.StatusBarText()->text();
        edit->setText(QStringLiteral("x"));
        // OK runs OnApply, which leaves its value untouched and so accepts; the dialog's result
        // then makes Execute return true.
        form.Button(wbOK)->click();
        return dialog.result();
    });
    EXPECT_TRUE(wizard.Execute(StdWizardFormClass()));
    EXPECT_TRUE(lent);
    EXPECT_EQ(size, QSize(480, 380));
    EXPECT_EQ(status, QStringLiteral("Группа материалов: Стали легированные"));
    // After the run the panel is back with its first parent at its old place, and the wizard no
    // longer refers to a form. ExecuteResult is 0 after OK, while the cancelled run in the next
    // test ends with 1.
    EXPECT_EQ(panel->parentWidget(), &host);
    EXPECT_EQ(panel->geometry(), bounds);
    EXPECT_EQ(wizard.ExecuteResult(), 0);
    EXPECT_EQ(wizard.Form(), nullptr);
}

TEST_F(WizardWindowTest, AWizardWithItsOwnStatusTextShowsThatTextAndEscapeRunsTheCloseQuery) {
    QWidget host;
    auto* panel = new QWidget(&host);
    TlxCustomWizard wizard;
    wizard.SetMode(wmInsert);
    wizard.Steps.Add()->Panel = panel;
    wizard.Steps.Add()->Panel = new QWidget(&host);
    wizard.WizardObject = system->create(u"MaterialGroup");
    wizard.OnGetStatusBar = [](TlxCustomWizard&, QVariant& value) { value = QStringLiteral("Группа: новая"); };
    // No check sum is in use, so each attempt to close asks, although nothing was edited. That
    // gives the two boxes counted at the end.
    wizard.Options = woUseStdCloseQuery;
    QString status, nextText;
    bool header = false;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& form = dynamic_cast<TStdWizardForm&>(dialog);
        form.ShowAndStart();
        status = form.StatusBarText()->text();
        // isHidden looks at the widget's own state, whereas isVisible would also depend on the
        // windows around it being shown.
        header = !form.Header()->isHidden();
        nextText = form.Button(wbNext)->text();
        boxes.Answer(idNo);
        form.reject();  // Escape: the question is refused, the window stays
        // The new answer is scripted before the second attempt, which is the one that really
        // closes the window and makes Execute return false.
        boxes.Answer(idYes);
        form.reject();
        return dialog.result();
    });
    EXPECT_FALSE(wizard.Execute(StdWizardFormClass()));
    EXPECT_EQ(status, QStringLiteral("Группа: новая"));
    EXPECT_TRUE(header);
    EXPECT_EQ(nextText, QStringLiteral("Далее >"));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(wizard.ExecuteResult(), 1);
}

}  // namespace
}  // namespace materials::formstest
