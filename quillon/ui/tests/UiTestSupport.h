#pragma once
// What the tests of the client's windows share: the test environment, message boxes answered by script,
// and pictures of the windows.

#include "quillon/ui/UiCommon.h"

#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "outside/partsserver/tests/ServerFixture.h"
#include "quillon/component/tests/ContentFixture.h"
#include "quillon/component/tests/LiveServer.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace quillon {
class AbstractNode;
class Norvex;
class UIForms;
class MainForm;
}  // namespace quillon

namespace quillon::testing {

// Every test runs with the user's data and configuration folders in a temporary folder, under a Qt GUI
// application (offscreen), with the help pages of the source tree and the user interface installed.
QString UiTestRoot();
QStringList SessionLogLines();
QStringList SessionLogLinesWith(const QString& text);
// Where the tests put their pictures of the windows.
QString ScreenshotFolder();

// Message boxes answered by script: every box is recorded; answers are taken from the queue (OK or Yes when
// it is empty... unless told otherwise).
class ScriptedMessages : public MessageService {
public:
    struct Box {
        QString text;
        QString caption;
        MsgIcon icon;
        MsgButtons buttons;
    };
    ScriptedMessages();
    ~ScriptedMessages() override;
    int Show(const QString& text, const QString& caption, MsgIcon icon, MsgButtons buttons) override;
    std::vector<Box> boxes;
    std::deque<int> answers;
    QStringList Texts() const;
};

// A user acting on the windows while their modal loops run: each step waits for its condition, then acts (after the
// event loop's turn, so that a window it opens runs its loop outside the step). The condition is looked at again
// after every event the application handles, since only an event changes what a window shows.
class UserScript : public QObject {
public:
    UserScript();
    ~UserScript() override;
    // The step runs once the condition holds.
    UserScript& When(std::function<bool()> condition, std::function<void()> action);
    bool Finished() const { return next_ >= steps_.size(); }
    std::size_t Done() const { return next_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        std::function<bool()> condition;
        std::function<void()> action;
    };
    void lookSoon();
    void look();
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acting_ = false;
    bool lookPosted_ = false;
};

// The stand-in server linked in (through a recorder whose answers a test may replace), and a session whose
// connection reaches it, with the content model and its stores set up (and freed after).
class InProcessContentTest : public ContentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Folders, classes and favourites, as the browser loads them.
    void LoadCatalog();
    // A class of the catalog fetched through the content model; null when that failed.
    AbstractNode* Instantized(const QString& oid);
};

// The browser window as the select call makes it over the stand-in linked in, for the "3DSolid" document
// unless told otherwise; the client's settings are emptied before each test and the window goes after it.
class BrowserTest : public InProcessContentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Made, given the session and started at the location.
    MainForm& OpenBrowser(const QString& location = QString(), const QString& document = QStringLiteral("3DSolid"));
};

// The stand-in server on a session bus of the test's own (started by the bus from its activation file) and a
// provider made for it as a host makes one.
class LiveSelectTest : public LiveProviderTest {
protected:
    UIForms& Forms();
    MainForm& Main();
    // The select call as the host makes it.
    int Select(int& command, QString& param, QString& location, outside::bosimple::ResponsePtr& response);

    ScriptedMessages messages;
};

}  // namespace quillon::testing
