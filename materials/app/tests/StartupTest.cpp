/*
 * Start-up runs against services that only record their calls, and the recorded step names are
 * compared with the sequence expected for each mode and each failure. Flags on the services decide
 * whether the lock is granted, the catalog connects or initialisation throws, so a test sets them
 * before the run. A real tracer writes into a temporary folder, which lets the tests see whether a
 * log exists and what it says.
 */
#include "materials/app/Startup.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Tracer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace materials;

namespace {

// Records the steps start-up takes; each step's result is set by the test.
class TRecordingServices : public TStartupServices {
public:
    void RegisterServer(bool install) override { steps.push_back(install ? "register" : "unregister"); }
    void SetAutomation(bool value) override { steps.push_back(value ? "automation" : "standalone"); }
    bool CheckSingleInstance() override {
        steps.push_back("lock");
        return singleInstance;
    }
    void CreateDataModules() override { steps.push_back("modules"); }
    bool Connect() override {
        steps.push_back("connect");
        return connects;
    }
    void CreateConnectedModules() override { steps.push_back("connected modules"); }
    void SetTitles(const QString& caption, const QString& title) override {
        steps.push_back("titles");
        this->caption = caption;
        this->title = title;
    }
    void CreatePlaceholderWindow() override { steps.push_back("placeholder"); }
    void CreateMainWindow(bool show) override { steps.push_back(show ? "main shown" : "main hidden"); }
    // The step is noted before the throw, so a failing initialisation still appears in the
    // sequence.
    void InitializeApplication() override {
        steps.push_back("initialize");
        if (!initializeError.isEmpty()) throw EMaterialsError(initializeError);
    }
    int RunMessageLoop() override {
        steps.push_back("loop");
        return 0;
    }
    void AnswerFailedStart() override { steps.push_back("answer failure"); }
    void ReleaseSingleInstance() override { steps.push_back("release"); }

    std::vector<std::string> steps;
    bool singleInstance = true;
    bool connects = true;
    QString initializeError;
    QString caption;
    QString title;
};

// The folder is declared before the tracer because the tracer takes its path while being
// constructed; destruction runs the other way, so the folder is removed last.
class AppStartupFixture : public ::testing::Test {
protected:
    QTemporaryDir logFolder;
    TTracer tracer{logFolder.path()};
    TRecordingServices services;
    // Each call makes a new TApplicationStartup over the same services, so the steps of successive
    // runs add up unless the test clears them in between.
    int Run(TStartMode mode) { return TApplicationStartup(services, tracer).Run(TStartOptions{mode, {}}); }
    QStringList LogLines() {
        // A log that was never written gives an empty list, which is why the caller asserts the
        // number of lines before it indexes them.
        QFile file(tracer.FileName());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
};

using Steps = std::vector<std::string>;

TEST_F(AppStartupFixture, RegistrationTakesNoLockOpensNoWindowWritesNoTrace) {
    EXPECT_EQ(Run(smRegServer), 0);
    EXPECT_EQ(services.steps, Steps{"register"});
    services.steps.clear();
    EXPECT_EQ(Run(smUnregServer), 0);
    EXPECT_EQ(services.steps, Steps{"unregister"});
    EXPECT_FALSE(QFile::exists(tracer.FileName()));
}

TEST_F(AppStartupFixture, StandaloneRunsEveryStepInOrder) {
    Run(smStandalone);
    // The parentheses around the list keep the commas inside its braces from being read as further
    // macro arguments.
    EXPECT_EQ(services.steps, (Steps{"standalone", "lock", "modules", "connect", "connected modules", "titles",
                                     "main shown", "initialize", "loop", "release"}));
    EXPECT_EQ(services.caption, QStringLiteral("Велмира"));
    EXPECT_EQ(services.title, QStringLiteral("Библиотека Велмира"));
}

TEST_F(AppStartupFixture, AutomationMakesThePlaceholderBeforeTheHiddenMainWindow) {
    Run(smAutomation);
    EXPECT_EQ(services.steps, (Steps{"automation", "lock", "modules", "connect", "connected modules", "titles",
                                     "placeholder", "main hidden", "initialize", "loop", "release"}));
}

TEST_F(AppStartupFixture, RefusedSecondInstanceLeavesTheBusNameAndTheLogAlone) {
    services.singleInstance = false;
    // The error is armed although initialisation must not be reached: a call would show up as
    // "initialize" among the steps.
    services.initializeError = QStringLiteral("name taken");
    // Kept in a variable, unlike in Run of the fixture, because the same object is asked about the
    // refusal afterwards.
    TApplicationStartup startup(services, tracer);
    EXPECT_EQ(startup.Run(TStartOptions{smAutomation, {}}), 1);
    EXPECT_TRUE(startup.RefusedSecondInstance());
    EXPECT_EQ(services.steps, (Steps{"automation", "lock", "titles", "placeholder", "release"}));
    EXPECT_FALSE(QFile::exists(tracer.FileName()));
}

TEST_F(AppStartupFixture, ConnectionFailureShowsNoMainWindowAndRunsNoLoop) {
    services.connects = false;
    EXPECT_EQ(Run(smStandalone), 1) << "a failed start ends with a failure code";
    // A failed connection drops the connected modules, the main window and the loop, but titles
    // and initialisation still follow and the instance is still released. "answer failure" belongs
    // to automation alone.
    EXPECT_EQ(services.steps, (Steps{"standalone", "lock", "modules", "connect", "titles", "initialize", "release"}));
}

// Under automation the client that started the program hears why it cannot be served.
TEST_F(AppStartupFixture, AutomationConnectionFailureAnswersTheClientAndRunsNoLoop) {
    services.connects = false;
    EXPECT_EQ(Run(smAutomation), 1);
    EXPECT_EQ(services.steps, (Steps{"automation", "lock", "modules", "connect", "titles", "placeholder", "initialize",
                                     "answer failure", "release"}));
}

// The exception must be caught within start-up: the loop is still entered, and the release is
// still the last step.
TEST_F(AppStartupFixture, FailingInitialisationIsTracedAndStartUpGoesOn) {
    services.initializeError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    Run(smStandalone);
    EXPECT_EQ(services.steps.back(), "release");
    EXPECT_NE(std::find(services.steps.begin(), services.steps.end(), "loop"), services.steps.end());
    const QStringList lines = LogLines();
    // Indexes up to 4 are read below, so a shorter log has to end the test here.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QLatin1Char('[')));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("[Tracer_1] Application.Initialize"));
    EXPECT_EQ(lines[3], QStringLiteral("OriginalMessage: \"org.freedesktop.DBus.Error.AccessDenied\""));
    EXPECT_EQ(lines[4], QString());
}

}  // namespace
