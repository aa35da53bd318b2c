/*
 * Sets up the surroundings of the glossary tests: a card file in a temporary directory, a private
 * bus, the resolver process on it and a fresh link. Start has to bring up the bus first, then the
 * resolver, then the link, so that the link's first questions find the resolver there. The link's
 * callbacks are replaced by ones that write into the fixture's fields, which the tests then
 * compare.
 */
#include "materials/catalog/glossary/tests/GlossaryFixture.h"

#include "materials/foundation/Exception.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/Waiting.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>

namespace materials::catalogtest {

namespace {

// The store's cards in the tests: two designations equal but for case, one without text, one with two amendments.
constexpr char kCards[] =
    "ГОСТ 1-1\tПервый\thttps://glossary.example/c1\thttps://glossary.example/f1\n"
    "гост 1-1\tПервый, другая редакция\thttps://glossary.example/c1b\thttps://glossary.example/f1b\n"
    "ГОСТ 2-2\tБез текста\thttps://glossary.example/c2\t\n"
    "ГОСТ 3-3 изм. 2\tТретий, изменение 2\thttps://glossary.example/c3b\thttps://glossary.example/f3b\n"
    "ГОСТ 3-3\tТретий\thttps://glossary.example/c3\thttps://glossary.example/f3\n"
    "ГОСТ 3-3 изм. 1\tТретий, изменение 1\thttps://glossary.example/c3a\thttps://glossary.example/f3a\n";

// Waits until the bus has answered the link's questions of availability.
void WaitForAvailability(TPelvarIntegrator& link) {
    // Once the answers are in, no further signal need come, and waiting would run into the
    // deadline.
    if (link.AvailabilityKnown()) return;
    QSignalSpy told(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged);
    EXPECT_TRUE(told.wait(suite::testing::kDeadlineMs));
    EXPECT_TRUE(link.AvailabilityKnown());
}

}  // namespace

void GlossaryTest::SetUp() {
    EnsureApplication();
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("cards.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kCards);
}

void GlossaryTest::TearDown() {
    // Frees the link, with its callbacks into this fixture, before the fixture's fields are
    // destroyed.
    ResetPelvarIntegrator();
    if (resolver.state() != QProcess::NotRunning) {
        resolver.terminate();
        resolver.waitForFinished(suite::testing::kDeadlineMs);
    }
}

TPelvarIntegrator& GlossaryTest::Start(QStringList arguments) {
    bus = std::make_unique<bus::PrivateBus>();
    EXPECT_TRUE(bus->IsRunning()) << bus->ErrorText().toStdString();
    // One card a page makes small results span pages: the three cards matching "ГОСТ 3-3" take
    // three.
    arguments << QStringLiteral("--cards") << dir.filePath(QStringLiteral("cards.tsv")) << QStringLiteral("--page-size")
              << QStringLiteral("1");
    StartOnBus(QStringLiteral(RESOLVER_PROGRAM), arguments);
    return Link();
}

void GlossaryTest::StartOnBus(const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends the child process to the private bus instead of the user's session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->Address());
    resolver.setProcessEnvironment(environment);
    resolver.start(program, arguments);
    // Waiting for the line ensures that the resolver holds its name before a link asks for it.
    EXPECT_EQ(suite::testing::WaitForLine(resolver), "ready") << resolver.readAllStandardError().toStdString();
}

TPelvarIntegrator& GlossaryTest::Link() {
    ResetPelvarIntegrator(bus->Connection());
    TPelvarIntegrator& link = GetPelvarIntegrator();
    WaitForAvailability(link);
    link.Credentials = [] { return TPelvarCredentials{QStringLiteral("ivanov"), QStringLiteral("секрет")}; };
    link.Opener = [this](const QString& url) {
        // Any address containing "broken" plays the part of one the desktop can't open.
        if (url.contains(QStringLiteral("broken"))) throw EMaterialsError(QStringLiteral("Нет программы для адреса"));
        opened << url;
    };
    link.ShowSelect = [this](const QString& text, TCardInfoList& cards) {
        selectText = text;
        selectCards.clear();
        // The names are copied, since the list belongs to the look-up and may be gone when the
        // test compares.
        for (int i = 0; i < cards.Count(); ++i) selectCards << cards.GetCard(i)->Name;
        ++selects;
    };
    return link;
}

}  // namespace materials::catalogtest
