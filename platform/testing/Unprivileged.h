#pragma once

// Checks of rights must be able to fail, and root passes them whatever the code does: root writes a read-only
// file and enters any folder. A test that checks rights begins with SUITE_RUN_UNPRIVILEGED().
//
// Run by root, the test then runs once more in a new process of the same test program as user "nobody" (group
// "nogroup"), with HOME, TMPDIR and the XDG folders in a new temporary folder that user owns and without the
// session bus, and this process only reports that run's result. When "nobody" cannot reach the test program
// (a checkout below a folder only root may enter), the run is root's with every capability dropped, which
// subjects it to the same permission checks on files. Run by any other user, the test simply goes on.
//
// The fixture's set-up runs in both processes; everything after the macro runs in the unprivileged one only.
#define SUITE_RUN_UNPRIVILEGED()                    \
    if (::suite::testing::RanUnprivileged()) return

namespace suite::testing {

// True when this process has run the current test unprivileged in another one (and reported its result);
// false when the test is to go on here, because this process holds no rights to drop.
bool RanUnprivileged();

// True when the process is subject to file permissions: not root, or root without any capability.
bool ProcessHonoursFilePermissions();

}  // namespace suite::testing
