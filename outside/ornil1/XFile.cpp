/*
 * Loads a whole file into memory once, then serves bytes and little-endian words from a cursor
 * that seek, read and XReadWord keep at or below the data's size.
 */
#include "outside/ornil1/XFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace outside::ornil1 {

XFile::XFile(const char16_t* path, int mode) {
    if (!path || mode != 0) return;
    std::ifstream in(std::filesystem::path(std::u16string(path)), std::ios::binary);
    if (!in) return;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    good_ = !in.bad();
}

bool XFile::seek(long pos) {
    if (pos < 0 || std::size_t(pos) > data_.size()) return false;
    pos_ = std::size_t(pos);
    return true;
}

std::size_t XFile::read(void* dst, std::size_t n) {
    // Since pos_ stays within the size, this unsigned subtraction cannot wrap; near the end fewer
    // bytes are given.
    const std::size_t got = std::min(n, data_.size() - pos_);
    if (got) std::memcpy(dst, data_.data() + pos_, got);
    pos_ += got;
    return got;
}

std::uint16_t XFile::XReadWord() {
    if (data_.size() - pos_ < 2) {
        good_ = false;
        return 0xFFFF;
    }
    const std::uint16_t w = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return w;
}

} // namespace outside::ornil1
