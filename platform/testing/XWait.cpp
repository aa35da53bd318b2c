// suite-x-wait: what scripts driving a program on an X server of their own (xdotool clicks and keys) wait on,
// instead of sleeping or looking again and again. The program handles clicks and keys in the order they come, so a
// script waits only where the next step needs what the one before made: a window, or a menu opened or closed.
//   suite-x-wait window <name>   until a top-level window whose name matches the extended regular expression is
//                                viewable and drawn; prints its id (a window of the name that goes meanwhile, a
//                                progress window say, is passed over)
//   suite-x-wait menu            until a menu is open (the click that opens it was handled)
//   suite-x-wait no-menu         until no menu is open (the choice from it was handled)
// Each ends with 1 and says why after a minute without it.

#include "platform/testing/XWindows.h"

#include <cstdio>
#include <cstring>
#include <regex>

namespace {

constexpr int kDeadlineMs = 60000;

int Usage() {
    std::fputs("usage: suite-x-wait window <name pattern> | suite-x-wait menu | suite-x-wait no-menu\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return Usage();
    suite::testing::XWindows windows;
    if (!windows.IsConnected()) {
        std::fputs("suite-x-wait: no X server (DISPLAY)\n", stderr);
        return 1;
    }
    if (std::strcmp(argv[1], "window") == 0 && argc == 3) {
        const auto window = windows.WaitForDrawnWindow(std::regex(argv[2], std::regex::extended), kDeadlineMs);
        if (!window) {
            std::fprintf(stderr, "suite-x-wait: no window named \"%s\" was shown and drawn within a minute\n", argv[2]);
            return 1;
        }
        std::printf("%u\n", unsigned(window->id));
        return 0;
    }
    if ((std::strcmp(argv[1], "menu") == 0 || std::strcmp(argv[1], "no-menu") == 0) && argc == 2) {
        const bool shown = std::strcmp(argv[1], "menu") == 0;
        if (!windows.WaitForMenu(shown, kDeadlineMs)) {
            std::fprintf(stderr, "suite-x-wait: a menu %s within a minute\n", shown ? "did not open" : "stayed open");
            return 1;
        }
        return 0;
    }
    return Usage();
}
