#pragma once

// Pictures made to hurt a decoder, for the tests of every road that decodes pictures from outside bytes: each must
// be refused (or read as the harmless picture it also is) quickly and without much memory. With the peak of the
// test process's resident memory, reset before each case, to measure what one case took.
//
//   for (const suite::testing::DamagedPicture& picture : suite::testing::DamagedPictures()) {
//       suite::testing::PeakMemory peak;              // the peak starts again here
//       ... decode picture.bytes the road's way ...
//       EXPECT_LT(peak.GrownMiB(), 64) << picture.name;

#include <QByteArray>
#include <QString>

#include <vector>

namespace suite::testing {

struct DamagedPicture {
    const char* name;
    QByteArray bytes;
    const char* mime;  // for a data address: "image/png"...
};

// A PNG whose second chunk declares 2 GiB (296 bytes in all), a PNG and a JPEG declaring 100000 x 100000 pixels, a
// GIF whose logical screen is 65535 x 65535, a BMP whose pixel rows start past the end of the file, one whose rows
// run past it, and one declaring 30000 x 30000 pixels.
std::vector<DamagedPicture> DamagedPictures();

// Qt's image plug-ins loaded and each format's decoder used once (what the first read of a program pays once,
// not a picture); an application must exist.
void WarmUpPictureDecoders();

// The process's peak resident memory from its construction on (Linux: the peak is reset through clear_refs).
class PeakMemory {
public:
    PeakMemory();
    double GrownMiB() const;

private:
    double start_;
};

}  // namespace suite::testing
