// Packed bitmaps, BMP files, rotation, row reversal, colour conversion and cursors.
#include "ornil2/drawing/gdi/Dib.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QWidget>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ornil2/drawing/GrDraw.h"
#include "outside/ornil1/Stream.h"
#include "outside/quetra/Matrix.h"
#include "platform/files/ReplacingFile.h"
#include "platform/pictures/Pictures.h"

namespace ornil2 {

namespace {

// The largest pixel block a bitmap may have (a 16384 × 16384 bitmap of 8 bits per pixel, or an
// image of 64 megapixels at 32 bits).
constexpr std::uint64_t kMaxImageBytes = 256ull << 20;
// The pixels a run-length bitmap may have whatever few runs it holds.
constexpr std::uint64_t kRunsFreeArea = 256 * 256;

// Keeps a bitmap as one packed block: header, optional masks, colour table, then pixel rows with
// the bottom row first. Whatever the source (a handle, a size, an image, a stream or a file), the
// header goes through CheckDibHeader, and InfoFromHandle then sets the pointers into the block
// that the other methods read. A null info_ marks a bitmap that did not load. ToImage and
// FromImage convert to and from QImage, while ColorizeDib and RotateDib build new blocks laid out
// like their source. The cursor classes at the end stand apart from the bitmaps.
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

// The block is zero-filled and belongs to the caller until GlobalFree; the pixel writers that or
// their bits into place count on the zeros.
HGLOBAL GlobalAlloc(std::size_t size) {
    auto* block = new GlobalBlock;
    block->bytes.assign(size, 0);
    return block;
}
void GlobalFree(HGLOBAL block) { delete block; }
std::size_t GlobalSize(HGLOBAL block) { return block ? block->bytes.size() : 0; }

// Rows are padded to whole groups of 32 bits: 10 pixels of 24 bits are 240 bits, which round up to
// 8 groups or 32 bytes. The result 0 stands for a width or depth out of range, and CheckDibHeader
// refuses it.
std::uint64_t DibRowSize(std::int64_t width, unsigned bitsPixel) {
    if (width < 0 || width > 0x7FFFFFFF || bitsPixel > 32) return 0;
    return ((std::uint64_t(width) * bitsPixel + 31) / 32) * 4;
}

// A stated count wins over the depth. Without one, indexed bitmaps have a full table (8 bits give
// 256 entries) and the deeper ones have none; -1 means the header cannot be used.
long DibColorCount(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed) return h.biClrUsed > 0x7FFFFFFF ? -1 : long(h.biClrUsed);
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8: return 1L << h.biBitCount;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
    }
}

// Besides judging the header this fills in biSizeImage for uncompressed bitmaps, so callers pass a
// copy they own and go on with the corrected one. A negative height, which marks rows stored top
// first, is refused, so the rest of the code can count rows from the bottom.
bool CheckDibHeader(BITMAPINFOHEADER& h) {
    if (h.biSize != 40 || h.biPlanes != 1) return false;
    const unsigned bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 65535 || h.biHeight > 65535) return false;
    switch (h.biCompression) {
    case BI_RGB: break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32) return false;
        break;
    case BI_RLE8:
        if (bits != 8) return false;
        break;
    case BI_RLE4:
        if (bits != 4) return false;
        break;
    default: return false;
    }
    // Indexed bitmaps have at most 2^bits colours; the optional table of the others at most 256.
    const std::uint64_t maxColours = bits <= 8 ? (1u << bits) : 256;
    if (h.biClrUsed > maxColours) return false;
    // Both sides are at most 65535 and the depth at most 32 bits, so the 64-bit product cannot
    // overflow before it is held against the limit.
    const std::uint64_t computed = DibRowSize(h.biWidth, bits) * std::uint64_t(h.biHeight);
    if (computed == 0 || computed > kMaxImageBytes) return false;
    // The stated size of an uncompressed bitmap is not used: it is replaced by the computed one,
    // so later copies and offsets agree with the row size. Run-length data has to state its own
    // size.
    if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS || h.biSizeImage == 0) {
        if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
            if (h.biSizeImage == 0) return false;  // a compressed size cannot be computed
        } else {
            h.biSizeImage = std::uint32_t(computed);
        }
    }
    // Run-length data is at most twice the pixels and its markers.
    if (h.biSizeImage > computed * 2 + 4 * std::uint64_t(h.biHeight) + 2) return false;
    // Nor is it much less: a run of two bytes gives at most 255 pixels, so the runs present bound the picture
    // (small ones may be left blank by an early end). A few bytes declaring a huge picture are refused before
    // it is expanded pixel by pixel.
    if ((h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) &&
        std::uint64_t(h.biWidth) * std::uint64_t(h.biHeight) > std::max<std::uint64_t>(kRunsFreeArea, 256 * std::uint64_t(h.biSizeImage)))
        return false;
    return true;
}

// An empty refusal text means that the picture is accepted. The byte count is capped because the
// check takes a signed number.
bool DibWithinPictureBudget(const BITMAPINFOHEADER& h, std::uint64_t bytes) {
    const QSize size(h.biWidth, h.biHeight);
    return !size.isEmpty() &&
           suite::pictures::SizeRefusal(size, qint64(std::min<std::uint64_t>(bytes, INT64_MAX))).isEmpty();
}

// ---------------------------------------------------------------- TDib

void TDib::clear() {
    info_ = masks_ = colors_ = bits_ = nullptr;
    numColors_ = 0;
}

// Sets every pointer from handle_ again and has to run after each change of the block. It starts
// with clear(), so a block that fails any test leaves no pointer into old memory.
bool TDib::InfoFromHandle() {
    clear();
    if (!handle_ || handle_->bytes.size() < sizeof(BITMAPINFOHEADER)) return false;
    std::uint8_t* start = handle_->bytes.data();
    BITMAPINFOHEADER h;
    std::memcpy(&h, start, sizeof h);
    if (!CheckDibHeader(h)) return false;
    const long colours = DibColorCount(h);
    if (colours < 0) return false;
    const std::uint64_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    // For 10 by 10 pixels of 8 bits without a stated colour count this is 40 + 0 + 256 * 4 + 12 *
    // 10 = 1184 bytes. A longer block is accepted and its tail is not used.
    const std::uint64_t need = 40 + masks + std::uint64_t(colours) * 4 + h.biSizeImage;
    if (need > handle_->bytes.size()) return false;
    // A computed image size goes into the block's own header.
    std::memcpy(start, &h, sizeof h);
    info_ = start;
    masks_ = masks ? start + 40 : nullptr;
    colors_ = colours ? start + 40 + masks : nullptr;
    bits_ = start + 40 + masks + std::uint64_t(colours) * 4;
    numColors_ = colours;
    // The usage is not part of the block, so it goes back to plain colours here; a caller that
    // needs another one sets it after this call.
    usage_ = DIB_RGB_COLORS;
    return true;
}

// Makes a new owned block for the header and lays it out. The masks, table and pixels are left for
// the caller to fill.
bool TDib::InfoFromHeader(const BITMAPINFOHEADER& header, bool zero) {
    BITMAPINFOHEADER h = header;
    if (!CheckDibHeader(h)) return false;
    const long colours = DibColorCount(h);
    if (colours < 0) return false;
    // The old block goes only after the new header has passed, so a refused header leaves the
    // bitmap as it was. The work is done on the copy h, so header may even lie in the block freed
    // here.
    if (own_ && handle_) GlobalFree(handle_);
    const std::size_t size = std::size_t(h.biSizeImage) + std::size_t(colours) * 4 + (h.biCompression == BI_BITFIELDS ? 52 : 40);
    if (zero) {
        handle_ = GlobalAlloc(size);
    } else {
        handle_ = new GlobalBlock;
        handle_->bytes.resize(size);
    }
    own_ = true;
    std::memcpy(handle_->bytes.data(), &h, sizeof h);
    return InfoFromHandle();
}

// With NoAutoDelete the block is only looked at and must outlive this object; ToImage and
// DibBitsToImage use that for blocks on the stack.
TDib::TDib(HGLOBAL block, TAutoDelete autoDelete) : handle_(block), own_(autoDelete == AutoDelete) { InfoFromHandle(); }

// The copy owns a block of its own, cut to the bytes the layout uses; a source that did not load
// gives an empty copy.
TDib::TDib(const TDib& other) : usage_(other.usage_) {
    if (!other.info_) return;
    handle_ = GlobalAlloc(other.SizeDib());
    std::memcpy(handle_->bytes.data(), other.info_, other.SizeDib());
    InfoFromHandle();
    // InfoFromHandle has just reset the usage, so it is set once more.
    usage_ = other.usage_;
}

// Takes the smallest depth that holds the number of colours: 200 colours give 8 bits and a table
// of 200 entries, 65536 give 16 bits without a table, and more give 24 bits.
TDib::TDib(int width, int height, std::uint32_t colours, std::uint16_t usage) {
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = colours <= 2 ? 1 : colours <= 16 ? 4 : colours <= 256 ? 8 : colours <= 65536 ? 16 : 24;
    // A colour table only for indexed bitmaps (a table of 65536 entries would be of no use).
    h.biClrUsed = h.biBitCount <= 8 ? colours : 0;
    h.biSizeImage = std::uint32_t(DibRowSize(width, h.biBitCount) * std::uint64_t(height > 0 ? height : 0));
    if (!InfoFromHeader(h)) return;
    usage_ = usage;
    // In this usage the table holds 16-bit palette indices, not colours, and starts as 0, 1, 2 and
    // so on. The indices are two bytes apart and so take up half of the room laid out for
    // four-byte entries.
    if (usage == DIB_PAL_COLORS && colors_)
        for (long i = 0; i < numColors_; ++i) put16(colors_ + 2 * i, std::uint32_t(i));
}

// A palette with entries decides the depth, and its colours become the table; otherwise the depth
// is the bitmap's own. The pixels are read as QRgb, so the image must have 32 bits per pixel
// whatever bitsPixel says.
TDib::TDib(const BitmapObject& bitmap, const PaletteObject* palette) {
    BITMAPINFOHEADER h;
    h.biWidth = bitmap.Width();
    h.biHeight = bitmap.Height();
    const unsigned entries = palette ? palette->entries.Count() : 0;
    if (palette && entries) {
        h.biBitCount = entries <= 2 ? 1 : entries <= 16 ? 4 : entries <= 256 ? 8 : 16;
        h.biClrUsed = h.biBitCount <= 8 ? entries : 0;
    } else {
        h.biBitCount = std::uint16_t(bitmap.bitsPixel);
        h.biClrUsed = h.biBitCount == 1 ? 2 : 0;
    }
    h.biSizeImage = std::uint32_t(DibRowSize(h.biWidth, h.biBitCount) * std::uint64_t(h.biHeight > 0 ? h.biHeight : 0));
    if (!InfoFromHeader(h)) return;
    std::vector<COLORREF> table;
    if (palette && entries && h.biBitCount <= 8)
        for (unsigned i = 0; i < entries; ++i) table.push_back(palette->entries[i]);
    else if (h.biBitCount == 1)
        table = {RGB(0, 0, 0), RGB(255, 255, 255)};
    for (std::size_t i = 0; i < table.size(); ++i) SetColor(int(i), ToQRgb(table[i]) & 0xFFFFFF);
    const std::uint32_t row = RowSize();
    for (int y = 0; y < h.biHeight; ++y) {
        // The image has its top row first and the block its bottom row first, so image row 0 goes
        // to the last row of the block.
        std::uint8_t* out = bits_ + std::size_t(h.biHeight - 1 - y) * row;
        const auto* in = reinterpret_cast<const QRgb*>(bitmap.image.constScanLine(y));
        for (int x = 0; x < h.biWidth; ++x) {
            const QRgb p = in[x];
            switch (h.biBitCount) {
            case 1:
            case 4:
            case 8: {
                // The nearest entry of the table.
                const COLORREF c = FromQRgb(p);
                unsigned best = 0;
                long bestDistance = -1;
                for (std::size_t i = 0; i < table.size(); ++i) {
                    // The distance is the sum of the three channel differences. Only a smaller one
                    // replaces the best so far, so of equal entries the first is taken.
                    const long d = std::labs(long(GetRValue(c)) - long(GetRValue(table[i]))) +
                                   std::labs(long(GetGValue(c)) - long(GetGValue(table[i]))) +
                                   std::labs(long(GetBValue(c)) - long(GetBValue(table[i])));
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = unsigned(i);
                    }
                }
                const unsigned bitsPixel = h.biBitCount, perByte = 8 / bitsPixel;
                // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0. The index is or-ed in, which relies on pixels that start at
                // zero.
                const unsigned shift = (perByte - 1 - unsigned(x) % perByte) * bitsPixel;
                out[x / int(perByte)] |= std::uint8_t(best << shift);
                break;
            }
            // Five bits for each channel with red on top, the layout ToImage assumes without
            // masks; white becomes 0x7FFF.
            case 16: put16(out + 2 * x, (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3)); break;
            case 24:
                out[3 * x] = std::uint8_t(qBlue(p));
                out[3 * x + 1] = std::uint8_t(qGreen(p));
                out[3 * x + 2] = std::uint8_t(qRed(p));
                break;
            default: put32(out + 4 * x, p); break;
            }
        }
    }
}

TDib::~TDib() {
    if (own_ && handle_) GlobalFree(handle_);
}

std::uint32_t TDib::SizeDib() const { return info_ ? BitsOffset() + SizeImage() : 0; }

// Out-of-range indices give 0, and so does a table of palette indices, whose entries are not
// colours. An answer of 0 can therefore also mean black.
std::uint32_t TDib::GetColor(int index) const {
    if (!colors_ || index < 0 || index >= numColors_ || usage_ == DIB_PAL_COLORS) return 0;
    return get32(colors_ + 4 * index);
}

void TDib::SetColor(int index, std::uint32_t colour) {
    if (!colors_ || index < 0 || index >= numColors_ || usage_ == DIB_PAL_COLORS) return;
    // The entry as stored: blue in the low byte.
    put32(colors_ + 4 * index, colour);
}

// Entries are stored blue, green, red, so the bytes are turned round for RGB. The result is empty
// without a table or when the table holds palette indices.
std::vector<COLORREF> TDib::ColorTable() const {
    std::vector<COLORREF> out;
    for (long i = 0; colors_ && usage_ == DIB_RGB_COLORS && i < numColors_; ++i)
        out.push_back(RGB(colors_[4 * i + 2], colors_[4 * i + 1], colors_[4 * i]));
    return out;
}

// The block is looked at through a temporary bitmap first, so a null or unusable one leaves this
// bitmap unchanged. The caller keeps its own block.
void TDib::CopyFromHandle(HGLOBAL block) {
    if (!block) return;
    TDib source(block, NoAutoDelete);
    if (!source.IsOK()) return;
    if (own_ && handle_) GlobalFree(handle_);
    handle_ = GlobalAlloc(source.SizeDib());
    own_ = true;
    std::memcpy(handle_->bytes.data(), source.info_, source.SizeDib());
    InfoFromHandle();
}

namespace {

// Run-length coded rows (8 or 4 bits) as plain rows, bottom row first; what the runs leave is index 0.
std::vector<std::uint8_t> expandRuns(const std::uint8_t* in, std::size_t size, int width, int height, int bits,
                                     std::uint32_t row) {
    std::vector<std::uint8_t> out(std::size_t(row) * std::size_t(height), 0);
    int x = 0, y = 0;
    auto put = [&](unsigned index) {
        // Pixels past the right or top edge are dropped, but x still counts them, so an overlong
        // run neither wraps into the next row nor writes outside the buffer.
        if (x < width && y < height) {
            std::uint8_t& b = out[std::size_t(y) * row + (bits == 8 ? std::size_t(x) : std::size_t(x / 2))];
            if (bits == 8) b = std::uint8_t(index);
            else b |= std::uint8_t((index & 0xF) << (x % 2 ? 0 : 4));
        }
        ++x;
    };
    std::size_t i = 0;
    while (i + 1 < size && y < height) {
        const unsigned count = in[i], value = in[i + 1];
        i += 2;
        if (count) {
            // At 4 bits the two halves of the value alternate, high half first: count 5 with value
            // 0x1F gives 1, F, 1, F, 1.
            for (unsigned k = 0; k < count; ++k) put(bits == 8 ? value : (k % 2 ? value & 0xF : value >> 4));
            continue;
        }
        // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // moves right and up by the next two bytes, and a larger value is the number of pixels
        // that follow literally.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= size) break;
            x += in[i];
            y += in[i + 1];
            i += 2;
        } else {
            const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
            // Literal pixels that reach past the data end the decoding; what has been drawn so far
            // is kept.
            if (i + bytes > size) break;
            for (unsigned k = 0; k < value; ++k) put(bits == 8 ? in[i + k] : (k % 2 ? in[i + k / 2] & 0xF : in[i + k / 2] >> 4));
            // Literal data is padded to an even length: three 8-bit pixels take 3 bytes and the
            // reader moves on by 4.
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    return out;
}

} // namespace

// Gives a null image when nothing is loaded. Run-length data takes one detour through an
// uncompressed copy; the other layouts are read pixel by pixel.
QImage TDib::ToImage() const {
    if (!info_) return {};
    if (Compression() == BI_RLE8 || Compression() == BI_RLE4) {
        // The runs expanded into a plain copy of the bitmap, read as such.
        BITMAPINFOHEADER h = *GetInfoHeader();
        // With plain compression and size 0, CheckDibHeader works out the size of the expanded
        // rows, which is also the size expandRuns returns.
        h.biCompression = BI_RGB;
        h.biSizeImage = 0;
        if (!CheckDibHeader(h)) return {};
        const std::vector<std::uint8_t> rows = expandRuns(bits_, SizeImage(), Width(), Height(), BitsPixel(), RowSize());
        GlobalBlock block;
        const std::size_t head = std::size_t(bits_ - info_);
        // The head (header and colour table) is copied as it is and then overwritten at its start
        // by the changed header, so the table stays in place.
        block.bytes.resize(head + rows.size());
        std::memcpy(block.bytes.data(), info_, head);
        std::memcpy(block.bytes.data(), &h, sizeof h);
        std::memcpy(block.bytes.data() + head, rows.data(), rows.size());
        return TDib(&block, NoAutoDelete).ToImage();
    }
    if (Compression() != BI_RGB && Compression() != BI_BITFIELDS) return {};
    const int w = Width(), h = Height(), bits = BitsPixel();
    // The 5-5-5 layout serves 16-bit pixels without masks; 32 bits have one byte for each channel,
    // and masks in the block replace either.
    std::uint32_t rmask = 0x7C00, gmask = 0x03E0, bmask = 0x001F;
    if (bits == 32) {
        rmask = 0xFF0000;
        gmask = 0xFF00;
        bmask = 0xFF;
    }
    if (masks_) {
        rmask = get32(masks_);
        gmask = get32(masks_ + 4);
        bmask = get32(masks_ + 8);
    }
    // Moves the masked bits down to zero and scales them to 0-255: with a mask of five bits, 31
    // gives 255 and 16 gives 16 * 255 / 31 = 131. An empty mask gives 0, which also keeps the
    // shift loop from running without end.
    auto channel = [](std::uint32_t v, std::uint32_t mask) -> int {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const std::uint32_t max = mask >> shift;
        return int(((v & mask) >> shift) * 255 / max);
    };
    // The fourth byte counts as alpha only if at least one pixel has it set. Where it is zero
    // throughout, taking it as alpha would make the whole picture transparent.
    bool alpha = false;
    if (bits == 32 && !masks_)
        for (int y = 0; y < h && !alpha; ++y)
            for (int x = 0; x < w && !alpha; ++x) alpha = bits_[std::size_t(y) * RowSize() + 4 * x + 3] != 0;
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const std::vector<COLORREF> table = ColorTable();
    const std::uint32_t row = RowSize();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = bits_ + std::size_t(h - 1 - y) * row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const unsigned perByte = 8 / unsigned(bits), shift = (perByte - 1 - unsigned(x) % perByte) * unsigned(bits);
                const unsigned index = (in[x / int(perByte)] >> shift) & ((1u << bits) - 1);
                // An index beyond a shortened table shows as opaque black and does not read past
                // the table.
                out[x] = index < table.size() ? ToQRgb(table[index]) : 0xFF000000u;
                break;
            }
            case 16: {
                const std::uint32_t v = get16(in + 2 * x);
                out[x] = qRgb(channel(v, rmask), channel(v, gmask), channel(v, bmask));
                break;
            }
            case 24: out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]); break;
            default: {
                const std::uint32_t v = get32(in + 4 * x);
                out[x] = alpha ? qRgba(in[4 * x + 2], in[4 * x + 1], in[4 * x], in[4 * x + 3])
                               : qRgb(channel(v, rmask), channel(v, gmask), channel(v, bmask));
                break;
            }
            }
        }
    }
    return image;
}

// Without alpha the result has 24 bits per pixel, although the image in between has 32; with alpha
// the fourth byte is kept.
std::unique_ptr<TDib> TDib::FromImage(const QImage& source, bool keepAlpha) {
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->image = source.convertToFormat(keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bitmap->bitsPixel = keepAlpha ? 32 : 24;
    return std::make_unique<TDib>(*bitmap, nullptr);
}

// ---------------------------------------------------------------- ItDib

bool ItDib::ItStreamIn::Read(void* to, std::size_t n) { return in_.getln(to, n) && in_.good(); }
std::uint64_t ItDib::ItStreamIn::Available() const { return in_.bytesLeft(); }
bool ItDib::ItStreamOut::Write(const void* from, std::size_t n) { return out_.putln(from, n) && out_.good(); }

// A read that asks for too much copies nothing and uses up what is left, so later reads of one
// byte or more fail too.
bool ItDib::ItMemoryIn::Read(void* to, std::size_t n) {
    if (n > left_) {
        left_ = 0;
        return false;
    }
    std::memcpy(to, p_, n);
    p_ += n;
    left_ -= n;
    return true;
}

bool ItDib::ItMemoryOut::Write(const void* from, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(from);
    bytes.insert(bytes.end(), p, p + n);
    return true;
}

// Takes a bitmap with or without the 14-byte file header, and with a 12-byte or a 40-byte bitmap
// header. Everything is checked before InfoFromHeader replaces the old block: a failure up to
// there keeps the old bitmap, a later one leaves this object empty.
bool ItDib::Read(ItdFileIn& in, long, bool fileHeader) {
    std::int64_t gap = -1;
    if (fileHeader) {
        std::uint8_t file[14];
        if (!in.Read(file, sizeof file) || get16(file) != 0x4D42) return false;
        // The offset counts from the start of the file, the gap from the end of its 14-byte
        // header. An offset of 0 leaves the gap at -1, and the pixels are then taken to follow the
        // table directly.
        if (const std::uint32_t offset = get32(file + 10)) gap = std::int64_t(offset) - 14;
    }
    std::uint8_t sizeBytes[4];
    if (!in.Read(sizeBytes, 4)) return false;
    const std::uint32_t headerSize = get32(sizeBytes);
    if (headerSize != 12 && headerSize != 40) return false;
    BITMAPINFOHEADER h;
    if (headerSize == 12) {
        std::uint8_t core[8];
        if (!in.Read(core, sizeof core)) return false;
        h.biWidth = get16(core);
        h.biHeight = get16(core + 2);
        h.biPlanes = get16(core + 4);
        h.biBitCount = get16(core + 6);
    } else {
        std::uint8_t rest[36];
        if (!in.Read(rest, sizeof rest)) return false;
        h.biWidth = std::int32_t(get32(rest));
        h.biHeight = std::int32_t(get32(rest + 4));
        h.biPlanes = get16(rest + 8);
        h.biBitCount = get16(rest + 10);
        h.biCompression = get32(rest + 12);
        h.biSizeImage = get32(rest + 16);
        h.biXPelsPerMeter = std::int32_t(get32(rest + 20));
        h.biYPelsPerMeter = std::int32_t(get32(rest + 24));
        h.biClrUsed = get32(rest + 28);
        h.biClrImportant = get32(rest + 32);
    }
    if (h.biPlanes != 1) return false;
    // The count is written out so that the size of the table is known below; the 12-byte header
    // has no field for it.
    if (h.biClrUsed == 0) {
        const long n = DibColorCount(h);
        if (n < 0) return false;
        h.biClrUsed = std::uint32_t(n);
    }
    // The header must lay out before anything is allocated, and the pixels must not start before the
    // colour table ends.
    BITMAPINFOHEADER checked = h;
    if (!CheckDibHeader(checked)) return false;
    const std::uint64_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
    // The short header goes with table entries of three bytes, the long one with four.
    const std::uint64_t colourBytes = std::uint64_t(h.biClrUsed) * (headerSize == 12 ? 3 : 4);
    std::int64_t skip = 0;
    if (gap >= 0) {
        // For 256 colours after a 40-byte header an offset of 1078 gives a gap of 1064, and 1064 -
        // (40 + 1024) leaves nothing to skip.
        skip = gap - std::int64_t(headerSize + masks + colourBytes);
        if (skip < 0) return false;
    }
    const std::uint64_t rest = masks + colourBytes + std::uint64_t(skip) + checked.biSizeImage;
    // Everything still to be read must be there before the block is allocated, so a cut-off file
    // that declares a large picture costs no memory.
    if (in.Available() < rest) return false;
    if (!DibWithinPictureBudget(checked, (fileHeader ? 14 : 0) + headerSize + rest)) return false;
    if (!InfoFromHeader(checked, false)) return false;
    // From here on a short read clears the pointers, so a half-filled block is not taken for a
    // bitmap; the block itself stays owned and is freed later.
    if (masks_ && !in.Read(masks_, 12)) return clear(), false;
    if (colors_) {
        if (!in.Read(colors_, std::size_t(colourBytes))) return clear(), false;
        // The three-byte entries are spread to four bytes in place, from the last to the first.
        // Entry i is written from byte 4 * i on and the unread ones end before 3 * i, so none is
        // overwritten; going upwards, entry 1 would destroy the start of entry 2.
        if (headerSize == 12)
            for (long i = numColors_ - 1; i >= 0; --i) {
                const std::uint8_t b = colors_[3 * i], g = colors_[3 * i + 1], r = colors_[3 * i + 2];
                colors_[4 * i] = b;
                colors_[4 * i + 1] = g;
                colors_[4 * i + 2] = r;
                colors_[4 * i + 3] = 0;
            }
    }
    std::uint8_t scratch[4096];
    // Bytes between the table and the pixels are read and dropped, at most 4096 at a time.
    while (skip > 0) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(skip, sizeof scratch));
        if (!in.Read(scratch, n)) return clear(), false;
        skip -= std::int64_t(n);
    }
    if (!in.Read(bits_, SizeImage())) return clear(), false;
    return true;
}

// The block already has the layout of the file, so it goes out in one piece. The file header adds
// 14 to both the total size and the offset of the pixels.
bool ItDib::Write(ItdFileOut& out, long, bool fileHeader) const {
    if (!info_) return false;
    const std::uint32_t n = SizeDib();
    if (fileHeader) {
        std::uint8_t file[14] = {};
        put16(file, 0x4D42);
        put32(file + 2, n + 14);
        put32(file + 10, BitsOffset() + 14);
        if (!out.Write(file, sizeof file)) return false;
    }
    return out.Write(info_, n);
}

bool ItDib::Read(outside::ornil1::reader& in, bool fileHeader) {
    ItStreamIn adapter(in);
    return Read(adapter, in.version(), fileHeader);
}

bool ItDib::Write(outside::ornil1::writer& out, bool fileHeader) const {
    ItStreamOut adapter(out);
    return Write(adapter, out.version(), fileHeader);
}

namespace {

// A file read straight into the bitmap's block.
class FileIn final : public ItDib::ItdFileIn {
public:
    explicit FileIn(QFile& file) : file_(file) {}
    // A short read counts as failure, since the callers need all the bytes they ask for.
    bool Read(void* to, std::size_t n) override {
        return n <= std::size_t(std::numeric_limits<qint64>::max()) && file_.read(static_cast<char*>(to), qint64(n)) == qint64(n);
    }
    std::uint64_t Available() const override {
        const qint64 left = file_.size() - file_.pos();
        return left > 0 ? std::uint64_t(left) : 0;
    }

private:
    QFile& file_;
};

} // namespace

bool ItDib::ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    FileIn in(file);
    return Read(in, 0, true);
}

// The file is put together in memory first, so a bitmap that is not loaded fails before the path
// is touched.
bool ItDib::WriteFile(const QString& path) const {
    ItMemoryOut out;
    if (!Write(out, 0, true)) return false;
    return suite::files::WriteFileWhole(
        std::string(QFile::encodeName(path).constData()),
        std::string_view(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size()));
}

// ---------------------------------------------------------------- conversions

QImage DibBitsToImage(const BITMAPINFO* info, const void* bits) {
    if (!info || !bits) return {};
    BITMAPINFOHEADER h = info->bmiHeader;
    if (!CheckDibHeader(h)) return {};
    const long colours = DibColorCount(h);
    if (colours < 0) return {};
    const std::size_t head = 40 + (h.biCompression == BI_BITFIELDS ? 12 : 0) + std::size_t(colours) * 4;
    GlobalBlock block;
    block.bytes.resize(head + h.biSizeImage);
    std::memcpy(block.bytes.data(), info, head);
    std::memcpy(block.bytes.data(), &h, sizeof h);
    std::memcpy(block.bytes.data() + head, bits, h.biSizeImage);
    return TDib(&block, NoAutoDelete).ToImage();
}

namespace {

// A block laid out like the source's header with another size, zero-filled, with the colour table.
HGLOBAL blockLike(const TDib& source, int width, int height) {
    BITMAPINFOHEADER h = *source.GetInfoHeader();
    h.biWidth = width;
    h.biHeight = height;
    h.biSizeImage = std::uint32_t(DibRowSize(width, h.biBitCount) * std::uint64_t(height));
    const std::size_t colours = std::size_t(source.NumColors() > 0 ? source.NumColors() : 0);
    const std::size_t head = h.biCompression == BI_BITFIELDS ? 52 : 40;
    HGLOBAL block = GlobalAlloc(head + 4 * colours + h.biSizeImage);
    std::memcpy(block->bytes.data(), &h, sizeof h);
    // The masks and the colour table as they are.
    std::memcpy(block->bytes.data() + 40, reinterpret_cast<const std::uint8_t*>(source.GetInfo()) + 40, head - 40 + 4 * colours);
    return block;
}

} // namespace

// Recolours the table and, from 24 bits up, the pixels. Indexed pixels are copied as they are
// because their colours change with the table; 16-bit pixels are copied unchanged too. Run-length
// sources give null.
TDib* ColorizeDib(std::uint32_t tint, const TDib& source, bool own, const std::uint32_t* keep) {
    if (!source.IsOK() || source.Compression() == BI_RLE8 || source.Compression() == BI_RLE4) return nullptr;
    HGLOBAL block = blockLike(source, source.Width(), source.Height());
    auto* out = new TDib(block, own ? AutoDelete : NoAutoDelete);
    if (!out->IsOK()) {
        delete out;
        GlobalFree(block);
        return nullptr;
    }
    // This one tint value means no recolouring; the result is then a copy in the source's colours.
    const bool unchanged = tint == 0xFF000000u;
    if (source.Usage() == DIB_RGB_COLORS)
        for (long i = 0; i < source.NumColors(); ++i) {
            const std::uint32_t entry = source.GetColor(int(i));
            // An entry in its table order (blue lowest), as the pixels are.
            const bool kept = unchanged || (keep && (entry & 0xFFFFFF) == ((*keep & 0xFF) << 16 | (*keep & 0xFF00) | (*keep >> 16 & 0xFF)));
            const std::uint32_t value = kept ? entry : std::uint32_t(NaturalColor(entry & 0xFFFFFF, tint));
            std::uint8_t* c = reinterpret_cast<std::uint8_t*>(out->GetColors()) + 4 * i;
            put32(c, value & 0xFFFFFF);
        }
    const int bits = source.BitsPixel();
    const std::uint32_t row = source.RowSize();
    if (bits >= 24) {
        // The keep colour in the pixels' byte order (blue first); white without one.
        const std::uint32_t keepValue = keep ? ((*keep & 0xFF) << 16 | (*keep & 0xFF00) | (*keep >> 16 & 0xFF)) : 0xFFFFFF;
        const int step = bits / 8;
        for (int y = 0; y < source.Height(); ++y) {
            const std::uint8_t* in = source.GetBits() + std::size_t(y) * row;
            std::uint8_t* o = out->GetBits() + std::size_t(y) * row;
            for (int x = 0; x < source.Width(); ++x) {
                const std::uint32_t v = std::uint32_t(in[step * x]) | std::uint32_t(in[step * x + 1]) << 8 | std::uint32_t(in[step * x + 2]) << 16;
                const std::uint32_t n = unchanged || v == keepValue ? v : std::uint32_t(NaturalColor(v, tint));
                o[step * x] = std::uint8_t(n);
                o[step * x + 1] = std::uint8_t(n >> 8);
                o[step * x + 2] = std::uint8_t(n >> 16);
                if (step == 4) o[step * x + 3] = 0;
            }
        }
    } else {
        std::memcpy(out->GetBits(), source.GetBits(), source.SizeImage());
    }
    return out;
}

// The number is registered on the first call and stays the same afterwards, so sender and receiver
// can compare against it.
QEvent::Type RasterProgressEvent::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Walks the pixels of the result and looks up the source pixel for each, so that rotation leaves
// no holes. The result is large enough for the whole turned picture and belongs to the caller.
TDib* RotateDib(double angle, const TDib& source, QWidget* window) {
    if (!source.IsOK() || source.Compression() == BI_RLE8 || source.Compression() == BI_RLE4) return nullptr;
    const double c = std::cos(angle), s = std::sin(angle);
    const int w = source.Width(), h = source.Height(), bits = source.BitsPixel();
    // The box around the turned picture: 200 by 100 pixels turned by a quarter circle give 100 by
    // 200. The half rounds to the nearest pixel.
    const int W = int(std::fabs(c) * w + std::fabs(s) * h + 0.5), H = int(std::fabs(c) * h + std::fabs(s) * w + 0.5);
    if (W <= 0 || H <= 0) return nullptr;
    // The new size is checked before allocation, since a turned picture can pass the limits
    // although its source does not.
    BITMAPINFOHEADER probe = *source.GetInfoHeader();
    probe.biWidth = W;
    probe.biHeight = H;
    probe.biSizeImage = 0;
    if (!CheckDibHeader(probe)) return nullptr;
    auto* out = new TDib(blockLike(source, W, H), AutoDelete);
    outside::quetra::QgMatrix m;
    // The source centre goes to the origin, is turned there and moves on to the centre of the
    // result. The loop needs the way back, hence the inverse.
    m.Move(-(w / 2), -(h / 2));
    m.Rotate(-angle);
    m.Move(W / 2, H / 2);
    outside::quetra::QgMatrix inverse;
    if (!m.Div(inverse)) inverse.Init();
    // The background: white for indexed bitmaps too.
    std::uint8_t background = 0xFF;
    // Picks index 1 when entry 0 is black and index 0 otherwise. The variable serves 1 and 4 bits
    // only; deeper pixels outside the source are filled with 0xFF bytes.
    if (bits == 1) background = source.GetColor(0) != 0 ? 0 : 1;
    else if (bits == 4) background = 15;
    const std::uint32_t inRow = source.RowSize(), outRow = out->RowSize();
    // Progress is sent only for more than 1000 rows and with a window: 2500 rows give a step of 25
    // and so 100 messages between start and end. A step of 0 turns them all off, which also avoids
    // the division below.
    const int step = H > 1000 && window ? H / 100 : 0;
    if (step) {
        RasterProgressEvent start(1545, 0x00640000u, QString());
        QCoreApplication::sendEvent(window, &start);
    }
    for (int i = 0; i < H; ++i) {
        if (step && i % step == 0) {
            RasterProgressEvent at(1547, std::uintptr_t(i / step), QString());
            QCoreApplication::sendEvent(window, &at);
        }
        std::uint8_t* o = out->GetBits() + std::size_t(i) * outRow;
        for (int j = 0; j < W; ++j) {
            double fx = j, fy = i;
            inverse.Map(fx, fy);
            const int x = int(fx), y = int(fy);
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            const std::uint8_t* in = inside ? source.GetBits() + std::size_t(y) * inRow : nullptr;
            switch (bits) {
            case 1: {
                const unsigned v = inside ? (in[x / 8] >> (7 - x % 8)) & 1 : background;
                if (v) o[j / 8] |= std::uint8_t(0x80 >> (j % 8));
                break;
            }
            case 4: {
                const unsigned v = inside ? (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : background;
                // Two pixels share a byte, so the value is or-ed into its half; the zero-filled
                // block from blockLike makes this work.
                o[j / 2] |= std::uint8_t(v << (j % 2 ? 0 : 4));
                break;
            }
            default: {
                const int n = bits / 8;
                if (inside) std::memcpy(o + n * j, in + n * x, std::size_t(n));
                else std::memset(o + n * j, 0xFF, std::size_t(n));
                break;
            }
            }
        }
    }
    if (step) {
        RasterProgressEvent end(1546, 0, QString());
        QCoreApplication::sendEvent(window, &end);
    }
    return out;
}

void ReverseDibRows(TDib& dib) {
    if (!dib.IsOK()) return;
    const std::uint32_t row = dib.RowSize();
    std::vector<std::uint8_t> scratch(row);
    // Going only to half the height swaps each pair once: with 5 rows, 0 and 4, then 1 and 3,
    // while row 2 stays.
    for (int i = 0; i < dib.Height() / 2; ++i) {
        std::uint8_t* a = dib.GetBits() + std::size_t(i) * row;
        std::uint8_t* b = dib.GetBits() + std::size_t(dib.Height() - 1 - i) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

// ---------------------------------------------------------------- cursors

TCursor::TCursor(int systemCursor) : own_(false) {
    // System cursors are kept process-wide and never destroyed with an object.
    static std::vector<std::unique_ptr<QCursor>> system;
    // An unlisted number gives the arrow.
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (systemCursor) {
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    case 32650: shape = Qt::BusyCursor; break;
    case 32651: shape = Qt::WhatsThisCursor; break;
    default: break;
    }
    // One cursor is kept for each shape, so several numbers or objects may share it; own_ is false
    // and the destructor leaves it alone.
    for (const auto& c : system)
        if (c->shape() == shape) {
            cursor_ = c.get();
            return;
        }
    system.push_back(std::make_unique<QCursor>(shape));
    cursor_ = system.back().get();
}

TCursor::TCursor(TPoint hotSpot, TSize size, const void* andPlane, const void* xorPlane) : own_(true) {
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 256 || size.cy > 256 || !andPlane || !xorPlane) return;
    const auto* a = static_cast<const std::uint8_t*>(andPlane);
    const auto* x = static_cast<const std::uint8_t*>(xorPlane);
    // Rows of the planes are padded to 16 bits: a width of 16 takes 2 bytes and 17 takes 4. Both
    // planes must hold this many bytes for each row.
    const int rowBytes = ((size.cx + 15) / 16) * 2;
    // Black where both planes are clear, white where only the exclusive-or plane is set; a set AND
    // bit leaves the screen (shown as transparent).
    QImage bitmap(size.cx, size.cy, QImage::Format_Mono), mask(size.cx, size.cy, QImage::Format_Mono);
    bitmap.fill(0);
    mask.fill(0);
    for (int row = 0; row < size.cy; ++row)
        for (int col = 0; col < size.cx; ++col) {
            // The leftmost pixel is the highest bit of its byte: column 0 is bit 7 and column 9 is
            // bit 6 of the second byte.
            const int byte = row * rowBytes + col / 8, bit = 7 - col % 8;
            const bool andBit = (a[byte] >> bit) & 1, xorBit = (x[byte] >> bit) & 1;
            bitmap.setPixel(col, row, !xorBit ? 1 : 0);
            mask.setPixel(col, row, !andBit ? 1 : 0);
        }
    cursor_ = new QCursor(QBitmap::fromImage(bitmap), QBitmap::fromImage(mask), hotSpot.x, hotSpot.y);
}

TCursor::~TCursor() {
    if (own_) delete cursor_;
}

} // namespace ornil2
