// Raster data and raster objects as documents hold them, in the older (raw bitmap) and newer
// (encoded) forms: whatever the bytes, reading must fail cleanly or give a raster that draws and
// writes again; no damaged length may allocate.
#include <memory>

#include "ornil2/drawing/gdi/RasterObject.h"
#include "outside/ornil1/Stream.h"
#include "outside/rasterengine/QtRasterOutput.h"

namespace {

using namespace ornil2;
namespace o1 = outside::ornil1;

struct Samples {
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::int32_t> versions;
    Samples() {
        outside::rasterengine::QtRasterOutput::Register();
        QImage image(5, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(40 * x, 80 * y, 7));
        const std::unique_ptr<TDib> dib = TDib::FromImage(image);
        CMRaster object(*dib, 5, 3, true);
        for (const std::int32_t v : {0x05900000, 0x06000040, kRasterEncodedVersion}) {
            o1::membuf raster, whole;
            o1::writer a(raster, v), b(whole, v);
            object.GetRasterData()->Write(a);
            CMRaster::Write(b, &object);
            bytes.push_back(raster.bytes());
            versions.push_back(v);
            bytes.push_back(whole.bytes());
            versions.push_back(-v);
        }
    }
};

std::vector<std::uint8_t> mutated(const std::vector<std::uint8_t>& sample, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out = sample;
    // Pairs of (position, value) from the input overwrite the sample; the rest is appended.
    std::size_t i = 1;
    for (; i + 1 < size && i < 33; i += 2) out[data[i] % out.size()] = data[i + 1];
    out.insert(out.end(), data + std::min(i, size), data + size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Samples samples;
    if (!size) return 0;
    const std::size_t pick = data[0] % samples.bytes.size();
    const std::vector<std::uint8_t> bytes = mutated(samples.bytes[pick], data, size);
    const std::int32_t version = samples.versions[pick] < 0 ? -samples.versions[pick] : samples.versions[pick];
    o1::membuf buf(bytes);
    o1::reader in(buf, version);
    if (samples.versions[pick] < 0) {
        CMRaster object{o1::SpoolReading{}};
        CMRaster::Read(in, &object);
        o1::membuf again;
        o1::writer out(again, version);
        CMRaster::Write(out, &object);
    } else {
        CSRaster raster{CSRaster::ForReading{}};
        raster.Read(in);
        raster.PrepareAngle(0.5);
        o1::membuf again;
        o1::writer out(again, version);
        raster.Write(out);
    }
    return 0;
}
