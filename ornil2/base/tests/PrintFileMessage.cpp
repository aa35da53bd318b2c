// Prints the file-observer registration message of a freshly started library.
#include <cstdio>

#include "ornil2/base/Runtime.h"

int main() {
    ornil2::init();
    std::printf("%u\n", ornil2::FOB_REGISTER_FILE_MESSAGE);
    ornil2::shutdown();
    return 0;
}
