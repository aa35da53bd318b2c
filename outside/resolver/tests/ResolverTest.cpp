/*
 * Drives the resolver program over a private D-Bus bus and checks the parsing and XML helpers
 * directly. The fixture gives each bus test its own bus; a test either calls Start with switches
 * or lets its first Call make the bus launch the program. Call returns the output arguments, and
 * ReadAnswer turns the XML of a search into lists that can be compared. Many expected addresses,
 * names and page counts come from the documents.tsv and cards.tsv in the data folder, so a change
 * there has to be carried over here.
 */
#include "outside/resolver/Resolver.h"

#include "platform/bus/PrivateBus.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace outside::resolver {
namespace {

QCoreApplication& app() {
    // QCoreApplication keeps references to argc and argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "outside_resolver_tests";
    static char* argv[] = {name, nullptr};
    // Created once and only if no application exists yet; it is not deleted, so it lasts for all
    // tests of the process.
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)instance;
    return *QCoreApplication::instance();
}

// The resolver program on a bus of the test's own, started by the bus from its activation file or by the test.
class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // bus.
        ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    }
    void TearDown() override {
        // Covers only a program launched by Start. One launched by the bus is not a child of
        // `program`, and one that has already ended needs no stopping.
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            program.waitForFinished(suite::testing::kDeadlineMs);
        }
    }
    // Starts the program with the switches and waits for its "ready".
    void Start(const QStringList& arguments) {
        // The child gets a copy of the environment with the bus address replaced, so its
        // sessionBus() connects to the private bus. It must be set before start() to have an
        // effect.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(RESOLVER_PROGRAM), arguments);
        // A failed assertion here leaves only Start, not the calling test; a test that must stop
        // as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(suite::testing::WaitForLine(program), "ready") << program.readAllStandardError().toStdString();
    }
    // Blocks for up to 10 seconds, which works because the resolver runs in another process. The
    // resolver's own error codes arrive in normal replies; a D-Bus error fails the test but still
    // returns, so callers that read with value(i) get an invalid variant instead of going out of
    // range.
    QVariantList Call(const char* method, const QVariantList& arguments = {}, const char* interface = kInterface) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kObjectPath),
                                                              QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        const QDBusMessage reply = bus.Connection().call(message, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments();
    }

    // Declared before `program`, so it is destroyed after it and the process object does not
    // outlive its bus.
    bus::PrivateBus bus{{QStringLiteral(RESOLVER_SERVICE_DIR)}};
    QProcess program;
};

// Start is not called: the first Call addresses a name nobody holds yet, and the bus launches the
// program for it.
TEST_F(ResolverTest, TheBusStartsTheResolverWhichResolvesOnlyInASession) {
    // No session yet.
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")}).value(1).toInt(), 2);
    const QVariantList login = Call("ResolverLogin", {QString(), QString()});
    ASSERT_EQ(login.size(), 3);
    EXPECT_FALSE(login[0].toString().isEmpty());
    EXPECT_EQ(login[1].toInt(), 0);
    struct Case {
        const char* designation;
        const char* document;
    };
    // The padded " DIN 580 " shows that the designation is trimmed. The last two, unknown and
    // empty, expect an empty document with code 0.
    const Case cases[] = {
        {"ГОСТ 7798-70", "https://rexnal.example.org/documents/gost-7798-70"},
        {" DIN 580 ", "https://rexnal.example.org/documents/din-580"},
        {"ГОСТ 1-1", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QVariantList answer = Call("ResolveDocument", {QString::fromUtf8(c.designation)});
        ASSERT_EQ(answer.size(), 3);
        EXPECT_EQ(answer[0].toString(), QString::fromUtf8(c.document)) << c.designation;
        EXPECT_EQ(answer[1].toInt(), 0);
        // The explaining text must be empty exactly when a document is expected, so an unknown
        // designation has to come with one.
        EXPECT_EQ(answer[2].toString().isEmpty(), *c.document != 0);
    }
    // The first logout closes the session, so the second one and the resolve after it both get 2.
    EXPECT_EQ(Call("ResolverLogout"), QVariantList({0, QString()}));
    EXPECT_EQ(Call("ResolverLogout").value(0).toInt(), 2);
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")}).value(1).toInt(), 2);
}

// The bus killed under the stand-in (its daemon crashed, or the memory killer took it): the program ends, saying why.
TEST_F(ResolverTest, TheResolverEndsWithItsKilledBusSayingWhy) {
    // Without a running program the wait below would only report a misleading failure, so a failed
    // start ends the test here.
    ASSERT_NO_FATAL_FAILURE(Start({}));
    bus.Kill();
    ASSERT_TRUE(program.waitForFinished(suite::testing::kDeadlineMs)) << "the resolver lives on without its bus";
    // Tells leaving through the event loop from dying of a signal; the message on stderr then
    // shows the reason was the bus.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = program.readAllStandardError();
    EXPECT_TRUE(errors.contains("rexnal-resolver: the session bus is lost")) << errors.toStdString();
}

TEST_F(ResolverTest, SwitchesFailTheFirstLoginAndHideEveryDocument) {
    // The map given here is the one used by default, so the switch is exercised while the
    // designation below stays known.
    Start({QStringLiteral("--fail-first-login"), QStringLiteral("--missing-document"), QStringLiteral("--map"),
           QStringLiteral(RESOLVER_DATA_DIR "/documents.tsv")});
    const QVariantList first = Call("ResolverLogin", {QStringLiteral("user"), QStringLiteral("secret")});
    EXPECT_EQ(first.value(1).toInt(), 1);
    EXPECT_FALSE(first.value(2).toString().isEmpty());
    // The same credentials now succeed, which shows that the refusal came from the count and not
    // from the login.
    EXPECT_EQ(Call("ResolverLogin", {QStringLiteral("user"), QStringLiteral("secret")}).value(1).toInt(), 0);
    // This designation is in the map, so the empty answer can come only from --missing-document.
    const QVariantList answer = Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")});
    EXPECT_EQ(answer.value(0).toString(), QString());
    EXPECT_EQ(answer.value(1).toInt(), 0);
    // Arguments of the wrong shape are refused by the bus layer.
    QDBusMessage wrong = QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kObjectPath),
                                                        QLatin1String(kInterface), QStringLiteral("ResolveDocument"));
    // An integer gives the signature "i" where the method takes "s". The call is made directly
    // because the helper would count the expected error reply as a failure.
    wrong.setArguments({42});
    EXPECT_EQ(bus.Connection().call(wrong, QDBus::Block, 10000).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

TEST_F(ResolverTest, AUserListLetsInOnlyItsLoginsWithTheirPasswords) {
    QTemporaryDir dir;
    QFile users(dir.filePath(QStringLiteral("users.tsv")));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("ivanov\tпароль\n");
    // Closing flushes the line to disk before the program reads the file.
    users.close();
    Start({QStringLiteral("--users"), users.fileName()});
    struct Case {
        const char* login;
        const char* password;
        int code;
    };
    // Besides the right pair: a wrong password, an empty login, an unknown login with a listed
    // password, and a login differing only in case, which is refused because the hash keys are
    // case-sensitive.
    const Case cases[] = {{"ivanov", "пароль", 0}, {"ivanov", "", 1}, {"", "", 1}, {"petrov", "пароль", 1}, {"IVANOV", "пароль", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("ResolverLogin", {QString::fromUtf8(c.login), QString::fromUtf8(c.password)}).value(1).toInt(), c.code)
            << c.login << " " << c.password;
}

// The cards of a search answer: name, card address, text address and title of each, and the page count.
struct Answer {
    // Stays -1 when no "cards" element was read, which keeps a missing answer apart from an answer
    // with 0 pages.
    int pages = -1;
    // The four lists run in parallel: the same index in each belongs to the same card.
    QStringList names;
    QStringList cardUrls;
    QStringList fileUrls;
    QStringList titles;
};

Answer ReadAnswer(const QString& xml) {
    Answer answer;
    QXmlStreamReader reader(xml);
    // The first call enters the root. Each later one must find the reader at the end of a child,
    // otherwise it would descend into that child instead of moving to its sibling.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"cards") {
            answer.pages = reader.attributes().value(QLatin1String("pagesCount")).toInt();
            // No skip here: going on from the start of "cards" lets the next call step into its
            // children.
            continue;
        }
        if (reader.name() != u"CardInView") {
            reader.skipCurrentElement();
            continue;
        }
        answer.names << reader.attributes().value(QLatin1String("favorite_name")).toString();
        answer.cardUrls << reader.attributes().value(QLatin1String("cardURL")).toString();
        QString file, title;
        // Runs until the end of the current CardInView, which leaves the reader in place for the
        // next card.
        while (reader.readNextStartElement()) {
            // Reads attributes only and does not move the reader; the skip below then consumes the
            // element.
            if (reader.name() == u"file" && reader.attributes().value(QLatin1String("hasFile")) == u"true")
                file = reader.attributes().value(QLatin1String("url")).toString();
            // readElementText reads through the closing tag and the other branch skips to it, so
            // either way the element is used up exactly once.
            if (reader.name() == u"val" && reader.attributes().value(QLatin1String("idCardFieldSpec")) == u"stName")
                title = reader.readElementText();
            else
                reader.skipCurrentElement();
        }
        // Added even when empty, so a card without a text does not shift the entries of the cards
        // after it.
        answer.fileUrls << file;
        answer.titles << title;
    }
    // Empty or broken XML also ends the loop above, so it is told from a real answer only here.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return answer;
}

TEST_F(ResolverTest, TheCardSearchAnswersTheDemoDocumentsPageByPage) {
    Start({QStringLiteral("--page-size"), QStringLiteral("2")});
    // No session yet.
    EXPECT_EQ(Call("SearchCards", {QStringLiteral("ГОСТ"), 1}, kSearchInterface).value(1).toInt(), 2);
    ASSERT_EQ(Call("ResolverLogin", {QString(), QString()}).value(1).toInt(), 0);
    // Every word, ignoring case, in the name or the title: the three sortament documents of rolled steel.
    QStringList names;
    // Four cards match, so at 2 a page there are (4 + 1) / 2 = 2 pages with two cards each. Page 3
    // lies past the end: it holds no cards, but its page count is still 2.
    for (int page = 1; page <= 3; ++page) {
        const QVariantList reply = Call("SearchCards", {QStringLiteral("прокат гост"), page}, kSearchInterface);
        ASSERT_EQ(reply.size(), 3);
        EXPECT_EQ(reply[1].toInt(), 0);
        const Answer answer = ReadAnswer(reply[0].toString());
        EXPECT_EQ(answer.pages, 2) << page;
        EXPECT_EQ(answer.names.size(), page == 1 ? 2 : page == 2 ? 2 : 0) << page;
        names << answer.names;
    }
    // Collected over all pages, so this also shows that no card is repeated or left out between
    // pages and that the order of the card file is kept.
    EXPECT_EQ(names, (QStringList{"ГОСТ 2590-2006", "ГОСТ 19903-2015", "ГОСТ 535-2005", "ГОСТ 14637-89"}));

    // A card's addresses are pages the stand-in ships; a document without text has none.
    Answer one = ReadAnswer(Call("SearchCards", {QStringLiteral("ГОСТ 8509-93"), 1}, kSearchInterface).value(0).toString());
    ASSERT_EQ(one.names, QStringList{QStringLiteral("ГОСТ 8509-93")});
    EXPECT_EQ(one.titles.value(0), QStringLiteral("Уголки стальные горячекатаные равнополочные. Сортамент"));
    // The reader builds file URLs without looking at the disk, so a page missing from the data
    // folder is noticed here.
    for (const QString& url : {one.cardUrls.value(0), one.fileUrls.value(0)}) {
        EXPECT_TRUE(QUrl(url).isLocalFile()) << url.toStdString();
        EXPECT_TRUE(QFile::exists(QUrl(url).toLocalFile())) << url.toStdString();
    }
    // Part of a designation is enough, since words match as substrings.
    Answer noText = ReadAnswer(Call("SearchCards", {QStringLiteral("14637-89"), 1}, kSearchInterface).value(0).toString());
    ASSERT_EQ(noText.names.size(), 1);
    EXPECT_EQ(noText.fileUrls.value(0), QString());
    EXPECT_FALSE(noText.cardUrls.value(0).isEmpty());

    // Nothing found: no pages; a page number below 1 is an error.
    EXPECT_EQ(ReadAnswer(Call("SearchCards", {QStringLiteral("ISO 4014"), 1}, kSearchInterface).value(0).toString()).pages, 0);
    // A blank text has no words and finds nothing, rather than everything.
    EXPECT_EQ(ReadAnswer(Call("SearchCards", {QString(), 1}, kSearchInterface).value(0).toString()).pages, 0);
    // The session is open at this point, so 3 comes from the page number and not from a missing
    // login.
    EXPECT_EQ(Call("SearchCards", {QStringLiteral("ГОСТ"), 0}, kSearchInterface).value(1).toInt(), 3);

    // A demo document resolves to its text, one without text to its card; the map's standards stay.
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 8509-93")}).value(0).toString(), one.fileUrls.value(0));
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 14637-89")}).value(0).toString(), noText.cardUrls.value(0));
    EXPECT_EQ(Call("ResolveDocument", {QStringLiteral("ГОСТ 7798-70")}).value(0).toString(),
              QStringLiteral("https://rexnal.example.org/documents/gost-7798-70"));
}

TEST_F(ResolverTest, ForcedErrorCodesAndTheNoticeAtLogin) {
    // Error 5 carries its own text, while "search=9" has none and must get the default one. One
    // card a page makes the page count equal to the number of cards found.
    Start({QStringLiteral("--error"), QStringLiteral("login=5:Срок действия пароля истекает"), QStringLiteral("--error"),
           QStringLiteral("search=9"), QStringLiteral("--search-error-page"), QStringLiteral("2"), QStringLiteral("--page-size"),
           QStringLiteral("1")});
    // Code 5 is a notice: the session opens all the same.
    const QVariantList login = Call("ResolverLogin", {QString(), QString()});
    EXPECT_EQ(login.value(1).toInt(), 5);
    EXPECT_EQ(login.value(2).toString(), QStringLiteral("Срок действия пароля истекает"));
    EXPECT_FALSE(login.value(0).toString().isEmpty());
    const QVariantList first = Call("SearchCards", {QStringLiteral("ГОСТ"), 1}, kSearchInterface);
    EXPECT_EQ(first.value(1).toInt(), 0);
    // Page 1 lies below the error page 2, so it is answered in full: 10 matching cards at 1 a
    // page.
    EXPECT_EQ(ReadAnswer(first.value(0).toString()).pages, 10);
    EXPECT_EQ(Call("SearchCards", {QStringLiteral("ГОСТ"), 2}, kSearchInterface),
              QVariantList({QString(), 9, QStringLiteral("Ошибка 9")}));
}

TEST_F(ResolverTest, AnotherLoginCodeOpensNoSession) {
    // Any code but 5 returns before the session is set, so the search below must answer 2, just as
    // if nobody had logged in.
    Start({QStringLiteral("--error"), QStringLiteral("login=4:Нет лицензии")});
    EXPECT_EQ(Call("ResolverLogin", {QString(), QString()}), QVariantList({QString(), 4, QStringLiteral("Нет лицензии")}));
    EXPECT_EQ(Call("SearchCards", {QStringLiteral("ГОСТ"), 1}, kSearchInterface).value(1).toInt(), 2);
}

TEST(ResolverSwitchTest, ForcedErrorsAreReadOrRefused) {
    struct Case {
        const char* value;
        bool ok;
        Method method;
        int code;
        const char* text;
    };
    // A negative code is accepted, as only zero is ruled out, and the second colon of the search
    // text belongs to the text. In the refused rows method, code and text are fillers that the
    // loop does not compare.
    const Case cases[] = {
        {"login=5", true, Method::Login, 5, "Ошибка 5"},
        {"search=7:Сервер недоступен: повторите", true, Method::Search, 7, "Сервер недоступен: повторите"},
        {"logout=-1", true, Method::Logout, -1, "Ошибка -1"},
        {"resolve=0", false, Method::Login, 0, ""},
        {"find=3", false, Method::Login, 0, ""},
        {"login=", false, Method::Login, 0, ""},
        {"login=x:y", false, Method::Login, 0, ""},
        {"=5", false, Method::Login, 0, ""},
    };
    for (const Case& c : cases) {
        Method method = Method::Login;
        ForcedError error;
        ASSERT_EQ(ParseForcedError(QString::fromUtf8(c.value), method, error), c.ok) << c.value;
        if (!c.ok)
            continue;
        EXPECT_EQ(method, c.method) << c.value;
        EXPECT_EQ(error.code, c.code) << c.value;
        EXPECT_EQ(error.text, QString::fromUtf8(c.text)) << c.value;
    }
}

TEST(ResolverCardsTest, CardFilesAndAnswersKeepTheirTexts) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("cards.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Of the lines left after the comment and the blank one, "no tabs" has a single field and the
    // last has an empty name, so A and B remain. B ends in a tab, which makes its fourth field
    // empty.
    file.write("# comment\n\nno tabs\nA <1>\tT & \"q\"\tc.html\thttp://h/f?a=1&b=2\nB\tt\thttps://h/card\t\n\tno name\tc\n");
    file.close();
    QList<Card> cards;
    ASSERT_TRUE(ReadCards(file.fileName(), cards));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].cardUrl, QUrl::fromLocalFile(dir.filePath(QStringLiteral("c.html"))).toString());
    EXPECT_EQ(cards[0].fileUrl, QStringLiteral("http://h/f?a=1&b=2"));
    EXPECT_EQ(cards[1].cardUrl, QStringLiteral("https://h/card"));
    EXPECT_EQ(cards[1].fileUrl, QString());
    // The open fails before any line is read, so `cards` keeps its two entries for the checks
    // below.
    EXPECT_FALSE(ReadCards(dir.filePath(QStringLiteral("missing")), cards));
    // Markup characters survive the answer.
    const Answer answer = ReadAnswer(CardsAnswer(FindCards(cards, QStringLiteral("\"Q\"")), 1, 10));
    EXPECT_EQ(answer.pages, 1);
    EXPECT_EQ(answer.names, QStringList{QStringLiteral("A <1>")});
    EXPECT_EQ(answer.titles, QStringList{QStringLiteral("T & \"q\"")});
    EXPECT_EQ(answer.fileUrls, QStringList{QStringLiteral("http://h/f?a=1&b=2")});
    // Two cards at 1 a page: page 3 starts at index 2, just past the last card.
    EXPECT_EQ(ReadAnswer(CardsAnswer(cards, 3, 1)).names, QStringList());
}

// A client that is not ours reaches the stand-in: gdbus on the test's bus as its session bus (a bus of the test's own,
// so that no other test of the run finds a resolver on the shared one meanwhile).
TEST_F(ResolverTest, GdbusLogsInSearchesAndLogsOut) {
    SUITE_REQUIRE_PROGRAM(gdbus, "gdbus", "libglib2.0-bin");
    Start({QStringLiteral("--page-size"), QStringLiteral("3")});
    // gdbus finds its --session bus through this variable. It stays set for the rest of the
    // process, but Start gives each program it launches its own bus address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    // Returns what gdbus prints: the reply as one tuple in text form, which is why the checks
    // below look for pieces of text.
    const auto call = [&gdbus](const QStringList& method) {
        QStringList arguments{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                              QLatin1String(kServiceName), QStringLiteral("--object-path"), QLatin1String(kObjectPath),
                              QStringLiteral("--method")};
        const suite::testing::ProgramRun run = suite::testing::RunProgram(gdbus, arguments + method, QString(), 30000);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        return QString::fromUtf8(run.output);
    };
    // The session id differs on every run, so only the code and the empty text after it are
    // compared.
    EXPECT_TRUE(call({QStringLiteral("com.zorvan.Rexnal.IResolver.ResolverLogin"), QStringLiteral("ivanov"),
                      QStringLiteral("secret")})
                    .contains(QStringLiteral(", 0, ''")));
    const QString found = call({QStringLiteral("com.zorvan.Rexnal.ISearch.SearchCards"), QStringLiteral("стал"), QStringLiteral("2")});
    // Three pages at 3 cards each mean 7 to 9 matches; page 2 holds the fourth to sixth, and ГОСТ
    // 8509-93 must be among them.
    EXPECT_TRUE(found.contains(QStringLiteral("pagesCount=\"3\""))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("favorite_name=\"ГОСТ 8509-93\""))) << found.toStdString();
    // Compares only the start, since the printed tuple goes on with its closing bracket and a line
    // end.
    EXPECT_TRUE(call({QStringLiteral("com.zorvan.Rexnal.IResolver.ResolverLogout")}).startsWith(QStringLiteral("(0, ''")));
}

TEST(ResolverMapTest, LinesWithoutATabAndCommentsAreSkipped) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("map.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "no tab here" has no tab and the "nothing" line has an empty key, so both drop out. The
    // value of B has blanks on both sides that must be trimmed.
    file.write("# comment\n\nno tab here\nA 1\thttp://a/1\n\tnothing\nB\t  http://b \n");
    file.close();
    QHash<QString, QString> documents;
    ASSERT_TRUE(ReadTabSeparated(file.fileName(), documents));
    // Compares the whole hash, so an entry from a line that should be skipped would fail the test
    // too.
    EXPECT_EQ(documents, (QHash<QString, QString>{{"A 1", "http://a/1"}, {"B", "http://b"}}));
    EXPECT_FALSE(ReadTabSeparated(dir.filePath(QStringLiteral("missing")), documents));
}

}  // namespace
}  // namespace outside::resolver
