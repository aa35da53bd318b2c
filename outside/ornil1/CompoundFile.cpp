/*
 * Reads and writes compound container files, in which storages and streams lie in numbered sectors
 * chained through an allocation table. For reading, Image::Parse and Image::ParseFile hold the
 * bytes in an Image and let ImageParser check them and note the sectors of each stream;
 * CopyStream, Contiguous and ReadStream then find the bytes from those notes alone. For writing,
 * Write flattens a tree of OutNode into directory entries, settles the place of each part and only
 * then sends bytes to the sinks. The body goes out strictly in sector order, so the layout step
 * and the write steps must agree on that order.
 */
#include "outside/ornil1/CompoundFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "outside/ornil1/String.h"

namespace outside::ornil1::cfb {

namespace {

// Marks in the allocation tables in place of a next sector. Sector counts are kept at or below
// 0xFFFFFFF0 in both reading and writing, so a real sector number cannot be mistaken for one of
// them.
constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
// A stream shorter than this lives in the mini stream, one of exactly 4096 bytes in whole sectors.
// Nothing in a directory entry records the choice, so reader and writer must both derive it from
// the size.
constexpr std::uint32_t kMiniCutoff = 4096;
constexpr std::uint32_t kMiniSize = 64;
// Slots for allocation sectors in the header: 76 + 4 * 109 = 512, so they fill it to its end.
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Storages nest at most this deep; deeper trees are taken as damage rather than run the stack out.
constexpr int kMaxDepth = 256;

// Numbers are put together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters.
std::uint16_t cfbU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t cfbU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint64_t cfbU64(const std::uint8_t* p) { return cfbU32(p) | (std::uint64_t(cfbU32(p + 4)) << 32); }
void cfbPut16(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
void cfbPut32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void cfbPut64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Rounds up: 513 bytes in 512-byte sectors give 2, and 0 gives 0. b must not be zero.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

} // namespace

std::u16string NameKey(const std::u16string& name) {
    std::u16string key(name);
    for (auto& c : key) c = ToUpperChar(c);
    return key;
}

// The sibling order of the format: length first, then upper-cased units, so "Z" comes before "AA".
// Names that differ only in case are not less either way, which is how addChildren recognises
// duplicates.
bool NameLess(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return NameKey(a) < NameKey(b);
}

// The name field of a directory entry has 64 bytes, which is 31 units and the closing zero. Only
// the writer asks this; entryName does its own, looser check on names read from a file.
bool NameValid(const std::u16string& name) {
    if (name.empty() || name.size() > 31) return false;
    return name.find_first_of(u"/\\:!") == std::u16string::npos && name.find(u'\0') == std::u16string::npos;
}

// ---- reading ----

class ImageParser {
public:
    ImageParser(Image& img, std::string& error) : img_(img), error_(error) {}

    // The order matters: chains are followed through the allocation table, the directory's first
    // entry locates the mini stream, and walk needs both tables to find the streams. On failure
    // the image is left half filled, and the Parse functions drop it.
    bool run() {
        // Checked first because the header fields below are read without further bounds checks.
        if (img_.size_ < 512) return fail("shorter than a header");
        if (std::memcmp(img_.data_, kSignature, 8) != 0) return fail("no compound file signature");
        const std::uint8_t* h = img_.data_;
        const std::uint16_t major = cfbU16(h + 26);
        const std::uint16_t shift = cfbU16(h + 30);
        if (cfbU16(h + 28) != 0xFFFE) return fail("bad byte order mark");
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return fail("unknown sector size");
        if (cfbU16(h + 32) != 6 || cfbU32(h + 56) != kMiniCutoff) return fail("unknown mini sector layout");
        ssz_ = 1u << shift;
        img_.sectorSize_ = ssz_;
        major_ = major;
        // A last sector cut short reads as if padded, but only its padding may be missing: every byte
        // a structure or a stream uses must be in the file (checked where each is found).
        const std::size_t size = img_.size_;
        realSize_ = size;
        // The header takes up one whole sector and is not counted. A file of 1300 bytes with
        // 512-byte sectors has 788 bytes after it, so 2 sectors, and is padded to 1536. The cap
        // keeps sector numbers clear of the chain marks.
        nsec_ = std::uint32_t(std::min<std::uint64_t>(ceilDiv(size > ssz_ ? size - ssz_ : 0, ssz_), 0xFFFFFFF0u));
        if (size != std::size_t(ssz_) * (nsec_ + 1)) img_.padTo(std::size_t(ssz_) * (nsec_ + 1));
        // padTo moves the bytes to a new buffer and may unmap the file, so the header pointer has
        // to be taken again.
        h = img_.data_;
        used_.assign(nsec_, false);
        return readFat(h) && readDirectory(h) && readMini(h) && walk();
    }

private:
    // Returns false so that a check can report and leave in one statement. The last reason set
    // wins: readDirectory, for one, replaces the one given by chain.
    bool fail(const char* why) {
        error_ = why;
        return false;
    }
    // Sector 0 follows the header's sector, hence the + 1. The number is not checked here; callers
    // compare it with nsec_ first.
    const std::uint8_t* sector(std::uint32_t s) const { return img_.data_ + std::size_t(ssz_) * (s + 1); }
    // The first `bytes` of the sector lie in the file as it was, not in the padding of a cut file.
    bool present(std::uint32_t s, std::uint64_t bytes) const {
        // In a file of 1300 bytes with 512-byte sectors, sector 1 starts at 1024, so its first 276
        // bytes are present and a request for 277 fails.
        return std::uint64_t(ssz_) * (s + 1) + bytes <= realSize_;
    }
    // A chain's sectors hold `size` bytes that are all in the file.
    bool chainPresent(const std::vector<std::uint32_t>& secs, std::uint64_t size) const {
        // A chain with too few sectors for the size still passes, since the loop just runs out.
        // Callers compare the length themselves; for a table that is too short, walkChain refuses
        // the sectors it does not cover.
        for (std::size_t i = 0; i < secs.size() && size > 0; ++i) {
            const std::uint64_t used = std::min<std::uint64_t>(ssz_, size);
            if (!present(secs[i], used)) return false;
            size -= used;
        }
        return true;
    }
    // An allocation table of `sectors`, of which the first `entries` entries are in use.
    bool tablePresent(const std::vector<std::uint32_t>& secs, std::uint64_t entries) const {
        return chainPresent(secs, entries * 4);
    }

    bool readFat(const std::uint8_t* h) {
        const std::uint32_t numFat = cfbU32(h + 44);
        // Also bounds the lists built below, which grow with this number.
        if (numFat > nsec_) return fail("more allocation sectors than the file holds");
        std::vector<std::uint32_t> fatSecs;
        // The first 109 table sectors are named in the header; the loop further down takes the
        // others from the index chain.
        for (std::uint32_t i = 0; i < kHeaderDifat && fatSecs.size() < numFat; ++i)
            fatSecs.push_back(cfbU32(h + 76 + 4 * i));
        std::uint32_t dif = cfbU32(h + 68);
        std::vector<bool> seen(nsec_, false);
        // The last slot of an index sector holds the number of the next one, leaving 127 of 128
        // slots in a 512-byte sector.
        const std::uint32_t perDif = ssz_ / 4 - 1;
        while (fatSecs.size() < numFat) {
            // A sector met twice would make the chain circle without end, so it is refused just
            // like one outside the file.
            if (dif >= nsec_ || seen[dif]) return fail("broken allocation index chain");
            if (!present(dif, ssz_)) return fail("allocation index cut short");
            seen[dif] = true;
            const std::uint8_t* p = sector(dif);
            for (std::uint32_t i = 0; i < perDif && fatSecs.size() < numFat; ++i) fatSecs.push_back(cfbU32(p + 4 * i));
            dif = cfbU32(p + 4 * perDif);
        }
        fat_.reserve(std::size_t(numFat) * (ssz_ / 4));
        // The numbers come straight from the file and must be in range before sector() turns them
        // into pointers.
        for (std::uint32_t fs : fatSecs)
            if (fs >= nsec_) return fail("allocation sector outside the file");
        // Only the entries for sectors that exist need to be in the file. What follows them in the
        // last table sector describes nothing and may be missing.
        if (!tablePresent(fatSecs, nsec_)) return fail("allocation table cut short");
        for (std::uint32_t fs : fatSecs) {
            const std::uint8_t* p = sector(fs);
            for (std::uint32_t i = 0; i < ssz_ / 4; ++i) fat_.push_back(cfbU32(p + 4 * i));
        }
        return true;
    }

    // The sectors of a chain; each sector may belong to one chain only, which also stops loops.
    bool chain(std::uint32_t start, std::vector<std::uint32_t>& out) {
        // The directory, the mini stream, the mini table and the large streams all pass through
        // here and share used_, so two of them cannot claim the same sector.
        return walkChain(start, nsec_, fat_, used_, "broken sector chain", out);
    }

    // Mini sectors have their own numbering, table and used marks: mini sector 5 and ordinary
    // sector 5 have nothing to do with each other.
    bool miniChain(std::uint32_t start, std::vector<std::uint32_t>& out) {
        return walkChain(start, miniCount_, minifat_, miniUsed_, "broken mini sector chain", out);
    }

    // Follows a chain through its allocation table, sectors below count only, marking each sector used.
    bool walkChain(std::uint32_t start, std::uint32_t count, const std::vector<std::uint32_t>& table,
                   std::vector<bool>& used, const char* broken, std::vector<std::uint32_t>& out) {
        // A start that is already the end mark gives an empty chain and succeeds. Callers that
        // need bytes must check the length of the result.
        std::uint32_t s = start;
        while (s != kEndOfChain) {
            // The marks for free and table sectors lie above any count, so a chain that runs into
            // one fails here too.
            if (s >= count || s >= table.size() || used[s]) return fail(broken);
            used[s] = true;
            out.push_back(s);
            s = table[s];
        }
        return true;
    }

    bool readDirectory(const std::uint8_t* h) {
        std::vector<std::uint32_t> secs;
        // An empty chain is refused because the root entry is read from raw_[0] without another
        // check.
        if (!chain(cfbU32(h + 48), secs) || secs.empty()) return fail("broken directory chain");
        const std::size_t per = ssz_ / 128;
        raw_.reserve(secs.size() * per);
        for (std::uint32_t s : secs)
            for (std::size_t i = 0; i < per; ++i) {
                raw_.push_back(sector(s) + 128 * i);
                // A missing entry is only noted here, since unused entries in a cut tail do no
                // harm. walkStorage refuses one when the tree actually leads to it.
                rawPresent_.push_back(present(s, 128 * (i + 1)));
            }
        // Nodes and stream locations share the numbering of the directory entries, so an id read
        // from the file indexes all of these lists. Entries that no storage leads to keep their
        // default node.
        img_.nodes_.resize(raw_.size());
        img_.where_.resize(raw_.size());
        const std::uint8_t* r = raw_[0];
        if (!rawPresent_[0]) return fail("directory cut short");
        if (r[66] != Image::kRoot) return fail("no root entry");
        return true;
    }

    bool readMini(const std::uint8_t* h) {
        const std::uint8_t* r = raw_[0];
        // In version 3 only the low 32 bits of a size are used; the upper half is ignored. locate
        // reads stream sizes the same way.
        const std::uint64_t rootSize = major_ == 3 ? cfbU32(r + 120) : cfbU64(r + 120);
        const std::uint32_t rootStart = cfbU32(r + 116);
        if (rootSize > 0) {
            if (!chain(rootStart, img_.miniContainer_)) return false;
            if (std::uint64_t(img_.miniContainer_.size()) * ssz_ < rootSize ||
                !chainPresent(img_.miniContainer_, rootSize))
                return fail("mini stream cut short");
        }
        // Only whole mini sectors count: 200 bytes give 3. A number below this count therefore
        // lies inside miniContainer_, which CopyStream relies on when it indexes that list
        // unchecked.
        miniCount_ = std::uint32_t(std::min<std::uint64_t>(rootSize / kMiniSize, 0xFFFFFFF0u));
        miniUsed_.assign(miniCount_, false);
        const std::uint32_t mfStart = cfbU32(h + 60);
        // Without a mini table minifat_ stays empty, and a small stream that has bytes then fails
        // in walkChain.
        if (cfbU32(h + 64) > 0 && mfStart != kEndOfChain) {
            std::vector<std::uint32_t> secs;
            if (!chain(mfStart, secs)) return false;
            // Needs the entries in use to be in the file, but no more than the chain has room for.
            if (!tablePresent(secs, std::min<std::uint64_t>(miniCount_, std::uint64_t(secs.size()) * (ssz_ / 4))))
                return fail("mini allocation table cut short");
            for (std::uint32_t s : secs)
                for (std::uint32_t i = 0; i < ssz_ / 4; ++i) minifat_.push_back(cfbU32(sector(s) + 4 * i));
        }
        return true;
    }

    static void readMeta(const std::uint8_t* r, EntryMeta& meta) {
        std::memcpy(meta.classId.data(), r + 80, 16);
        meta.stateBits = cfbU32(r + 96);
        meta.created = cfbU64(r + 100);
        meta.modified = cfbU64(r + 108);
    }

    // The stored length counts bytes and includes the closing zero: "Data" has 10, so 10 / 2 = 5
    // units, of which the loop takes 4. A length of 2 is an empty name and is refused.
    bool entryName(const std::uint8_t* r, std::u16string& name) {
        const std::uint16_t len = cfbU16(r + 64);
        if (len < 2 || len > 64 || len % 2) return fail("bad entry name");
        name.clear();
        for (std::uint16_t i = 0; i + 1 < len / 2; ++i) name.push_back(char16_t(cfbU16(r + 2 * i)));
        if (name.empty() || name.find(u'\0') != std::u16string::npos) return fail("bad entry name");
        return true;
    }

    bool locate(std::uint32_t id) {
        const std::uint8_t* r = raw_[id];
        Image::Node& n = img_.nodes_[id];
        n.size = major_ == 3 ? cfbU32(r + 120) : cfbU64(r + 120);
        // Refuses an impossible size early, before ReadStream would reserve memory for it.
        if (n.size > std::uint64_t(nsec_) * ssz_) return fail("stream larger than the file");
        auto& where = img_.where_[id];
        const std::uint32_t start = cfbU32(r + 116);
        // The start field of an empty stream is not looked at; its sector list stays empty.
        if (n.size == 0) return true;
        if (n.size < kMiniCutoff) {
            where.mini = true;
            if (!miniChain(start, where.sectors)) return false;
            // No check against the padding is needed here, as readMini has already made sure that
            // the bytes of the mini stream are in the file.
            if (std::uint64_t(where.sectors.size()) * kMiniSize < n.size) return fail("stream cut short");
        } else {
            if (!chain(start, where.sectors)) return false;
            if (std::uint64_t(where.sectors.size()) * ssz_ < n.size || !chainPresent(where.sectors, n.size))
                return fail("stream cut short");
        }
        return true;
    }

    // The entries of a storage: an in-order walk of its sibling tree, without recursion so a
    // degenerate tree of many entries cannot exhaust the stack.
    bool walkStorage(std::uint32_t storage, int depth) {
        // The depth counts nested storages, not the height of a sibling tree.
        if (depth > kMaxDepth) return fail("storages nested too deep");
        std::vector<std::uint32_t> stack;
        std::uint32_t cur = cfbU32(raw_[storage] + 76);
        std::vector<std::uint32_t> order;
        while (cur != kNoEntry || !stack.empty()) {
            // Goes down the left links, stacking entries on the way. With entry 2 on top, 1 on its
            // left and 3 on its right, 2 and 1 are stacked, 1 and 2 are taken, then 3, giving the
            // order 1, 2, 3.
            while (cur != kNoEntry) {
                // seen_ covers the whole directory, so a loop, or an entry that two storages both
                // claim, is caught here.
                if (cur >= raw_.size() || seen_[cur]) return fail("broken entry tree");
                if (!rawPresent_[cur]) return fail("directory cut short");
                seen_[cur] = true;
                stack.push_back(cur);
                cur = cfbU32(raw_[cur] + 68);
            }
            const std::uint32_t id = stack.back();
            stack.pop_back();
            order.push_back(id);
            cur = cfbU32(raw_[id] + 72);
        }
        // The sibling walk is finished before any substorage is entered, so recursion goes only as
        // deep as storages nest. The list of nodes does not grow during the walk, which keeps the
        // reference n valid across it.
        for (std::uint32_t id : order) {
            const std::uint8_t type = raw_[id][66];
            if (type != Image::kStorage && type != Image::kStream) return fail("bad entry type");
            Image::Node& n = img_.nodes_[id];
            n.type = Image::Type(type);
            if (!entryName(raw_[id], n.name)) return false;
            readMeta(raw_[id], n.meta);
            img_.nodes_[storage].children.push_back(id);
            if (type == Image::kStream ? !locate(id) : !walkStorage(id, depth + 1)) return false;
        }
        return true;
    }

    bool walk() {
        seen_.assign(raw_.size(), false);
        // Marks the root as met, so no tree can lead back to it.
        seen_[0] = true;
        Image::Node& root = img_.nodes_[0];
        root.type = Image::kRoot;
        // The stored name of the root is not read; it gets the same fixed name that writeDirectory
        // writes.
        root.name = u"Root Entry";
        readMeta(raw_[0], root.meta);
        return walkStorage(0, 0);
    }

    Image& img_;
    std::string& error_;
    std::uint32_t ssz_ = 512;
    std::uint16_t major_ = 3;
    // Sectors after the header, a last one cut short included.
    std::uint32_t nsec_ = 0;
    // Length of the file before padding, the limit that present() tests against.
    std::size_t realSize_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> minifat_;
    std::vector<bool> used_;
    std::vector<bool> miniUsed_;
    std::uint32_t miniCount_ = 0;
    // Pointers into the image's bytes by entry id. They stay valid because padding is done before
    // the directory is read.
    std::vector<const std::uint8_t*> raw_;
    std::vector<bool> rawPresent_;
    std::vector<bool> seen_;
};

std::shared_ptr<const Image> Image::Parse(std::vector<std::uint8_t> bytes, std::string& error) {
    auto img = std::make_shared<Image>();
    img->own_ = std::move(bytes);
    img->data_ = img->own_.data();
    // fileSize_ keeps the length as given, while padTo may later raise size_.
    img->size_ = img->fileSize_ = img->own_.size();
    ImageParser parser(*img, error);
    if (!parser.run()) return nullptr;
    return img;
}

Image::~Image() {
    // Null when the image owns its bytes, be it from the start or since padTo copied them.
    if (map_) ::munmap(map_, mapLen_);
}

// A file whose last sector is cut short is read as if padded with zeros: a copy is made.
void Image::padTo(std::size_t size) {
    // The copy comes first, because data_ points into the mapping or into own_, and both are given
    // up below.
    std::vector<std::uint8_t> copy(data_, data_ + std::min(size_, size));
    copy.resize(size, 0);
    if (map_) ::munmap(map_, mapLen_);
    map_ = nullptr;
    own_ = std::move(copy);
    data_ = own_.data();
    size_ = own_.size();
}

std::shared_ptr<const Image> Image::ParseFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open";
        return nullptr;
    }
    struct stat st {};
    auto img = std::make_shared<Image>();
    // An empty file is refused here too, since a mapping of length zero is not possible.
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        // close may change errno, so the value is kept across it.
        const int err = errno;
        ::close(fd);
        errno = err;
        error = "cannot read";
        return nullptr;
    }
    // Populated at once: the kernel fills the mapping far faster than page faults one by one.
    void* map = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    // The mapping stays valid although the descriptor is closed.
    if (map == MAP_FAILED) {
        error = "cannot map";
        return nullptr;
    }
    // From here on the image owns the mapping, so when the parse fails its destructor unmaps the
    // file.
    img->map_ = map;
    img->mapLen_ = std::size_t(st.st_size);
    img->data_ = static_cast<const std::uint8_t*>(map);
    img->size_ = img->fileSize_ = std::size_t(st.st_size);
    ImageParser parser(*img, error);
    if (!parser.run()) return nullptr;
    return img;
}

// Compares names exactly, case included, unlike NameLess. The first match in directory order wins,
// and kNoEntry means there is none.
std::uint32_t Image::child(std::uint32_t storage, const std::u16string& name) const {
    for (std::uint32_t id : nodes_[storage].children)
        if (nodes_[id].name == name) return id;
    return kNoEntry;
}

// Hands out exactly the stream's size, leaving out the rest of its last sector. A sink that
// returns false ends the copy, and the result is then false.
bool Image::CopyStream(std::uint32_t id, const std::function<bool(const std::uint8_t*, std::size_t)>& sink) const {
    const Node& n = nodes_[id];
    const Located& w = where_[id];
    std::uint64_t left = n.size;
    if (!w.mini) {
        // Runs of neighbouring sectors go to the sink in one piece.
        for (std::size_t i = 0; i < w.sectors.size() && left > 0;) {
            std::size_t j = i + 1;
            while (j < w.sectors.size() && w.sectors[j] == w.sectors[j - 1] + 1) ++j;
            // For 4200 bytes in 512-byte sectors 10 to 17 and 30, the sink gets 4096 bytes in one
            // call and then the last 104.
            const std::size_t len = std::size_t(std::min<std::uint64_t>(std::uint64_t(j - i) * sectorSize_, left));
            if (!sink(data_ + std::size_t(sectorSize_) * (w.sectors[i] + 1), len)) return false;
            left -= len;
            i = j;
        }
        return true;
    }
    for (std::uint32_t s : w.sectors) {
        if (left == 0) break;
        const std::uint8_t* p;
        std::size_t len;
        if (w.mini) {
            // Mini sectors live in the mini stream, itself a chain of ordinary sectors.
            const std::uint64_t off = std::uint64_t(s) * kMiniSize;
            // With 512-byte sectors, mini sector 9 starts at byte 576, which is 64 bytes into the
            // second sector of the container. As 64 divides the sector size, a mini sector never
            // straddles two sectors.
            const std::uint32_t big = miniContainer_[off / sectorSize_];
            p = data_ + std::size_t(sectorSize_) * (big + 1) + off % sectorSize_;
            len = kMiniSize;
        } else {
            p = data_ + std::size_t(sectorSize_) * (s + 1);
            len = sectorSize_;
        }
        len = std::size_t(std::min<std::uint64_t>(len, left));
        if (!sink(p, len)) return false;
        left -= len;
    }
    return true;
}

// Gives direct access without a copy when the sectors follow one another. Null for an empty, small
// or scattered stream, which has to be read through CopyStream. The pointer is good only as long
// as the image lives.
const std::uint8_t* Image::Contiguous(std::uint32_t id) const {
    const Located& w = where_[id];
    if (w.mini || w.sectors.empty()) return nullptr;
    for (std::size_t i = 1; i < w.sectors.size(); ++i)
        if (w.sectors[i] != w.sectors[i - 1] + 1) return nullptr;
    return data_ + std::size_t(sectorSize_) * (w.sectors[0] + 1);
}

std::vector<std::uint8_t> Image::ReadStream(std::uint32_t id) const {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(nodes_[id].size));
    CopyStream(id, [&](const std::uint8_t* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    return out;
}

// ---- writing ----

namespace {

// One directory entry to be written. The links are indexes into the writer's entries_, which are
// also the ids in the file. start counts mini sectors when mini is set, otherwise ordinary ones.
// The node stays the caller's and must outlive the write.
struct FlatEntry {
    const OutNode* node;
    std::uint8_t type;
    std::uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    bool red = false;
    std::uint32_t start = kEndOfChain;
    bool mini = false;
};

class CfbWriter {
public:
    bool flatten(const OutNode& root) {
        // The root goes in first because entry 0 of the directory must be the root.
        entries_.push_back({&root, Image::kRoot});
        return addChildren(0, 0);
    }

    // The header goes out before the tables it points to, so the layout has to be complete by
    // then. The calls after it must follow the sector order set in layout(), as the sink is given
    // bytes without a position.
    bool write(const Sink& sink, std::uint64_t reserved, const Sink& header) {
        reserved_ = reserved;
        if (!placedFit()) return false;
        layout();
        return writeHeader(header) && writeFat(sink) && writeDirectory(sink) && writeMini(sink) && writeBig(sink);
    }

private:
    // Children sorted in the format's order become a balanced tree: each subtree's middle entry is
    // its top. Every level but the last is full, so colouring the last level red and the rest black
    // keeps the red-black rules that strict readers check.
    std::uint32_t buildTree(const std::vector<std::uint32_t>& ids, std::size_t lo, std::size_t hi, int depth,
                            int fullDepth) {
        // Four ids make the third the top, with the second and fourth below it and the first under
        // the second. fullDepth is 2 there, so only the first, at depth 2, is red.
        if (lo >= hi) return kNoEntry;
        const std::size_t mid = lo + (hi - lo) / 2;
        FlatEntry& e = entries_[ids[mid]];
        e.red = depth >= fullDepth;
        e.left = buildTree(ids, lo, mid, depth + 1, fullDepth);
        entries_[ids[mid]].right = buildTree(ids, mid + 1, hi, depth + 1, fullDepth);
        return ids[mid];
    }

    bool addChildren(std::uint32_t parent, int depth) {
        if (depth > kMaxDepth) return false;
        // Refers to the caller's node and not to the entry, because the push_back below can move
        // entries_.
        const OutNode& p = *entries_[parent].node;
        std::vector<const OutNode*> kids;
        for (const auto& c : p.children) {
            if (!NameValid(c.name)) return false;
            kids.push_back(&c);
        }
        std::sort(kids.begin(), kids.end(), [](auto* a, auto* b) { return NameLess(a->name, b->name); });
        // After sorting, equal names are neighbours, so comparing each pair once finds "abc"
        // beside "ABC".
        for (std::size_t i = 1; i < kids.size(); ++i)
            if (!NameLess(kids[i - 1]->name, kids[i]->name)) return false;  // two names equal to the format
        std::vector<std::uint32_t> ids;
        for (const OutNode* k : kids) {
            ids.push_back(std::uint32_t(entries_.size()));
            entries_.push_back({k, k->storage ? std::uint8_t(Image::kStorage) : std::uint8_t(Image::kStream)});
        }
        // Counts the levels that are completely filled: 3 entries fill two levels, 4 still fill
        // two with one left over, 7 fill three.
        int fullDepth = 0;
        while ((std::size_t(2) << fullDepth) - 1 <= ids.size()) ++fullDepth;
        entries_[parent].child = buildTree(ids, 0, ids.size(), 0, fullDepth);
        for (std::uint32_t id : ids)
            if (entries_[id].type == Image::kStorage && !addChildren(id, depth + 1)) return false;
        return true;
    }

    // Placed runs lie within the reserved sectors, one after another without overlap.
    bool placedFit() const {
        // With 20 reserved sectors, runs of 9 sectors at 0 and 10 at 9 fit, while a second run
        // starting at 8 would overlap. The room left is compared by subtraction, so a huge start
        // or count cannot overflow the sum.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
        for (const auto& e : entries_)
            if (placed(e)) runs.push_back({e.node->placed, ceilDiv(e.node->size, kSsz)});
        std::sort(runs.begin(), runs.end());
        std::uint64_t end = 0;
        for (const auto& [start, count] : runs) {
            if (start < end || start > reserved_ || count > reserved_ - start) return false;
            end = start + count;
        }
        return true;
    }

    // Settles the size and place of each part before a byte is written. A root with one stream of
    // 100 bytes and one of 5000, nothing reserved, needs 1 directory sector, 1 mini table sector,
    // 1 mini stream sector and 10 for the large stream. With the allocation table in sector 0,
    // these start at 1, 2, 3 and 4, making 14 in all.
    void layout() {
        // Small streams go to the mini stream in 64-byte units, the rest to whole sectors; placed streams stay
        // where they lie.
        std::uint64_t miniSectors = 0;
        std::uint64_t bigSectors = 0;
        for (auto& e : entries_) {
            if (e.type != Image::kStream || e.node->size == 0) continue;
            if (placed(e)) {
                e.start = std::uint32_t(e.node->placed);
            } else if (e.node->size < kMiniCutoff) {
                e.mini = true;
                e.start = std::uint32_t(miniSectors);
                miniSectors += ceilDiv(e.node->size, kMiniSize);
            } else {
                bigSectors += ceilDiv(e.node->size, kSsz);
            }
        }
        miniSectors_ = miniSectors;
        miniFatSecs_ = ceilDiv(miniSectors * 4, kSsz);
        miniContainerSecs_ = ceilDiv(miniSectors * kMiniSize, kSsz);
        dirSecs_ = ceilDiv(entries_.size() * 128, kSsz);
        const std::uint64_t data = reserved_ + dirSecs_ + miniFatSecs_ + miniContainerSecs_ + bigSectors;
        fatSecs_ = 0;
        difSecs_ = 0;
        // The allocation table also covers itself and its index, so their sizes are raised until
        // they hold. With 128 other sectors one table sector seems enough, but it makes 129, which
        // takes two; 130 still fits in two and the loop ends.
        for (;;) {
            const std::uint64_t total = data + fatSecs_ + difSecs_;
            const std::uint64_t f = ceilDiv(total, kSsz / 4);
            const std::uint64_t d = f > kHeaderDifat ? ceilDiv(f - kHeaderDifat, kSsz / 4 - 1) : 0;
            if (f == fatSecs_ && d == difSecs_) break;
            fatSecs_ = f;
            difSecs_ = d;
        }
        // Sector order: the reserved ones, allocation table, its index, directory, mini table, mini stream, big
        // streams.
        std::uint64_t next = reserved_ + fatSecs_ + difSecs_;
        dirStart_ = next;
        next += dirSecs_;
        miniFatStart_ = next;
        next += miniFatSecs_;
        miniContainerStart_ = next;
        next += miniContainerSecs_;
        // Large streams are numbered in entry order. writeFat and writeBig go through entries_ in
        // the same order with the same conditions, and must keep doing so.
        for (auto& e : entries_) {
            if (e.type != Image::kStream || e.node->size == 0 || e.mini || placed(e)) continue;
            e.start = std::uint32_t(next);
            next += ceilDiv(e.node->size, kSsz);
        }
        totalSecs_ = next;
    }

    // Sector numbers are written as 32 bits and must stay below the marks. writeHeader asks this
    // before the first byte goes out.
    bool tooBig() const { return totalSecs_ >= 0xFFFFFFF0u; }

    bool writeHeader(const Sink& sink) {
        if (tooBig()) return false;
        std::uint8_t h[512] = {};
        std::memcpy(h, kSignature, 8);
        cfbPut16(h + 24, 0x003E);
        cfbPut16(h + 26, 3);
        cfbPut16(h + 28, 0xFFFE);
        cfbPut16(h + 30, 9);
        cfbPut16(h + 32, 6);
        cfbPut32(h + 44, std::uint32_t(fatSecs_));
        cfbPut32(h + 48, std::uint32_t(dirStart_));
        cfbPut32(h + 56, kMiniCutoff);
        cfbPut32(h + 60, miniFatSecs_ ? std::uint32_t(miniFatStart_) : kEndOfChain);
        cfbPut32(h + 64, std::uint32_t(miniFatSecs_));
        cfbPut32(h + 68, difSecs_ ? std::uint32_t(reserved_ + fatSecs_) : kEndOfChain);
        cfbPut32(h + 72, std::uint32_t(difSecs_));
        // Names the first table sectors directly; writeFat lists those beyond 109 in the index
        // sectors.
        for (std::uint32_t i = 0; i < kHeaderDifat; ++i)
            cfbPut32(h + 76 + 4 * i, i < fatSecs_ ? std::uint32_t(reserved_ + i) : kFreeSect);
        return sink(h, sizeof h);
    }

    // Entries of a table sector by sector: `value(i)` for entry i, free past `count`.
    template <class F>
    bool writeTable(const Sink& sink, std::uint64_t sectors, std::uint64_t count, F value) {
        // value is called with k rising by one from 0 and never at or past count. The callback in
        // writeFat depends on that order.
        std::vector<std::uint8_t> buf(kSsz);
        for (std::uint64_t s = 0; s < sectors; ++s) {
            for (std::uint32_t i = 0; i < kSsz / 4; ++i) {
                const std::uint64_t k = s * (kSsz / 4) + i;
                cfbPut32(buf.data() + 4 * i, k < count ? value(k) : kFreeSect);
            }
            if (!sink(buf.data(), buf.size())) return false;
        }
        return true;
    }

    // The allocation table: each run of sectors chains to the next, ending where its item ends. The
    // runs follow one another in sector order, so each entry is worked out as it is written (a table
    // held whole would grow with the streams).
    bool writeFat(const Sink& sink) {
        struct Run {
            std::uint64_t start, count;
        };
        std::vector<Run> runs;
        for (auto& e : entries_)
            if (placed(e)) runs.push_back({e.start, ceilDiv(e.node->size, kSsz)});
        // Placed runs may lie in any order among the entries, while the lookup below only moves
        // forward. The parts added after them are already in sector order, all past the reserved
        // sectors.
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
        runs.insert(runs.end(), {{dirStart_, dirSecs_}, {miniFatStart_, miniFatSecs_}, {miniContainerStart_, miniContainerSecs_}});
        for (auto& e : entries_)
            if (e.type == Image::kStream && e.node->size && !e.mini && !placed(e))
                runs.push_back({e.start, ceilDiv(e.node->size, kSsz)});
        std::size_t r = 0;
        const auto value = [&](std::uint64_t k) -> std::uint32_t {
            if (k >= reserved_ && k < reserved_ + fatSecs_) return kFatSect;
            if (k >= reserved_ + fatSecs_ && k < reserved_ + fatSecs_ + difSecs_) return kDifSect;
            while (r < runs.size() && runs[r].start + runs[r].count <= k) ++r;  // k only grows
            // Reserved sectors that no placed stream covers fall between runs and are marked free.
            // Runs of length zero, such as a missing mini table, are stepped over by the loop
            // above.
            if (r == runs.size() || k < runs[r].start) return kFreeSect;
            // A run of sectors 4 to 13 gets 5 in entry 4, 13 in entry 12 and the end mark in entry
            // 13.
            return k + 1 < runs[r].start + runs[r].count ? std::uint32_t(k + 1) : kEndOfChain;
        };
        if (!writeTable(sink, fatSecs_, totalSecs_, value)) return false;
        // The allocation index beyond the header: each sector lists the next allocation sectors
        // and ends with the number of the next index sector.
        std::vector<std::uint8_t> buf(kSsz);
        // Goes on where the header's list stops and runs on across the index sectors.
        std::uint64_t fatIdx = kHeaderDifat;
        for (std::uint64_t d = 0; d < difSecs_; ++d) {
            for (std::uint32_t i = 0; i < kSsz / 4 - 1; ++i, ++fatIdx)
                cfbPut32(buf.data() + 4 * i, fatIdx < fatSecs_ ? std::uint32_t(reserved_ + fatIdx) : kFreeSect);
            cfbPut32(buf.data() + kSsz - 4, d + 1 < difSecs_ ? std::uint32_t(reserved_ + fatSecs_ + d + 1) : kEndOfChain);
            if (!sink(buf.data(), buf.size())) return false;
        }
        return true;
    }

    bool writeDirectory(const Sink& sink) {
        std::vector<std::uint8_t> buf(std::size_t(dirSecs_ * kSsz), 0);
        for (std::size_t i = 0; i < std::size_t(dirSecs_ * kSsz / 128); ++i) {
            std::uint8_t* r = buf.data() + 128 * i;
            // Unused entries at the end of the last sector get empty links as well, since zero
            // would point to the root.
            cfbPut32(r + 68, kNoEntry);
            cfbPut32(r + 72, kNoEntry);
            cfbPut32(r + 76, kNoEntry);
            if (i >= entries_.size()) continue;
            const FlatEntry& e = entries_[i];
            const std::u16string name = i == 0 ? std::u16string(u"Root Entry") : e.node->name;
            for (std::size_t k = 0; k < name.size(); ++k) cfbPut16(r + 2 * k, name[k]);
            // Counts bytes with the closing zero, as entryName expects: 10 for "Data".
            cfbPut16(r + 64, std::uint16_t(2 * (name.size() + 1)));
            r[66] = e.type;
            r[67] = e.red ? 0 : 1;
            const EntryMeta& meta = e.node->meta;
            std::memcpy(r + 80, meta.classId.data(), 16);
            cfbPut32(r + 96, meta.stateBits);
            cfbPut64(r + 100, meta.created);
            cfbPut64(r + 108, meta.modified);
            cfbPut32(r + 68, e.left);
            cfbPut32(r + 72, e.right);
            cfbPut32(r + 76, e.child);
            // The root entry describes the mini stream. Its size counts whole mini sectors without
            // the padding up to the sector's end, so readMini arrives at the same number of them.
            if (i == 0) {
                cfbPut32(r + 116, miniContainerSecs_ ? std::uint32_t(miniContainerStart_) : kEndOfChain);
                cfbPut64(r + 120, miniSectors_ * kMiniSize);
            } else if (e.type == Image::kStream) {
                cfbPut32(r + 116, e.node->size ? e.start : kEndOfChain);
                cfbPut64(r + 120, e.node->size);
            }
        }
        return sink(buf.data(), buf.size());
    }

    // Hands a stream's bytes on, checking it gives exactly what it announced, then pads to `unit`.
    bool copyStream(const Sink& sink, const OutNode& n, std::uint32_t unit) {
        std::uint64_t got = 0;
        const bool ok = n.write([&](const std::uint8_t* p, std::size_t len) {
            // Bytes beyond the announced size are held back, and too few fail below. Either would
            // shift all that follows away from the sectors already written in the tables.
            got += len;
            return got <= n.size && sink(p, len);
        });
        if (!ok || got != n.size) return false;
        // 100 bytes in units of 64 leave 36 in the last one and need 28 more; an exact multiple
        // needs none.
        const std::size_t pad = std::size_t((unit - n.size % unit) % unit);
        static const std::uint8_t zeros[4096] = {};
        return pad == 0 || sink(zeros, pad);
    }

    bool writeMini(const Sink& sink) {
        std::vector<std::uint32_t> next;
        next.reserve(std::size_t(miniSectors_));
        for (auto& e : entries_) {
            if (!e.mini) continue;
            const std::uint64_t n = ceilDiv(e.node->size, kMiniSize);
            // Numbers the mini sectors in the order layout() gave them out: a stream of 100 bytes
            // starting at 0 gets the entries 1 and end. The bytes copied below follow in the same
            // order.
            for (std::uint64_t i = 0; i < n; ++i) next.push_back(i + 1 < n ? std::uint32_t(e.start + i + 1) : kEndOfChain);
        }
        if (!writeTable(sink, miniFatSecs_, next.size(), [&](std::uint64_t k) { return next[k]; })) return false;
        for (auto& e : entries_)
            if (e.mini && !copyStream(sink, *e.node, kMiniSize)) return false;
        // Fills up the last sector of the mini stream: two mini sectors make 128 bytes, so 384
        // zeros follow.
        const std::size_t pad = std::size_t((kSsz - (miniSectors_ * kMiniSize) % kSsz) % kSsz);
        static const std::uint8_t zeros[512] = {};
        return pad == 0 || sink(zeros, pad);
    }

    bool writeBig(const Sink& sink) {
        for (auto& e : entries_)
            if (e.type == Image::kStream && e.node->size && !e.mini && !placed(e) && !copyStream(sink, *e.node, kSsz))
                return false;
        return true;
    }

    // An empty stream counts as not placed whatever its node says, as it takes no sectors.
    static bool placed(const FlatEntry& e) {
        return e.type == Image::kStream && e.node->size && e.node->placed != kNotPlaced;
    }

    static constexpr std::uint32_t kSsz = kSectorSize;
    std::vector<FlatEntry> entries_;
    std::uint64_t miniSectors_ = 0, miniFatSecs_ = 0, miniContainerSecs_ = 0, dirSecs_ = 0;
    std::uint64_t fatSecs_ = 0, difSecs_ = 0, totalSecs_ = 0;
    std::uint64_t dirStart_ = 0, miniFatStart_ = 0, miniContainerStart_ = 0;
    // Sectors at the front that this writer chains in the table but does not write; the body
    // handed to the sink starts after them.
    std::uint64_t reserved_ = 0;
};

} // namespace

// With nothing reserved, header and body follow one another in the same sink.
bool Write(const OutNode& root, const Sink& sink) { return Write(root, sink, 0, sink); }

bool Write(const OutNode& root, const Sink& sink, std::uint64_t reserved, const Sink& header) {
    CfbWriter w;
    // Bad or duplicate names and too deep a tree fail in flatten, before any output. A failure in
    // a stream or a sink comes later, when part of the file may already have gone out.
    return w.flatten(root) && w.write(sink, reserved, header);
}

} // namespace outside::ornil1::cfb
