// "evaluateexpression" as another program asks it over the session bus: answers by the kind of the result, errors
// quoting the expression, no change left in the catalog and a bound on the work, on SQLite and PostgreSQL.

#include "materials/automation/ComRequestOCL.h"
#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/model/ModelHelpers.h"
#include "platform/testing/RequiredTool.h"

#include <QSqlQuery>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Each test sends one or more "evaluateexpression" requests through Request and then reads the
// reply from query->Response(), which holds the answer to the latest request only. SetUp saves one
// group with three materials, and most expected numbers below derive from those three. The code
// returned by Request tells success (0) from failure, and the optional message argument receives
// the error text. One test calls the registered topic directly, and the last goes through real
// command-line clients. Every test runs once per kind from AutomationKinds.
class ExpressionRequestTest : public AutomationBusFixture {
protected:
    // The base SetUp may skip or fail, and returning from it does not stop this override, so the
    // state is checked before anything is created.
    void SetUp() override {
        AutomationBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TMaterialGroup* steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        Material(QStringLiteral("Сталь 45"), steels);
        Material(QStringLiteral("Сталь 'особая'"), steels);
        Save();
    }
    // Joins name and value with "=", in answer order, so an unnamed value 3 reads "=3". It needs a
    // Request made before it.
    QStringList AttributeTexts() const {
        QStringList texts;
        for (const bo::AttributePtr& a : query->Response()->Attributes()->items()) texts << a->Name() + u'=' + a->AsString();
        return texts;
    }
    // Counts in the object system in memory, not in the database. Objects marked deleted are
    // passed over, so a key that is still listed but already deleted does not count.
    int ConfigKeysNamed(const QString& id) {
        int count = 0;
        for (om::Object* key : System().allInstances(*System().typeSystem().classInfo(u"ConfigKey")))
            if (!key->isDeleted() && key->get(u"id").toString() == id) ++count;
        return count;
    }

    TMaterial* steel = nullptr;
};

TEST_P(ExpressionRequestTest, ANumberIsOneAttributeWithAnEmptyNameAndValuesOneEach) {
    QString message;
    ASSERT_EQ(Request(QStringLiteral("EvaluateExpression"), {Text("Expression", "Material.allInstances->size")}, &message), 0)
        << message.toStdString();
    // A single number comes back as an attribute, not as an object, so the object count checked
    // next stays 0.
    EXPECT_EQ(AttributeTexts(), QStringList{"=3"});
    EXPECT_EQ(query->Response()->Count(), 0);
    ASSERT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", "Material.allInstances->orderby(name).name")}), 0);
    // The apostrophe (code 0x27) sorts before the digit 2 (0x32), which puts the quoted name
    // first. Other tests rely on this order too.
    EXPECT_EQ(AttributeTexts(), (QStringList{"=Сталь 'особая'", "=Сталь 20", "=Сталь 45"}));
    // The caller passed no "Options", yet the request read back after the call holds it with the
    // value 0.
    const bo::AttributePtr options = query->Request()->Attributes()->Find(QStringLiteral("Options"));
    ASSERT_NE(options, nullptr) << "the default shown to the caller";
    EXPECT_EQ(options->AsInteger(), 0);
}

TEST_P(ExpressionRequestTest, ObjectsAreObjectAnswersWithTheGivenOptionsAndNothingIsNoAnswer) {
    QString message;
    const QString key = steel->objectID();
    // "self" is the object named by ClassID and ObjectID, so the answer has to carry the same key
    // back.
    ASSERT_EQ(Request(QStringLiteral("evaluateexpression"),
                      {Text("ClassID", "Material"), Text("ObjectID", key), {QStringLiteral("Options"), 4}, Text("Expression", "self")},
                      &message),
              0)
        << message.toStdString();
    ASSERT_EQ(query->Response()->Count(), 1);
    bo::Object& answer = *query->Response()->Object(0);
    EXPECT_EQ(answer.ClassID(), u"Material"_qs);
    EXPECT_EQ(answer.ObjectID(), key);
    EXPECT_EQ(answer.Attributes()->Find(QStringLiteral("Code"))->AsString(), QString());
    // Guards the index Count() - 1 on the next line, which would be -1 for an answer without
    // nested objects.
    ASSERT_GE(answer.Objects()->Count(), 1) << "option 4 answers the parent";
    EXPECT_EQ(answer.Objects()->Item(answer.Objects()->Count() - 1)->ClassID(), u"MaterialGroup"_qs);
    ASSERT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", "Material.allInstances->orderby(name)")}), 0);
    EXPECT_EQ(query->Response()->Count(), 3);
    // Index 1 is "Сталь 20": ordered by name it stands between the quoted name and "Сталь 45".
    EXPECT_EQ(query->Response()->Object(1)->ObjectID(), key);
    EXPECT_FALSE(query->Response()->Object(1)->Attributes()->Exists(QStringLiteral("Properties")));

    // An empty selection, a "self" with no object given and a bare class name all succeed with no
    // message and no values, so a caller cannot tell them from one another by the reply.
    for (const char* empty : {"Material.allInstances->select(name = 'нет')", "self.partOf", "Material"}) {
        EXPECT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", empty)}, &message), 0) << empty;
        EXPECT_TRUE(message.isEmpty()) << empty;
        EXPECT_EQ(query->Response()->Count(), 0) << empty;
        EXPECT_EQ(query->Response()->Attributes()->Count(), 0) << empty;
    }
    // A given object that does not exist leaves the whole model system as the context.
    ASSERT_EQ(Request(QStringLiteral("evaluateexpression"),
                      {Text("ClassID", "Material"), Text("ObjectID", "VNONE"), Text("Expression", "Material.allInstances->size")}), 0);
    EXPECT_EQ(AttributeTexts(), QStringList{"=3"});
}

TEST_P(ExpressionRequestTest, ExpressionsThatDoNotParseOrFailAnswerTheirTextAsError1001) {
    QString message;
    // Covers both stages: text that does not parse, such as the unclosed string, and text that
    // fails on evaluation, such as 1/0. The last entry holds a quote and a line break.
    for (const char* wrong : {"Material.allInstances->", "Material.allInstances->first.nosuch", "1/0", "Material.allInstances->select(name = 'x)",
                              "self.name\"\n"}) {
        EXPECT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", wrong)}, &message), 1001) << wrong;
        // The expression is quoted exactly as sent, with nothing escaped, so the inner quote and
        // line break appear in the message unchanged.
        EXPECT_EQ(message, QStringLiteral("Ошибка OCL Expression \"%1\"").arg(QString::fromUtf8(wrong)));
        EXPECT_EQ(query->Response()->Count(), 0);
    }
    // A missing parameter has its own code, 3, and its message names the request instead of
    // quoting an expression.
    EXPECT_EQ(Request(QStringLiteral("evaluateexpression"), {}, &message), 3);
    EXPECT_EQ(message, u"evaluateexpression. Отсутствует атрибут \"Expression\""_qs);
}

TEST_P(ExpressionRequestTest, WhatAnExpressionCreatesOnReadingIsRolledBack) {
    // The user's configuration keeps a setting as a key created when it is first read.
    const QString setting = QStringLiteral("userCodificationID");
    // Without this baseline of zero, the zero counts after the request would prove nothing about
    // the rollback.
    ASSERT_EQ(ConfigKeysNamed(setting), 0);
    QString message;
    ASSERT_EQ(Request(QStringLiteral("evaluateexpression"),
                      {Text("Expression", "UserConfig.allInstances->select(isCurrent)->collect(userCodificationID)")}, &message), 0)
        << message.toStdString();
    // One value in the answer shows that the setting really was read, the act that creates the
    // key.
    EXPECT_EQ(query->Response()->Attributes()->Count(), 1);
    EXPECT_EQ(ConfigKeysNamed(setting), 0) << "no key left in memory";
    // Saving first would write out any key left over in memory, and the reload then shows what the
    // database really holds.
    Save();
    ASSERT_TRUE(space->Reload());
    EXPECT_EQ(ConfigKeysNamed(setting), 0) << "none in the database";
}

TEST_P(ExpressionRequestTest, AnExpressionOverTheStepBoundAnswers1001AndTheServerGoesOn) {
    const qint64 saved = ExpressionStepLimit();
    EXPECT_EQ(saved, kExpressionStepLimit);
    // The limit is set by a free function and outlives the fixture. The checks up to the restoring
    // call are EXPECT, since a failing ASSERT would return early and leave 20 in force for later
    // tests.
    SetExpressionStepLimit(20);
    const QString heavy = QStringLiteral("Material.allInstances->collect(a | Material.allInstances->collect(b | Material.allInstances->size))");
    QString message;
    EXPECT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", heavy)}, &message), 1001);
    EXPECT_EQ(message, QStringLiteral("Ошибка OCL Expression \"%1\"").arg(heavy));
    SetExpressionStepLimit(saved);
    EXPECT_EQ(Request(QStringLiteral("evaluateexpression"), {Text("Expression", heavy)}, &message), 0) << message.toStdString();
    // Three outer materials times three inner ones give 3 * 3 = 9 numbers, flattened into one
    // attribute each.
    EXPECT_EQ(query->Response()->Attributes()->Count(), 9);
}

TEST_P(ExpressionRequestTest, TheTopicIsRegisteredUnderTheRequestsName) {
    TComRequestTopic* topic = FindTopic(QStringLiteral("evaluateexpression"));
    ASSERT_NE(topic, nullptr);
    EXPECT_NE(dynamic_cast<TComRequestEvaluateExpression*>(topic), nullptr);
    TMaterialsServer server;
    // Drives the topic by hand, without the bus: fill the request, clear the old parameters,
    // declare the topic's own, then execute. The new server is given no data here, yet it counts
    // the fixture's three materials, 3 + 1 = 4.
    TComRequestEvaluator& e = *server.Evaluator();
    e.GetRequest()->SetName(QStringLiteral("evaluateexpression"));
    e.GetRequest()->Attributes()->Add(QStringLiteral("Expression"), QStringLiteral("Material.allInstances->size + 1"));
    e.Params().Clear();
    topic->DeclareParams(e);
    topic->Execute(e);
    EXPECT_EQ(e.GetResponse()->Attributes()->Find(QString())->AsString(), u"4"_qs);
}

TEST_P(ExpressionRequestTest, BusctlAndPythonEvaluate) {
    SUITE_REQUIRE_PROGRAM(busctlTool, "busctl", "systemd");
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    const QString path = NewProvider();
    // After the signature come the request name, the array length 1 and one (isv) entry: -1,
    // "Expression" and a variant of type s. The "--" ends busctl's options, so that -1 is not
    // taken for one.
    QString out = RunTool(busctlTool, {"--user", "call", "--", dest, path, "com.zorvan.Materials.Provider", "ExecuteQuery", "sa(isv)",
                                       "evaluateexpression", "1", "-1", "Expression", "s", "Material.allInstances->size * 2"});
    EXPECT_TRUE(out.contains(u"\"\" s \"6\""_qs)) << out.toStdString();
    // With "python3 -c", sys.argv[0] is "-c", so the bus name, the path and the expression arrive
    // as arguments 1, 2 and 3.
    const QString script = PythonClient() + QStringLiteral(
        "code, message, objects, answer, request = provider.ExecuteQuery('evaluateexpression', "
        "dbus.Array([(-1, 'Expression', sys.argv[3])], signature='(isv)'))\n"
        "print(int(code), str(message), len(objects))\n");
    int code = -1;
    out = RunTool(pythonTool, {"-c", script, dest, path, "Material.allInstances->select(name.nosuch)"}, &code);
    // This is the exit status of Python. The failed expression is an ordinary reply whose code
    // 1001 is printed, not an exception that would end the script.
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"1001 Ошибка OCL Expression \"Material.allInstances->select(name.nosuch)\" 0"_qs);
}

// GoogleTest runs TEST_P bodies only through an instantiation, here one run per automation kind,
// with AutomationKindName forming the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, ExpressionRequestTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
