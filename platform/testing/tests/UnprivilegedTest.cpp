#include "platform/testing/Unprivileged.h"
#include "platform/testing/CaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

using namespace suite::testing;

// The part after the macro cannot pass as root: a read-only file of one's own refuses writing only to a process
// that honours permissions.
TEST(UnprivilegedTest, ReadOnlyFileRefusesWriting) {
    SUITE_RUN_UNPRIVILEGED();
    EXPECT_TRUE(ProcessHonoursFilePermissions());
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/suite-read-only-" + std::to_string(::getpid());
    const int made = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0444);
    ASSERT_GE(made, 0) << "the run's temporary folder is its own";
    ::close(made);
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EACCES);
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
}

// Parameterised tests run their own case only.
class UnprivilegedParamTest : public ::testing::TestWithParam<int> {};

TEST_P(UnprivilegedParamTest, EachCaseRunsUnprivileged) {
    SUITE_RUN_UNPRIVILEGED();
    EXPECT_TRUE(ProcessHonoursFilePermissions());
    EXPECT_GT(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnprivilegedParamTest, ::testing::Values(1, 2),
                         [](const auto& info) { return suite::testing::CaseName(info.param); });
