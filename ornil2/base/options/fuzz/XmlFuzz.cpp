// Any bytes as XML settings: LoadPrepare answers, and whatever it found can be walked and read.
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
    s.LoadPrepare(text.c_str(), true);
    s.SetCurrentNode(u"Item", 0, nullptr);
    s.LoadStringW(u"name", false);
    s.LoadInteger(u"n");
    s.LoadFloat(u"x");
    s.LoadFlag(u"on");
    s.GetXMLString();
    return 0;
}
