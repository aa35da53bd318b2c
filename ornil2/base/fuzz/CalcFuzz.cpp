// Evaluates arbitrary text with the calculator, with and without collecting new names. Nothing may
// crash, read past the text or loop; every result is a code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ornil2/base/Calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    // Bytes are taken as UTF-16 pairs so that characters above 1000 come up, and a trailing odd
    // byte as a character of its own.
    for (std::size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
    if (size % 2) text += char16_t(data[size - 1]);
    double result = 0;
    ornil2::Calc(text.c_str(), result);
    ornil2::PArray<outside::ornil1::string> names(0, 1, true);
    ornil2::Calc(text.c_str(), result, &names);
    // Keep the list of names from growing without bound across runs.
    if (ornil2::CalcIdents().Count() > 1000) ornil2::CalcReset();
    return 0;
}
