// Linked into the benchmark programs that draw through OpenGL: Qt makes GL contexts on an X display, so a program
// started without one runs itself again, before main, under an X server of its own (x-server-run). With a display, or
// as that second run, it draws on X whatever platform the environment names (./dev bench names the offscreen one).
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct OwnDisplay {
    OwnDisplay() {
        if (std::getenv("DISPLAY") || std::getenv("SUITE_BENCH_DISPLAY_CHILD")) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            return;
        }
        setenv("SUITE_BENCH_DISPLAY_CHILD", "1", 1);
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return;
        std::vector<std::string> command{SUITE_SOURCE_DIR "/platform/testing/x-server-run", "-s", "-screen 0 1024x768x24",
                                         self};
        command.insert(command.end(), words.begin() + (words.empty() ? 0 : 1), words.end());
        std::vector<char*> argv;
        for (std::string& w : command) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // No launcher: the benchmarks report that no context can be made.
    }
} ownDisplay;

}  // namespace
