/*
 * Tests the road from a class in the browser to its document in a web browser, over a message bus
 * that belongs to the test. Each test first puts a bus in place through SetRexnalBus, with a real
 * resolver process, an activation file for one, or nobody on it. The code under test then asks
 * that bus for the address of a designation; the address ends in a catcher registered as URL
 * handler, failures end in recorded message boxes. The bus has to be chosen before the browser is
 * opened, because the answer whether a resolver exists is asked once and kept until
 * ForgetRexnalInstalled.
 */
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/Waiting.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/ReferenceLink.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/SessionState.h"
#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include "platform/bus/ObjectService.h"
#include "platform/bus/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Receives what the desktop would open in its web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in call order, so comparing the whole list also shows that nothing was opened twice.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name through the meta-object, so it must remain a slot
    // named "open" that takes a QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// The browser's link to the reference system over a resolver on a bus of the test's own.
class UiReferenceLinkTest : public testing::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // The kept answer outlives a test, so it is dropped before each one as well as after it.
        ForgetRexnalInstalled();
        // The file scheme is caught too: a local address let through by mistake would show up in
        // the list instead of starting a desktop program.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    }
    void TearDown() override {
        // The handlers are registered for the whole process, not for this fixture, so they are
        // taken back while the catcher still exists.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        // A test may have ended the resolver itself, or never started it; only a process still
        // alive is stopped, with a bounded wait.
        if (resolver.state() != QProcess::NotRunning) {
            resolver.terminate();
            resolver.waitForFinished(suite::testing::kDeadlineMs);
        }
        // Done before the fixture's members are destroyed, so that the code under test is off the
        // private bus by the time that bus goes away.
        ResetRexnalBus();
        ForgetRexnalInstalled();
        BrowserTest::TearDown();
    }
    // A bus that starts the resolver from its activation file (or knows no resolver).
    void UseBus(bool withResolver) {
        bus = std::make_unique<bus::PrivateBus>(withResolver ? QStringList{QStringLiteral(RESOLVER_SERVICE_DIR)} : QStringList{});
        ASSERT_TRUE(bus->IsRunning()) << bus->ErrorText().toStdString();
        SetRexnalBus(bus->Connection());
    }
    // A bus without activation and the resolver started on it with these switches.
    void StartResolver(const QStringList& arguments) {
        // The bus comes first, since its address is needed for the resolver's environment below.
        UseBus(false);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child takes the private bus for its session bus, so it is found there and not on the
        // bus of the user's session.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->Address());
        resolver.setProcessEnvironment(environment);
        resolver.start(QStringLiteral(RESOLVER_PROGRAM), arguments);
        // Waits for the resolver's own report; without it the first request could reach the bus
        // before anyone there can answer it.
        ASSERT_EQ(suite::testing::WaitForLine(resolver), "ready") << resolver.readAllStandardError().toStdString();
    }
    // Opens the browser and selects the class node explicitly, because the state of the commands
    // follows the selection. A bus must already be set.
    MainForm& OpenAtBolt() {
        MainForm& main = OpenBrowser(QStringLiteral("PART:CLS_BOLT_GOST7798[]"));
        main.SelectNode(main.FindNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));
        return main;
    }

    // Declared before the process and the catcher and therefore destroyed after them.
    std::unique_ptr<bus::PrivateBus> bus;
    QProcess resolver;
    UrlCatcher catcher;
    testing::ScriptedMessages messages;
};

// The controls remain visible and are only greyed out. The count of one covers the opening, the
// selection and the explicit question together.
TEST_F(UiReferenceLinkTest, WithoutTheResolverTheCommandsStayDisabledAndTheBusIsAskedOnce) {
    UseBus(false);
    MainForm& main = OpenAtBolt();
    for (const char* name : {"mRexnal", "tbRexnal", "PM_Rexnal"}) {
        EXPECT_TRUE(main.Controls().Visible(QLatin1String(name))) << name;
        EXPECT_FALSE(main.Controls().Enabled(QLatin1String(name))) << name;
    }
    EXPECT_FALSE(IsRexnalInstalled());
    EXPECT_EQ(RexnalInstalledAsked(), 1);
    // Called directly, past the disabled controls, to show that the command itself does nothing
    // without a resolver: neither a box nor an address.
    main.ShowInRexnal();
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(catcher.opened.isEmpty());
}

// Runs the whole road with a resolver that the bus starts on demand, from the selection to the
// address in the catcher.
TEST_F(UiReferenceLinkTest, TheDocumentOfTheSelectedClassOpensInTheWebBrowser) {
    UseBus(true);
    MainForm& main = OpenAtBolt();
    EXPECT_TRUE(main.Controls().Enabled(QStringLiteral("mRexnal")));
    // A folder has no document.
    main.SelectNode(main.FindNodeByOID(QStringLiteral("FLD_BOLTS")));
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("mRexnal")));
    // Back to the class, so that the command is enabled again for the trigger below.
    main.SelectNode(main.FindNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));
    // The user's command, as the menu gives it.
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    auto* command = window->findChild<QAction*>(QStringLiteral("mRexnal"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_EQ(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    command->trigger();
    // The class leads to the address ending in gost-7798-70, and exactly one address is opened.
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("https://rexnal.example.org/documents/gost-7798-70"))}));
    EXPECT_TRUE(messages.boxes.empty()) << messages.Texts().join('\n').toStdString();
    // On the favourites tab the commands are not shown.
    main.SelectTab(MainForm::tabFavorites);
    EXPECT_FALSE(main.Controls().Visible(QStringLiteral("mRexnal")));
}

// The switch makes the resolver refuse the first login. One opened address and no box show that
// the second attempt succeeded and that the user was not told of the first.
TEST_F(UiReferenceLinkTest, AFailedFirstLoginIsTriedOnceMore) {
    StartResolver({QStringLiteral("--fail-first-login")});
    SettingsStore::User().WriteString(QLatin1String(kClientSettingsKey), QStringLiteral("Rexnal_Login"), QStringLiteral("ivanov"));
    OpenInRexnal(QStringLiteral("ISO 4014"));
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("https://rexnal.example.org/documents/iso-4014"))}));
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(UiReferenceLinkTest, AnUnknownDocumentAndAnAddressThatIsNoWebAddressEndInBoxes) {
    QTemporaryDir dir;
    QFile map(dir.filePath(QStringLiteral("map.tsv")));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    // One row per document: designation, tab, address. LOCAL has the wrong scheme, PROGRAM has no
    // scheme, HOSTLESS has the http scheme but no host, and only WEB has both a web scheme and a
    // host.
    map.write("LOCAL\tfile:///etc/passwd\nPROGRAM\t/usr/bin/xterm\nHOSTLESS\thttp:relative\nWEB\thttp://rexnal.example.org/d\n");
    // Closing writes the buffered rows out before the resolver is started on the file.
    map.close();
    StartResolver({QStringLiteral("--map"), map.fileName()});
    struct Case {
        const char* designation;
        const char* box;
        MsgIcon icon;
    };
    // The first designation is missing from the map, which is an answer and gives an Information
    // box. The other three are found but their addresses are refused, which gives an Error box
    // quoting the address.
    const Case cases[] = {
        {"ГОСТ 1-1", "Документ в системе Рекснал/Кордилат не найден\n\rДокумент \"ГОСТ 1-1\" не зарегистрирован",
         MsgIcon::Information},
        {"LOCAL", "Ошибка при работе с системой Рекснал/Кордилат\n\rАдрес документа не является веб-адресом: file:///etc/passwd",
         MsgIcon::Error},
        {"PROGRAM", "Ошибка при работе с системой Рекснал/Кордилат\n\rАдрес документа не является веб-адресом: /usr/bin/xterm",
         MsgIcon::Error},
        {"HOSTLESS", "Ошибка при работе с системой Рекснал/Кордилат\n\rАдрес документа не является веб-адресом: http:relative",
         MsgIcon::Error},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of one below counts this case alone.
        messages.boxes.clear();
        OpenInRexnal(QString::fromUtf8(c.designation));
        ASSERT_EQ(messages.boxes.size(), 1u) << c.designation;
        EXPECT_EQ(messages.boxes[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(messages.boxes[0].icon, c.icon);
        EXPECT_EQ(messages.boxes[0].caption, ProductTitle());
    }
    // Checked before WEB is opened, while the list can still prove that none of the refused
    // addresses got through.
    EXPECT_TRUE(catcher.opened.isEmpty());
    // The counter-check: an address from the same map with plain http and a host is accepted, so
    // the refusals above come from the addresses and not from the map.
    OpenInRexnal(QStringLiteral("WEB"));
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("http://rexnal.example.org/d"))}));
}

TEST_F(UiReferenceLinkTest, AResolverThatIsGoneGivesTheWorkingErrorBox) {
    StartResolver({});
    // Asked while the resolver is running, so that "installed" is the answer that gets kept.
    EXPECT_TRUE(IsRexnalInstalled());
    resolver.terminate();
    // The process must really have ended; otherwise it could still answer the request below.
    ASSERT_TRUE(resolver.waitForFinished(suite::testing::kDeadlineMs));
    OpenInRexnal(QStringLiteral("ISO 4014"));
    ASSERT_EQ(messages.boxes.size(), 1u);
    // Only the heading is compared; the detail after it is left open.
    EXPECT_TRUE(messages.boxes[0].text.startsWith(QStringLiteral("Ошибка при работе с системой Рекснал/Кордилат\n\r")));
    // The answer of the first check stands for the whole run.
    EXPECT_TRUE(IsRexnalInstalled());
    EXPECT_EQ(RexnalInstalledAsked(), 1);
}

// A desktop keyring on the test's bus with one unlocked item: the password of the reference system for a login.
class FakeKeyring {
public:
    // Plays the three objects a client walks through: the service that finds items and opens
    // sessions, the item that hands out the secret, and the session that is closed. It has a bus
    // connection of its own under a fixed name, so only one keyring can exist at a time. The
    // handlers keep login and password by value, but some also keep this object's address, so it
    // must stay where it was built while registered.
    FakeKeyring(const QString& address, const QString& login, const QByteArray& password)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("fake-keyring"))),
          service_(connection_, QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Error.Failed")) {
        const QString item = QStringLiteral("/org/freedesktop/secrets/collection/login/1");
        const QString session = QStringLiteral("/org/freedesktop/secrets/session/1");
        service_.AddObject(QStringLiteral("/org/freedesktop/secrets"), QString(),
                           {{QStringLiteral("org.freedesktop.Secret.Service"),
                             {{QStringLiteral("SearchItems"), QStringLiteral("a{ss}"), QStringLiteral("aoao"), {QStringLiteral("attributes")},
                               {QStringLiteral("unlocked"), QStringLiteral("locked")},
                               [=, this](const bus::Call& call) -> QVariantList {
                                   // The attributes are noted before matching, so a test can see
                                   // what was asked for even when nothing is found.
                                   const auto wanted = qdbus_cast<QMap<QString, QString>>(call.arguments().value(0));
                                   searched = wanted;
                                   QList<QDBusObjectPath> found;
                                   // Both attributes have to match. For another login, such as
                                   // "petrov", the list of unlocked items stays empty.
                                   if (wanted.value(QStringLiteral("service")) == QLatin1String("Rexnal") &&
                                       wanted.value(QStringLiteral("username")) == login)
                                       found.append(QDBusObjectPath(item));
                                   // Two lists, unlocked and locked, as the signature "aoao"
                                   // demands; the locked one is empty in each answer.
                                   return {QVariant::fromValue(found), QVariant::fromValue(QList<QDBusObjectPath>())};
                               }},
                              {QStringLiteral("OpenSession"), QStringLiteral("sv"), QStringLiteral("vo"), {QStringLiteral("algorithm"), QStringLiteral("input")},
                               {QStringLiteral("output"), QStringLiteral("result")},
                               [=](const bus::Call&) -> QVariantList {
                                   // The declared result "vo" needs the output wrapped as a
                                   // variant, hence the QDBusVariant inside the QVariant.
                                   return {QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(QDBusObjectPath(session))};
                               }}}}});
        service_.AddObject(item, QString(),
                           {{QStringLiteral("org.freedesktop.Secret.Item"),
                             {{QStringLiteral("GetSecret"), QStringLiteral("o"), QStringLiteral("(oayays)"), {QStringLiteral("session")},
                               {QStringLiteral("secret")},
                               [=](const bus::Call&) -> QVariantList {
                                   // Built by hand as one structure whose fields must follow the
                                   // signature "(oayays)": session path, parameter bytes, password
                                   // bytes, content type.
                                   QDBusArgument secret;
                                   secret.beginStructure();
                                   secret << QDBusObjectPath(session) << QByteArray() << password << QStringLiteral("text/plain");
                                   secret.endStructure();
                                   return {QVariant::fromValue(secret)};
                               }}}}});
        service_.AddObject(session, QString(),
                           {{QStringLiteral("org.freedesktop.Secret.Session"),
                             {{QStringLiteral("Close"), QString(), QString(), {}, {}, [this](const bus::Call&) -> QVariantList {
                                   // Lets a test check that the client gives its session back
                                   // after reading.
                                   closed = true;
                                   return {};
                               }}}}});
        // The objects are registered before the well-known name is taken, so whoever sees the name
        // also finds the objects. If Register fails, the name is not requested at all.
        registered = service_.Register() && connection_.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~FakeKeyring() {
        // The reverse of the registration: the name goes first, then the objects, then the
        // connection, which frees its fixed name for a later keyring.
        connection_.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        service_.Unregister();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-keyring"));
    }
    // Assertions that stop a test cannot be used in a constructor, so each test checks this flag
    // before it relies on the keyring.
    bool registered = false;
    bool closed = false;
    QMap<QString, QString> searched;

private:
    // Must be declared before the service, which is constructed from it.
    QDBusConnection connection_;
    bus::ObjectService service_;
};

TEST_F(UiReferenceLinkTest, ThePasswordComesFromTheKeyringBeforeTheSetting) {
    UseBus(false);
    // With nobody owning the keyring's name on the bus the result is an empty password. The
    // comparison does not tell a null string from an empty one.
    EXPECT_EQ(RexnalKeyringPassword(QStringLiteral("ivanov")), QString());
    FakeKeyring keyring(bus->Address(), QStringLiteral("ivanov"), QByteArrayLiteral("пароль-1"));
    ASSERT_TRUE(keyring.registered);
    // The keyring delivers bytes; equality with the Cyrillic text shows that they are read as
    // UTF-8.
    EXPECT_EQ(RexnalKeyringPassword(QStringLiteral("ivanov")), QStringLiteral("пароль-1"));
    EXPECT_EQ(keyring.searched.value(QStringLiteral("username")), QStringLiteral("ivanov"));
    EXPECT_TRUE(keyring.closed);
    // The keyring is there but has no item for this login, which gives the same empty result as
    // having no keyring.
    EXPECT_EQ(RexnalKeyringPassword(QStringLiteral("petrov")), QString());
}

TEST_F(UiReferenceLinkTest, TheResolverLetsInWithTheKeyringsPasswordAndRefusesAWrongOne) {
    QTemporaryDir dir;
    QFile users(dir.filePath(QStringLiteral("users.tsv")));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // One user per row, login and password separated by a tab. Only this password is let in.
    users.write("ivanov\tпароль-1\n");
    users.close();
    StartResolver({QStringLiteral("--users"), users.fileName()});
    const QString key = QLatin1String(kClientSettingsKey);
    SettingsStore::User().WriteString(key, QStringLiteral("Rexnal_Login"), QStringLiteral("ivanov"));
    SettingsStore::User().WriteString(key, QStringLiteral("Rexnal_Passw"), QStringLiteral("старый"));
    // The setting's password is wrong: both logins fail, the box and the log name the failure.
    OpenInRexnal(QStringLiteral("ISO 4014"));
    // Two refused logins give a single box, not one for each attempt.
    EXPECT_EQ(messages.Texts(), QStringList({"Ошибка при подключении к системе Рекснал/Кордилат\n\r"
                                             "Неверное имя пользователя или пароль (1)"}));
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Ошибка при подключении к системе Рекснал/Кордилат")).size(), 1);
    // The password that was tried must not appear in the session log, although the failure itself
    // is logged.
    EXPECT_TRUE(testing::SessionLogLinesWith(QStringLiteral("старый")).isEmpty());
    EXPECT_TRUE(catcher.opened.isEmpty());
    // The keyring's password goes before the setting's.
    messages.boxes.clear();
    // The setting still holds the wrong password, so only the keyring can make the next call
    // succeed. It also appears after a first attempt without one, which shows that its absence is
    // not remembered.
    FakeKeyring keyring(bus->Address(), QStringLiteral("ivanov"), QByteArrayLiteral("пароль-1"));
    ASSERT_TRUE(keyring.registered);
    OpenInRexnal(QStringLiteral("ISO 4014"));
    EXPECT_TRUE(messages.boxes.empty()) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(QStringLiteral("https://rexnal.example.org/documents/iso-4014"))}));
}

TEST_F(UiReferenceLinkTest, AClassWithoutADocumentDesignationSaysSo) {
    // The catalog is changed before the browser is opened, so the class is never loaded with its
    // designation.
    for (auto& part : catalog().classes)
        if (part.oid == QLatin1String("CLS_BOLT_GOST7798")) {
            part.standard.clear();
            part.name = QStringLiteral("(без обозначения)");
        }
    // A resolver is available here, so the box below can only come from the missing designation.
    UseBus(true);
    MainForm& main = OpenAtBolt();
    main.ShowInRexnal();
    EXPECT_EQ(messages.Texts(), QStringList({"Обозначение документа не известно."}));
    EXPECT_TRUE(catcher.opened.isEmpty());
}

}  // namespace
}  // namespace quillon

#include "ReferenceLinkTest.moc"
