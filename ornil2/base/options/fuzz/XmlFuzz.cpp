// Any bytes as XML settings: LoadPrepare answers, whatever it found can be walked and read, and what is saved
// reads back as saved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ornil2/base/options/XMLSettings.h"

namespace {
class Settings : public ornil2::XMLSettings {
public:
    Settings() : XMLSettings(u"Settings", nullptr) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
    Settings s;
    const bool loaded = s.LoadPrepare(text.c_str(), true);
    s.SetCurrentNode(u"Item", 0, nullptr);
    s.LoadStringW(u"name", false);
    s.LoadInteger(u"n");
    s.LoadFloat(u"x");
    s.LoadFlag(u"on");
    const bool item = !s.GetCurrentNode().empty();
    if (item) s.SaveString(u"name", u"новое <имя> & \"знак\"");
    const std::u16string saved = s.GetXMLString();
    // Settings once saved read back as saved, with the value written.
    if (!loaded || saved.empty()) return 0;
    Settings again;
    if (!again.LoadPrepare(saved.c_str(), true) || again.GetXMLString() != saved) __builtin_trap();
    if (item) {
        again.SetCurrentNode(u"Item", 0, nullptr);
        const char16_t* name = again.LoadStringW(u"name", false);
        if (!name || std::u16string(name) != u"новое <имя> & \"знак\"") __builtin_trap();
    }
    return 0;
}
