/*
 * Tests how external tools kept in a user's configuration become commands, are started from a
 * click, and are listed in a menu. The fixture writes tools through the registry wrapper and
 * replaces the process starter with one that records commands, so a click launches nothing except
 * where a test restores the default starter. Messages go to a scripted service, whose record shows
 * what the user would have seen.
 */
#include "materials/foundation/MessageService.h"
#include "materials/services/ExternalTools.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UserConfig.h"
#include "ServicesTestSupport.h"
#include "platform/testing/CaseName.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace materials;

namespace {

class ServicesToolsFixture : public ::testing::Test {
protected:
    std::unique_ptr<om::System> system = CreateBusinessSystem();
    om::Object* config = CreateUserConfig(*system, QStringLiteral("user"));
    TRegistryConfig registry{*system, config};
    std::vector<TToolCommand> started;
    bool startSucceeds = true;
    TScriptedMessageService messages;
    TMessageServiceScope scope{messages};

    ServicesToolsFixture() {
        // The starter is shared by the whole class and captures this fixture, so the destructor
        // must replace it; otherwise a later click would call into a destroyed object.
        TToolsActionManager::SetStarter([this](const TToolCommand& c) {
            started.push_back(c);
            return startSucceeds;
        });
    }
    ~ServicesToolsFixture() override { TToolsActionManager::SetStarter({}); }

    om::Object* AddTool(const QString& title, const QString& program, const QString& workDir,
                        const QString& params) {
        // The leading backslash makes the path start at the root, so a tool can be added whichever
        // key is open; the values then go into that key, which is also the one returned.
        registry.OpenKey(QStringLiteral("\\tools\\") + title);
        registry.WriteString(QStringLiteral("program"), program);
        registry.WriteString(QStringLiteral("workDir"), workDir);
        registry.WriteString(QStringLiteral("params"), params);
        return registry.CurrentKey();
    }
    om::Object* ToolsKey() { return FindUserConfigKey(config, QStringLiteral("tools")); }
};

struct ToolPathCase {
    const char* name;
    const char* program;
    const char* workDir;
    const char* expected;
};
// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ToolPathCase& c, std::ostream* os) { *os << c.name; }

class ServicesToolPathTable : public ServicesToolsFixture, public ::testing::WithParamInterface<ToolPathCase> {};

// The file name of the program is joined to the work folder: /opt/calc/bin/calc with /srv/tools
// gives /srv/tools/calc. An empty work folder leaves the path as it is, and backslashes count as
// separators on any platform.
TEST_P(ServicesToolPathTable, ProgramIsLookedForInTheWorkFolder) {
    const ToolPathCase& c = GetParam();
    om::Object* tool = AddTool(QStringLiteral("Calc"), QString::fromUtf8(c.program), QString::fromUtf8(c.workDir), {});
    EXPECT_EQ(ToolCommand(tool).Program, QString::fromUtf8(c.expected));
}
INSTANTIATE_TEST_SUITE_P(Table, ServicesToolPathTable, ::testing::Values(
    ToolPathCase{"EmptyWorkDirRunsFromTheProgramFolder", "/opt/calc/bin/calc", "", "/opt/calc/bin/calc"},
    ToolPathCase{"WorkDirReplacesTheProgramFolder", "/opt/calc/bin/calc", "/srv/tools", "/srv/tools/calc"},
    ToolPathCase{"WindowsSeparatorsInTheProgram", "C:\\Tools\\calc.exe", "/srv/tools", "/srv/tools/calc.exe"}),
    suite::testing::NameOf<&ToolPathCase::name>());

// Double quotes keep "my file.txt" together as one argument. The semicolon and the tilde have no
// special meaning here and arrive as plain words, so the text gives five arguments to one program.
TEST_F(ServicesToolsFixture, ParametersAreArgumentsNotShellText) {
    om::Object* tool = AddTool(QStringLiteral("Calc"), QStringLiteral("/opt/calc"), {},
                               QStringLiteral("\"my file.txt\" ; rm -rf ~"));
    TToolLink link;
    link.Tool = tool;
    ASSERT_TRUE(TToolsActionManager::ToolClick(link, config));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Program, QStringLiteral("/opt/calc"));
    EXPECT_EQ(started[0].Arguments,
              (QStringList{QStringLiteral("my file.txt"), QStringLiteral(";"), QStringLiteral("rm"),
                           QStringLiteral("-rf"), QStringLiteral("~")}));
}

TEST_F(ServicesToolsFixture, StartFailureShowsTheProgramFile) {
    startSucceeds = false;
    TToolLink link;
    link.Tool = AddTool(QStringLiteral("Calc"), QStringLiteral("/opt/calc/calc"), {}, {});
    EXPECT_FALSE(TToolsActionManager::ToolClick(link, config));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Ошибка выполнения/открытия \"/opt/calc/calc\""));
    // The flags also carry bits other than the icon, so the mask picks out the icon before the
    // comparison.
    EXPECT_EQ(messages.Last().Flags & mbIconMask, mbIconError);
}

TEST_F(ServicesToolsFixture, DefaultStarterRefusesAMissingProgram) {
    // An empty starter brings back the default one; the path lies in a new temporary folder, so
    // the program cannot exist and nothing is launched.
    TToolsActionManager::SetStarter({});
    QTemporaryDir folder;
    TToolLink link;
    link.Tool = AddTool(QStringLiteral("Gone"), folder.filePath(QStringLiteral("missing")), {}, {});
    EXPECT_FALSE(TToolsActionManager::ToolClick(link, config));
    EXPECT_EQ(messages.Shown().size(), 1u);
}

// A click is refused for a tool in another user's configuration and for a key of the user's own
// that lies under fonts instead of tools. The empty `started` list shows that both refusals come
// before the starter is called.
TEST_F(ServicesToolsFixture, OnlyToolsOfTheUsersOwnConfigurationRun) {
    om::Object* other = CreateUserConfig(*system, QStringLiteral("other"));
    TRegistryConfig otherRegistry(*system, other);
    otherRegistry.OpenKey(QStringLiteral("\\tools\\Foreign"));
    otherRegistry.WriteString(QStringLiteral("program"), QStringLiteral("/opt/foreign"));
    TToolLink link;
    link.Tool = otherRegistry.CurrentKey();
    EXPECT_FALSE(TToolsActionManager::ToolClick(link, config));
    registry.OpenKey(QStringLiteral("\\fonts\\tree"));
    link.Tool = registry.CurrentKey();  // a key of the user, but not a tool
    EXPECT_FALSE(TToolsActionManager::ToolClick(link, config));
    EXPECT_TRUE(started.empty());
}

TEST_F(ServicesToolsFixture, MenuHoldsTheActionsThenTheToolsByTitleAfterASeparator) {
    TToolsSubItem menu;
    // A null tools key is accepted and leaves the two actions alone, with no separator.
    FillToolsSubItem(nullptr, menu, {nullptr, nullptr});
    ASSERT_EQ(menu.Links.size(), 2u);
    for (const TToolLink& l : menu.Links) EXPECT_FALSE(l.BeginGroup);

    AddTool(QStringLiteral("Zeta"), QStringLiteral("/opt/zeta"), {}, QStringLiteral("-x"));
    AddTool(QStringLiteral("Alpha"), QStringLiteral("/opt/alpha"), {}, {});
    FillToolsSubItem(ToolsKey(), menu, {nullptr});
    // Filling replaces the earlier links: one action and two tools make three, not five. Alpha
    // comes first although Zeta was added before it, and the separator belongs to the first tool
    // alone.
    ASSERT_EQ(menu.Links.size(), 3u);
    EXPECT_EQ(menu.Links[1].Caption, QStringLiteral("Alpha"));
    EXPECT_TRUE(menu.Links[1].BeginGroup);
    EXPECT_EQ(menu.Links[2].Caption, QStringLiteral("Zeta"));
    EXPECT_FALSE(menu.Links[2].BeginGroup);
    EXPECT_EQ(menu.Links[2].Hint, QStringLiteral("/opt/zeta -x"));
}

// The hint is the argument list that runs: parameters are split by double quotes only, so single quotes are
// shown inside the words they belong to, and reading the hint as a command line gives the same list.
struct ToolHintCase {
    const char* params;
    std::vector<const char*> arguments;
    const char* hint;
};
void PrintTo(const ToolHintCase& c, std::ostream* os) { *os << c.params; }
class ServicesToolHintTable : public ServicesToolsFixture, public ::testing::WithParamInterface<ToolHintCase> {};

// The hint is checked twice: against the expected text, and by letting QProcess split it again,
// which must give the program followed by the same arguments.
TEST_P(ServicesToolHintTable, HintIsTheExactArgumentList) {
    const ToolHintCase& c = GetParam();
    const TToolCommand command =
        ToolCommand(AddTool(QStringLiteral("T"), QStringLiteral("/opt/my tools/run"), {}, QString::fromUtf8(c.params)));
    QStringList expected;
    for (const char* a : c.arguments) expected << QString::fromUtf8(a);
    EXPECT_EQ(command.Arguments, expected);
    const QString hint = ToolCommandText(command);
    EXPECT_EQ(hint.toStdString(), std::string(c.hint));
    EXPECT_EQ(QProcess::splitCommand(hint), QStringList{command.Program} + command.Arguments);
}
// The space in the program path forces quotes around it. In the second row single quotes do not
// group, so 'a b' becomes two words, each keeping its quote mark. The third shows that runs of
// spaces and a tab separate words. In the last, three double quotes in a row stand for one literal
// quote inside an argument, both when reading and when writing.
INSTANTIATE_TEST_SUITE_P(Table, ServicesToolHintTable, ::testing::Values(
    ToolHintCase{"-x", {"-x"}, "\"/opt/my tools/run\" -x"},
    ToolHintCase{"'a b' c", {"'a", "b'", "c"}, "\"/opt/my tools/run\" \"'a\" \"b'\" c"},
    ToolHintCase{"\"a b\"  x\ty", {"a b", "x", "y"}, "\"/opt/my tools/run\" \"a b\" x y"},
    ToolHintCase{"\"say \"\"\"hi\"\"\"\"", {"say \"hi\""}, "\"/opt/my tools/run\" \"say \"\"\"hi\"\"\"\""}),
    suite::testing::NameOfRow<&ToolHintCase::params>());

// Here the tools key exists but has no children; as the separator is a mark on the first tool,
// none appears.
TEST_F(ServicesToolsFixture, EmptyToolsKeyGivesNoSeparator) {
    registry.OpenKey(QStringLiteral("\\tools"));
    TToolsSubItem menu;
    FillToolsSubItem(ToolsKey(), menu, {nullptr});
    ASSERT_EQ(menu.Links.size(), 1u);
    EXPECT_FALSE(menu.Links[0].BeginGroup);
}

}  // namespace
