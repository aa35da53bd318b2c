/*
 * Prepares the process the window tests run in and implements their helpers. A static initializer
 * registers an environment, which points the data and settings folders at a temporary folder and
 * creates the application, and a listener, which clears the session log before each test.
 * ScriptedMessages answers message boxes while it lives, and UserScript acts on windows through
 * queued calls, so it also works inside modal loops. The fixtures add the content stores first and
 * the browser window on top, and take them down with the window first.
 */
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/Norvex.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillon::testing {

namespace {

// Empty until the environment's SetUp and again after its TearDown; whoever needs the path must
// run between the two.
std::unique_ptr<QTemporaryDir>& uiTestDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        uiTestDir() = std::make_unique<QTemporaryDir>();
        const QString root = uiTestDir()->path();
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
        qputenv("QUILLON_SHARED_DATA_DIR", (root + QStringLiteral("/shared")).toLocal8Bit());
        qputenv("QUILLON_MACHINE_SETTINGS", (root + QStringLiteral("/machine/settings.json")).toLocal8Bit());
        // A platform chosen from outside is kept, so a run started with xcb gets its real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "quillon_ui_tests";
        static char* argv[] = {name, nullptr};
        // Left alive to the end of the process: Qt's own globals go after it.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        SetHelpFolder(QStringLiteral(SUITE_TEST_DATA_DIR "/help"));
        InstallUserInterface();
    }
    void TearDown() override {
        // Help and log are shut first, because resetting the pointer deletes the folder with its
        // contents.
        CloseHelp();
        SystemLog::Shutdown();
        uiTestDir().reset();
    }
};

class UiLogListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // The log is shut down before its file is removed, so that a test does not read lines left
        // by the one before.
        SystemLog::Shutdown();
        if (uiTestDir())
            QFile::remove(SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName));
    }
};

// Runs during static initialization, before the tests start. GoogleTest takes ownership of both
// objects.
const bool uiEnvironmentRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new UiLogListener);
    return true;
}();

}  // namespace

QString UiTestRoot() {
    return uiTestDir()->path();
}

QStringList SessionLogLines() {
    const QString file = SystemLog::GetPath(DestinationDir::ddAppData) + QLatin1String(kLogFileName);
    return QFile::exists(file) ? ReadUtf16Lines(file) : QStringList();
}

QStringList SessionLogLinesWith(const QString& text) {
    return SessionLogLines().filter(text);
}

QString ScreenshotFolder() {
    // Under the build folder, not the temporary one, so the pictures outlast the run.
    const QString folder = QStringLiteral(QUILLON_UI_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// --- Message boxes -------------------------------------------------------------------------------------------

ScriptedMessages::ScriptedMessages() {
    SetMessageService(this);
}

ScriptedMessages::~ScriptedMessages() {
    // Sets null, not the service that was there before, so two of these objects must not overlap.
    SetMessageService(nullptr);
}

int ScriptedMessages::Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) {
    boxes.push_back({text, caption, icon, buttons});
    // Queued answers go out in order, whatever buttons the box has. With one answer queued and two
    // YesNo boxes, the first gets that answer and the second kMsgYes.
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == MsgButtons::YesNo ? kMsgYes : kMsgOk;
}

QStringList ScriptedMessages::Texts() const {
    QStringList texts;
    for (const Box& box : boxes)
        texts.append(box.text);
    return texts;
}

// --- The scripted user ---------------------------------------------------------------------------------------

UserScript::UserScript() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    lookSoon();
}

UserScript::~UserScript() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

UserScript& UserScript::When(std::function<bool()> condition, std::function<void()> action) {
    // Steps run strictly in the order they were added. The look is posted here because the
    // condition may hold already, with no further event to prompt one.
    steps_.push_back({std::move(condition), std::move(action)});
    lookSoon();
    return *this;
}

// Sees the events of all objects, since it is installed on the application. Reacting to the
// script's own queued calls would make each look post the next without end. Returning false lets
// every event go on to its receiver.
bool UserScript::eventFilter(QObject* watched, QEvent* event) {
    // The script's own look is no change of the windows.
    if (watched != this || event->type() != QEvent::MetaCall) lookSoon();
    return false;
}

// One look posted at a time, after the event that may have changed the condition has been handled.
void UserScript::lookSoon() {
    if (lookPosted_ || Finished())
        return;
    lookPosted_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before looking, so that events raised while the condition is tested can post
        // another look.
        lookPosted_ = false;
        look();
    }, Qt::QueuedConnection);
}

void UserScript::look() {
    if (acting_ || Finished())
        return;
    Step& step = steps_[next_];
    // A step without a condition is ready at once. One whose condition fails stays current until a
    // later event brings another look.
    if (step.condition && !step.condition())
        return;
    // Until the queued call advances next_, this keeps further looks from queueing the same step
    // again.
    acting_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // The action is copied and the state advanced before it runs, because it may open a modal
        // window or add steps. If step 0 opens a dialog and step 1 closes it, next_ is already 1
        // while the dialog's loop runs, so step 1 can act inside it.
        std::function<void()> action = steps_[next_].action;
        ++next_;
        acting_ = false;
        if (action)
            action();
        lookSoon();
    }, Qt::QueuedConnection);
}

// --- Content in this process ---------------------------------------------------------------------------------

void InProcessContentTest::SetUp() {
    ContentTest::SetUp();
    AttributeSequenceManager::GlobalInit(QStringLiteral("/nonexistent/swapfile.swp"));
    LastAppliedParams::GlobalInit();
}

void InProcessContentTest::TearDown() {
    // The base goes first, while both stores still exist; they are then freed in reverse order of
    // their setup.
    ContentTest::TearDown();
    LastAppliedParams::GlobalFree();
    AttributeSequenceManager::GlobalFree();
}

void BrowserTest::SetUp() {
    InProcessContentTest::SetUp();
    // The temporary settings folder serves the whole run, so one test's settings would otherwise
    // reach the next.
    SettingsStore::User().DeleteKey(QLatin1String(kClientSettingsKey));
}

void BrowserTest::TearDown() {
    // The window goes before the content model it displays.
    state.GUI.reset();
    InProcessContentTest::TearDown();
}

MainForm& BrowserTest::OpenBrowser(const QString& location, const QString& document) {
    state.DocumentID = document;
    // The session owns the forms, so a second call destroys the first window and references to it
    // become invalid.
    state.GUI = std::make_unique<UIForms>();
    UIForms* forms = FormsOf(&state);
    forms->frmMain = forms->CreateMainWindow(state, true, 0);
    MainForm& main = *forms->MainFormLogic();
    main.initForm(state);
    main.Location = location;
    main.Parametr.clear();
    main.Command = 0;
    // A failed start is recorded but does not end the test; the form is returned all the same.
    EXPECT_TRUE(main.initEx());
    return main;
}

void InProcessContentTest::LoadCatalog() {
    // Emptied first, so loading again does not add to an earlier catalog.
    Content::Clear();
    load();
    Content::LoadFavorite();
}

AbstractNode* InProcessContentTest::Instantized(const QString& oid) {
    AbstractNode* node = Content::GetNodeByOID(oid);
    // Null both for an unknown OID and for a class that could not be fetched.
    if (!node || !Content::GetPartClass(node, state))
        return nullptr;
    return node;
}

// --- Live select road ----------------------------------------------------------------------------------------

UIForms& LiveSelectTest::Forms() {
    // These forms belong to the provider's session, not to a state held by the test as in
    // BrowserTest.
    return *FormsOf(&provider->State());
}

MainForm& LiveSelectTest::Main() {
    return *Forms().MainFormLogic();
}

int LiveSelectTest::Select(int& command, QString& param, QString& location, outside::bosimple::ResponsePtr& response) {
    return provider->SelectEx(command, param, location, 0, response);
}

}  // namespace quillon::testing
