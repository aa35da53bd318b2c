#pragma once

// Pictures made to hurt a decoder, for the tests of every road that decodes pictures from outside bytes: each must
// be refused (or read as the harmless picture it also is, `picture`) quickly and without much memory. With the peak
// of the test process's resident memory, reset before each case, to measure what one case took.
//
//   for (const suite::testing::DamagedPicture& picture : suite::testing::DamagedPictures()) {
//       suite::testing::PeakMemory peak;              // the peak starts again here
//       ... decode picture.bytes the road's way ...
//       EXPECT_LT(peak.GrownMiB(), 64) << picture.name;
//       EXPECT_TRUE(suite::testing::ReadAsItMayBe(picture, decoded)) << picture.name;

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace suite::testing {

struct DamagedPicture {
    const char* name;
    QByteArray bytes;
    const char* mime;  // for a data address: "image/png"...
    // What a road that reads it must show (a run-length BMP whose runs skip pixels, read with the pixels left unset
    // in colour 0 of its palette); null when every road must refuse it.
    QImage picture = {};
};

// A PNG whose second chunk declares 2 GiB (296 bytes in all), a PNG and a JPEG declaring 100000 x 100000 pixels, a
// GIF whose logical screen is 65535 x 65535, a BMP whose pixel rows start past the end of the file, one whose rows
// run past it, and one declaring 30000 x 30000 pixels; an MNG whose frame is one pixel and whose image declares
// 30000 x 30000 (libmng allocated 3.6 GB for it), a GIF of 55 bytes declaring 4096 x 4096 pixels (within the pixel
// budget, but not within what its bytes can hold), a run-length BMP whose runs skip pixels and end early (drawn
// from memory nobody wrote, a different picture each run), a GIF of 25 bytes whose logical screen is 0 pixels high
// (the decoder painted its frame on 2048 x 8192 pixels, 64 MiB, while it reported 1 x 8192), and the run-length
// BMP again with its rows from the top down (a negative height: drawn from memory nobody wrote too).
std::vector<DamagedPicture> DamagedPictures();

// True when a road gave what it may for the damaged picture: nothing (a null image) for any of them, or the
// picture it must show when it reads one, pixel for pixel.
bool ReadAsItMayBe(const DamagedPicture& damaged, const QImage& read);

// Writes the damaged picture's bytes into a file of the folder named after it with the suffix (".jpg"...); the
// file's path, empty when it cannot be written.
QString WriteDamagedPicture(const QString& folder, const DamagedPicture& damaged, const QString& suffix = QString());

// Leaves the heap's free blocks of the sizes of small pictures filled with a pattern, so that a picture drawn from
// memory nobody wrote shows it rather than the zeros of fresh pages.
void SoilFreeMemory();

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
