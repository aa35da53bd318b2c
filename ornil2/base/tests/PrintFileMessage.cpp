// Prints the file-observer registration message of a freshly started library; given a count, then the
// numbers of that many names "message-0", "message-1"... registered in that order, or in reverse with
// "reverse" after the count (printed in the names' order either way).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ornil2/base/Runtime.h"

int main(int argc, char** argv) {
    ornil2::init();
    std::printf("%u\n", ornil2::FOB_REGISTER_FILE_MESSAGE);
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool reverse = argc > 2 && std::strcmp(argv[2], "reverse") == 0;
    std::vector<unsigned> numbers(count > 0 ? std::size_t(count) : 0);
    for (int k = 0; k < count; ++k) {
        const int i = reverse ? count - 1 - k : k;
        const std::string name = "message-" + std::to_string(i);
        numbers[std::size_t(i)] = ornil2::RegisterWindowMessage(std::u16string(name.begin(), name.end()).c_str());
    }
    for (unsigned n : numbers) std::printf("%u\n", n);
    ornil2::shutdown();
    return 0;
}
