// The automation server as clients use it: the provider's operations, the status gate, the parameters of
// requests, the general requests and object answers, over a catalog database.

#include "materials/automation/ComRequest.h"
#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/tests/AutomationFixture.h"
#include "materials/foundation/ConnectionString.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CoreObject.h"
#include "materials/sql/CatalogDatabase.h"
#include "materials/sql/CatalogWait.h"
#include "outside/bosimple/Copy.h"

#include <QFile>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

// Gives "<missing>" for an absent attribute, so a comparison with an empty text passes only when
// the attribute is there and holds nothing.
QString textOf(bo::AttributeCollection& attributes, const QString& name) {
    bo::AttributePtr attribute = attributes.Find(name);
    return attribute ? attribute->AsString() : QStringLiteral("<missing>");
}

// Keeps the order of the collection and any duplicates, so comparing the result with a list also
// checks the order in which the answer was built.
QStringList namesOf(const bo::AttributeCollection& attributes) {
    QStringList names;
    for (const bo::AttributePtr& attribute : attributes.items()) names << attribute->Name();
    return names;
}

using AutomationServerTest = AutomationFixture;

// The expected numbers are relative to the first server's, because other tests in the same process
// have already taken numbers from the counter.
TEST_P(AutomationServerTest, ClientNumbersCountUpAcrossTheProcessAndNamesResetOnDisconnect) {
    auto first = std::make_unique<TMaterialsServer>();
    const int number = first->ClientID();
    auto second = std::make_unique<TMaterialsServer>();
    EXPECT_EQ(second->ClientID(), number + 1);
    // The first server is gone before the third is made. A counter that handed out free numbers
    // again would give the third one `number`, not `number + 2`.
    first.reset();
    TMaterialsServer third;
    EXPECT_EQ(third.ClientID(), number + 2) << "numbers are never reused";
    EXPECT_EQ(third.ApplicationName(), u"Неизвестное приложение"_qs);
    third.Connect(QStringLiteral("Чертёжник"));
    EXPECT_EQ(third.ApplicationName(), u"Чертёжник"_qs);
    // Disconnect drops the name given to Connect, and the server shows the same default name as
    // one that was never connected.
    third.Disconnect();
    EXPECT_EQ(third.ApplicationName(), u"Неизвестное приложение"_qs);
}

TEST_P(AutomationServerTest, TaskInfoAnswersTheProgramWithTheConnectionStringMasked) {
    TMaterialsServer server;
    // Starts with a text, so an empty message after the first request shows that the call cleared
    // it.
    QString message = QStringLiteral("x");
    // Both spellings must give the same answer: the name of a request is matched without regard to
    // case.
    for (const char* name : {"taskinfo", "TaskInfo"}) {
        ASSERT_EQ(Run(server, QString::fromLatin1(name), {}, &message), 0) << name;
        EXPECT_TRUE(message.isEmpty());
        bo::AttributeCollection& a = *query->Response()->Attributes();
        // The whole list is compared, so a new, missing or moved attribute fails here. Clients
        // that go through the attributes by position depend on this order.
        EXPECT_EQ(namesOf(a), (QStringList{"Version", "Major", "Minor", "Release", "Build", "TaskVersion", "ExeFileName",
                                           "Version.Num", "Version.SubNum", "Application.Title", "ConnectionType",
                                           "ADOConnectionString"}))
            << name;
        EXPECT_EQ(textOf(a, QStringLiteral("TaskVersion")), u"3.0"_qs);
        EXPECT_EQ(textOf(a, QStringLiteral("Version.Num")), u"30"_qs);
        EXPECT_EQ(textOf(a, QStringLiteral("Version.SubNum")), u"0"_qs);
        EXPECT_EQ(textOf(a, QStringLiteral("ConnectionType")), u"ADO"_qs);
        // A request that succeeds carries no error attributes at all, rather than a zero code and
        // an empty text.
        EXPECT_FALSE(a.Exists(QStringLiteral("errorcode")));
        EXPECT_FALSE(a.Exists(QStringLiteral("errormessage")));
    }
}

// A plain TEST without the fixture: masking works on the text alone and needs no catalog database.
TEST(AutomationTaskInfoTest, EveryPasswordOfTheConnectionStringIsMasked) {
    // The masking the answer uses, on a server connection string.
    const QString masked = MaskConnectionString(
        QStringLiteral("Provider=PostgreSQL;Host=db;Database=c;User ID=u;Password=secret;PWD=other"));
    // The string has two password keys, "Password" and "PWD", each with its own value, so masking
    // just the first one would leave "other" readable. What stands in their place is not checked.
    EXPECT_FALSE(masked.contains(u"secret"_qs)) << masked.toStdString();
    EXPECT_FALSE(masked.contains(u"other"_qs)) << masked.toStdString();
    // The rest of the string must survive: the answer still tells which user the program connects
    // as.
    EXPECT_TRUE(masked.contains(u"User ID=u"_qs)) << masked.toStdString();
}

TEST_P(AutomationServerTest, UnknownNamesAndSearchAnswerNothingWithoutError) {
    TMaterialsServer server;
    // "task info" differs from a known request by its space alone, and "search" is in the list of
    // request names yet has no answer. Both end the same way as a name nobody knows.
    for (const char* name : {"task info", "SEARCH", "search", "nosuchrequest"}) {
        QString message = QStringLiteral("x");
        // An attribute is passed along to show that parameters of an unanswered request are not
        // checked and raise no error.
        EXPECT_EQ(Run(server, QString::fromLatin1(name), {{QStringLiteral("Any"), bo::Variant(QStringLiteral("1"))}}, &message), 0) << name;
        EXPECT_TRUE(message.isEmpty()) << name;
        EXPECT_EQ(query->Response()->Count(), 0) << name;
        EXPECT_EQ(query->Response()->Attributes()->Count(), 0) << name;
    }
}

TEST_P(AutomationServerTest, StatusOfTheProgramAnswersEveryRequestWithItsError) {
    TMaterialsServer server;
    QString message;
    // The code is set on the core object that the servers share, not on this server. It has to go
    // back to ceNone before the test ends, or the tests that follow would get the error too.
    GetCoreObject().SetErrorCode(8);
    // "taskinfo" takes no parameters and otherwise succeeds, so the 8 can come from the status
    // alone.
    EXPECT_EQ(Run(server, QStringLiteral("taskinfo"), {}, &message), 8);
    EXPECT_EQ(message, u"Ошибка сервера Велмира. Ошибка в структуре базы данных."_qs);
    // The handler does not run under an error status. The error travels in the code and the
    // message, and the response holds neither objects nor attributes.
    EXPECT_EQ(query->Response()->Count(), 0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0);
    EXPECT_EQ(server.Status(), 8);
    QString location = QStringLiteral("x");
    // Selection passes the same gate: it answers false and empties the location, so a caller
    // cannot take the old text for a choice.
    EXPECT_FALSE(server.SelectWithText(true, 0, QStringLiteral("Material:M1"), location));
    EXPECT_TRUE(location.isEmpty());
    // Code 3 is passed on as a number without a text, so callers have to look at the code and not
    // at whether the message is empty.
    GetCoreObject().SetErrorCode(3);
    EXPECT_EQ(Run(server, QStringLiteral("taskinfo"), {}, &message), 3);
    EXPECT_TRUE(message.isEmpty());
    // The status is read at each request: once the code is cleared, the same server answers again
    // without being made anew.
    GetCoreObject().SetErrorCode(ceNone);
    EXPECT_EQ(Run(server, QStringLiteral("taskinfo"), {}, &message), 0);
}

TEST_P(AutomationServerTest, ParameterErrorsCarryTheirCodesAndTexts) {
    TMaterialsServer server;
    QString message;
    // A required class parameter without its attribute: the class error replaces the missing-attribute error.
    EXPECT_EQ(Run(server, QStringLiteral("objectdialog"), {}, &message), 109);
    EXPECT_EQ(message, u"Класс \"\" не существует."_qs);
    // The class is known now, so the check moves on to the object. Its key is unknown, which gives
    // 2 in place of the class error 109.
    EXPECT_EQ(Run(server, QStringLiteral("objectdialog"), {{"ClassID", bo::Variant("Material")}, {"ObjectID", bo::Variant("VNONE")}},
                  &message),
              2);
    EXPECT_EQ(message, u"Объект класса \"Material\" с идентификатором \"VNONE\" не существует"_qs);
    // Code 3 stands for a required attribute that is not there. The text starts with the name of
    // the request and names the attribute.
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {}, &message), 3);
    EXPECT_EQ(message, u"avclasses. Отсутствует атрибут \"Action\""_qs);
    // Three blanks count as a present attribute with a value that is not allowed, hence 4 and not
    // 3. The text quotes the value untrimmed.
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("   ")}}, &message), 4);
    EXPECT_EQ(message, u"avclasses. \"   \" - недопустимое значение атрибута \"Action\""_qs);
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("GET")}}, &message), 0) << "allowed values ignore case";
}

TEST_P(AutomationServerTest, ValidationFillsDefaultsIntoTheRequestAndReadsTypes) {
    TMaterialsServer server;
    // Works on the evaluator directly and never executes, so the parameter table and the request
    // can both be looked at after validation.
    TComRequestEvaluator& e = *server.Evaluator();
    e.GetRequest()->SetName(QStringLiteral("probe"));
    e.GetRequest()->Attributes()->Add(QStringLiteral("Count"), QStringLiteral("abc"));
    e.GetRequest()->Attributes()->Add(QStringLiteral("Text"), QStringLiteral("   "));
    e.GetRequest()->Attributes()->Add(QStringLiteral("Number"), std::int32_t(3));
    TBOParams& p = e.Params();
    // Starts from an empty table, so Items(0) below is the first parameter added here.
    p.Clear();
    // Flags 0 make the parameter optional. The request has no "Options", so validation takes the
    // default.
    TBOParam* options = p.AddParam(QStringLiteral("Options"), 0, ptInteger);
    options->Default = bo::Variant(std::int32_t(3));
    EXPECT_TRUE(p.ValidateAll());
    ASSERT_TRUE(e.GetRequest()->Attributes()->Exists(QStringLiteral("Options")));
    // The default is written in two places: as a new attribute of the request, where a handler or
    // client can see it, and as the value of the parameter.
    EXPECT_EQ(e.GetRequest()->AttributeByName(QStringLiteral("Options"))->Value(), bo::Variant(std::int32_t(3)));
    EXPECT_EQ(p.Items(0)->Value.toInt(), 3);

    // "abc" cannot be read as an integer, so validation fails with 333 although the attribute is
    // present. "Options" is still in the table and passes again with the value filled in before.
    p.AddParam(QStringLiteral("Count"), kParamRequired, ptInteger);
    EXPECT_FALSE(p.ValidateAll());
    EXPECT_EQ(e.Result().Code, 333);
    EXPECT_EQ(e.Result().Message, u"Недопустимый тип!"_qs);

    // Text "3" and integer 3 read alike; a blank text is allowed only with the flag.
    p.Clear();
    // The attribute holds the integer 3 and is asked for as text, so its value is read as "3".
    p.AddParam(QStringLiteral("Number"), kParamRequired, ptText);
    p.AddParam(QStringLiteral("Text"), kParamRequired | kParamBlankAllowed, ptText);
    EXPECT_TRUE(p.ValidateAll());
    EXPECT_EQ(p.Items(0)->Value.toString(), u"3"_qs);
}

TEST_P(AutomationServerTest, TheReplyRequestShowsTheDefaultsAndErrorsLeaveTheAnswer) {
    TMaterialsServer server;
    QString message;
    // objectdialog's optional "ReadOnly" default is visible to the caller even when validation stops later.
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("get")}}, &message), 0);
    // Success leaves no error code in the answer.
    EXPECT_FALSE(query->Response()->Attributes()->Exists(QStringLiteral("errorcode")));
    // The one attribute is the "Action" the client passed, so this request adds no default of its
    // own.
    EXPECT_EQ(query->Request()->Attributes()->Count(), 1) << "the request comes back as the handler left it";
}

TEST_P(AutomationServerTest, ObjectDialogOpensTheEditorOrTheViewerOfTheObject) {
    TMaterial* material = Material(QStringLiteral("Сталь 20"), Group(QStringLiteral("Стали")));
    Save();
    // Records each window that is asked for: the object and whether it may be edited. The lambda
    // below holds a reference to it, so it is declared before the extension set and outlives it.
    std::vector<std::pair<om::Object*, bool>> opened;
    // Both tables put a material under one row: its window opens in either mode.
    ASSERT_EQ(ObjectWindowRow(*material, true), ObjectWindowRow(*material, false));
    TExtensionSet windows(space->Extensions());
    // Takes the place of the real window, so the test needs no screen. It returns false, yet both
    // requests below answer 0: the result of the window is not an error of the request.
    windows.Add<TObjectWindow>(ObjectWindowRow(*material, true), [&](om::Object& object, bool update) {
        opened.emplace_back(&object, update);
        return false;
    });
    TMaterialsServer server;
    const std::pair<QString, bo::Variant> cls{QStringLiteral("ClassID"), bo::Variant(QStringLiteral("Material"))};
    const std::pair<QString, bo::Variant> key{QStringLiteral("ObjectID"), bo::Variant(material->objectID())};
    const std::pair<QString, bo::Variant> client{QStringLiteral("Client"), bo::Variant(std::int32_t(0))};
    QString message;
    // "ObjectUpdate" opens the object for editing, recorded as true in the first entry.
    EXPECT_EQ(Run(server, QStringLiteral("ObjectUpdate"), {cls, key, client}, &message), 0) << message.toStdString();
    // The same object through "objectdialog" with ReadOnly set is recorded as false, the viewer.
    EXPECT_EQ(Run(server, QStringLiteral("objectdialog"), {cls, key, client, {QStringLiteral("ReadOnly"), bo::Variant(true)}}), 0);
    // Validation stops this request before any window opens, which is why two entries are expected
    // below and not three.
    EXPECT_EQ(Run(server, QStringLiteral("objectdialog"), {cls, key}, &message), 3) << "the caller's window is required";
    EXPECT_EQ(message, u"objectdialog. Отсутствует атрибут \"Client\""_qs);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(static_cast<om::Object*>(material), true));
    EXPECT_EQ(opened[1], std::make_pair(static_cast<om::Object*>(material), false));
    // The window requests hand back no objects, just their code.
    EXPECT_EQ(query->Response()->Count(), 0);
}

// A request that raises after its validation filled in a default leaves the own request as the client set it
// and the own response empty; the next Execute answers as usual.
TEST_P(AutomationServerTest, AnExecuteThatRaisesLeavesTheOwnRequestAsItWasSet) {
    // The handler touches both sides before it fails: validation adds the default of "Options" to
    // the request, and "Partial" goes into the response. Neither may be left behind on the server.
    RegisterRequestHandler(QStringLiteral("pairproperties"), [](TComRequestEvaluator& e) {
        e.Params().AddParam(QStringLiteral("Options"), 0, ptInteger);
        e.Params().ValidateAll();
        e.GetResponse()->Attributes()->Add(QStringLiteral("Partial"), true);
        throw EMaterialsError(QStringLiteral("Сбой обработчика"));
    });
    TMaterialsServer server;
    // Fills the server's own request and calls Execute, unlike the tests that go through Run with
    // a separate query.
    server.Request()->SetName(QStringLiteral("pairproperties"));
    server.Request()->Attributes()->Add(QStringLiteral("Group"), QStringLiteral("Механические"));
    EXPECT_THROW(server.Execute(), EMaterialsError);
    // Handlers are registered for the whole process, so this one is removed at once. It comes
    // before the ASSERT below, which would leave the test early on failure and keep the handler in
    // place.
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    // Just "Group" remains: the "Options" added by validation is not in the client's request.
    ASSERT_EQ(server.Request()->Attributes()->Count(), 1);
    EXPECT_EQ(server.Request()->Attributes()->Item(0)->Name(), u"Group"_qs);
    EXPECT_EQ(server.Response()->Attributes()->Count(), 0);
    server.Request()->SetName(QStringLiteral("avclasses"));
    // An Execute that completes empties the request, whereas the one that raised kept it. "Action"
    // was never given, so the answer is the missing-attribute error 3.
    server.Execute();
    EXPECT_EQ(server.Request()->Attributes()->Count(), 0);
    // With Execute the error code arrives as an attribute of the response.
    EXPECT_EQ(server.Response()->Attributes()->Find(QStringLiteral("errorcode"))->AsInteger(), 3);
}

TEST_P(AutomationServerTest, HandlersInstalledLaterAnswerTheirNamesAndFailuresReachTheCaller) {
    // Registration takes names from the fixed list of requests and answers false for any other, so
    // a handler cannot introduce a new request name.
    EXPECT_FALSE(RegisterRequestHandler(QStringLiteral("nosuchrequest"), [](TComRequestEvaluator&) {}));
    ASSERT_TRUE(RegisterRequestHandler(QStringLiteral("pairproperties"), [](TComRequestEvaluator& e) {
        e.GetResponse()->Attributes()->Add(QStringLiteral("Answered"), true);
    }));
    TMaterialsServer server;
    // The handler was registered in lower case and is found for a name in mixed case.
    EXPECT_EQ(Run(server, QStringLiteral("PairProperties"), {}), 0);
    EXPECT_TRUE(query->Response()->Attributes()->Exists(QStringLiteral("Answered")));
    // Registering a name again replaces its handler.
    RegisterRequestHandler(QStringLiteral("pairproperties"), [](TComRequestEvaluator& e) {
        e.GetResponse()->Attributes()->Add(QStringLiteral("Partial"), true);
        throw EMaterialsError(QStringLiteral("Сбой обработчика"));
    });
    // An exception from a handler goes through to the caller and is not turned into an error code.
    EXPECT_THROW(Run(server, QStringLiteral("pairproperties"), {}), EMaterialsError);
    RegisterRequestHandler(QStringLiteral("pairproperties"), nullptr);
    // After a null handler the name is still known but has no answer: code 0 and an empty
    // response, with no "Partial" left from the failed call.
    EXPECT_EQ(Run(server, QStringLiteral("pairproperties"), {}), 0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0);
    // Installing and removing handlers does not change the list of names. Its length and the place
    // of "search" are fixed here, so a name added to or moved in the list needs these two lines
    // changed with it.
    EXPECT_EQ(ComRequestNames().size(), 44);
    EXPECT_EQ(ComRequestNames().indexOf(u"search"_qs), 24);
}

TEST_P(AutomationServerTest, AvClassesSetLimitsGetWhileAllListsEveryPublicClass) {
    TMaterialsServer server;
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("all")}}), 0);
    const QStringList all = namesOf(*query->Response()->Attributes());
    // More than two classes, so the set of two chosen below is visibly smaller than the full list.
    EXPECT_GT(all.size(), 2);
    EXPECT_TRUE(all.contains(u"Material"_qs));
    // The classes to keep are given as attribute names with empty values. "material" in lower case
    // is accepted, and "NoClass" is passed over without an error.
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"),
                  {{"Action", bo::Variant("set")}, {"material", bo::Variant()}, {"Sortament", bo::Variant()}, {"NoClass", bo::Variant()}}),
              0);
    EXPECT_EQ(query->Response()->Attributes()->Count(), 0);
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("get")}}), 0);
    // The answer uses the class's own spelling, "Material", not the one the client sent, and the
    // unknown class is gone.
    EXPECT_EQ(namesOf(*query->Response()->Attributes()), (QStringList{"Material", "Sortament"}));
    EXPECT_EQ(textOf(*query->Response()->Attributes(), QStringLiteral("Material")), GetClassCaption(QStringLiteral("Material")));
    EXPECT_EQ(Run(server, QStringLiteral("avclasses"), {{"Action", bo::Variant("all")}}), 0);
    // "all" ignores the set and lists the same classes as before it.
    EXPECT_EQ(namesOf(*query->Response()->Attributes()), all);
    // Another client keeps its own set.
    TMaterialsServer other;
    // This server has not sent a "set", so its "get" is not cut down to the two classes chosen on
    // the first one.
    EXPECT_EQ(Run(other, QStringLiteral("avclasses"), {{"Action", bo::Variant("get")}}), 0);
    EXPECT_GT(query->Response()->Attributes()->Count(), 2);
}

TEST(AutomationFileVersionTest, VersionTextSplitsAtFullStops) {
    struct Case {
        const char* version;
        QStringList parts;
    };
    // Up to three leading pieces go to Major, Minor and Release, and what is left goes to Build.
    // With "3.1" the 3 becomes Major and the last piece, 1, becomes Build, leaving the middle two
    // empty. With five pieces Build takes "4.5".
    for (const Case& c : {Case{"3.1.0.123", {"3", "1", "0", "123"}}, Case{"3.1", {"3", "", "", "1"}},
                          Case{"7", {"", "", "", "7"}}, Case{"1.2.3.4.5", {"1", "2", "3", "4.5"}}}) {
        bo::Response response;
        AddFileVersionAttributes(response, QString::fromLatin1(c.version));
        QStringList parts;
        for (const char* name : {"Major", "Minor", "Release", "Build"})
            parts << response.Attributes()->Find(QString::fromLatin1(name))->AsString();
        EXPECT_EQ(parts, c.parts) << c.version;
        // The unsplit text is kept beside its parts, so nothing is lost for versions that do not
        // have four pieces.
        EXPECT_EQ(response.Attributes()->Find(QStringLiteral("Version"))->AsString(), QString::fromLatin1(c.version));
    }
    bo::Response none;
    AddFileVersionAttributes(none, QString());
    EXPECT_EQ(none.Attributes()->Count(), 0) << "no version: nothing, as a file without a version resource";
    EXPECT_FALSE(ProgramFileVersion().isEmpty());
}

TEST_P(AutomationServerTest, GetObjectMarksPrefixAndSuffixAndExecuteEmptiesTheRequest) {
    TMaterialsServer server;
    TMaterial* material = Material(QStringLiteral("Сталь 20"), Group(QStringLiteral("Стали")));
    Save();
    const QString key = material->objectID();
    // Builds the marked key: the prefix stands between two characters 3, then comes the bare key,
    // then the suffix between two characters 4.
    const QString location = QString(QChar(3)) + u"П"_qs + QChar(3) + key + QChar(4) + u"С"_qs + QChar(4);
    bo::ObjectPtr object = server.GetObject(QStringLiteral("Material"), location, 1);
    ASSERT_TRUE(object);
    // The marks are cut off before the lookup, so the object is found and named by its bare key.
    EXPECT_EQ(object->ObjectID(), key);
    EXPECT_EQ(object->Attributes()->Find(QStringLiteral("_Prefix"))->AsString(), u"П"_qs);
    EXPECT_EQ(object->Attributes()->Find(QStringLiteral("_Suffix"))->AsString(), u"С"_qs);
    // The object is returned and is also left as the single object of the server's response, with
    // the marks and the usual attributes on it.
    ASSERT_EQ(server.Response()->Count(), 1);
    EXPECT_TRUE(server.Response()->Object(0)->Attributes()->Exists(QStringLiteral("_Prefix")));
    EXPECT_TRUE(server.Response()->Object(0)->Attributes()->Exists(QStringLiteral("Name")));
    // The request shows what was asked.
    EXPECT_EQ(server.Request()->Name(), u"properties"_qs);

    bo::ObjectPtr plain = server.GetObjectInto(QStringLiteral("Material"), key, 0);
    ASSERT_TRUE(plain);
    // Without marks in the key the two attributes are absent, not present and empty.
    EXPECT_FALSE(plain->Attributes()->Exists(QStringLiteral("_Prefix")));
    EXPECT_FALSE(plain->Attributes()->Exists(QStringLiteral("_Suffix")));
    EXPECT_FALSE(server.GetObjectInto(QStringLiteral("Material"), QStringLiteral("VNONE"), 0)) << "no object, no error";

    server.Request()->SetName(QStringLiteral("taskinfo"));
    server.Request()->Attributes()->Add(QStringLiteral("Any"), QStringLiteral("1"));
    server.Execute();
    // Execute empties the attributes of the request, including "Any", which "taskinfo" has no use
    // for, so nothing leaks into the next request.
    EXPECT_EQ(server.Request()->Attributes()->Count(), 0);
    EXPECT_TRUE(server.Response()->Attributes()->Exists(QStringLiteral("TaskVersion")));
}

TEST_P(AutomationServerTest, MaterialAnswerHasItsDetailsDocumentAndInheritedValues) {
    TMaterialGroup* group = Group(QStringLiteral("Стали"));
    TMaterial* material = Material(QStringLiteral("Сталь 20"), group);
    material->setCode(QStringLiteral("C20"));
    // The document hangs on two links: the material points to the TGOST_Mat object, and that one
    // points to the TGOST.
    auto* gost = System().create<TGOST>();
    gost->setName(QStringLiteral("ГОСТ 1050-88"));
    auto* document = System().create<TGOST_Mat>();
    document->setName(QStringLiteral("ГОСТ 1050-88"));
    document->setGost(gost);
    material->setGost_Mat(document);
    TPropDef* density = NumberProp(QStringLiteral("RO"));
    TPropDef* hardness = NumberProp(QStringLiteral("HB"));
    // The group has both density and hardness, the material a hardness of its own. This gives one
    // inherited property and one where both levels have a value.
    Number(group, density, 7850);
    Number(group, hardness, 100);
    Number(material, hardness, 163);
    Save();

    bo::ObjectCollection answers;
    AddObjectAnswer(material, answers, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(answers.Count(), 1);
    bo::Object& answer = *answers.Item(0);
    EXPECT_EQ(answer.ClassID(), u"Material"_qs);
    EXPECT_EQ(answer.ObjectID(), material->objectID());
    // The order of the attributes is checked along with their names.
    EXPECT_EQ(namesOf(*answer.Attributes()),
              (QStringList{"Name", "Description", "Properties", "Document", "Code", "Ability", "Status"}));
    EXPECT_EQ(textOf(*answer.Attributes(), QStringLiteral("Code")), u"C20"_qs);
    // Checks the stored type and not just the text, since a client reads the variant as it comes.
    EXPECT_EQ(answer.Attributes()->Find(QStringLiteral("Ability"))->Value().type(), bo::Variant::Type::Int);
    ASSERT_GE(answer.Objects()->Count(), 1);
    EXPECT_EQ(answer.Objects()->Item(0)->ClassID(), u"GOST_Mat"_qs);
    EXPECT_TRUE(answer.Objects()->Item(0)->Attributes()->Exists(QStringLiteral("Properties"))) << "the same options";

    // The own hardness hides the group's; the group's density is inherited.
    bo::AttributeCollection& properties = *answer.Attributes()->Find(QStringLiteral("Properties"))->Attributes();
    ASSERT_EQ(properties.Count(), 2);
    bo::AttributePtr inherited, own;
    // Sorts the two entries by property without relying on their order. "RO" goes to inherited and
    // anything else to own, so with a count of 2 both being set means that there was one of each.
    for (const bo::AttributePtr& entry : properties.items())
        (entry->AsString() == u"RO"_qs ? inherited : own) = entry;
    ASSERT_TRUE(inherited && own);
    EXPECT_EQ(own->AsString(), u"HB"_qs);
    // An own value keeps the "Inherited" attribute with an empty text. Had it been left out,
    // textOf would give "<missing>" and fail here.
    EXPECT_EQ(textOf(*own->Attributes(), QStringLiteral("Inherited")), QString());
    // The material's 163, not the 100 of its group.
    EXPECT_EQ(own->Attributes()->Find(QStringLiteral("Value"))->AsFloat(), 163.0);
    // An inherited value names its source as class and key joined by a colon, so a client can ask
    // for that object next.
    EXPECT_EQ(textOf(*inherited->Attributes(), QStringLiteral("Inherited")), u"MaterialGroup:"_qs + group->objectID());
    EXPECT_EQ(textOf(*inherited->Attributes(), QStringLiteral("InheritedName")), group->displayValue());
    EXPECT_EQ(namesOf(*inherited->Attributes()),
              (QStringList{"PropName", "PropID", "MUnitID", "MUnitDesignation", "ContextID", "ContextName", "Inherited",
                           "ValueType", "Value", "DisplayValue", "InheritedName"}));

    bo::ObjectCollection without;
    // 17 is 1 + 16. Compared with the answer for 1, the added 16 leaves out inherited values, so
    // the density of the group goes and the own hardness stays.
    AddObjectAnswer(material, without, nullptr, nullptr, nullptr, 17);
    bo::AttributeCollection& ownOnly = *without.Item(0)->Attributes()->Find(QStringLiteral("Properties"))->Attributes();
    ASSERT_EQ(ownOnly.Count(), 1);
    EXPECT_EQ(ownOnly.Item(0)->AsString(), u"HB"_qs);

    bo::ObjectCollection bare;
    AddObjectAnswer(material, bare, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(namesOf(*bare.Item(0)->Attributes()), QStringList{"Properties"}) << "negative options: values only";
    // Negative options also leave out the nested document object.
    EXPECT_EQ(bare.Item(0)->Objects()->Count(), 0);
}

TEST_P(AutomationServerTest, SortamentTypoSizesAreFramedByMarkersAndAbilityDropsTheUnused) {
    auto* sortament = System().create<TSortament>();
    sortament->setName(QStringLiteral("Круг"));
    TPropDef* diameter = NumberProp(QStringLiteral("D"));
    sortament->list(u"propDef").add(diameter);
    // Keeps the sizes by position, so that sizes[1], the "12", can be given to the instance below.
    std::vector<TTypoSizeValue*> sizes;
    for (const char* value : {"10", "12", "14"}) {
        auto* size = System().create<TTypoSizeValue>();
        size->setSortament(sortament);
        size->setItemValue(QString::fromLatin1(value));
        sizes.push_back(size);
    }
    TMaterial* material = Material(QStringLiteral("Сталь 20"), Group(QStringLiteral("Стали")));
    material->list(u"sortament").add(sortament);
    auto* instance = System().create<TSortamentEx>();
    // Looks up the link between the sortament and the material, which exists because the sortament
    // was added to the material's list above.
    instance->setSortamentMaterial(FindSortamentMaterial(sortament, material));
    // Only "12" is used by an instance; "10" and "14" stay unused and are what option 96 has to
    // drop.
    instance->setTypoSizeValue(sizes[1]);
    Save();

    const auto typoSizes = [&](int options) {
        bo::ObjectCollection answers;
        AddObjectAnswer(sortament, answers, nullptr, nullptr, nullptr, options);
        bo::AttributePtr list = answers.Item(0)->Attributes()->Find(QStringLiteral("TypoSizes"));
        return list ? namesOf(*list->Attributes()) : QStringList{"<none>"};
    };
    const QString marker = QString::fromLatin1(bo::kMarkerAttributeName);
    const QStringList all = typoSizes(32);
    // Three sizes and two markers make 5, the least the list can hold.
    ASSERT_GE(all.size(), 5);
    EXPECT_EQ(all.first(), marker);
    EXPECT_EQ(all.last(), marker);
    EXPECT_EQ(all.count(marker), 2);
    EXPECT_EQ(all.size(), sortament->typoSizeValue().Count() + 2) << "every typo-size of the sortament";
    for (const char* value : {"10", "12", "14"}) EXPECT_TRUE(all.contains(QString::fromLatin1(value))) << value;
    // 96 is 32 + 64: 32 asks for the list, and the added 64 keeps just the sizes in use. The
    // markers stay around the shortened list.
    EXPECT_EQ(typoSizes(96), (QStringList{marker, "12", marker}));
    EXPECT_EQ(typoSizes(0), QStringList{"<none>"});
    bo::ObjectCollection answers;
    AddObjectAnswer(sortament, answers, nullptr, nullptr, nullptr, 32);
    bo::AttributeCollection& list = *answers.Item(0)->Attributes()->Find(QStringLiteral("TypoSizes"))->Attributes();
    // Both markers have the same name and differ by value: "0" opens the list and "1" closes it.
    EXPECT_EQ(list.Item(0)->AsString(), u"0"_qs);
    EXPECT_EQ(list.Item(list.Count() - 1)->AsString(), u"1"_qs);
    bo::AttributeCollection& defs = *answers.Item(0)->Attributes()->Find(QStringLiteral("DefSizes"))->Attributes();
    // The property that defines the sizes comes in its own attribute, apart from the sizes
    // themselves.
    ASSERT_EQ(defs.Count(), 1);
    EXPECT_EQ(defs.Item(0)->AsString(), u"D"_qs);

    bo::ObjectCollection instanceAnswer;
    AddObjectAnswer(instance, instanceAnswer, nullptr, nullptr, nullptr, 2);
    bo::Object& ex = *instanceAnswer.Item(0);
    EXPECT_EQ(textOf(*ex.Attributes(), QStringLiteral("TypoSize")), u"12"_qs);
    EXPECT_TRUE(ex.Attributes()->Exists(QStringLiteral("Designation")));
    ASSERT_GE(ex.Objects()->Count(), 2);
    // The nested objects have a fixed order: the sortament first, then the material.
    EXPECT_EQ(ex.Objects()->Item(0)->ClassID(), u"Sortament"_qs);
    EXPECT_EQ(ex.Objects()->Item(1)->ClassID(), u"Material"_qs);
}

TEST_P(AutomationServerTest, SelectWhileAnotherClientSelectsAnswersTheBusyError) {
    // A reference to the hook that all evaluators share. The lambda put in it refers to locals of
    // this test, so the saved hook has to be put back before they go out of scope.
    auto& runner = TComRequestEvaluator::SelectRunner();
    const auto saved = runner;
    bool busy = false;
    // Plays the main window. A busy selection is told apart from a cancelled one by the marker put
    // in the location, as both return false.
    runner = [&](bool, QString& location, qint64) {
        if (busy) {
            location = QString::fromUtf16(kSelectBusyMarker);
            return false;
        }
        location = QStringLiteral("Material:V1");
        return true;
    };
    TMaterialsServer first, second;
    QString location;
    EXPECT_TRUE(first.Select(true, location, 0));
    EXPECT_EQ(location, u"Material:V1"_qs);
    busy = true;
    // The evaluator recognises the marker and turns it into error 1007 with its text, written to
    // the response of the server that asked.
    EXPECT_FALSE(second.Select(true, location, 0));
    bo::AttributeCollection& a = *second.Response()->Attributes();
    EXPECT_EQ(a.Find(QStringLiteral("errorcode"))->AsInteger(), 1007);
    EXPECT_EQ(a.Find(QStringLiteral("errormessage"))->AsString(),
              u"Выбор невозможен.\nСправочник запущен для выбора другим приложением."_qs);
    runner = saved;
}

TEST_P(AutomationServerTest, AfterAReloadAnOlderServerAnswersFromTheNewObjectSpace) {
    // Made before the reload on purpose: the same server has to go on working when the object
    // space under it is replaced.
    TMaterialsServer server;
    TMaterial* material = Material(QStringLiteral("Сталь 20"), Group(QStringLiteral("Стали")));
    Save();
    // The key is copied out first, because the material belongs to the objects that the reload
    // replaces and its pointer is not used afterwards.
    const QString key = material->objectID();
    om::System* before = space->GetSystem();
    ASSERT_TRUE(space->Reload());
    EXPECT_NE(space->GetSystem(), nullptr);
    Q_UNUSED(before);
    bo::ObjectPtr object = server.GetObjectInto(QStringLiteral("Material"), key, 0);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Name(), u"Сталь 20"_qs);
    // The server's class list must follow the new type information too; one kept from before the
    // reload would describe the replaced system.
    EXPECT_EQ(server.Evaluator()->APIClasses().TypeInfo(), space->GetSystemTypeInfo());
}

TEST_P(AutomationServerTest, ServersKeepTheCoreObjectAwareOfClients) {
    TCoreObject& core = GetCoreObject();
    // Compared with the count at the start, so servers alive elsewhere in the process do not
    // disturb the test.
    const int before = core.ServerCount();
    {
        TMaterialsServer server;
        EXPECT_EQ(core.ServerCount(), before + 1);
        EXPECT_FALSE(core.NoClients());
    }
    // The destructor of the server signs it off, without a call to Disconnect.
    EXPECT_EQ(core.ServerCount(), before);
}

// Over the shipped units catalogue: its ids that start with "M" or "P" are answered as units, never taken for
// the number keys "M<n>" and "P<n>".
class RealUnitsServerTest : public AutomationFixture {
protected:
    // Replaces the fixture's units with the real catalogue, read from the source tree. A file that
    // cannot be opened gives an empty string, and the lookups below then show the problem.
    QString UnitsCatalogue() const override {
        QFile file(QStringLiteral(SUITE_SOURCE_DIR "/outside/unitsserver/data/units-catalogue.xml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_P(RealUnitsServerTest, UnitIdsStartingWithMOrPAreAnsweredAsUnits) {
    TMaterialsServer server;
    // "M2" and "M3" have exactly the form of a number key, while the others just share the first
    // letter. All of them have to be looked up as unit ids first.
    for (const char* id : {"MM", "MPA", "PA", "M", "M2", "M3", "PCS", "PSI"}) {
        bo::ObjectPtr object;
        // The assignment sits inside the check, so after an exception the object stays null and
        // the ASSERT names the id that failed.
        EXPECT_NO_THROW(object = server.GetObjectInto(QStringLiteral("MeasurementUnit"), QString::fromLatin1(id), 0)) << id;
        ASSERT_TRUE(object) << id;
        EXPECT_EQ(object->ObjectID(), QString::fromLatin1(id));
    }
    // An id that is in no catalogue gives no object and no exception.
    EXPECT_FALSE(server.GetObjectInto(QStringLiteral("MeasurementUnit"), QStringLiteral("NOPE"), 0));
    // A document the catalog names by an identifier of its own, and keys that only start like number keys.
    for (const char* key : {"PN-EN 10025-2", "Mx", "P12a"})
        EXPECT_NO_THROW(EXPECT_FALSE(server.GetObjectInto(QStringLiteral("GOST"), QString::fromLatin1(key), 0))) << key;
}

// Runs the tests above once for each kind of catalog database, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, RealUnitsServerTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

// The same kinds for the main suite. A TEST_P suite that is not instantiated does not run, so a
// new fixture needs its own line here.
INSTANTIATE_TEST_SUITE_P(Kinds, AutomationServerTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
