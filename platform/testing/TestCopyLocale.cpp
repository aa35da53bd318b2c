// Compiled into every test program. The Russian-locale copy of a test case is started with SUITE_TEST_COPY=ru
// alone (CTest's test discovery passes one variable per property value): before anything reads the locale, the
// copy takes the Russian locale and the offscreen platform the original is started with.
#include <cstdlib>
#include <cstring>

namespace {

const bool russianCopy = [] {
    const char* copy = std::getenv("SUITE_TEST_COPY");
    if (copy == nullptr || std::strcmp(copy, "ru") != 0) return false;
    setenv("LANG", "ru_RU.UTF-8", 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    setenv("LANGUAGE", "ru", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

}  // namespace
