/*
 * Starts and stops the runtime and checks what depends on that cycle: the order of startup parts,
 * stored class names, hook lists, release functions and registered message numbers. The startup
 * parts are global objects that add themselves before the tests run; when init() and shutdown()
 * call them they append to a shared trace, which the fixture clears before each start. The message
 * tests also run a helper program and compare its numbers with those of this process.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"
#include "outside/ornil1/Spool.h"

using namespace ornil2;
namespace o1 = outside::ornil1;

namespace {

std::vector<std::string> trace;

// Stand-ins for classes that later units register under these stored names.
struct RuntimeTreePath : public virtual o1::SpoolBase {
    int depth = 0;
    static void Write(o1::writer& out, const RuntimeTreePath* p) { out << p->depth; }
    static void Read(o1::reader& in, RuntimeTreePath* p) { in >> p->depth; }
};
struct RuntimeStyle : public virtual o1::SpoolBase {
    static void Write(o1::writer&, const RuntimeStyle*) {}
    static void Read(o1::reader&, RuntimeStyle*) {}
};

// The registry hands out pointers to these very objects, so they have to live from the startup
// step that makes them to the matching shutdown step.
std::unique_ptr<o1::SpoolClass> treePathClass, styleClass;

void registerClasses() {
    trace.push_back("classes");
    treePathClass = o1::MakeSpoolClass<RuntimeTreePath>(kTreePathClassName);
    styleClass = o1::MakeSpoolClass<RuntimeStyle>("class WsStyle");
}
void unregisterClasses() {
    trace.push_back("~classes");
    styleClass.reset();
    treePathClass.reset();
}

// Added out of order on purpose: the steps decide, not the order of adding.
const StartupPart stringRing(StartupStep::StringRing, 0, "ring", [] { trace.push_back("ring"); },
                             [] { trace.push_back("~ring"); });
const StartupPart classes(StartupStep::PersistentClasses, 10, "classes", registerClasses, unregisterClasses);
const StartupPart calculator(StartupStep::CalculatorIdentifiers, 0, "calculator",
                             [] { trace.push_back("calculator"); }, [] { trace.push_back("~calculator"); });

} // namespace

struct Ornil2RuntimeTest : ::testing::Test {
    void SetUp() override {
        // The shutdown after the previous test has left its "~" entries here, so clear before
        // init() adds new ones.
        trace.clear();
        ASSERT_TRUE(init());
    }
    // Tests that shut down by themselves reach this as a second call, so shutdown() has to accept
    // a runtime that is already down.
    void TearDown() override { shutdown(); }
};

TEST_F(Ornil2RuntimeTest, StepsRunInOrderAndUnwindInReverse) {
    EXPECT_EQ(trace, (std::vector<std::string>{"calculator", "classes", "ring"}));
    EXPECT_TRUE(init()) << "a second start changes nothing";
    // Still three entries: the second init() has run no step again.
    EXPECT_EQ(trace.size(), 3u);
    shutdown();
    EXPECT_EQ(trace, (std::vector<std::string>{"calculator", "classes", "ring", "~ring", "~classes", "~calculator"}));
    EXPECT_FALSE(IsInitialized());
}

TEST_F(Ornil2RuntimeTest, ClassesAreFoundByTheirLiteralNames) {
    EXPECT_EQ(o1::spool::Reg::Find("class WsStyle"), styleClass.get());
    EXPECT_EQ(o1::spool::Reg::Find("struct TreePath"), treePathClass.get());
    EXPECT_EQ(o1::spool::Reg::Find("TreePath"), treePathClass.get()) << "the older stored name reads too";

    // A stream that names the class the older way reads back a TreePath.
    o1::membuf buf;
    {
        // Lays out an object by hand as readObjectPointer expects it: a leading byte, the class
        // name, then the fields that Read takes. The 5 has to be an int because depth is one. The
        // block ends the writer before the buffer is read.
        o1::writer out(buf, o1::defaultVersion());
        o1::string name;
        name.set_str("TreePath");
        out << std::uint8_t(2) << name << 5;
    }
    // Writing has left the position at the end of the buffer.
    buf.seek(0);
    o1::spool::Reg::FlushRegistered();
    o1::reader in(buf, o1::defaultVersion());
    std::unique_ptr<RuntimeTreePath> path(o1::readObjectPointer<RuntimeTreePath>(in));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->depth, 5);
    o1::spool::Reg::FlushRegistered();
}

TEST_F(Ornil2RuntimeTest, HookListsStartEmptyAndStayTheSame) {
    EXPECT_EQ(&AppOnIdleHandlers(), &AppOnIdleHandlers());
    EXPECT_EQ(AppOnIdleHandlers().Count(), 0u);
    AppOnIdleHandlers().Add([](long count) { return int(count); });
    EXPECT_EQ(AppOnIdleHandlers()[0](7), 7);
    shutdown();
    // The list can still be asked for after shutdown and is then empty; the handler added above is
    // gone.
    EXPECT_EQ(AppOnIdleHandlers().Count(), 0u) << "unloading frees the lists";
}

TEST_F(Ornil2RuntimeTest, ReleaseFunctionsOfTheLibraryRunAtShutdown) {
    // Static, so that the lambda can set it without a capture. It is reset by hand because a
    // repeated run in the same process would find it already true.
    static bool released = false;
    released = false;
    o1::GetReleaseFunctionArray().AddFn([] { released = true; }, LibraryModule());
    shutdown();
    EXPECT_TRUE(released);
}

TEST_F(Ornil2RuntimeTest, FileMessageIsTheSameInEveryProcess) {
    EXPECT_GE(FOB_REGISTER_FILE_MESSAGE, 0xC000u);
    EXPECT_EQ(FOB_REGISTER_FILE_MESSAGE, RegisterWindowMessage(u"FOB_REGISTER_FILE_MESSAGE"));
    EXPECT_NE(RegisterWindowMessage(u"FOB_REGISTER_FILE_MESSAGE"), RegisterWindowMessage(u"OTHER_MESSAGE"));
    FILE* child = ::popen(ORNIL2_PRINT_MESSAGE, "r");
    ASSERT_NE(child, nullptr);
    unsigned other = 0;
    EXPECT_EQ(std::fscanf(child, "%u", &other), 1);
    EXPECT_EQ(::pclose(child), 0);
    EXPECT_EQ(other, FOB_REGISTER_FILE_MESSAGE);
}

// Two processes registering the same 2,000 names at once, in opposite orders, get 2,000 distinct
// numbers, each the same in both (a hash of the names would give some of them one number).
TEST_F(Ornil2RuntimeTest, RegisteredMessagesAreDistinctAndSharedAcrossProcesses) {
    const auto start = [](const char* order) {
        return ::popen((std::string(ORNIL2_PRINT_MESSAGE) + " 2000 " + order).c_str(), "r");
    };
    // Both children are started before either is read, so that their registrations can overlap.
    FILE* forward = start("forward");
    FILE* backward = start("reverse");
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);
    const auto numbers = [](FILE* child) {
        std::vector<unsigned> out;
        unsigned n = 0;
        while (std::fscanf(child, "%u", &n) == 1) out.push_back(n);
        // Waits for the child to end; a nonzero exit status fails the test even if all numbers
        // came through.
        EXPECT_EQ(::pclose(child), 0);
        return out;
    };
    const std::vector<unsigned> a = numbers(forward);
    const std::vector<unsigned> b = numbers(backward);
    // The first number is that of the file message, followed by one for each of the 2,000 names,
    // hence 2001 and the begin() + 1 below. Both children print in the same order although they
    // register in opposite ones.
    ASSERT_EQ(a.size(), 2001u);
    EXPECT_EQ(a, b);
    std::set<unsigned> distinct(a.begin() + 1, a.end());
    EXPECT_EQ(distinct.size(), 2000u);
    EXPECT_GE(*distinct.begin(), 0xC000u);
    EXPECT_LE(*distinct.rbegin(), 0xFFFFu);
    EXPECT_EQ(distinct.count(a[0]), 0u) << "the file message has a number of its own";
    // Name i stands at index i + 1, and this process gets the number the children agreed on. An
    // empty or null name gets 0, which lies outside the range 0xC000 to 0xFFFF.
    EXPECT_EQ(RegisterWindowMessage(u"message-1999"), a[2000]);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}
