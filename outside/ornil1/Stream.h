#pragma once
// Persistent streams of the base library. Every value has one fixed encoding (see README.md in this
// folder): little-endian, fixed widths, texts as UTF-16 code units after a 32-bit count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/ornil1/String.h"

namespace outside::ornil1 {

// A source or sink of raw bytes under a stream.
class iobuf {
public:
    virtual ~iobuf() = default;
    // Bytes actually moved; fewer than asked means the end (reading) or a full device (writing).
    virtual std::size_t getn(void* dst, std::size_t n) = 0;
    virtual std::size_t putn(const void* src, std::size_t n) = 0;
    // Bytes that a reader can still take.
    virtual std::uint64_t bytesLeft() const = 0;
};

// A growable block of memory read and written from a position.
class membuf : public iobuf {
public:
    membuf() = default;
    explicit membuf(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
    membuf(const void* bytes, std::size_t n);

    std::size_t getn(void* dst, std::size_t n) override;
    std::size_t putn(const void* src, std::size_t n) override;
    std::uint64_t bytesLeft() const override { return data_.size() - pos_; }

    std::size_t tell() const { return pos_; }
    // A position past the end is refused.
    bool seek(std::size_t pos);
    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return data_; }
    std::vector<std::uint8_t> take() { pos_ = 0; return std::move(data_); }

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// State bits of a stream. A stream has failed when any bit but bits 0 and 20 is set.
enum StreamState : std::uint32_t {
    kStateFailed = 0x8,              // a value could not be read or written, or made no sense
    kStateNewerVersion = 1u << 18,   // written by a newer version of the library
    kStateOpenFailed = 1u << 19,     // could not be opened (clear: the structure is bad)
    kStateNotOpen = 1u << 20,        // a container that is not open; alone it is no failure
    kStateReadOnly = 1u << 21,       // read-only or access denied
    kStateNotStorable = 1u << 22,    // cannot be stored for the earlier version asked for
};
inline constexpr std::uint32_t kStateFailMask = 0xFFEFFFFEu;

// The format version of new entries: streams of this version hold every field this library knows.
std::int32_t defaultVersion();

class stream {
public:
    stream(iobuf& buf, std::int32_t version) : buf_(&buf), version_(version) {}
    stream(std::unique_ptr<iobuf> buf, std::int32_t version)
        : buf_(buf.get()), owned_(std::move(buf)), version_(version) {}
    virtual ~stream() = default;
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;

    std::int32_t version() const { return version_; }
    void setVersion(std::int32_t v) { version_ = v; }
    std::uint32_t rdstate() const { return state_; }
    void setstate(std::uint32_t bits) { state_ |= bits; }
    void clear(std::uint32_t state = 0) { state_ = state; }
    bool good() const { return (state_ & kStateFailMask) == 0; }
    bool fail() const { return !good(); }
    iobuf& buf() { return *buf_; }

protected:
    iobuf* buf_;
    std::unique_ptr<iobuf> owned_;
    std::int32_t version_;
    std::uint32_t state_ = 0;
};

class reader : public stream {
public:
    using stream::stream;

    // Raw bytes: false (and the stream failed) when not all of them came; nothing is read from a
    // stream that has already failed.
    bool getln(void* dst, std::size_t n);
    std::uint64_t bytesLeft() const { return buf_->bytesLeft(); }

    // A value that could not be read leaves the target unchanged and the stream failed.
    reader& operator>>(bool& v);
    reader& operator>>(unsigned char& v);
    reader& operator>>(signed char& v);
    reader& operator>>(char& v);
    reader& operator>>(short& v);
    reader& operator>>(unsigned short& v);
    reader& operator>>(char16_t& v);
    reader& operator>>(int& v);
    reader& operator>>(unsigned int& v);
    reader& operator>>(long& v);
    reader& operator>>(unsigned long& v);
    reader& operator>>(long long& v);
    reader& operator>>(unsigned long long& v);
    reader& operator>>(float& v);
    reader& operator>>(double& v);
    reader& operator>>(string& v);
    // A text that may be absent: null when the writer had none. The caller owns the result.
    reader& operator>>(string*& v);
};

class writer : public stream {
public:
    using stream::stream;

    bool putln(const void* src, std::size_t n);

    writer& operator<<(bool v);
    writer& operator<<(unsigned char v);
    writer& operator<<(signed char v);
    writer& operator<<(char v);
    writer& operator<<(short v);
    writer& operator<<(unsigned short v);
    writer& operator<<(char16_t v);
    writer& operator<<(int v);
    writer& operator<<(unsigned int v);
    // long is 32 bits in the host's files; a value outside that range fails the stream.
    writer& operator<<(long v);
    writer& operator<<(unsigned long v);
    writer& operator<<(long long v);
    writer& operator<<(unsigned long long v);
    writer& operator<<(float v);
    writer& operator<<(double v);
    writer& operator<<(const string& v);
    writer& operator<<(const string* v);
    writer& operator<<(string* v) { return *this << static_cast<const string*>(v); }
};

// The count before a list: 32 bits, at most 0x7FFFFFFF. With checked set, a count larger than the
// bytes left in the stream fails the stream and gives 0, so a damaged count allocates nothing.
void WriteCOUNT(writer& out, std::uint32_t n);
std::uint32_t ReadCOUNT(reader& in, bool checked = true);

// A text in the stream's text form (the same bytes as a string); a null text is written empty.
void WriteTCHAR(writer& out, const char16_t* text);
// A new zero-terminated copy that the caller frees with delete[]; null when the stream failed.
char16_t* ReadTCHAR(reader& in);

// A 16-bit simple name.
void WriteSimpleName(writer& out, std::uint16_t name);
std::uint16_t ReadSimpleName(reader& in);

} // namespace outside::ornil1
