/*
 * Moves typed values between memory and a stream as bytes whose order does not depend on the
 * host's. Numbers pass through readUnsigned and writeUnsigned, which convert to or from
 * little-endian bytes and hand them to getln or putln, and these call the stream's iobuf. Failure
 * is kept in the stream's state bits: once good() is false, later reads and writes move no bytes,
 * so a caller can chain many values and test the state once at the end. Texts and lists build on
 * the same path with a count in front.
 */
#include "outside/ornil1/Stream.h"

#include <bit>
#include <cstring>
#include <limits>

namespace outside::ornil1 {

// No read or write below consults the stream's version, so the encoding of single values is the
// same for every version.
std::int32_t defaultVersion() { return 0x0D001016; }

membuf::membuf(const void* bytes, std::size_t n)
    : data_(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + n) {}

std::size_t membuf::getn(void* dst, std::size_t n) {
    // The subtraction cannot wrap because seek and putn keep pos_ at or below the size. With 10
    // bytes, pos_ 8 and n 4, got is 2 and pos_ ends at 10.
    const std::size_t got = std::min(n, data_.size() - pos_);
    if (got) std::memcpy(dst, data_.data() + pos_, got);
    pos_ += got;
    return got;
}

std::size_t membuf::putn(const void* src, std::size_t n) {
    // Writing overwrites from pos_ and grows the block only for what passes its end: size 10, pos_
    // 8 and n 4 give size 12. A shorter write in the middle leaves the tail in place.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
    if (n) std::memcpy(data_.data() + pos_, src, n);
    pos_ += n;
    return n;
}

bool membuf::seek(std::size_t pos) {
    // A position equal to the size is allowed: the next write appends there and the next read gets
    // 0 bytes.
    if (pos > data_.size()) return false;
    pos_ = pos;
    return true;
}

namespace {

template <class U>
U fromLittle(const std::uint8_t* p) {
    U v = 0;
    // Each byte is widened to U before the shift, since shifting a promoted int by 32 or more
    // would be undefined for 64-bit values. Bytes 34 12 (hex) give 0x1234.
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= U(p[i]) << (8 * i);
    return v;
}

template <class U>
void toLittle(U v, std::uint8_t* p) {
    for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = std::uint8_t(v >> (8 * i));
}

template <class U, class V>
bool readUnsigned(reader& in, V& v) {
    std::uint8_t bytes[sizeof(U)];
    if (!in.getln(bytes, sizeof(U))) return false;
    // Assigned only once all bytes have arrived, which is what keeps the target unchanged on
    // failure. The cast restores the sign: 0xFFFF read into a short is -1.
    v = static_cast<V>(fromLittle<U>(bytes));
    return true;
}

template <class U>
void writeUnsigned(writer& out, U v) {
    std::uint8_t bytes[sizeof(U)];
    toLittle<U>(v, bytes);
    out.putln(bytes, sizeof(U));
}

constexpr std::uint32_t kMaxCount = 0x7FFFFFFF;

} // namespace

bool reader::getln(void* dst, std::size_t n) {
    if (!good()) return false;
    if (n == 0) return true;
    // Tested before taking anything, so a value cut off by the end consumes none of the remaining
    // bytes.
    if (buf_->bytesLeft() < n) {
        setstate(kStateFailed);
        return false;
    }
    // Catches an iobuf that delivers less than its bytesLeft promised.
    if (buf_->getn(dst, n) != n) {
        setstate(kStateFailed);
        return false;
    }
    return true;
}

reader& reader::operator>>(bool& v) {
    std::uint8_t b;
    if (readUnsigned<std::uint8_t>(*this, b)) v = b != 0;
    return *this;
}
reader& reader::operator>>(unsigned char& v) { readUnsigned<std::uint8_t>(*this, v); return *this; }
reader& reader::operator>>(signed char& v) { readUnsigned<std::uint8_t>(*this, v); return *this; }
reader& reader::operator>>(char& v) { readUnsigned<std::uint8_t>(*this, v); return *this; }
reader& reader::operator>>(short& v) { readUnsigned<std::uint16_t>(*this, v); return *this; }
reader& reader::operator>>(unsigned short& v) { readUnsigned<std::uint16_t>(*this, v); return *this; }
reader& reader::operator>>(char16_t& v) { readUnsigned<std::uint16_t>(*this, v); return *this; }
reader& reader::operator>>(int& v) { readUnsigned<std::uint32_t>(*this, v); return *this; }
reader& reader::operator>>(unsigned int& v) { readUnsigned<std::uint32_t>(*this, v); return *this; }
reader& reader::operator>>(long& v) {
    std::uint32_t u;
    // Going through int32_t extends the sign where long has 64 bits: 0xFFFFFFFF becomes -1, not
    // 4294967295.
    if (readUnsigned<std::uint32_t>(*this, u)) v = static_cast<std::int32_t>(u);
    return *this;
}
reader& reader::operator>>(unsigned long& v) { readUnsigned<std::uint32_t>(*this, v); return *this; }
reader& reader::operator>>(long long& v) { readUnsigned<std::uint64_t>(*this, v); return *this; }
reader& reader::operator>>(unsigned long long& v) { readUnsigned<std::uint64_t>(*this, v); return *this; }
reader& reader::operator>>(float& v) {
    std::uint32_t u;
    if (readUnsigned<std::uint32_t>(*this, u)) v = std::bit_cast<float>(u);
    return *this;
}
reader& reader::operator>>(double& v) {
    std::uint64_t u;
    if (readUnsigned<std::uint64_t>(*this, u)) v = std::bit_cast<double>(u);
    return *this;
}

reader& reader::operator>>(string& v) {
    // Unchecked because the test below is stricter, at two bytes per unit: a count of 3 with 5
    // bytes left fails before the buffer is allocated.
    const std::uint32_t n = ReadCOUNT(*this, false);
    if (!good()) return *this;
    if (std::uint64_t(n) * 2 > bytesLeft()) {
        setstate(kStateFailed);
        return *this;
    }
    std::vector<std::uint8_t> bytes(std::size_t(n) * 2);
    if (!getln(bytes.data(), bytes.size())) return *this;
    std::u16string text(n, u'\0');
    for (std::uint32_t i = 0; i < n; ++i) text[i] = fromLittle<std::uint16_t>(bytes.data() + 2 * i);
    v = string(std::move(text));
    return *this;
}

reader& reader::operator>>(string*& v) {
    // Unlike the other reads, this one clears its target even on failure, and it does not delete
    // what the pointer held before.
    v = nullptr;
    bool present = false;
    *this >> present;
    if (!good() || !present) return *this;
    auto text = std::make_unique<string>();
    *this >> *text;
    // Released only after a complete read; otherwise the unique_ptr frees the partial text and the
    // caller gets null.
    if (good()) v = text.release();
    return *this;
}

bool writer::putln(const void* src, std::size_t n) {
    if (!good()) return false;
    if (buf_->putn(src, n) != n) {
        setstate(kStateFailed);
        return false;
    }
    return true;
}

writer& writer::operator<<(bool v) { writeUnsigned<std::uint8_t>(*this, v ? 1 : 0); return *this; }
writer& writer::operator<<(unsigned char v) { writeUnsigned<std::uint8_t>(*this, v); return *this; }
writer& writer::operator<<(signed char v) { writeUnsigned<std::uint8_t>(*this, std::uint8_t(v)); return *this; }
writer& writer::operator<<(char v) { writeUnsigned<std::uint8_t>(*this, std::uint8_t(v)); return *this; }
writer& writer::operator<<(short v) { writeUnsigned<std::uint16_t>(*this, std::uint16_t(v)); return *this; }
writer& writer::operator<<(unsigned short v) { writeUnsigned<std::uint16_t>(*this, v); return *this; }
writer& writer::operator<<(char16_t v) { writeUnsigned<std::uint16_t>(*this, v); return *this; }
writer& writer::operator<<(int v) { writeUnsigned<std::uint32_t>(*this, std::uint32_t(v)); return *this; }
writer& writer::operator<<(unsigned int v) { writeUnsigned<std::uint32_t>(*this, v); return *this; }
writer& writer::operator<<(long v) {
    // Setting the state first makes the write below a no-op, so a truncated value never reaches
    // the buffer.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        setstate(kStateFailed);
    writeUnsigned<std::uint32_t>(*this, std::uint32_t(v));
    return *this;
}
writer& writer::operator<<(unsigned long v) {
    if (v > std::numeric_limits<std::uint32_t>::max()) setstate(kStateFailed);
    writeUnsigned<std::uint32_t>(*this, std::uint32_t(v));
    return *this;
}
writer& writer::operator<<(long long v) { writeUnsigned<std::uint64_t>(*this, std::uint64_t(v)); return *this; }
writer& writer::operator<<(unsigned long long v) { writeUnsigned<std::uint64_t>(*this, v); return *this; }
writer& writer::operator<<(float v) { writeUnsigned<std::uint32_t>(*this, std::bit_cast<std::uint32_t>(v)); return *this; }
writer& writer::operator<<(double v) { writeUnsigned<std::uint64_t>(*this, std::bit_cast<std::uint64_t>(v)); return *this; }

writer& writer::operator<<(const string& v) {
    if (v.length() > kMaxCount) {
        setstate(kStateFailed);
        return *this;
    }
    WriteCOUNT(*this, std::uint32_t(v.length()));
    std::vector<std::uint8_t> bytes(v.length() * 2);
    // The whole text is encoded first and then leaves in a single putln.
    for (std::size_t i = 0; i < v.length(); ++i) toLittle<std::uint16_t>(v[i], bytes.data() + 2 * i);
    putln(bytes.data(), bytes.size());
    return *this;
}

writer& writer::operator<<(const string* v) {
    *this << (v != nullptr);
    if (v) *this << *v;
    return *this;
}

void WriteCOUNT(writer& out, std::uint32_t n) {
    if (n > kMaxCount) {
        out.setstate(kStateFailed);
        return;
    }
    writeUnsigned<std::uint32_t>(out, n);
}

std::uint32_t ReadCOUNT(reader& in, bool checked) {
    std::uint32_t n = 0;
    if (!readUnsigned<std::uint32_t>(in, n)) return 0;
    // The checked form assumes at least one byte per element, so 10 elements with 9 bytes left are
    // refused. A returned 0 may be a real count or a failure; good() tells which.
    if (n > kMaxCount || (checked && n > in.bytesLeft())) {
        in.setstate(kStateFailed);
        return 0;
    }
    return n;
}

void WriteTCHAR(writer& out, const char16_t* text) { out << string(text); }

char16_t* ReadTCHAR(reader& in) {
    string text;
    in >> text;
    if (!in.good()) return nullptr;
    auto* copy = new char16_t[text.length() + 1];
    // The extra unit is the terminator: a text of 2 units copies 3, or 6 bytes.
    std::memcpy(copy, text.c_str(), (text.length() + 1) * sizeof(char16_t));
    return copy;
}

void WriteSimpleName(writer& out, std::uint16_t name) { out << name; }

std::uint16_t ReadSimpleName(reader& in) {
    // A failed read leaves this 0, so the caller needs good() to tell it from a stored 0.
    std::uint16_t name = 0;
    in >> name;
    return name;
}

} // namespace outside::ornil1
