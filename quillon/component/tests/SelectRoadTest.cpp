/*
 * Drives Norvex::SelectEx from call to result with a scripted window in place of the real one.
 * SetUp registers a forms factory whose window reads its answers from the fixture's WindowScript
 * and writes its counters there, so a test fills the script, calls select and then checks the
 * counters and the in-out arguments. The server process is shared by the whole suite, while the
 * provider and the script are new for each test. The last test checks the text of exported
 * attributes without any window.
 */
#include "quillon/component/Norvex.h"

#include "quillon/component/BrowserWindow.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/LiveServer.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;
using testing::SessionLogLinesWith;
using testing::TcpServerProcess;

// What the fake window saw and what it answers.
struct WindowScript {
    // The fields down to commandSeen are written by the fakes and read by the tests. Those after
    // it work the other way round.
    int initForms = 0;
    int shows = 0;
    int created = 0;
    bool asMainWindow = false;
    int commandSeen = 0;
    bool prepares = true;
    QString parametrAfterInit;  // empty: leave it
    int modalResult = kModalOk;
    QString chosenLocation = QStringLiteral("PART:C[8]");
    int chosenCommand = 0;
    // Only compared as an address and never dereferenced in the fakes, so a test may put any
    // distinct pointer here.
    AbstractPartNode* node = nullptr;
};

// Keeps its data in the script by reference, so counts and answers stay readable without access to
// the window, which the provider's side creates and holds.
class ScriptedWindow : public BrowserWindow {
public:
    explicit ScriptedWindow(WindowScript& script) : script_(script) {}
    void initForm(SISystemState&) override { ++script_.initForms; }
    bool initEx() override {
        // Records the command as it stands when the window is prepared, after SelectEx has had its
        // chance to adjust the caller's value.
        script_.commandSeen = Command;
        if (!script_.parametrAfterInit.isEmpty())
            Parametr = script_.parametrAfterInit;
        return script_.prepares;
    }
    int ShowModal() override {
        ++script_.shows;
        // Only OK fills in a choice. Any other result changes nothing but Parametr, which lets a
        // test tell what SelectEx itself resets after a cancel.
        if (script_.modalResult == kModalOk) {
            Location = script_.chosenLocation;
            Command = script_.chosenCommand;
            FResponse = std::make_shared<bo::Response>();
            InstantizedPartNode = script_.node;
        } else {
            Parametr = QStringLiteral("from window");
        }
        return script_.modalResult;
    }

private:
    WindowScript& script_;
};

class ScriptedForms : public GUIForms {
public:
    explicit ScriptedForms(WindowScript& script) : script_(script) {}
    // Notes whether a main window was asked for. The owner handle is ignored, so tests can pass an
    // arbitrary number for it.
    std::unique_ptr<BrowserWindow> CreateMainWindow(SISystemState&, bool asMainWindow, quintptr) override {
        ++script_.created;
        script_.asMainWindow = asMainWindow;
        return std::make_unique<ScriptedWindow>(script_);
    }

private:
    WindowScript& script_;
};

class ComponentSelectRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new TcpServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        // The factory captures the fixture, so it has to be taken out again in TearDown, or it
        // would stay registered with a pointer to a destroyed object.
        SetGUIFormsFactory([this] { return std::make_unique<ScriptedForms>(script); });
        provider = Norvex::CreateNorvex(server->ConnectionString());
    }
    void TearDown() override {
        // The provider goes first, while the script that its window refers to still exists.
        provider->Release();
        SetGUIFormsFactory({});
    }

    // All arguments but the owner are in-out: SelectEx reads the caller's values and overwrites
    // them with the outcome.
    HResult select(int& command, QString& param, QString& location, quintptr owner, bo::ResponsePtr& response) {
        return provider->SelectEx(command, param, location, owner, response);
    }

    static TcpServerProcess* server;
    WindowScript script;
    Norvex* provider = nullptr;
};

TcpServerProcess* ComponentSelectRoadTest::server = nullptr;

TEST_F(ComponentSelectRoadTest, NegativeCommandReachesTheWindowAsZeroAndOkReturnsTheChoice) {
    int marker = 0;
    // The address of a local int serves as a distinct, non-null node pointer.
    script.node = reinterpret_cast<AbstractPartNode*>(&marker);
    script.chosenCommand = 23 * 256;
    int command = -5;
    QString param = QStringLiteral("p"), location;
    bo::ResponsePtr response;
    ASSERT_EQ(select(command, param, location, 0, response), kSOk) << qPrintable(provider->ErrorInfo());
    EXPECT_EQ(script.commandSeen, 0);
    EXPECT_EQ(command, 23 * 256);
    EXPECT_EQ(location, "PART:C[8]");
    EXPECT_TRUE(response);
    EXPECT_EQ(provider->LastInstantizedNode(), script.node);
    EXPECT_FALSE(provider->State().SimpleSelect);
}

TEST_F(ComponentSelectRoadTest, NoInstancesCancelsWithoutShowingTheWindow) {
    // The window reports that there is nothing to choose by changing Parametr during initEx. The
    // call still succeeds, but with command -1, and the location and response that went in filled
    // come back empty.
    script.parametrAfterInit = QStringLiteral("NoInstances");
    int command = 0;
    QString param = QStringLiteral("p"), location = QStringLiteral("PART:X[1]");
    bo::ResponsePtr response = std::make_shared<bo::Response>();
    ASSERT_EQ(select(command, param, location, 0, response), kSOk);
    EXPECT_EQ(script.shows, 0);
    EXPECT_EQ(command, -1);
    EXPECT_TRUE(location.isEmpty());
    EXPECT_EQ(param, "NoInstances");
    EXPECT_FALSE(response);
}

TEST_F(ComponentSelectRoadTest, CancelKeepsTheNodeOfTheLastChoiceAndTheWindowIsReused) {
    int marker = 0;
    script.node = reinterpret_cast<AbstractPartNode*>(&marker);
    int command = 0;
    QString param, location;
    bo::ResponsePtr response;
    ASSERT_EQ(select(command, param, location, 0, response), kSOk);
    // Any value other than OK counts as a cancel. The first call's node must survive it, because
    // LastInstantizedNode still refers to the last real choice.
    script.modalResult = 2;
    command = 0;
    ASSERT_EQ(select(command, param, location, 0, response), kSOk);
    EXPECT_EQ(command, -1);
    EXPECT_TRUE(location.isEmpty());
    EXPECT_EQ(param, "from window");
    EXPECT_FALSE(response);
    EXPECT_EQ(provider->LastInstantizedNode(), script.node);
    // The second call shows the same window again: it is created and given its form once but shown
    // twice.
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.initForms, 1);
    EXPECT_EQ(script.shows, 2);
}

TEST_F(ComponentSelectRoadTest, PureCadTypeMakesAMainWindowEvenWithAnOwner) {
    int command = 0;
    // Without the PURE type an owner makes the window an owned one, as the next test shows; here
    // the type outweighs the owner.
    QString param = QStringLiteral("<CADTYPE>PURE</CADTYPE>"), location;
    bo::ResponsePtr response;
    ASSERT_EQ(select(command, param, location, 4711, response), kSOk);
    EXPECT_TRUE(script.asMainWindow);
}

TEST_F(ComponentSelectRoadTest, OwnedWindowIsNoMainWindow) {
    int command = 0;
    QString param = QStringLiteral("<CADTYPE>Vantrel</CADTYPE>"), location;
    bo::ResponsePtr response;
    ASSERT_EQ(select(command, param, location, 4711, response), kSOk);
    EXPECT_FALSE(script.asMainWindow);
}

TEST_F(ComponentSelectRoadTest, FailedPreparationEndsTheCallWithoutAWindow) {
    script.prepares = false;
    int command = 3;
    QString param = QStringLiteral("p"), location = QStringLiteral("PART:X[1]");
    bo::ResponsePtr response = std::make_shared<bo::Response>();
    ASSERT_EQ(select(command, param, location, 0, response), kSOk);
    // Failed preparation also gives kSOk with command -1 and drops the response, but unlike the
    // NoInstances case it leaves the location as the caller passed it.
    EXPECT_EQ(command, -1);
    EXPECT_EQ(location, "PART:X[1]");
    EXPECT_EQ(param, "p");
    EXPECT_FALSE(response);
    EXPECT_EQ(script.shows, 0);
    EXPECT_EQ(SessionLogLinesWith(QStringLiteral("FATAL|initEx  error (SelectEx)")).size(), 1);
}

// The list alternates caption and attribute name, and only its first pair is used. For L the group
// in front is ignored and NULL_VALUE is passed over, so the value is 40 from the second entry. D
// has a value of 8 but never appears. A name without a value gives an empty text.
TEST(ComponentExportAttrsTest, FirstPairOnlyAndNullValuesSkipped) {
    const std::vector<std::pair<QString, QString>> attributes{
        {"[Размеры][L]", "NULL_VALUE"}, {"[Другие][L]", "40"}, {"[Размеры][D]", "8"}};
    EXPECT_EQ(BuildExportAttrs({"Длина", "L", "Диаметр"}, attributes),
              QStringLiteral("Длина") + QChar(1) + "L" + QChar(7) + "40" + QChar(13));
    EXPECT_TRUE(BuildExportAttrs({"Масса", "M"}, attributes).isEmpty());
}

}  // namespace
}  // namespace quillon
