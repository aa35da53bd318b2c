// The automation server on the session bus with its windows, as the program has them: a window open for a client
// is that request's (cancelled when its provider goes), and while it waits for its user other requests are
// answered busy.

#include "materials/automation/AutomationService.h"
#include "materials/automation/ComRequest.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/forms/ManagedForm.h"
#include "platform/bus/FlatObjects.h"
#include "platform/bus/PrivateBus.h"
#include "platform/testing/Waiting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QTimer>

namespace materials::automationtest {
namespace {

using AutomationBusTest = AutomationBusFixture;

// The window a request opens for its client: shown, then `meanwhile` runs (what takes the window away from the user),
// and the window's result is kept. A user who never comes back: the window is rejected after 30 s, so that the test
// fails instead of hanging when nothing closes it.
struct TWindowForClient {
    bool shown = false;
    int result = -1;
    TModalRunnerScope runner;
    explicit TWindowForClient(std::function<void()> meanwhile)
        : runner([this, meanwhile = std::move(meanwhile)](QDialog& dialog) {
              shown = true;
              QTimer::singleShot(30000, &dialog, &QDialog::reject);
              dialog.show();
              meanwhile();
              result = dialog.exec();
              return result;
          }) {}
};

// A client lets its provider go while the provider's window is open for it (Release from another of its
// connections, or the client leaves the bus): the window is cancelled, the call answers Cancelled, the provider is
// freed only after its call returned, and another client is served.
TEST_P(AutomationBusTest, AProviderThatGoesWhileItsWindowIsOpenEndsItsCallAndTheServerGoesOn) {
    service->SetGraceTime(0);
    const auto wait = [](const std::function<bool()>& done) { return suite::testing::WaitUntil(done); };
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the client leaves the bus" : "the client releases");
        const QString name = QStringLiteral("automation-client-%1").arg(++clients);
        auto a = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
        const int before = service->ProviderCount();
        QDBusPendingCall created = a->asyncCall(QDBusMessage::createMethodCall(
            dest, QString::fromLatin1(kAutomationRootPath), QString::fromLatin1(kAutomationServerInterface),
            QStringLiteral("CreateProvider")));
        ASSERT_TRUE(Answered(created));
        const QString path = created.reply().arguments().value(0).value<QDBusObjectPath>().path();
        ASSERT_FALSE(path.isEmpty()) << created.reply().errorMessage().toStdString();
        TWindowForClient window([&] {
            if (leaves) {
                // The connection closes with the last object that refers to it.
                QDBusConnection::disconnectFromBus(name);
                a.reset();
            } else {
                a->asyncCall(QDBusMessage::createMethodCall(dest, path, QString::fromLatin1(kAutomationProviderInterface),
                                                            QStringLiteral("Release")));
            }
        });
        QDBusMessage call = QDBusMessage::createMethodCall(dest, path, QString::fromLatin1(kAutomationProviderInterface),
                                                           QStringLiteral("ExecuteQuery"));
        call.setArguments({QStringLiteral("selectgroup"),
                           Attributes({{-1, u"ClassID"_qs, QDBusVariant(u"MaterialGroup"_qs)},
                                       {-1, u"Client"_qs, QDBusVariant(0)}})});
        // A client that leaves awaits no answer.
        QDBusPendingCall pending = leaves ? QDBusPendingCall::fromCompletedCall(QDBusMessage()) : a->asyncCall(call, 60000);
        if (leaves) a->send(call);
        // Freed once its call has returned; a client that left hears nothing more.
        ASSERT_TRUE(leaves || Answered(pending));
        ASSERT_TRUE(wait([&] { return service->ProviderCount() == before; }))
            << service->ProviderCount();
        EXPECT_TRUE(window.shown);
        EXPECT_EQ(window.result, int(QDialog::Rejected));
        if (!leaves) {
            EXPECT_EQ(pending.reply().errorName(), QString::fromLatin1(kAutomationCancelledError));
            QDBusConnection::disconnectFromBus(name);
            a.reset();
        }
        QString message;
        EXPECT_EQ(Request(QStringLiteral("taskinfo"), {}, &message), 0) << message.toStdString();
    }
}

// The session bus killed under the server (its daemon crashed, or the memory killer took it) takes every client
// with it: the providers go as when their clients left the bus, a window open for one is cancelled and its call
// ends, and the server is told once, so that the program decides whether it ends.
TEST_P(AutomationBusTest, AKilledBusTakesTheProvidersAndTheirWindowsAndIsTold) {
    bus::PrivateBus killed;
    ASSERT_TRUE(killed.IsRunning()) << killed.ErrorText().toStdString();
    TAutomationService server(killed.Connection());
    ASSERT_TRUE(server.Register());
    server.SetGraceTime(60000);
    int told = 0;
    server.OnBusLost = [&] { ++told; };
    const QString name = QStringLiteral("automation-client-%1").arg(++clients);
    QDBusConnection caller = QDBusConnection::connectToBus(killed.Address(), name);
    const QString served = killed.Connection().baseService();
    const auto call = [&](const QString& path, const char* interface, const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(served, path, QString::fromLatin1(interface), method);
        message.setArguments(arguments);
        return caller.asyncCall(message, 60000);
    };
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QDBusPendingCall created = call(QString::fromLatin1(kAutomationRootPath), kAutomationServerInterface,
                                        QStringLiteral("CreateProvider"), {});
        ASSERT_TRUE(Answered(created));
        paths << created.reply().arguments().value(0).value<QDBusObjectPath>().path();
        ASSERT_FALSE(paths.last().isEmpty()) << created.reply().errorMessage().toStdString();
    }
    ASSERT_EQ(server.ProviderCount(), 2);
    TWindowForClient window([&] { killed.Kill(); });
    // The client awaits no answer: it goes with the bus.
    call(paths.first(), kAutomationProviderInterface, QStringLiteral("ExecuteQuery"),
         {QStringLiteral("selectgroup"), Attributes({{-1, u"ClassID"_qs, QDBusVariant(u"MaterialGroup"_qs)},
                                                     {-1, u"Client"_qs, QDBusVariant(0)}})});
    EXPECT_TRUE(suite::testing::WaitUntil([&] { return told > 0 && server.ProviderCount() == 0 && window.result != -1; }))
        << "told " << told << ", providers " << server.ProviderCount() << ", window " << window.result;
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.result, int(QDialog::Rejected));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(server.BusLost());
    QDBusConnection::disconnectFromBus(name);
    // The server of the test run's own bus serves on.
    QString message;
    EXPECT_EQ(Request(QStringLiteral("taskinfo"), {}, &message), 0) << message.toStdString();
}

// Requests run one at a time. While a window of one client's request waits for its user, another client's
// requests are answered busy (1007; Select: False with the busy marker) and its own request and response are
// served; a request that comes while the running one lets events through without a window waits and runs after it.
TEST_P(AutomationBusTest, ARequestNeverRunsInsideAnotherOne) {
    service->SetGraceTime(60000);
    provider = NewProvider();  // A's, asked through the fixture's Request
    const QString b = NewProvider();
    auto other = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("automation-client-%1").arg(++clients)));
    const auto callOnB = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(dest, b, QString::fromLatin1(kAutomationProviderInterface), method);
        call.setArguments(arguments);
        return other->asyncCall(call, 60000);
    };
    const auto finished = [](QDBusPendingCall& pending) { return Answered(pending, 30000); };
    QStringList seen;
    {
        // A window for A: B is told the catalog is busy.
        TModalRunnerScope runner([&](QDialog& dialog) {
            QTimer::singleShot(30000, &dialog, &QDialog::reject);
            dialog.show();
            QDBusPendingCall query = callOnB(QStringLiteral("ExecuteQuery"), {QStringLiteral("taskinfo"), Attributes({})});
            QDBusPendingCall select = callOnB(QStringLiteral("Select"), {true, QString(), qlonglong(0)});
            QDBusPendingCall own = callOnB(QStringLiteral("Request"), {});
            const auto answer = [](QDBusPendingCall& pending) {
                QStringList values;
                for (const QVariant& value : pending.reply().arguments())
                    values << (value.metaType() == QMetaType::fromType<bool>() ? QString::fromLatin1(value.toBool() ? "true" : "false")
                                                                               : value.toString());
                return values.join(u' ');
            };
            if (finished(query)) seen << u"query "_qs + answer(query).trimmed();
            if (finished(select)) seen << u"select "_qs + answer(select);
            if (finished(own)) seen << u"own "_qs + (own.reply().type() == QDBusMessage::ReplyMessage ? u"answered"_qs : own.reply().errorName());
            dialog.reject();
            return dialog.result();
        });
        QString message;
        EXPECT_EQ(Request(QStringLiteral("selectgroup"), {Text("ClassID", "MaterialGroup"), {QStringLiteral("Client"), 0}},
                          &message), 0)
            << message.toStdString();
    }
    EXPECT_EQ(seen, (QStringList{u"query 1007 Выбор невозможен.\nСправочник запущен для выбора другим приложением."_qs,
                                 u"select false {AE3141A8-FE1F-5020-82A2-A536D9D3431F}"_qs, u"own answered"_qs}))
        << seen.join(u'|').toStdString();
    EXPECT_EQ(TextOf(AttributesOf(Provider(b, QStringLiteral("Response")).arguments().value(1)), u"errorcode"_qs), u"1007"_qs);

    // A step of A's request that lets events through: B's request waits and runs when A's has ended.
    QStringList order;
    QDBusPendingCall waited = QDBusPendingCall::fromCompletedCall(QDBusMessage());
    RegisterRequestHandler(QStringLiteral("pairproperties"), [&](TComRequestEvaluator&) {
        order << QStringLiteral("A begins");
        waited = callOnB(QStringLiteral("ExecuteQuery"), {QStringLiteral("evaluateexpression"), Attributes({})});
        // B's call comes as an event of the application.
        EXPECT_TRUE(suite::testing::WaitUntil([&] { return service->WaitingCalls() != 0; }, 30000));
        order << QStringLiteral("A ends");
    });
    RegisterRequestHandler(QStringLiteral("evaluateexpression"), [&](TComRequestEvaluator&) { order << QStringLiteral("B"); });
    EXPECT_EQ(Request(QStringLiteral("pairproperties"), {}), 0);
    EXPECT_TRUE(finished(waited));
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    RegisterRequestHandler(QStringLiteral("evaluateexpression"), nullptr);
    EXPECT_EQ(order, (QStringList{"A begins", "A ends", "B"}));
    EXPECT_EQ(waited.reply().type(), QDBusMessage::ReplyMessage) << waited.reply().errorMessage().toStdString();
    QDBusConnection::disconnectFromBus(other->name());
}

// While a window of a provider's Execute waits for its user, another Execute of the same provider is answered busy
// on the own response; the request that ran answers there when it ends, in place of the busy error.
TEST_P(AutomationBusTest, TheOwnResponseEndsAsTheAnswerOfTheRequestThatRanNotAsBusy) {
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    auto other = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("automation-client-%1").arg(++clients)));
    QString busy;
    RegisterRequestHandler(QStringLiteral("pairproperties"), [&](TComRequestEvaluator& e) {
        e.GetResponse()->Attributes()->Add(QStringLiteral("Answered"), true);
        QDialog window;
        window.show();
        QDBusMessage again = QDBusMessage::createMethodCall(dest, path, QString::fromLatin1(kAutomationProviderInterface),
                                                            QStringLiteral("Execute"));
        const QDBusPendingCall pending = other->asyncCall(again, 60000);
        busy = Answered(pending, 30000) ? pending.reply().errorName() : u"no answer"_qs;
    });
    ASSERT_EQ(Provider(path, QStringLiteral("SetRequest"), {QStringLiteral("pairproperties"), Attributes({})}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage ran = Provider(path, QStringLiteral("Execute"));
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    EXPECT_EQ(ran.type(), QDBusMessage::ReplyMessage) << ran.errorMessage().toStdString();
    EXPECT_EQ(busy, QString()) << "the second Execute is answered (busy), not refused";
    const bus::FlatAttributes answer = AttributesOf(Provider(path, QStringLiteral("Response")).arguments().value(1));
    EXPECT_EQ(TextOf(answer, QStringLiteral("Answered")), u"true"_qs);
    EXPECT_EQ(TextOf(answer, QStringLiteral("errorcode")), u"<missing>"_qs);
    QDBusConnection::disconnectFromBus(other->name());
}

INSTANTIATE_TEST_SUITE_P(Kinds, AutomationBusTest, ::testing::Values(SqlTestKind::SQLite), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
