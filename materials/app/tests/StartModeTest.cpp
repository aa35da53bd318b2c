#include "materials/app/StartMode.h"

#include <gtest/gtest.h>

using namespace materials;

namespace {

struct StartModeCase {
    std::vector<const char*> arguments;
    TStartMode mode;
    const char* database;
};
void PrintTo(const StartModeCase& c, std::ostream* os) {
    *os << c.arguments.size() << " arguments, mode " << c.mode;
}
class AppStartModeTest : public ::testing::TestWithParam<StartModeCase> {};

TEST_P(AppStartModeTest, SwitchesInAnyCaseAndPrefix) {
    QStringList arguments{QStringLiteral("materials")};
    for (const char* argument : GetParam().arguments) arguments << QString::fromUtf8(argument);
    const TStartOptions options = ParseStartOptions(arguments);
    EXPECT_EQ(options.Mode, GetParam().mode);
    EXPECT_EQ(options.Database, QString::fromUtf8(GetParam().database));
}
INSTANTIATE_TEST_SUITE_P(Table, AppStartModeTest, ::testing::Values(
    StartModeCase{{}, smStandalone, ""},
    StartModeCase{{"--automation"}, smAutomation, ""},
    StartModeCase{{"/Embedding"}, smAutomation, ""},
    StartModeCase{{"-REGSERVER"}, smRegServer, ""},
    StartModeCase{{"--unregserver"}, smUnregServer, ""},
    StartModeCase{{"--unregserver", "--regserver"}, smRegServer, ""},
    StartModeCase{{"--regserver", "--automation"}, smAutomation, ""},
    StartModeCase{{"regserver"}, smStandalone, ""},
    StartModeCase{{"--database", "Provider=SQLite;Data Source=/tmp/a b.db"}, smStandalone,
                  "Provider=SQLite;Data Source=/tmp/a b.db"},
    StartModeCase{{"--database=Provider=SQLite;Data Source=x.db", "--automation"}, smAutomation,
                  "Provider=SQLite;Data Source=x.db"},
    StartModeCase{{"--database"}, smStandalone, ""}));

}  // namespace
