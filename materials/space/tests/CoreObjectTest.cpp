#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/space/CoreObject.h"
#include "materials/space/tests/SpaceFixture.h"
#include "materials/space/ObjectSpace.h"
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

// A loss the process forgets (its test program goes on with another catalog) leaves nothing behind: the status and
// the failure go, the next failure is probed again, and a new loss is told again.
TEST_F(SpaceCoreObjectTest, AForgottenLossIsProbedAndToldAnew) {
    bool alive = false;
    int ended = 0;
    core.DatabaseAlive = [&] { return alive; };
    core.DropPendingChanges = [] { return QStringList(); };
    core.Terminate = [&] { ++ended; };
    core.ConnectionLost(QStringLiteral("server closed the connection unexpectedly"));
    ASSERT_TRUE(core.Lost());
    EXPECT_EQ(core.ErrorCode(), ceConnection);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The lost catalog's statements fail by the kind of a lost connection as they are closed.
    const EDatabaseError closing(QStringLiteral("server closed the connection unexpectedly"), true);
    core.ForgetLostConnection();
    EXPECT_FALSE(core.Lost());
    EXPECT_EQ(core.ErrorCode(), ceNone);
    EXPECT_FALSE(core.Failed());
    EXPECT_TRUE(core.ErrorText().isEmpty());
    alive = true;
    EXPECT_FALSE(core.ConnectionLostOn(QStringLiteral("syntax error")))
        << "probed again, and the catalog is there: the lost one's failures went with it";
    alive = false;
    core.ConnectionLost(QStringLiteral("server closed the connection unexpectedly"));
    EXPECT_EQ(boxes.Shown().size(), 2u) << "told again";
    EXPECT_EQ(ended, 2);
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

// A database failure that escapes an event after the first unhandled exception is still looked at: a lost
// connection takes its road (one box naming it, the program's end) instead of a plain box of the driver's words;
// another exception without a database failure gets its plain box, without a probe.
TEST_F(SpaceCoreObjectTest, ALostConnectionAfterTheFirstUnhandledExceptionStillTakesItsRoad) {
    QWidget window;
    window.show();
    core.Client = &window;
    int probes = 0;
    bool alive = true, ended = false;
    core.DatabaseAlive = [&] {
        ++probes;
        return alive;
    };
    core.DropPendingChanges = [] { return QStringList{QStringLiteral("новый объект: Группа материалов \"Легированные\"")}; };
    core.Terminate = [&] { ended = true; };
    core.ApplicationException(&window, QStringLiteral("первая"));
    ASSERT_FALSE(core.ExceptionHandlerBound());
    core.ApplicationException(&window, QStringLiteral("вторая"));
    EXPECT_EQ(probes, 1) << "no database failure: no probe";
    EXPECT_EQ(boxes.Last().Text, u"вторая"_qs);
    alive = false;
    const QString failure = EDatabaseError(QStringLiteral("Не удалось начать транзакцию базы данных:\nFATAL:  terminating "
                                                          "connection due to administrator command")).Message();
    boxes.Clear();
    core.ApplicationException(&window, failure);
    EXPECT_TRUE(ended);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"Потеряно соединение с базой данных!\nПриложение будет закрыто.\n\n"
                                 u"Не сохранены изменения:\nновый объект: Группа материалов \"Легированные\""_qs);
    EXPECT_EQ(core.ErrorCode(), ceConnection);
}

// The failures raised since the last look are looked at once: the idle moment probes for the one a window swallowed,
// and neither it nor a later look probes again for the same failure; a failure whose kind says the connection is gone
// needs no probe at all.
TEST_F(SpaceCoreObjectTest, RaisedFailuresAreLookedAtOnceAndTheirKindSparesTheProbe) {
    int probes = 0;
    bool ended = false;
    core.DatabaseAlive = [&] {
        ++probes;
        return true;
    };
    core.Terminate = [&] { ended = true; };
    core.ApplicationIdle();
    EXPECT_EQ(probes, 0) << "nothing raised, nothing probed";
    try {
        throw EDatabaseError(QStringLiteral("no such table: MATERIAL"));
    } catch (const EDatabaseError&) {
        // a list that cannot be read shows nothing
    }
    core.ApplicationIdle();
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(core.RaisedFailuresLost());
    core.ApplicationIdle();
    EXPECT_EQ(probes, 1) << "looked at once";
    EXPECT_FALSE(core.Lost());
    const EDatabaseError ended57(QStringLiteral("FATAL:  terminating connection due to administrator command"), true);
    EXPECT_TRUE(ended57.ConnectionLoss());
    EXPECT_TRUE(core.RaisedFailuresLost());
    EXPECT_EQ(probes, 1) << "the kind told it";
    EXPECT_TRUE(core.Lost());
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return ended; })) << "told once the event loop runs";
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

// The program's boxes that only tell are not shown once the catalog is lost: a search that could not read says
// neither its driver's words nor that it found nothing; the one box of the loss comes instead, and the program ends.
// Boxes before the loss, and questions, show as ever.
TEST_F(SpaceCoreObjectTest, NoBoxButTheLossOwnIsShownOnceTheCatalogIsLost) {
    TCoreObject& program = GetCoreObject();
    // The program's own probe, changes and end come back when the case ends, however it ends, and the loss goes.
    const auto restore = qScopeGuard([&program, alive = program.DatabaseAlive, changes = program.DropPendingChanges,
                                      end = program.Terminate] {
        program.ForgetLostConnection();
        program.DatabaseAlive = alive;
        program.DropPendingChanges = changes;
        program.Terminate = end;
    });
    bool alive = true, ended = false;
    program.DatabaseAlive = [&] { return alive; };
    program.DropPendingChanges = [] { return QStringList(); };
    program.Terminate = [&] { ended = true; };
    const auto fail = [] {
        try {
            throw EDatabaseError(QStringLiteral("server closed the connection unexpectedly"));
        } catch (const EDatabaseError& error) {
            return error.Message();
        }
    };
    ShowErrorMessage(QStringLiteral("Быстрый поиск.\n") + fail());
    ASSERT_EQ(boxes.Shown().size(), 1u) << "the catalog answers: the failure is the search's";
    alive = false;
    ShowErrorMessage(QStringLiteral("Быстрый поиск.\n") + fail());
    ShowInfoMessage(QStringLiteral("Не найдено ни одного объекта, удовлетворяющего условию поиска."));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(AskYesNo(QStringLiteral("Закрыть?")));
    EXPECT_EQ(boxes.Shown().size(), 2u) << "a question is asked";
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return ended; }));
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Last().Text, u"Потеряно соединение с базой данных!\nПриложение будет закрыто."_qs);
}

}  // namespace
}  // namespace materials
