// Parses arbitrary texts as DDE execute strings and runs them against a command table, as a partner's
// Execute does. Nothing may crash or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ornil2/base/automation/Dde.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    // Bytes below 0x80 are characters of their own (so "(", ")" and spaces come up often); others start a
    // UTF-16 pair.
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80 || i + 1 == size)
            text += char16_t(data[i]);
        else {
            text += char16_t(data[i] | (data[i + 1] << 8));
            ++i;
        }
    }
    std::u16string name, argument;
    if (ornil2::ParseDdeExecute(text, name, argument)) {
        // The name and argument are parts of the text, stripped.
        if (name.empty() || name.size() >= text.size() || argument.size() >= text.size()) __builtin_trap();
    }
    ornil2::DDEServer::RunExecute(text);
    return 0;
}
