// Any text as a pen and a phantom pen, and any bytes as their stored forms: parsed, packed and
// parsed again to the same screen pen (the text keeps the screen width, 7 bits; a screen width of 0 reads back
// as the default).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostItems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = ornil2::init();
    (void)started;
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) text += char16_t(data[i] < 0x80 ? data[i] : 0x400 + data[i]);
    ornil2::GrPenCfg pen(u"p", 20200, 14003, 513, ornil2::LibraryModule(), 0);
    pen.SetValueText(text.c_str());
    pen.Parse();
    pen.Pack();
    ornil2::GrPenCfg again(u"p", 20200, 14003, 513, ornil2::LibraryModule(), 0);
    again.SetValueText(pen.GetValueText());
    again.Parse();
    const ornil2::GrPen& a = again.Pen();
    const ornil2::GrPen& b = pen.Pen();
    // A width of 128 or more keeps its low 7 bits as the screen width; a screen width of 0 packs as "0", which
    // reads back as the default width.
    if (a.GetScreenColor() != b.GetScreenColor() || a.style != b.style || a.width == 0 ||
        (b.GetScreenWidth() != 0 && a.GetScreenWidth() != b.GetScreenWidth()))
        std::abort();
    ornil2::GrPhantomCfg phantom(u"f", 20200, 14001, 511, ornil2::LibraryModule(), 0);
    phantom.SetValueText(text.c_str());
    phantom.Parse();
    phantom.Pack();

    outside::ornil1::membuf raw(data, size);
    outside::ornil1::reader in(raw, outside::ornil1::defaultVersion());
    pen.Read(in);
    phantom.Read(in);
    return 0;
}
