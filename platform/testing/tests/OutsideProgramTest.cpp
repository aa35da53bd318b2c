#include "platform/testing/OutsideProgram.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace suite::testing;

namespace {

// The application object whose events a run serves, made once for the test program.
void ServeEvents() {
    static int argc = 1;
    static char name[] = "suite_testing_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

}  // namespace

TEST(OutsideProgramTest, AProgramRunWhileServingEventsEndsWithItsCodeAndOutputAndEventsAreServed) {
    ServeEvents();
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    // Many short runs: an end noticed by the event loop must end the wait at once, never at the limit.
    for (int i = 0; i < 20; ++i) {
        const ProgramRun run = RunProgramServingEvents(QStringLiteral("/bin/sh"),
                                                       {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.output, "out\n");
        EXPECT_EQ(run.errors, "err\n");
        ASSERT_LT(run.seconds, 30.0) << "run " << i << " waited for the limit";
    }
    EXPECT_TRUE(served);
}

TEST(OutsideProgramTest, AMissingProgramAndOneOverTheLimitDoNotFinish) {
    ServeEvents();
    const ProgramRun missing = RunProgramServingEvents(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(missing.finished);
    EXPECT_EQ(missing.exitCode, -1);
    const ProgramRun slow =
        RunProgramServingEvents(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, 200);
    EXPECT_FALSE(slow.finished);
    EXPECT_EQ(slow.exitCode, -1);
    EXPECT_LT(slow.seconds, 20.0);
}
