#pragma once
// The Compound File Binary format under Catalog: a file of fixed-size sectors holding a tree of
// storages (folders) and streams (byte runs), the structured-storage format other programs read.
// Parsing trusts nothing in the file: every sector number, chain and tree link is checked before use.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace outside::ornil1::cfb {

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

// What a directory entry says of itself besides its name and place: the class id of a storage's
// object, the user-defined state bits and the creation and change times (FILETIME, 100 ns units).
// Other programs rely on them, so a file rewritten keeps them as they were.
struct EntryMeta {
    std::array<std::uint8_t, 16> classId{};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    friend bool operator==(const EntryMeta&, const EntryMeta&) = default;
};

// A parsed file, immutable once made, so entries not yet read can share it.
class Image {
public:
    enum Type : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };
    struct Node {
        std::u16string name;
        Type type = kStream;
        std::uint64_t size = 0;
        EntryMeta meta;
        std::vector<std::uint32_t> children;  // node ids, in the order of the file's tree
    };

    // Null (and `error` set) when the bytes are not a sound compound file.
    static std::shared_ptr<const Image> Parse(std::vector<std::uint8_t> bytes, std::string& error);
    // The file mapped into memory rather than read, so a large stream is never copied to be read.
    // Null with `error` set, and errno kept, when the file cannot be opened.
    static std::shared_ptr<const Image> ParseFile(const std::string& path, std::string& error);

    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    std::size_t fileSize() const { return fileSize_; }

    const Node& node(std::uint32_t id) const { return nodes_[id]; }
    std::size_t nodeCount() const { return nodes_.size(); }
    // A child of a storage with exactly that name; kNoEntry when none.
    std::uint32_t child(std::uint32_t storage, const std::u16string& name) const;
    std::vector<std::uint8_t> ReadStream(std::uint32_t id) const;
    // The stream's bytes where they lie in one piece in the file (null otherwise, and for an empty stream).
    const std::uint8_t* Contiguous(std::uint32_t id) const;
    // Hands the stream to `sink` in pieces; false when the sink refused one.
    bool CopyStream(std::uint32_t id, const std::function<bool(const std::uint8_t*, std::size_t)>& sink) const;

private:
    struct Located {
        bool mini = false;
        std::vector<std::uint32_t> sectors;
    };
    std::vector<std::uint8_t> own_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t fileSize_ = 0;
    void* map_ = nullptr;
    std::size_t mapLen_ = 0;
    std::uint32_t sectorSize_ = 512;
    std::vector<Node> nodes_;
    std::vector<Located> where_;  // by node id; streams only
    std::vector<std::uint32_t> miniContainer_;  // sectors of the mini stream
    friend class ImageParser;
    void padTo(std::size_t size);
};

inline constexpr std::uint64_t kNotPlaced = ~std::uint64_t(0);

// A tree to be written. A stream's bytes come from `write`, which must hand over exactly `size`, unless they
// already lie in the file being written, in one run from sector `placed` on (see Write).
struct OutNode {
    std::u16string name;
    bool storage = false;
    std::uint64_t size = 0;
    EntryMeta meta;  // for the root too
    std::function<bool(const std::function<bool(const std::uint8_t*, std::size_t)>&)> write;
    std::uint64_t placed = kNotPlaced;
    std::vector<OutNode> children;
};

// The sink takes the file front to back; false from it stops the write.
using Sink = std::function<bool(const std::uint8_t*, std::size_t)>;
// Writes `root` (its name is ignored; the root entry is always "Root Entry"). False when the
// sink failed, a stream gave a wrong number of bytes, or the tree cannot be held by the format.
bool Write(const OutNode& root, const Sink& sink);
// The same after `reserved` sectors that the file already holds past its header (streams `placed` there, each
// in its own run; sectors of no stream's stay free): `sink` gets the file from sector `reserved` on, `header`
// its first 512 bytes. False too when a placed run lies outside the reserved sectors or across another.
bool Write(const OutNode& root, const Sink& sink, std::uint64_t reserved, const Sink& header);
// The sector size of files written here: placed runs start at multiples of it past the header.
inline constexpr std::uint32_t kSectorSize = 512;

// The order the format keeps names in within a storage: shorter first, then by upper-cased units.
bool NameLess(const std::u16string& a, const std::u16string& b);
std::u16string NameKey(const std::u16string& name);
// A name the format accepts: 1-31 units, none of / \ : ! (control characters are allowed: other
// programs name their own streams "\x01Ole", "\x05SummaryInformation")
bool NameValid(const std::u16string& name);

} // namespace outside::ornil1::cfb
