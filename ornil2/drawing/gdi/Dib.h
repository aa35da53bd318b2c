#pragma once
// Device-independent bitmaps: a packed bitmap (the 40-byte information header, bit-field masks, a
// colour table and the pixel rows, bottom row first, each padded to 4 bytes) kept in one memory
// block, with typed access to its parts; BMP files in and out (with or without the 14-byte file
// header, core and information headers); rotation, row reversal and colour conversion for the raster
// images; cursors.
//
// Headers and lengths of bitmaps read from outside are checked before anything is allocated: one
// plane, a known bit count, at most 2^bits colours, a pixel offset not before the colour table and
// sizes computed without overflow; an image size of 0 is computed from the width, height and bit
// count.
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "ornil2/drawing/gdi/GdiObjects.h"

namespace outside::ornil1 {
class reader;
class writer;
}

namespace ornil2 {

// Allocates without zero-filling what is only to be overwritten (bitmaps read from files).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// A movable memory block: bytes on the heap (GlobalAlloc fills it with zeros).
struct GlobalBlock {
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> bytes;
};
using HGLOBAL = GlobalBlock*;
HGLOBAL GlobalAlloc(std::size_t size);
void GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
struct RGBQUAD {
    std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
using TAutoDelete = int;
inline constexpr TAutoDelete NoAutoDelete = 0, AutoDelete = 1;

// Bytes of one row: ((width × bits + 31) / 32) × 4; 0 on overflow.
std::uint64_t DibRowSize(std::int64_t width, unsigned bitsPixel);
// The number of colour-table entries a header implies: biClrUsed, or 2^bits for 1, 4 and 8 bits,
// 0 for 16, 24 and 32 bits, -1 for any other bit count.
long DibColorCount(const BITMAPINFOHEADER& h);
// Whether a header can be laid out: one plane, a known bit count, a colour count within 2^bits,
// positive width and height within 65535 × 65535 and a pixel size computed without overflow. An
// image size of 0 (or, for uncompressed bitmaps, one that does not match) is set to the computed one.
bool CheckDibHeader(BITMAPINFOHEADER& h);
// Whether a bitmap read from outside bytes (`bytes` of them: its headers, colours and pixel rows) is within the
// budget of every picture the suite decodes (platform/pictures): sides, pixels, and pixels for the bytes. A header
// that lays out may still ask for far more as an image than its rows hold (a bit a pixel, or runs, widened to four
// bytes a pixel).
bool DibWithinPictureBudget(const BITMAPINFOHEADER& h, std::uint64_t bytes);

class TDib {
public:
    // Takes the block, owning it when autoDelete is AutoDelete; a block that does not hold a valid
    // bitmap leaves the object empty (every accessor answers 0 or null).
    TDib(HGLOBAL block, TAutoDelete autoDelete);
    TDib(const TDib& other);
    // A blank bitmap of 1, 4, 8, 16 or 24 bits for up to 2, 16, 256, 65536 colours or more; with
    // DIB_PAL_COLORS the colour table holds the 16-bit indices 0 .. colours - 1.
    TDib(int width, int height, std::uint32_t colours, std::uint16_t usage);
    // The pixels of a bitmap (a palette gives the bit count by its size and the colour table).
    TDib(const BitmapObject& bitmap, const PaletteObject* palette);
    TDib& operator=(const TDib&) = delete;
    ~TDib();

    bool IsOK() const { return info_ != nullptr; }
    BITMAPINFO* GetInfo() const { return reinterpret_cast<BITMAPINFO*>(info_); }
    BITMAPINFOHEADER* GetInfoHeader() const { return reinterpret_cast<BITMAPINFOHEADER*>(info_); }
    RGBQUAD* GetColors() const { return reinterpret_cast<RGBQUAD*>(colors_); }
    std::uint8_t* GetBits() const { return bits_; }
    HGLOBAL GetHandle() const { return handle_; }
    int Width() const { return info_ ? GetInfoHeader()->biWidth : 0; }
    int Height() const { return info_ ? GetInfoHeader()->biHeight : 0; }
    int NumScans() const { return Height(); }
    TSize Size() const { return {Width(), Height()}; }
    int BitsPixel() const { return info_ ? GetInfoHeader()->biBitCount : 0; }
    std::uint32_t Compression() const { return info_ ? GetInfoHeader()->biCompression : 0; }
    std::uint32_t SizeImage() const { return info_ ? GetInfoHeader()->biSizeImage : 0; }
    long NumColors() const { return numColors_; }
    int StartScan() const { return 0; }
    std::uint16_t Usage() const { return usage_; }
    std::uint32_t SizeColors() const { return std::uint32_t(numColors_ > 0 ? numColors_ : 0) * (usage_ == DIB_PAL_COLORS ? 2 : 4); }
    // Bits offset + image size.
    std::uint32_t SizeDib() const;
    // The offset of the pixel rows from the start.
    std::uint32_t BitsOffset() const { return info_ ? std::uint32_t(bits_ - info_) : 0; }
    std::uint32_t RowSize() const { return std::uint32_t(DibRowSize(Width(), unsigned(BitsPixel()))); }
    // A colour-table entry as stored (blue in the low byte, red in the third); 0 outside the table
    // and for a table of palette indices.
    std::uint32_t GetColor(int index) const;
    void SetColor(int index, std::uint32_t colour);
    // Becomes an owned copy of the packed bitmap in the block; nothing for null.
    void CopyFromHandle(HGLOBAL block);
    // The pixels as an image (top row first): colour tables resolved, 16 and 32 bits read as 5-5-5 /
    // 8-8-8 unless masks say otherwise, run-length rows expanded; a null image for unreadable bitmaps.
    QImage ToImage() const;
    // The pixels of an image as a 24-bit bitmap, or 32-bit keeping the alpha; a null-free result.
    static std::unique_ptr<TDib> FromImage(const QImage& image, bool keepAlpha = false);
    // The colour table as COLORREF values (empty without one).
    std::vector<COLORREF> ColorTable() const;

protected:
    TDib() = default;
    // Allocates a block for the header (and its colours and pixels) and reads it; zero: the block
    // starts filled with zeros (otherwise it is to be read into whole).
    bool InfoFromHeader(const BITMAPINFOHEADER& header, bool zero = true);
    // Derives the parts from the block; false (and empty) when the block cannot hold them.
    bool InfoFromHandle();
    void clear();

    HGLOBAL handle_ = nullptr;
    bool own_ = true;
    std::uint8_t* info_ = nullptr;
    std::uint8_t* masks_ = nullptr;
    std::uint8_t* colors_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    long numColors_ = 0;
    std::uint16_t usage_ = DIB_RGB_COLORS;
};

// A bitmap kept in a stream in the BMP layout.
class ItDib : public TDib {
public:
    class ItdFileIn {
    public:
        virtual ~ItdFileIn() = default;
        virtual bool Read(void* to, std::size_t n) = 0;
        // What is left to read, when the source knows (a bound for lengths read from it).
        virtual std::uint64_t Available() const { return UINT64_MAX; }
    };
    class ItdFileOut {
    public:
        virtual ~ItdFileOut() = default;
        virtual bool Write(const void* from, std::size_t n) = 0;
    };
    class ItStreamIn : public ItdFileIn {
    public:
        explicit ItStreamIn(outside::ornil1::reader& in) : in_(in) {}
        bool Read(void* to, std::size_t n) override;
        std::uint64_t Available() const override;

    private:
        outside::ornil1::reader& in_;
    };
    class ItStreamOut : public ItdFileOut {
    public:
        explicit ItStreamOut(outside::ornil1::writer& out) : out_(out) {}
        bool Write(const void* from, std::size_t n) override;

    private:
        outside::ornil1::writer& out_;
    };
    // Bytes in memory, for files read whole and for tests.
    class ItMemoryIn : public ItdFileIn {
    public:
        ItMemoryIn(const void* data, std::size_t size) : p_(static_cast<const std::uint8_t*>(data)), left_(size) {}
        bool Read(void* to, std::size_t n) override;
        std::uint64_t Available() const override { return left_; }

    private:
        const std::uint8_t* p_;
        std::size_t left_;
    };
    class ItMemoryOut : public ItdFileOut {
    public:
        bool Write(const void* from, std::size_t n) override;
        std::vector<std::uint8_t> bytes;
    };

    ItDib() = default;
    ItDib(HGLOBAL block, TAutoDelete autoDelete) : TDib(block, autoDelete) {}
    explicit ItDib(const TDib& other) : TDib(other) {}
    virtual ~ItDib() = default;
    virtual ItDib* Duplicate() const { return new ItDib(*this); }
    // The BMP layout (with the 14-byte file header when asked); false for a missing "BM", an unknown
    // header size, a header that cannot be laid out, or a short stream.
    virtual bool Read(ItdFileIn& in, long version, bool fileHeader);
    virtual bool Write(ItdFileOut& out, long version, bool fileHeader) const;
    bool Read(outside::ornil1::reader& in, bool fileHeader);
    bool Write(outside::ornil1::writer& out, bool fileHeader) const;
    // A BMP file read or written whole (the file written to a temporary file and renamed).
    bool ReadFile(const QString& path);
    bool WriteFile(const QString& path) const;
};

// The pixels of a header with its colour table (info) and rows kept apart (bits), as an image; null
// when the header does not lay out.
QImage DibBitsToImage(const BITMAPINFO* info, const void* bits);

// A colour-converted copy (tint 0 grey, 0xFF000000 unchanged, else the tint's colour at each
// pixel's level); keep: a colour left as it is (white without one). The caller owns the result.
TDib* ColorizeDib(std::uint32_t tint, const TDib& source, bool own, const std::uint32_t* keep);
// A copy turned by angle (radians) about its centre; the background is white (index 15 for 4 bits,
// index 0 or 1 for 1 bit, whichever is not black). While it turns, window gets the progress events
// 1545 (start, range 0-100), 1547 (each hundredth of the rows) and 1546 (end) when the copy has more
// than 1000 rows. The caller owns the result.
TDib* RotateDib(double angle, const TDib& source, QWidget* window);
// Reverses the order of the rows in place.
void ReverseDibRows(TDib& dib);

// The progress of a long bitmap operation, sent to the host's window (messages 1545 start with the
// range in the high word of wParam and a caption, 1547 position, 1546 end).
class RasterProgressEvent : public QEvent {
public:
    static QEvent::Type EventType();
    RasterProgressEvent(int message, std::uintptr_t wParam, const QString& caption)
        : QEvent(EventType()), message(message), wParam(wParam), caption(caption) {}
    int message;
    std::uintptr_t wParam;
    QString caption;
};

// A cursor with optional ownership.
class TCursor {
public:
    TCursor(QCursor* cursor, TAutoDelete autoDelete) : cursor_(cursor), own_(autoDelete == AutoDelete) {}
    // A copy of another cursor, owned.
    explicit TCursor(const TCursor& other) : cursor_(other.cursor_ ? new QCursor(*other.cursor_) : nullptr), own_(true) {}
    // A system cursor by its number (32512 arrow, 32513 text, 32514 wait, 32515 cross, 32649 hand, ...).
    explicit TCursor(int systemCursor);
    // From AND and XOR planes (rows of ((width + 15) / 16) × 2 bytes, high bit leftmost).
    TCursor(TPoint hotSpot, TSize size, const void* andPlane, const void* xorPlane);
    TCursor& operator=(const TCursor&) = delete;
    ~TCursor();
    QCursor* GetHandle() const { return cursor_; }
    operator QCursor*() const { return cursor_; }
    bool operator==(const TCursor& other) const { return cursor_ == other.cursor_; }
    bool IsOwned() const { return own_; }

private:
    QCursor* cursor_ = nullptr;
    bool own_ = false;
};

} // namespace ornil2
