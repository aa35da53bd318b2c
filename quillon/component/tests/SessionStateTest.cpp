/*
 * Checks what a new SISystemState holds and how SetDBOptions turns option text into a version and
 * a unique-names number. A parameter table covers accepted texts; a separate test covers a text
 * that throws.
 */
#include "platform/testing/CaseName.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/Errors.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ComponentSessionStateTest, FreshStateNamesTheSolidModelDocumentOfTheDefaultTool) {
    const SISystemState state;
    EXPECT_EQ(state.DocumentID, "3DSolid");
    EXPECT_EQ(state.ContextID, "3");
    EXPECT_EQ(state.InstrumentVersion, "99997");
    EXPECT_EQ(state.InstrumentID, "Vantrel");
    EXPECT_EQ(state.ForceUDUniqueNames(), 1);
    EXPECT_TRUE(state.DBVersion().isEmpty());
    EXPECT_EQ(state.GUI, nullptr);
}

struct OptionsCase {
    const char* text;
    const char* version;
    int force;
};

class ComponentDBOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ComponentDBOptionsTest, VersionAndUniqueNamesComeFromTheirLines) {
    SISystemState state;
    state.SetDBOptions(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(state.DBVersion(), QString::fromUtf8(GetParam().version));
    EXPECT_EQ(state.ForceUDUniqueNames(), GetParam().force);
}

// A value ends at a second equals sign, so a=b gives a. Names are case-sensitive and the last line
// wins: VERSION=9 is skipped and version=2 replaces version=1, with a lone carriage return also
// ending a line. Without its own line the number stays 1.
INSTANTIATE_TEST_SUITE_P(Table, ComponentDBOptionsTest, ::testing::Values(
    OptionsCase{"version=5.1\r\nForceUDUniqueNames=0", "5.1", 0},
    OptionsCase{"version=a=b", "a", 1},
    OptionsCase{"no equals sign here", "", 1},
    OptionsCase{"\n\nVERSION=9\nversion=1\rversion=2\n", "2", 1},
    OptionsCase{"other=7\nForceUDUniqueNames=3", "", 3}),
    suite::testing::NameOfRow<&OptionsCase::text>());

TEST(ComponentSessionStateTest, UniqueNamesThatAreNoNumberRaiseAndChangeNothing) {
    SISystemState state;
    EXPECT_THROW(state.SetDBOptions(QStringLiteral("version=5\nForceUDUniqueNames=yes")), Error);
    // The version line precedes the bad number, yet it is not kept: a text that throws stores
    // nothing.
    EXPECT_TRUE(state.DBVersion().isEmpty());
    EXPECT_EQ(state.ForceUDUniqueNames(), 1);
}

}  // namespace
}  // namespace quillon
