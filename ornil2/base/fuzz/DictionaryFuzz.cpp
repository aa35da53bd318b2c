// Reads arbitrary bytes as a language dictionary file and looks texts up in it: lines of any length,
// broken escapes and quotes, unsorted keys. Nothing may crash, read past a buffer or loop.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ornil2/base/Dictionary.h"

namespace {

std::string fuzzDictionaryPath() {
    static const std::string path = "/tmp/ornil2-dictionary-fuzz-" + std::to_string(getpid()) + ".dic";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzDictionaryPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    // Most inputs get the byte-order mark, so that the lookups run.
    if (size == 0 || data[0] != 0) std::fwrite("\xFF\xFE", 1, 2, f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string wide(path.begin(), path.end());
    auto dictionary = ornil2::CreateDictionary(wide.c_str());
    char16_t out[64];
    for (const char16_t* text : {u"Файл", u" Файл ", u"Вставить ^объект", u"\"\\", u"№ 1", u"A", u"\t\n"})
        dictionary->ConvertStr(text, out, 64);
    const char16_t list[] = u"Файл\0№ 1\0";
    dictionary->ConvertRCData(list);
    std::remove(path.c_str());
    return 0;
}
