#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/space/CoreObject.h"
#include "materials/model/space/tests/SpaceFixture.h"
#include "materials/model/space/ObjectSpace.h"
#include "materials/model/space/ObjectSpaceForm.h"
#include "platform/testing/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace materials {
namespace {

class SpaceCoreObjectTest : public ::testing::Test {
protected:
    void SetUp() override { spacetest::SpaceWidgetApplication(); }
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    TCoreObject core;
};

TEST_F(SpaceCoreObjectTest, ServerReleasedAndAnotherCreatedKeepsNoClientsFalse) {
    QObject first, second;
    EXPECT_TRUE(core.NoClients());
    core.AddServer(&first);
    EXPECT_FALSE(core.NoClients());
    core.RemoveServer(&first);
    EXPECT_TRUE(core.ServerTimer().isActive());
    core.AddServer(&second);  // within the 100 ms
    EXPECT_FALSE(core.ServerTimer().isActive());
    EXPECT_FALSE(core.NoClients());
    // The last one leaving: NoClients once the timer fired.
    core.RemoveServer(&second);
    QEventLoop loop;
    QObject::connect(&core.ServerTimer(), &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    EXPECT_TRUE(core.NoClients());
    EXPECT_FALSE(core.ServerTimer().isActive());
}

// A program the bus started hears that no client is left also when no client ever made an object (after the wait
// for the first one), and hears it again after the last of several clients went. The 100 ms rule does not start
// before the first client came: a slow start answers the call it was started for.
TEST_F(SpaceCoreObjectTest, NoClientsIsToldAlsoWhenNoClientEverCame) {
    // The server timer's firing is what tells.
    const auto waitFor = [&](const std::function<bool()>& done) {
        return suite::testing::WaitForSignal(&core.ServerTimer(), &QTimer::timeout, done);
    };
    int told = 0;
    core.OnNoClients = [&] { ++told; };
    core.WatchClients();
    EXPECT_FALSE(core.ServerTimer().isActive()) << "the rule waits for the first client";
    core.WatchClients(20);
    EXPECT_TRUE(waitFor([&] { return told == 1; }));
    QObject client;
    core.AddServer(&client);
    core.WatchClients();  // a client is attached: nothing to watch
    EXPECT_FALSE(core.ServerTimer().isActive());
    core.RemoveServer(&client);
    EXPECT_TRUE(waitFor([&] { return told == 2; }));
    EXPECT_TRUE(core.NoClients());
}

TEST_F(SpaceCoreObjectTest, ErrorsAndTheirBoxes) {
    core.SetError(QStringLiteral("Плохо"), true);
    EXPECT_TRUE(core.Failed());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Caption, u"Велмира"_qs);
    EXPECT_EQ(boxes.Last().Flags & mbIconMask, int(mbIconError));
    core.SetError(QString(), true);  // empty: not failed, nothing shown
    EXPECT_FALSE(core.Failed());
    EXPECT_EQ(boxes.Shown().size(), 1u);
    core.SetAutomation(true);  // hidden under automation: only the flag
    core.SetError(QStringLiteral("Скрыто"), true);
    EXPECT_TRUE(core.Failed());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(SpaceCoreObjectTest, FirstUnhandledExceptionProbesTheDatabaseOnce) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.show();
    core.Client = &window;
    int probes = 0;
    bool terminated = false;
    core.DatabaseAlive = [&] {
        ++probes;
        return true;
    };
    core.Terminate = [&] { terminated = true; };
    core.ApplicationException(nullptr, QStringLiteral("сбой"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"сбой"_qs);  // no sender: the message alone
    EXPECT_FALSE(core.ExceptionHandlerBound());
    core.ApplicationException(&window, QStringLiteral("второй"));
    EXPECT_EQ(probes, 1);  // later ones: a plain box, no probe
    EXPECT_EQ(boxes.Last().Text, u"второй"_qs);
    EXPECT_FALSE(terminated);

    TCoreObject lost;
    lost.Client = &window;
    lost.DatabaseAlive = [] { return false; };
    lost.Terminate = [&] { terminated = true; };
    lost.DropPendingChanges = [] { return QStringList(); };
    lost.ApplicationException(&window, QStringLiteral("x"));
    EXPECT_TRUE(terminated);
    EXPECT_EQ(boxes.Last().Text, u"Потеряно соединение с базой данных!\nПриложение будет закрыто."_qs);
}

// A failure of a user's command is headed by the command as he gave it ("Новая группа материалов"), never by the
// class and object names of the code that ran it ("QAction: ActionNewTreeNode"); any other sender adds nothing.
TEST_F(SpaceCoreObjectTest, AFailedCommandIsNamedInTheUsersWords) {
    QWidget window;
    window.setObjectName(QStringLiteral("frmClient"));
    window.show();
    QAction command(QStringLiteral("Новая &группа материалов..."));
    command.setObjectName(QStringLiteral("ActionNewTreeNode"));
    QAction unnamed;
    unnamed.setObjectName(QStringLiteral("ActionCopyRows"));
    const struct {
        const char* name;
        QObject* sender;
        QString text;
    } cases[] = {
        {"command", &command, u"Команда \"Новая группа материалов\" не выполнена.\nнет места на диске"_qs},
        {"command without text", &unnamed, u"нет места на диске"_qs},
        {"widget", &window, u"нет места на диске"_qs},
        {"no sender", nullptr, u"нет места на диске"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCoreObject fresh;
        fresh.Client = &window;
        fresh.DatabaseAlive = [] { return true; };
        boxes.Clear();
        fresh.ApplicationException(c.sender, QStringLiteral("нет места на диске"));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Last().Text, c.text);
        EXPECT_FALSE(boxes.Last().Text.contains(u"QAction"_qs) || boxes.Last().Text.contains(u"Action"_qs));
    }
}

TEST_F(SpaceCoreObjectTest, SecondInstanceIsRefused) {
    // A runtime folder of its own: the lock is per user, and copies of this test run side by side.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&] {
        if (saved.isNull()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", saved);
    });
    ASSERT_TRUE(core.CheckSingleInstance());
    TCoreObject second;
    EXPECT_FALSE(second.CheckSingleInstance());
    EXPECT_TRUE(second.Failed());
    EXPECT_EQ(boxes.Last().Text, u"Приложение уже запущено."_qs);
    core.ReleaseMutex();
    TCoreObject third;
    EXPECT_TRUE(third.CheckSingleInstance());
}

TEST_F(SpaceCoreObjectTest, FramesFindTheObjectSpaceOfTheirWindow) {
    TObjectSpace space;
    TObjectSpaceForm form;
    QWidget frameInForm(&form);
    EXPECT_EQ(GetFrameObjectSpace(&frameInForm), nullptr);
    form.SetObjectSpace(&space);
    EXPECT_EQ(GetFrameObjectSpace(&frameInForm), &space);
    QWidget container;
    QWidget inner(&container);
    QWidget frame(&inner);
    EXPECT_EQ(GetFrameObjectSpace(&frame), nullptr);
    SetWidgetObjectSpace(&container, &space);
    EXPECT_EQ(GetFrameObjectSpace(&frame), &space);
    EXPECT_EQ(GetFrameObjectSpace(&container), nullptr);  // the search starts at the parent
    EXPECT_EQ(GetFrameUndoManager(&frame), nullptr);      // not connected
    EXPECT_THROW(TObjectSpaceForm().GetUndoManager(), EMaterialsError);
}

}  // namespace
}  // namespace materials
