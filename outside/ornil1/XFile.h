#pragma once
// A file read whole into memory: the base library's reader of small text and data files.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace outside::ornil1 {

class XFile {
public:
    // Mode 0 reads; no other mode is known. A file that cannot be read leaves the object not good.
    XFile(const char16_t* path, int mode = 0);

    bool good() const { return good_; }
    long length() const { return long(data_.size()); }
    long tell() const { return long(pos_); }
    // False for a position outside the file.
    bool seek(long pos);
    // Bytes actually read.
    std::size_t read(void* dst, std::size_t n);
    // The next 16-bit little-endian word; 0xFFFF at the end (and the object no longer good).
    std::uint16_t XReadWord();

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool good_ = false;
};

} // namespace outside::ornil1
