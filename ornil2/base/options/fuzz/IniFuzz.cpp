// Any bytes as an INI file: reading keys, writing one, removing another and reading the written
// text back must agree on the value written; a write is refused only where it cannot keep the file whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ornil2/base/options/OptionStorages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ornil2::IniText text(bytes);
    std::u16string value;
    text.Get(u"Directories", u"Work", value);
    text.Get(u"S", u"k", value);
    const bool written = text.Put(u"Directories", u"Work", u"/new");
    // A plain value is refused only by a file no write can keep whole: UTF-16 of an odd length.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!written && !(utf16 && size % 2)) std::abort();
    text.Put(u"S", u"k", nullptr);
    const ornil2::IniText again(text.Bytes());
    if (written && (!again.Get(u"directories", u"WORK", value) || value != u"/new")) std::abort();
    // A text nothing was written into is given back byte for byte.
    if (ornil2::IniText(bytes).Bytes() != bytes) std::abort();
    return 0;
}
