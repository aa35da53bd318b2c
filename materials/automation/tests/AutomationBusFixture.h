#pragma once
// The automation server on the session bus of the test run, served by this process and reached as another
// program reaches it: through a bus connection of its own (QtDBus), gdbus, busctl or python3.

#include "materials/automation/AutomationService.h"
#include "materials/automation/tests/AutomationFixture.h"
#include "platform/bus/FlatObjects.h"
#include "platform/testing/Waiting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace materials::automationtest {

class AutomationBusFixture : public AutomationFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A call answered while this process keeps serving (the service lives here too).
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments = {});
    QString NewProvider();
    QDBusMessage Provider(const QString& path, const QString& method, const QVariantList& arguments = {});
    // ExecuteQuery over the bus on a provider of the fixture's own; the answer rebuilt into `query` (its response
    // and the request as it came back). The error code; -1 when the call failed (the reason in `message`).
    int Request(const QString& name, std::initializer_list<std::pair<QString, QVariant>> attributes, QString* message = nullptr);
    // The same with attributes of any depth (sub-attributes name an earlier entry as their parent).
    int RequestFlat(const QString& name, const bus::FlatAttributes& flat, QString* message = nullptr);
    // Until the call's answer came, on the watcher's signal (the answer is taken on the bus's own thread, which tells
    // the application nothing else). False when the deadline passed first.
    static bool Answered(const QDBusPendingCall& pending, int deadlineMs = suite::testing::kDeadlineMs);
    // A program run while this process serves the bus; its standard output and error.
    QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                    int deadlineMs = suite::testing::kDeadlineMs);

    // Request attributes: an object's key, a text.
    static QString KeyOf(om::Object* object) { return object->get(u"objectID").toString(); }
    static std::pair<QString, QVariant> Key(const QString& name, om::Object* object) { return {name, KeyOf(object)}; }
    static std::pair<QString, QVariant> Text(const QString& name, const QString& value) { return {name, value}; }

    // The start of a python3 script that asks the provider sys.argv[2] of the bus name sys.argv[1] as `provider`.
    static QString PythonClient();

    static QVariant Attributes(const bus::FlatAttributes& attributes) { return QVariant::fromValue(attributes); }
    static bus::FlatAttributes AttributesOf(const QVariant& value);
    static QString TextOf(const bus::FlatAttributes& attributes, const QString& name);

    static inline int clients = 0;
    std::unique_ptr<TAutomationService> service;
    std::unique_ptr<QDBusConnection> client;
    QString dest;
    QString provider;
};

}  // namespace materials::automationtest
