/*
 * Command lines are turned into start options by ParseStartOptions and compared field by field
 * with what a table row expects. One table covers the mode, the connection and the demo switch;
 * the second covers the help request and the list of arguments not recognised. The remaining tests
 * look for option names and connection examples in the help text and check that a standard Qt menu
 * caption comes out in Russian.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "materials/app/StartMode.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

// The last two members have defaults, so a row that expects neither demo nor a connection file
// stops after the database.
struct StartModeCase {
    std::vector<const char*> arguments;
    TStartMode mode;
    const char* database;
    bool demo = false;
    const char* databaseFile = "";
};
void PrintTo(const StartModeCase& c, std::ostream* os) {
    *os << c.arguments.size() << " arguments, mode " << c.mode;
}
class AppStartModeTest : public ::testing::TestWithParam<StartModeCase> {};

TEST_P(AppStartModeTest, SwitchesInAnyCaseAndPrefix) {
    // The list begins with the program's name, as an argument vector does. The second table builds
    // its lists the same way and expects that name not to be reported as unknown.
    QStringList arguments{QStringLiteral("materials")};
    for (const char* argument : GetParam().arguments) arguments << QString::fromUtf8(argument);
    const TStartOptions options = ParseStartOptions(arguments);
    EXPECT_EQ(options.Mode, GetParam().mode);
    EXPECT_EQ(options.Database, QString::fromUtf8(GetParam().database));
    EXPECT_EQ(options.Demo, GetParam().demo);
    EXPECT_EQ(options.DatabaseFile, QString::fromUtf8(GetParam().databaseFile));
}
// Where a row names two modes the second is expected: --unregserver then --regserver gives
// smRegServer. A closing --database with no value leaves the connection empty, and Qt's own
// -platform xcb -reverse disturbs neither the mode nor the --demo after it.
INSTANTIATE_TEST_SUITE_P(Table, AppStartModeTest, ::testing::Values(
    StartModeCase{{}, smStandalone, ""},
    StartModeCase{{"--automation"}, smAutomation, ""},
    StartModeCase{{"/Embedding"}, smAutomation, ""},
    StartModeCase{{"-REGSERVER"}, smRegServer, ""},
    StartModeCase{{"--unregserver"}, smUnregServer, ""},
    StartModeCase{{"--unregserver", "--regserver"}, smRegServer, ""},
    StartModeCase{{"--regserver", "--automation"}, smAutomation, ""},
    StartModeCase{{"--database", "Provider=SQLite;Data Source=/tmp/a b.db"}, smStandalone,
                  "Provider=SQLite;Data Source=/tmp/a b.db"},
    StartModeCase{{"--database=Provider=SQLite;Data Source=x.db", "--automation"}, smAutomation,
                  "Provider=SQLite;Data Source=x.db"},
    StartModeCase{{"--database"}, smStandalone, ""},
    StartModeCase{{"--Demo", "--database", "x"}, smStandalone, "x", true},
    StartModeCase{{"--database-file", "/home/u/catalog.conn"}, smStandalone, "", false, "/home/u/catalog.conn"},
    StartModeCase{{"--automation", "--Database-File=a b"}, smAutomation, "", false, "a b"},
    StartModeCase{{"-platform", "xcb", "-reverse", "--demo"}, smStandalone, "", true}),
    [](const auto& info) {
        // front() of an empty vector is undefined, hence the word for the row without arguments.
        // The index tells apart rows that begin alike, such as the two with --automation.
        return suite::testing::CaseName(info.index, info.param.arguments.empty() ? "none" : info.param.arguments.front());
    });

// Asked for help the program names its options; what it does not know is listed, never silently passed over.
struct UnknownCase { std::vector<const char*> arguments; bool help; QStringList unknown; };
void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.arguments.size() << " arguments"; }
class AppStartOptionsCheckTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(AppStartOptionsCheckTest, HelpIsReadAndUnknownArgumentsAreListed) {
    QStringList arguments{QStringLiteral("materials")};
    for (const char* argument : GetParam().arguments) arguments << QString::fromUtf8(argument);
    const TStartOptions options = ParseStartOptions(arguments);
    EXPECT_EQ(options.Help, GetParam().help);
    // Order counts in this comparison: a mistyped --databse is listed first and its x.db after it
    // as a word of its own, while the values of Qt's options (fusion, :1) are not listed.
    EXPECT_EQ(options.Unknown, GetParam().unknown);
}
// Names are found by row number, so this array and the table must keep the same length and order:
// row 2, --databse, is MistypedOption. A row without a name would read past the end.
std::string NameOfUnknownCase(const ::testing::TestParamInfo<UnknownCase>& info) {
    static const char* names[] = {"Help", "ShortHelp", "MistypedOption", "PlainWord", "QtOptionsPass",
                                  "WindowsStyleUnknown"};
    return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(Table, AppStartOptionsCheckTest, ::testing::Values(
    UnknownCase{{"--help"}, true, {}},
    UnknownCase{{"-h", "--demo"}, true, {}},
    UnknownCase{{"--databse", "x.db"}, false, {QStringLiteral("--databse"), QStringLiteral("x.db")}},
    UnknownCase{{"regserver"}, false, {QStringLiteral("regserver")}},
    UnknownCase{{"-style", "fusion", "-display", ":1", "-sync"}, false, {}},
    UnknownCase{{"/verbose"}, false, {QStringLiteral("/verbose")}}), NameOfUnknownCase);

TEST(AppStartOptionsHelp, NamesEveryOptionAndAnExampleOfEachConnectionString) {
    const QString help = StartOptionsHelp(QStringLiteral("materials"));
    // The blank after --database matters: without it the text --database-file alone would satisfy
    // the search.
    for (const char* option : {"--database ", "--database-file", "--demo", "--automation", "--regserver", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.contains(QStringLiteral("Provider=SQLite;Data Source=")));
    EXPECT_TRUE(help.contains(QStringLiteral("Provider=PostgreSQL;Host=")));
}

}  // namespace

#include "materials/app/PlatformTexts.h"
#include "materials/app/tests/AppTestApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

namespace {

TEST(AppPlatformTexts, EditMenuOfQtSpeaksRussian) {
    SUITE_REQUIRE_FILE(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm"),
                       "qt6-translations-l10n");
    // The executable's one application: a plain core application made here would be the one the widget tests
    // after this one meet.
    ASSERT_TRUE(materials::InstallPlatformTexts(materials::AppTestApplication()));
    // translate() gives back its source text when no entry matches, so the context and the
    // ampersand must be exactly those Qt uses.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));
}

}  // namespace
