/*
 * Checks which calls a progress indicator makes to its handler, in what order and with which
 * values, and what it does without one. ProgressRecorder installs a handler that stores each call
 * and returns a preset answer, which the indicator passes back to the caller as "go on" or "stop".
 * In coarse mode only positions on the step are reported, unless a report is forced. The status
 * stack also drives the screen cursor, which is shared by the whole program, so the test that
 * pushes statuses pops them again.
 */
#include "materials/foundation/ProgressIndicator.h"
#include "materials/foundation/ScreenCursor.h"

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"
#include "platform/testing/CaseName.h"

using namespace materials;

namespace {
// The defaulted comparison covers code, value and text, so a whole recorded sequence can be
// compared with an expected vector, order included.
struct ProgressCall {
    TProgressCode code;
    int value;
    QString text;
    bool operator==(const ProgressCall&) const = default;
};

// Installs a handler that records every call and answers with Answer.
struct ProgressRecorder {
    std::vector<ProgressCall> calls;
    // Read anew at each call, so a test may change it after Install.
    bool answer = true;
    void Install(TCustomProgressIndicator& indicator, bool coarse) {
        // The handler keeps a pointer to this recorder, so the recorder must stay alive and in
        // place for as long as the indicator may call it.
        indicator.SetHandler(coarse, [this](TProgressCode code, int value, const QString& text) {
            calls.push_back({code, value, text});
            return answer;
        });
    }
};
}  // namespace

struct ProgressStepCase {
    int max;
    int step;
    friend void PrintTo(const ProgressStepCase& c, std::ostream* os) { *os << "max " << c.max; }
};
class ProgressStepTest : public ::testing::TestWithParam<ProgressStepCase> {};
TEST_P(ProgressStepTest, HundredthPartOfMaxAtLeastOne) {
    TProgressIndicator indicator;
    // A negative max stands for an indicator that was never started, whose step is -1.
    if (GetParam().max >= 0) indicator.Start(GetParam().max);
    EXPECT_EQ(indicator.GetStep(), GetParam().step);
}
// The step is max / 100 rounded down, but at least 1: 50 gives 0 and is raised to 1, 199 gives 1,
// 299 gives 2.
INSTANTIATE_TEST_SUITE_P(Table, ProgressStepTest, ::testing::Values(
    ProgressStepCase{-1, -1}, ProgressStepCase{0, 1}, ProgressStepCase{50, 1}, ProgressStepCase{199, 1}, ProgressStepCase{200, 2}, ProgressStepCase{299, 2},
    ProgressStepCase{250, 2}, ProgressStepCase{1000, 10}),
    [](const auto& info) { return suite::testing::CaseName("max", info.param.max); });

TEST(ProgressIndicatorTest, CoarseReportsOnlyPositionsOnTheStep) {
    TProgressIndicator indicator;
    ProgressRecorder recorder;
    recorder.Install(indicator, true);
    indicator.Start(250, QStringLiteral("Работа"));
    // Start has already reported through the handler; those calls are dropped so that only the
    // position reports are compared.
    recorder.calls.clear();
    recorder.answer = false;
    // With max 250 the step is 2. Position 3 is off the step, so the handler is not asked and the
    // result is true although it would answer false; 4 is on the step, and ForceProgress reports 5
    // regardless.
    EXPECT_TRUE(indicator.Progress(3));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(indicator.Progress(4));
    EXPECT_FALSE(indicator.ForceProgress(5));
    EXPECT_EQ(recorder.calls, (std::vector<ProgressCall>{{pcPosition, 4, {}}, {pcPosition, 5, {}}}));
}

TEST(ProgressIndicatorTest, OperationSequenceReachesTheHandler) {
    TProgressIndicator indicator;
    ProgressRecorder recorder;
    recorder.Install(indicator, false);
    indicator.BeginStoppable(QStringLiteral("Прервать поиск?"));
    indicator.Start(3, QStringLiteral("Поиск"));
    EXPECT_TRUE(indicator.Running());
    indicator.Progress(1);
    // The handler is told the growth, 2, and not the new max of 3 + 2 = 5. Finish then reports
    // position 5, so the display reaches its end before pcEnd and the cleared status text.
    indicator.GrowMax(2);
    EXPECT_EQ(indicator.Max(), 5);
    indicator.Finish();
    indicator.EndStoppable();
    EXPECT_FALSE(indicator.Running());
    EXPECT_EQ(indicator.Max(), -1);
    // The prompt outlives EndStoppable, while max falls back to -1 on Finish.
    EXPECT_EQ(indicator.StopPrompt(), QStringLiteral("Прервать поиск?"));
    EXPECT_EQ(recorder.calls, (std::vector<ProgressCall>{{pcStoppableBegin, 0, {}}, {pcStart, 3, {}},
                                                         {pcStatusText, 0, QStringLiteral("Поиск")},
                                                         {pcPosition, 1, {}}, {pcMaxGrows, 2, {}},
                                                         {pcPosition, 5, {}}, {pcEnd, 0, {}},
                                                         {pcStatusText, 0, {}}, {pcStoppableEnd, 0, {}}}));
}

TEST(ProgressIndicatorTest, FinishWithoutStartReportsMinusOne) {
    TProgressIndicator indicator;
    ProgressRecorder recorder;
    recorder.Install(indicator, true);
    indicator.Finish();
    // Without a Start, max is still -1, and Finish reports it as the position even in coarse mode.
    EXPECT_EQ(recorder.calls, (std::vector<ProgressCall>{{pcPosition, -1, {}}, {pcEnd, 0, {}}, {pcStatusText, 0, {}}}));
}

TEST(ProgressIndicatorTest, MissingHandlerMeansGoOn) {
    TProgressIndicator indicator;
    EXPECT_FALSE(indicator.HasHandler());
    indicator.Start(10);
    EXPECT_TRUE(indicator.Progress(1));
    EXPECT_TRUE(indicator.ForceProgress(2));
    indicator.GrowMax(5);
    indicator.PushStatus(QStringLiteral("Загрузка"), Qt::WaitCursor);
    indicator.PopStatus();
    indicator.Finish();
    EXPECT_FALSE(indicator.Running());
    // The program-wide indicator also answers true here, so code may report progress to it without
    // first checking for a handler.
    EXPECT_TRUE(GetProgressIndicator().Progress(1));
}

TEST(ProgressIndicatorTest, StatusStackShowsThePreviousStatusAgain) {
    TProgressIndicator indicator;
    ProgressRecorder recorder;
    recorder.Install(indicator, true);
    indicator.PopStatus();  // empty stack: cleared text, default cursor
    EXPECT_EQ(recorder.calls.back(), (ProgressCall{pcStatusText, 0, {}}));
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);

    indicator.PushStatus(QStringLiteral("Первый"), Qt::WaitCursor);
    EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    indicator.PushStatus(QStringLiteral("Второй"), Qt::BusyCursor);
    EXPECT_EQ(ScreenCursor(), Qt::BusyCursor);
    // Popping drops the second status and shows the one below it again, text and cursor both;
    // popping the last one clears the text and brings back the arrow.
    indicator.PopStatus();
    EXPECT_EQ(recorder.calls.back(), (ProgressCall{pcStatusText, 0, QStringLiteral("Первый")}));
    EXPECT_EQ(ScreenCursor(), Qt::WaitCursor);
    indicator.PopStatus();
    EXPECT_EQ(recorder.calls.back(), (ProgressCall{pcStatusText, 0, {}}));
    EXPECT_EQ(ScreenCursor(), Qt::ArrowCursor);
}
