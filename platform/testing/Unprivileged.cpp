/*
 * Repeats the current test in a child process without root's file rights and turns the child's
 * outcome into the parent's result. RanUnprivileged() runs on both sides: the parent, as root,
 * prepares a RunFolder, forks and executes its own program filtered to the one test; the child
 * reaches the same call, finds itself bound by file permissions, writes the mark file and goes on
 * with the test. The parent then judges by the mark and the exit status together. User nobody is
 * tried first, root without capabilities only when nobody may not execute the program.
 */
#include "platform/testing/Unprivileged.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace suite::testing {

namespace {

namespace fs = std::filesystem;

// Exit code of the child when the test program cannot be started as the unprivileged user.
constexpr int kCannotStart = 126;
// Carries the mark file's path to the child; ChildEnvironment() spells the same name out in its
// list of replaced variables, so the two change together.
constexpr const char* kMarkVariable = "SUITE_UNPRIVILEGED_MARK";

struct Account {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

Account Nobody() {
    Account account;
    if (const passwd* pw = ::getpwnam("nobody")) {
        account.uid = pw->pw_uid;
        account.gid = pw->pw_gid;
    }
    // Where there is no group nogroup, the primary group of nobody stays.
    if (const group* gr = ::getgrnam("nogroup")) account.gid = gr->gr_gid;
    return account;
}

bool RootCapabilitiesDropped() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line "CapEff:" followed by a tab and hexadecimal digits: the 7 characters of the label are
    // skipped, strtoull passes over the tab, and only a value of 0 counts as dropped. Without such
    // a line the answer is false.
    while (std::getline(status, line))
        if (line.rfind("CapEff:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16) == 0;
    return false;
}

int LastCapability() {
    std::ifstream in("/proc/sys/kernel/cap_last_cap");
    // Stays 40 when the file cannot be opened. The bound matters because prctl refuses a
    // capability number the kernel does not know, which RunChild() would take for a failed drop.
    int last = 40;
    in >> last;
    return last;
}

// The folder the unprivileged run lives in, owned by whoever runs it.
struct RunFolder {
    fs::path root;
    std::vector<fs::path> folders;

    RunFolder() {
        std::string pattern = (fs::temp_directory_path() / "suite-unprivileged.XXXXXX").string();
        if (::mkdtemp(pattern.data())) root = pattern;
        // ChildEnvironment() and RunChild() pick these by index, from 0 for home to 5 for run, so
        // the order must match there.
        for (const char* sub : {"home", "tmp", "data", "config", "cache", "run"}) {
            folders.push_back(root / sub);
            fs::create_directory(folders.back());
        }
    }
    ~RunFolder() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    bool GiveTo(uid_t uid, gid_t gid) const {
        bool ok = !root.empty() && ::chown(root.c_str(), uid, gid) == 0 && ::chmod(root.c_str(), 0700) == 0;
        for (const fs::path& p : folders) ok = ok && ::chown(p.c_str(), uid, gid) == 0 && ::chmod(p.c_str(), 0700) == 0;
        return ok;
    }
    fs::path Mark() const { return root / "started"; }
};

std::vector<std::string> ChildEnvironment(const RunFolder& folder) {
    static const char* const replaced[] = {"HOME=", "TMPDIR=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                           "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS=", "SUITE_UNPRIVILEGED_MARK="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        // The prefixes end in "=", so that HOME= does not also remove a variable whose name merely
        // begins with HOME.
        for (const char* prefix : replaced) keep = keep && std::strncmp(*e, prefix, std::strlen(prefix)) != 0;
        if (keep) env.emplace_back(*e);
    }
    const auto at = [&](int i) { return folder.folders[size_t(i)].string(); };
    env.push_back("HOME=" + at(0));
    env.push_back("TMPDIR=" + at(1));
    env.push_back("XDG_DATA_HOME=" + at(2));
    env.push_back("XDG_CONFIG_HOME=" + at(3));
    env.push_back("XDG_CACHE_HOME=" + at(4));
    env.push_back("XDG_RUNTIME_DIR=" + at(5));
    env.push_back(std::string(kMarkVariable) + "=" + folder.Mark().string());
    return env;
}

enum class Drop { ToNobody, Capabilities };

// Runs the one test in a child process with the rights dropped; its exit status as waitpid gives it.
int RunChild(Drop drop, const std::string& program, const std::string& testName, const RunFolder& folder) {
    // argv and envp only point into program, filter and env, which must therefore live until
    // execve. All of it is built before the fork, since allocating in the child could block on a
    // lock another thread held.
    std::string filter = "--gtest_filter=" + testName;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), filter.data(), nullptr};
    std::vector<std::string> env = ChildEnvironment(folder);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const Account nobody = Nobody();
    const int lastCap = LastCapability();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only system calls from here to exec: the parent may have other threads.
        bool dropped = true;
        if (drop == Drop::ToNobody) {
            // Groups go first: after setuid the process no longer has the right to change them.
            dropped = ::setgroups(0, nullptr) == 0 && ::setgid(nobody.gid) == 0 && ::setuid(nobody.uid) == 0;
        } else {
            // The bounding set limits what root gains at execve, so the loop itself keeps the
            // right to go on dropping. "&& dropped" stands last so that each capability is tried
            // even after a failure.
            for (int cap = 0; cap <= lastCap; ++cap) dropped = ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == 0 && dropped;
        }
        if (!dropped || ::chdir(folder.folders[0].c_str()) != 0) ::_exit(kCannotStart + 1);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(errno == EACCES ? kCannotStart : kCannotStart + 1);
    }
    // Stays -1 when fork fails; WIFEXITED is false for that value, so the caller reports a
    // failure.
    int status = -1;
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return status;
}

}  // namespace

bool ProcessHonoursFilePermissions() {
    return ::geteuid() != 0 || RootCapabilitiesDropped();
}

bool RanUnprivileged() {
    if (ProcessHonoursFilePermissions()) {
        // The unprivileged run itself: tell the parent it reached the test.
        if (const char* mark = std::getenv(kMarkVariable)) std::ofstream(mark) << ::geteuid() << '\n';
        return false;
    }
    // There is a current test only while one runs, so a call from outside a test would find a null
    // pointer here.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName = std::string(info->test_suite_name()) + "." + info->name();
    std::error_code ec;
    const std::string program = fs::read_symlink("/proc/self/exe", ec).string();

    RunFolder folder;
    const Account nobody = Nobody();
    int status = -1;
    std::string who = "user nobody";
    if (folder.GiveTo(nobody.uid, nobody.gid)) status = RunChild(Drop::ToNobody, program, testName, folder);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotStart) {
        who = "root without capabilities (user nobody cannot reach " + program + ")";
        // The folder goes back to root first: without capabilities, root cannot enter a folder of
        // mode 0700 that nobody owns.
        status = folder.GiveTo(0, 0) ? RunChild(Drop::Capabilities, program, testName, folder) : -1;
    }
    // An exit code of 0 alone does not show that the test ran, hence the mark. The status printed
    // is the raw one from waitpid: exit code 1 shows as 256.
    if (!fs::exists(folder.Mark())) {
        ADD_FAILURE() << "the unprivileged run of " << testName << " as " << who << " did not reach the test (status "
                      << status << ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the unprivileged run of " << testName << " as " << who << " failed (status " << status
                      << "); its output is above";
    }
    // True after a failure as well, so that the macro returns and the test's body does not run
    // with root's rights.
    return true;
}

}  // namespace suite::testing
