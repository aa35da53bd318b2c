// BMP data as files and documents hold it, with and without the file header: whatever the bytes,
// reading must fail cleanly or give a bitmap whose parts lie inside its block and that converts and
// writes again; nothing may crash or allocate by a damaged length.
#include <cstdint>
#include <vector>

#include "ornil2/drawing/gdi/Dib.h"
#include "outside/ornil1/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornil2;
    if (size == 0) return 0;
    // The first byte chooses the reading: a file in memory, or a document stream without the header.
    const bool fileHeader = data[0] & 1;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (!fileHeader && bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') bytes.erase(bytes.begin(), bytes.begin() + 14);
    ItDib dib;
    bool read = false;
    if (data[0] & 2) {
        outside::ornil1::membuf buf(bytes);
        outside::ornil1::reader in(buf, outside::ornil1::defaultVersion());
        read = dib.Read(in, fileHeader);
    } else {
        ItDib::ItMemoryIn in(bytes.data(), bytes.size());
        read = dib.Read(in, 0, fileHeader);
    }
    if (read) {
        const QImage image = dib.ToImage();
        (void)image;
        ItDib::ItMemoryOut out;
        dib.Write(out, 0, true);
        ItDib again;
        ItDib::ItMemoryIn back(out.bytes.data(), out.bytes.size());
        if (!again.Read(back, 0, true)) __builtin_trap();
        delete RotateDib(0.3, dib, nullptr);
        delete ColorizeDib(0, dib, true, nullptr);
    }
    return 0;
}
