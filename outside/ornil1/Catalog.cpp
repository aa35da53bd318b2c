#include "outside/ornil1/Catalog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "outside/ornil1/CompoundFile.h"
#include "platform/files/ReplacingFile.h"

namespace outside::ornil1 {

namespace {

// Each storage of the file holds this stream: the catalog's own record of the storage's entries,
// in the catalog's order, with what the format cannot say (simple names, long or case-sensitive
// names, versions, attributes, entry classes). The first character keeps it apart from any entry.
const std::u16string kIndexName = u"\u0003CatalogIndex";
constexpr std::uint32_t kIndexMagic = 0x4C54434F;  // "OCTL"
constexpr std::uint16_t kIndexFormat = 1;
constexpr int kMaxNesting = 256;

std::function<void(std::uint64_t)>& saveProgress() {
    static std::function<void(std::uint64_t)> fn;
    return fn;
}

// The bytes of an entry being read, where they already are (the entry's own bytes, or the file's
// when the stream lies in one piece), kept alive by their owner; opening copies nothing.
class SharedReadBuf : public iobuf {
public:
    SharedReadBuf(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size)
        : owner_(std::move(owner)), data_(data), size_(size) {}
    std::size_t getn(void* dst, std::size_t n) override {
        const std::size_t got = std::min<std::size_t>(n, size_ - pos_);
        if (got) std::memcpy(dst, data_ + pos_, got);
        pos_ += got;
        return got;
    }
    std::size_t putn(const void*, std::size_t) override { return 0; }
    std::uint64_t bytesLeft() const override { return size_ - pos_; }

private:
    std::shared_ptr<const void> owner_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t done = ::write(fd, p, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += done;
        n -= std::size_t(done);
    }
    return true;
}

// Reads exactly n bytes at `offset`; false at an error or a short file.
bool readAt(int fd, std::uint8_t* p, std::size_t n, std::uint64_t offset) {
    while (n) {
        const ssize_t done = ::pread(fd, p, n, off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= std::size_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

// Writes all n bytes at `offset`; false at an error.
bool writeAt(int fd, const std::uint8_t* p, std::size_t n, std::uint64_t offset) {
    while (n) {
        const ssize_t done = ::pwrite(fd, p, n, off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= std::size_t(done);
        offset += std::uint64_t(done);
    }
    return true;
}

// A written stream longer than this leaves memory for an unnamed file, written and read in pieces of
// kSpillPiece, so a large entry costs the same memory as a small one.
constexpr std::size_t kSpillAt = 1 << 20;
constexpr std::size_t kSpillPiece = 1 << 20;
// A piece of a spilled stream written this long or longer goes to the file without the buffer.
constexpr std::size_t kDirectPiece = 1 << 16;

} // namespace

// The bytes of a large written stream, from `offset` on in a file of their own (gone when the last holder
// closes it) or in the file the catalog's next save writes (`target` names that save).
struct SpilledBytes {
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t target = 0;
    SpilledBytes() = default;
    SpilledBytes(const SpilledBytes&) = delete;
    SpilledBytes& operator=(const SpilledBytes&) = delete;
    ~SpilledBytes() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the bytes to `sink` in pieces.
    bool copyTo(const cfb::Sink& sink) const {
        std::vector<std::uint8_t> piece(std::size_t(std::min<std::uint64_t>(kSpillPiece, size)));
        for (std::uint64_t at = 0; at < size;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(piece.size(), size - at));
            if (!readAt(fd, piece.data(), n, offset + at) || !sink(piece.data(), n)) return false;
            at += n;
        }
        return true;
    }
};

// The file a save of the catalog goes to, begun by the first entry that spills: each spilled entry's bytes are
// written there at once, in whole sectors past room for the header, and the save adds the rest of the container
// behind them rather than copying them.
struct SaveTarget {
    explicit SaveTarget(const std::string& path) : file(path) {}
    suite::files::ReplacingFile file;
    std::uint64_t id = 0;
};

namespace {

std::uint64_t nextSaveTarget() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Zeros to `fd`'s end up to a whole sector; the end after them, or -1.
off_t padToSector(int fd) {
    static const std::uint8_t zeros[cfb::kSectorSize] = {};
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return -1;
    const std::size_t pad = std::size_t((cfb::kSectorSize - std::uint64_t(end) % cfb::kSectorSize) % cfb::kSectorSize);
    return writeAll(fd, zeros, pad) ? end + off_t(pad) : -1;
}

// An unnamed file in `folder` (the catalog's own, so it lies on the same disk and is as private);
// null when none can be made.
std::shared_ptr<SpilledBytes> makeSpill(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Folders whose file system has no unnamed files: a named one, unlinked at once.
        std::string pattern = folder + "/.entry-bytes.XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) return nullptr;
    auto s = std::make_shared<SpilledBytes>();
    s->fd = fd;
    return s;
}

// Where a writer of an entry puts its bytes: memory, and past kSpillAt the place `spillPlace` gives, when
// there is one (a catalog in a memory buffer keeps everything in memory, as its result is).
class EntryWriteBuf : public iobuf {
public:
    explicit EntryWriteBuf(std::function<std::shared_ptr<SpilledBytes>()> spillPlace)
        : spillPlace_(std::move(spillPlace)) {}
    std::size_t getn(void*, std::size_t) override { return 0; }
    std::uint64_t bytesLeft() const override { return 0; }
    std::size_t putn(const void* src, std::size_t n) override {
        if (failed_) return 0;
        const auto* p = static_cast<const std::uint8_t*>(src);
        if (!spill_ && bytes_.size() + n > kSpillAt && spillPlace_) {
            spill_ = spillPlace_();
            spillPlace_ = nullptr;  // one try: without a file the bytes stay in memory, as they always could
        }
        if (spill_) {
            if (bytes_.size() + n > kSpillPiece && !flush()) return 0;
            // A piece as large as a program streams (64 KiB) goes to the file as it is, after what is held: copied
            // into the buffer first, a large entry's every byte was copied once more than a write of its own takes.
            if (n >= kDirectPiece) {
                if (!flush()) return 0;
                if (!writeAll(spill_->fd, p, n)) return fail();
                spill_->size += n;
                return n;
            }
        }
        bytes_.insert(bytes_.end(), p, p + n);
        return n;
    }
    // The bytes written, in memory or spilled; false when the file could not take them.
    bool finish() { return !failed_ && (!spill_ || flush()); }
    std::shared_ptr<const SpilledBytes> spilled() const { return spill_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    bool flush() {
        if (bytes_.empty()) return true;
        if (!writeAll(spill_->fd, bytes_.data(), bytes_.size())) return fail() != 0;
        spill_->size += bytes_.size();
        bytes_.clear();
        return true;
    }
    std::size_t fail() {
        failed_ = true;
        return 0;
    }
    std::function<std::shared_ptr<SpilledBytes>()> spillPlace_;
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<SpilledBytes> spill_;
    bool failed_ = false;
};

// Reading a spilled stream through a window of kSpillPiece bytes.
class SpilledReadBuf : public iobuf {
public:
    explicit SpilledReadBuf(std::shared_ptr<const SpilledBytes> bytes) : bytes_(std::move(bytes)) {}
    std::size_t getn(void* dst, std::size_t n) override {
        auto* out = static_cast<std::uint8_t*>(dst);
        std::size_t got = 0;
        while (got < n && pos_ < bytes_->size) {
            if (pos_ < winStart_ || pos_ >= winStart_ + window_.size()) {
                const std::size_t len = std::size_t(std::min<std::uint64_t>(kSpillPiece, bytes_->size - pos_));
                window_.resize(len);
                if (!readAt(bytes_->fd, window_.data(), len, bytes_->offset + pos_)) {
                    window_.clear();
                    return got;
                }
                winStart_ = pos_;
            }
            const std::size_t off = std::size_t(pos_ - winStart_);
            const std::size_t take = std::min(n - got, window_.size() - off);
            std::memcpy(out + got, window_.data() + off, take);
            got += take;
            pos_ += take;
        }
        return got;
    }
    std::size_t putn(const void*, std::size_t) override { return 0; }
    std::uint64_t bytesLeft() const override { return bytes_->size - pos_; }

private:
    std::shared_ptr<const SpilledBytes> bytes_;
    std::vector<std::uint8_t> window_;
    std::uint64_t winStart_ = 0;
    std::uint64_t pos_ = 0;
};

void writeName(writer& out, const EntryName& name) {
    if (name.isSimple()) {
        out << std::uint8_t(1);
        WriteSimpleName(out, name.simple());
    } else {
        out << std::uint8_t(0) << name.text();
    }
}

bool readName(reader& in, EntryName& name) {
    std::uint8_t kind = 0xFF;
    in >> kind;
    if (kind == 1) {
        name = EntryName(ReadSimpleName(in));
    } else if (kind == 0) {
        string text;
        in >> text;
        name = EntryName(text);
    } else {
        in.setstate(kStateFailed);
    }
    return in.good();
}

std::filesystem::path nativePath(const string& path) { return std::filesystem::path(path.u16()); }

std::u16string decimal(std::uint64_t n) {
    std::u16string s;
    do {
        s.insert(s.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}

// The registered class that stores entries of this dynamic type; null for the base classes.
const SpoolClass* classOf(const Entry& e) { return spool::Reg::FindByType(typeid(e)); }

// One entry's record in its storage's index.
struct IndexRecord {
    string physical;
    std::uint8_t kind = 1;  // 1 file, 2 directory
    EntryName name;
    std::uint8_t attr = 0;
    std::uint8_t flags = 0;
    std::int32_t version = 0;
    bool versioned = false;
    std::string className;
    std::vector<std::uint8_t> fields;
};


} // namespace

// ---- names and entries ----

string EntryName::display() const { return isSimple_ ? string(decimal(simple_)) : text_; }

std::u16string EntryName::key() const {
    if (isSimple_) return std::u16string(1, u'\u0001') + char16_t(simple_);
    return u'\u0002' + text_.u16();
}

Entry::~Entry() = default;
DirEntry::~DirEntry() = default;
FileEntry::~FileEntry() = default;

bool Entry::ren(const EntryName& name) {
    if (!catalog_ || !catalog_->canWrite()) return false;
    if (!parent_) return catalog_->setRootName(name);
    if (name == name_) return true;
    if (parent_->byName_.count(name.key())) return false;
    parent_->byName_.erase(name_.key());
    name_ = name;
    parent_->byName_[name_.key()] = this;
    catalog_->markChanged();
    return true;
}

void Entry::setAttr(unsigned char bits) {
    if (attr_ == bits) return;
    attr_ = bits;
    if (catalog_) catalog_->markChanged();
}

Entry* DirEntry::find(const EntryName& name, int kind) const {
    auto it = byName_.find(name.key());
    if (it == byName_.end()) return nullptr;
    Entry* e = it->second;
    const int k = e->isDir() ? Catalog::kDirs : Catalog::kFiles;
    return (kind & k) ? e : nullptr;
}

FileEntry* DirEntry::findFile(const EntryName& name) const {
    return static_cast<FileEntry*>(find(name, Catalog::kFiles));
}

DirEntry* DirEntry::findDir(const EntryName& name) const {
    return static_cast<DirEntry*>(find(name, Catalog::kDirs));
}

bool DirEntry::within(const DirEntry& other) const {
    for (const DirEntry* d = this; d; d = d->parent()) {
        if (d == &other) return true;
    }
    return false;
}

Entry* DirEntry::adopt(std::unique_ptr<Entry> e) {
    Entry* raw = e.get();
    raw->parent_ = this;
    raw->catalog_ = catalog();
    byName_[raw->name_.key()] = raw;
    children_.push_back(std::move(e));
    return raw;
}

std::unique_ptr<Entry> DirEntry::release(Entry* e) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == e; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Entry> owned = std::move(*it);
    children_.erase(it);
    byName_.erase(e->name_.key());
    return owned;
}

std::int32_t FileEntry::version() const { return catalog() ? catalog()->version() : defaultVersion(); }

std::uint64_t FileEntry::size() const {
    if (bytes_) return bytes_->size();
    if (spilled_) return spilled_->size;
    if (image_) return image_->node(node_).size;
    return 0;
}

namespace {

std::unique_ptr<Entry> baseEntry(bool dir, bool versioned) {
    if (dir) return std::make_unique<DirEntry>();
    if (versioned) return std::make_unique<FileEntry_v>();
    return std::make_unique<FileEntry>();
}

// An entry of the stored class when this process knows it, else of the base class keeping the
// stored class and fields as they were.
std::unique_ptr<Entry> makeEntry(const IndexRecord& r, std::int32_t catalogVersion, bool& kept) {
    std::unique_ptr<Entry> e;
    kept = !r.className.empty();
    if (const SpoolClass* cls = r.className.empty() ? nullptr : spool::Reg::Find(r.className)) {
        SpoolBase* obj = cls->create();
        auto* entry = dynamic_cast<Entry*>(obj);
        if (entry && entry->isDir() == (r.kind == 2)) {
            e.reset(entry);
            membuf buf(r.fields);
            reader in(buf, catalogVersion);
            cls->read(in, cls->cast(obj));
            kept = !in.good();
        } else {
            delete obj;
        }
    }
    if (!e) e = baseEntry(r.kind == 2, r.versioned);
    return e;
}

} // namespace

// ---- the catalog ----


struct Catalog::Open {
    // Records the fields that the entry classes hold for themselves.
    static void keep(Entry& e, const IndexRecord& r, bool kept) {
        e.name_ = r.name;
        e.attr_ = r.attr;
        if (kept) {
            e.keptClass_ = r.className;
            e.keptFields_ = r.fields;
        }
        if (auto* f = dynamic_cast<FileEntry*>(&e)) f->flags_ = r.flags;
        if (auto* v = dynamic_cast<FileEntry_v*>(&e)) v->setVersion(r.version);
    }

    static bool readRecord(reader& in, IndexRecord& r) {
        in >> r.physical >> r.kind;
        readName(in, r.name);
        std::uint8_t versioned = 0;
        in >> r.attr >> r.flags >> r.version >> versioned;
        r.versioned = versioned != 0;
        string cls;
        in >> cls;
        r.className = cls.get_str();
        const std::uint32_t n = ReadCOUNT(in, true);
        r.fields.resize(n);
        in.getln(r.fields.data(), n);
        if (r.kind != 1 && r.kind != 2) in.setstate(kStateFailed);
        return in.good();
    }

    static std::uint8_t typeOf(const cfb::Image& img, std::uint32_t node) { return img.node(node).type; }

    // Fills a directory from its storage: the entries its index lists, in that order, then any
    // entry another program added, by its name in the file.
    static bool loadDir(Catalog& cat, DirEntry& dir, std::uint32_t storage, reader* index, int depth) {
        if (depth > kMaxNesting) return false;
        const cfb::Image& img = *cat.image_;
        std::unordered_set<std::uint32_t> taken;
        if (index) {
            const std::uint32_t count = ReadCOUNT(*index, true);
            for (std::uint32_t i = 0; i < count && index->good(); ++i) {
                IndexRecord r;
                if (!readRecord(*index, r)) return false;
                const std::uint32_t node = img.child(storage, r.physical.u16());
                if (node == cfb::kNoEntry || taken.count(node)) return false;
                const bool isDir = typeOf(img, node) == cfb::Image::kStorage;
                if (isDir != (r.kind == 2) || dir.byName_.count(r.name.key())) return false;
                taken.insert(node);
                bool kept = false;
                std::unique_ptr<Entry> e = makeEntry(r, cat.version_, kept);
                keep(*e, r, kept);
                if (!attach(cat, dir, std::move(e), node, depth)) return false;
            }
            if (!index->good()) return false;
        }
        for (std::uint32_t node : img.node(storage).children) {
            if (taken.count(node) || img.node(node).name == kIndexName) continue;
            IndexRecord r;
            r.kind = typeOf(img, node) == cfb::Image::kStorage ? 2 : 1;
            r.name = EntryName(img.node(node).name);
            if (dir.byName_.count(r.name.key())) return false;
            std::unique_ptr<Entry> e = baseEntry(r.kind == 2, false);
            keep(*e, r, false);
            if (!attach(cat, dir, std::move(e), node, depth)) return false;
        }
        return true;
    }

    static bool attach(Catalog& cat, DirEntry& dir, std::unique_ptr<Entry> e, std::uint32_t node, int depth) {
        e->meta_ = cat.image_->node(node).meta;
        Entry* raw = dir.adopt(std::move(e));
        if (auto* f = dynamic_cast<FileEntry*>(raw)) {
            f->image_ = cat.image_;
            f->node_ = node;
            return true;
        }
        return loadStorage(cat, static_cast<DirEntry&>(*raw), node, depth + 1, false);
    }

    static bool loadStorage(Catalog& cat, DirEntry& dir, std::uint32_t storage, int depth, bool isRoot) {
        const cfb::Image& img = *cat.image_;
        const std::uint32_t idx = img.child(storage, kIndexName);
        if (idx == cfb::kNoEntry || img.node(idx).type != cfb::Image::kStream) {
            return loadDir(cat, dir, storage, nullptr, depth);
        }
        membuf buf(img.ReadStream(idx));
        reader in(buf, defaultVersion());
        std::uint32_t magic = 0;
        std::uint16_t format = 0;
        in >> magic >> format;
        if (!in.good() || magic != kIndexMagic || format != kIndexFormat) return false;
        if (isRoot) {
            std::uint8_t attr = 0;
            in >> cat.version_;
            readName(in, cat.rootName_);
            in >> attr;
            dir.attr_ = attr;
            if (!in.good()) return false;
        }
        return loadDir(cat, dir, storage, &in, depth);
    }

    // The physical name of each entry of a storage: its own name wherever the format can hold it
    // and no other entry took it first (the format compares names without case), so that a file
    // another program wrote keeps every name it gave; the rest get "~" and a number not in use.
    static std::vector<string> physicalNames(const DirEntry& dir) {
        std::unordered_set<std::u16string> used{cfb::NameKey(kIndexName)};
        std::vector<string> names(dir.count());
        std::vector<bool> named(dir.count(), false);
        for (std::size_t i = 0; i < dir.count(); ++i) {
            const std::u16string name = dir.at(i)->name().display().u16();
            if (cfb::NameValid(name) && used.insert(cfb::NameKey(name)).second) {
                names[i] = string(name);
                named[i] = true;
            }
        }
        std::uint32_t counter = 1;
        for (std::size_t i = 0; i < dir.count(); ++i) {
            while (!named[i]) {
                const std::u16string name = u"~" + decimal(counter++);
                if (used.insert(cfb::NameKey(name)).second) {
                    names[i] = string(name);
                    named[i] = true;
                }
            }
        }
        return names;
    }

    static void recordOf(writer& out, const Entry& e, const string& physical, std::int32_t version) {
        out << physical << std::uint8_t(e.isDir() ? 2 : 1);
        writeName(out, e.name());
        const auto* f = dynamic_cast<const FileEntry*>(&e);
        out << e.attr() << std::uint8_t(f ? f->flags() : 0) << (f && f->versioned() ? f->version() : 0)
            << std::uint8_t(f && f->versioned() ? 1 : 0);
        std::vector<std::uint8_t> fields;
        std::string cls;
        if (const SpoolClass* c = classOf(e)) {
            cls = c->Name();
            membuf buf;
            writer w(buf, version);
            c->write(w, c->cast(const_cast<SpoolBase*>(static_cast<const SpoolBase*>(&e))));
            fields = buf.take();
        } else if (!e.keptClass_.empty()) {
            cls = e.keptClass_;
            fields = e.keptFields_;
        }
        string clsText;
        clsText.set_str(cls);
        out << clsText;
        WriteCOUNT(out, std::uint32_t(fields.size()));
        out.putln(fields.data(), fields.size());
    }

    static cfb::OutNode fileNode(const Catalog& cat, const FileEntry& f, const string& physical) {
        cfb::OutNode n;
        n.name = physical.u16();
        n.size = f.size();
        n.meta = f.meta_;
        // Bytes spilled into the file this save writes stay where they are.
        if (f.spilled_ && cat.saving_ && f.spilled_->target == cat.saving_->id)
            n.placed = (f.spilled_->offset - cfb::kSectorSize) / cfb::kSectorSize;
        auto bytes = f.bytes_;
        auto spilled = f.spilled_;
        auto image = f.image_;
        const std::uint32_t node = f.node_;
        n.write = [bytes, spilled, image, node](const cfb::Sink& sink) {
            if (bytes) return bytes->empty() || sink(bytes->data(), bytes->size());
            if (spilled) return spilled->copyTo(sink);
            if (image) return image->CopyStream(node, sink);
            return true;
        };
        return n;
    }

    static cfb::OutNode bytesNode(const std::u16string& name, std::vector<std::uint8_t> data) {
        cfb::OutNode n;
        n.name = name;
        n.size = data.size();
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
        n.write = [bytes](const cfb::Sink& sink) { return bytes->empty() || sink(bytes->data(), bytes->size()); };
        return n;
    }

    static void buildStorage(const Catalog& cat, const DirEntry& dir, cfb::OutNode& out, bool isRoot) {
        membuf buf;
        writer index(buf, defaultVersion());
        index << kIndexMagic << kIndexFormat;
        if (isRoot) {
            index << cat.version_;
            writeName(index, cat.rootName_);
            index << dir.attr();
        }
        out.meta = dir.meta_;
        WriteCOUNT(index, std::uint32_t(dir.count()));
        const std::vector<string> physicalNames = Open::physicalNames(dir);
        for (std::size_t i = 0; i < dir.count(); ++i) {
            const Entry& e = *dir.at(i);
            const string& physical = physicalNames[i];
            recordOf(index, e, physical, cat.version_);
            if (e.isDir()) {
                cfb::OutNode sub;
                sub.name = physical.u16();
                sub.storage = true;
                buildStorage(cat, static_cast<const DirEntry&>(e), sub, false);
                out.children.push_back(std::move(sub));
            } else {
                out.children.push_back(fileNode(cat, static_cast<const FileEntry&>(e), physical));
            }
        }
        out.children.push_back(bytesNode(kIndexName, buf.take()));
    }

    // A copy of an entry's class and fields (not its place, not a directory's contents).
    static std::unique_ptr<Entry> clone(const Entry& e, std::int32_t version) {
        std::unique_ptr<Entry> c;
        if (const SpoolClass* cls = classOf(e)) {
            SpoolBase* obj = cls->create();
            if (auto* entry = dynamic_cast<Entry*>(obj)) {
                c.reset(entry);
                membuf buf;
                writer w(buf, version);
                cls->write(w, cls->cast(const_cast<SpoolBase*>(static_cast<const SpoolBase*>(&e))));
                buf.seek(0);
                reader r(buf, version);
                cls->read(r, cls->cast(obj));
            } else {
                delete obj;
            }
        }
        const auto* f = dynamic_cast<const FileEntry*>(&e);
        if (!c) {
            c = baseEntry(e.isDir(), f && f->versioned());
            c->keptClass_ = e.keptClass_;
            c->keptFields_ = e.keptFields_;
        }
        c->name_ = e.name_;
        c->attr_ = e.attr_;
        c->meta_ = e.meta_;
        if (auto* cf = dynamic_cast<FileEntry*>(c.get()); cf && f) {
            cf->flags_ = f->flags_;
            cf->bytes_ = f->bytes_;  // bytes are replaced whole, never changed in place: sharing is safe
            cf->spilled_ = f->spilled_;
            cf->image_ = f->image_;
            cf->node_ = f->node_;
        }
        if (auto* cv = dynamic_cast<FileEntry_v*>(c.get()); cv && f) cv->setVersion(f->version());
        return c;
    }
};

Catalog::Catalog() = default;

Catalog::Catalog(const string& path, int mode, const EntryName& rootName) { open(path, mode, rootName); }

Catalog::Catalog(membuf& buffer, int mode, const EntryName& rootName) { open(buffer, mode, rootName); }

Catalog::~Catalog() { closeCatalog(); }

void Catalog::release() {
    stream_.reset();
    streamEntry_ = nullptr;
    current_ = nullptr;
    root_.reset();
    image_.reset();
    changed_ = false;
    writeLock_.reset();
    saving_.reset();
}

void Catalog::startEmpty(const EntryName& rootName) {
    root_ = std::make_unique<DirEntry>();
    root_->catalog_ = this;
    current_ = root_.get();
    rootName_ = rootName;
    version_ = defaultVersion();
    changed_ = true;  // a new catalog is written even when nothing goes into it
}

bool Catalog::openImage(const std::function<std::shared_ptr<const cfb::Image>()>& parse, std::uint64_t length,
                        bool exists, int mode, const EntryName& rootName) {
    mode_ = mode;
    state_ = 0;
    storeVersion_ = std::numeric_limits<std::int32_t>::max();
    fileLength_ = length;
    // An empty file counts as absent: a unique temporary name is reserved by an empty file.
    const bool readIt = (mode & 3) != kCreate && exists && length > 0;
    if (!readIt) {
        if ((mode & 3) == kRead) {
            state_ = exists ? kStateFailed : kStateOpenFailed;
            return false;
        }
        startEmpty(rootName);
        return true;
    }
    image_ = parse();
    if (!image_ || !load(image_)) {
        release();
        state_ = kStateFailed;
        return false;
    }
    if (version_ > defaultVersion()) state_ |= kStateNewerVersion;
    return true;
}

bool Catalog::load(const std::shared_ptr<const cfb::Image>&) {
    root_ = std::make_unique<DirEntry>();
    root_->catalog_ = this;
    current_ = root_.get();
    rootName_ = EntryName();
    version_ = defaultVersion();
    root_->meta_ = image_->node(0).meta;
    return Open::loadStorage(*this, *root_, 0, 0, true);
}

bool Catalog::open(const string& path, int mode, const EntryName& rootName) {
    const bool ok = openPath(path, mode, rootName);
    if (!isOpen()) state_ |= kStateNotOpen;
    return ok;
}

bool Catalog::openPath(const string& path, int mode, const EntryName& rootName) {
    closeCatalog();
    path_ = path;
    buffer_ = nullptr;
    mode_ = mode;
    const std::filesystem::path p = nativePath(path);
    const std::string native = p.string();
    struct stat st {};
    bool exists = ::stat(native.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        state_ = kStateOpenFailed;
        return false;
    }
    if ((mode & 3) >= kCreate) {
        const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
        if (::access(folder.c_str(), W_OK) != 0 || (exists && ::access(native.c_str(), W_OK) != 0)) {
            state_ = kStateReadOnly | kStateOpenFailed;
            return false;
        }
        // Taken before the file is read: what this catalog saves is then built on the file as the last writer
        // left it, which may have replaced the file while this one waited.
        writeLock_ = std::make_shared<suite::files::WriteLock>(native);
        if (!writeLock_->held()) {
            writeLock_.reset();
            state_ = kStateOpenFailed;
            return false;
        }
        exists = ::stat(native.c_str(), &st) == 0;
    }
    existed_ = exists;
    if (exists && (mode & 3) != kCreate && ::access(native.c_str(), R_OK) != 0) {
        state_ = kStateOpenFailed | (errno == EACCES ? std::uint32_t(kStateReadOnly) : 0u);
        writeLock_.reset();
        return false;
    }
    return openImage([&] {
        std::string error;
        return cfb::Image::ParseFile(native, error);
    }, exists ? std::uint64_t(st.st_size) : 0, exists, mode, rootName);
}

bool Catalog::open(membuf& buffer, int mode, const EntryName& rootName) {
    closeCatalog();
    path_ = string();
    buffer_ = &buffer;
    existed_ = buffer.size() > 0;
    const bool ok = openImage([&] {
        std::string error;
        return cfb::Image::Parse(buffer.bytes(), error);
    }, buffer.size(), existed_, mode, rootName);
    if (!isOpen()) state_ |= kStateNotOpen;
    return ok;
}

int Catalog::modeError() const {
    if (good()) return 0;
    if (state_ & kStateReadOnly) return 4;
    if (state_ & kStateNewerVersion) return 5;
    if (!isOpen()) {
        if (state_ & kStateOpenFailed) return 2;
        if (state_ & kStateFailed) return 3;
        return 1;
    }
    return 3;
}

void Catalog::setVersion(std::int32_t v) {
    if (!canWrite() || v == version_) return;
    version_ = v;
    storeVersion_ = v;
    markChanged();
}

bool Catalog::setRootName(const EntryName& name) {
    if (!canWrite()) return false;
    rootName_ = name;
    markChanged();
    return true;
}

bool Catalog::canWrite() { return writable(); }

bool Catalog::cd(DirEntry* dir) {
    if (!dir || !dir->mine(*this)) return false;
    current_ = dir;
    return true;
}

DirEntry* Catalog::cd(const EntryName& name) {
    DirEntry* d = current_ ? current_->findDir(name) : nullptr;
    if (d) current_ = d;
    return d;
}

DirEntry* Catalog::md(const EntryName& name, unsigned char attr, DirEntryFactory factory, const Entry* like) {
    if (!canWrite() || !current_ || current_->find(name)) return nullptr;
    std::unique_ptr<DirEntry> d(factory ? factory(name, *current_, attr, like) : new DirEntry(name));
    if (!d) return nullptr;
    d->name_ = name;
    d->attr_ = attr;
    markChanged();
    return static_cast<DirEntry*>(current_->adopt(std::move(d)));
}

bool Catalog::up() {
    if (!current_ || !current_->parent()) return false;
    current_ = current_->parent();
    return true;
}

FileEntry* Catalog::create(const EntryName& name, unsigned char flags, std::int32_t version,
                           FileEntryFactory factory, const Entry* like) {
    if (!canWrite() || !current_ || current_->find(name)) return nullptr;
    std::unique_ptr<FileEntry> f(factory ? factory(name, *current_, flags, version, like)
                                         : new FileEntry_v(name, flags, version));
    if (!f) return nullptr;
    f->name_ = name;
    f->bytes_ = std::make_shared<std::vector<std::uint8_t>>();
    markChanged();
    return static_cast<FileEntry*>(current_->adopt(std::move(f)));
}

FileEntry* Catalog::file(const EntryName& name) const { return current_ ? current_->findFile(name) : nullptr; }

DirEntry* Catalog::dir(const EntryName& name) const { return current_ ? current_->findDir(name) : nullptr; }

Entry* Catalog::find(const EntryName& name, int kind) const { return current_ ? current_->find(name, kind) : nullptr; }

bool Catalog::del(Entry* entry) {
    if (!canWrite() || !entry || entry->catalog() != this || !entry->parent()) return false;
    if (streamEntry_) {
        const bool inside = streamEntry_ == entry ||
                            (entry->isDir() && streamEntry_->parent()->within(static_cast<DirEntry&>(*entry)));
        if (inside) close();
    }
    if (entry->isDir() && current_->within(static_cast<DirEntry&>(*entry))) current_ = entry->parent();
    markChanged();
    return entry->parent()->release(entry) != nullptr;
}

bool Catalog::del(const EntryName& name, unsigned flags) {
    const int kind = (flags & 3) ? int(flags & 3) : kAny;
    return del(find(name, kind));
}

reader* Catalog::openr(const EntryName& name, unsigned flags) {
    return openr(current_ ? current_->findFile(name) : nullptr, flags);
}

reader* Catalog::openr(FileEntry* entry, unsigned) {
    close();
    if (!good() || !entry || entry->catalog() != this) return nullptr;
    std::unique_ptr<iobuf> buf;
    const std::uint8_t* inFile = entry->image_ ? entry->image_->Contiguous(entry->node_) : nullptr;
    if (entry->bytes_) {
        buf = std::make_unique<SharedReadBuf>(entry->bytes_, entry->bytes_->data(), entry->bytes_->size());
    } else if (entry->spilled_) {
        buf = std::make_unique<SpilledReadBuf>(entry->spilled_);
    } else if (inFile) {
        buf = std::make_unique<SharedReadBuf>(entry->image_, inFile, std::size_t(entry->size()));
    } else {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
            entry->image_ ? entry->image_->ReadStream(entry->node_) : std::vector<std::uint8_t>());
        buf = std::make_unique<SharedReadBuf>(bytes, bytes->data(), bytes->size());
    }
    auto r = std::make_unique<reader>(std::move(buf), entry->version());
    if (entry->version() > defaultVersion()) r->setstate(kStateNewerVersion);
    reader* raw = r.get();
    stream_ = std::move(r);
    streamEntry_ = nullptr;
    return raw;
}

std::shared_ptr<SpilledBytes> Catalog::spillPlace() {
    if (!saving_) {
        auto target = std::make_shared<SaveTarget>(nativePath(path_).string());
        static const std::uint8_t header[cfb::kSectorSize] = {};
        target->id = nextSaveTarget();
        if (target->file.write(header, sizeof header)) saving_ = std::move(target);
    }
    if (saving_ && saving_->file.good()) {
        // A descriptor of its own, so the bytes stay readable whatever becomes of the save.
        auto s = std::make_shared<SpilledBytes>();
        s->fd = ::fcntl(saving_->file.descriptor(), F_DUPFD_CLOEXEC, 0);
        const off_t start = s->fd >= 0 ? padToSector(s->fd) : -1;
        if (start >= 0) {
            s->offset = std::uint64_t(start);
            s->target = saving_->id;
            return s;
        }
    }
    const std::filesystem::path p = nativePath(path_);
    return makeSpill(p.has_parent_path() ? p.parent_path().string() : std::string("."));
}

writer* Catalog::openw(FileEntry* entry, unsigned) {
    close();
    if (!canWrite() || !entry || entry->catalog() != this) return nullptr;
    std::function<std::shared_ptr<SpilledBytes>()> spill;
    if (!buffer_) spill = [this] { return spillPlace(); };
    auto w = std::make_unique<writer>(std::make_unique<EntryWriteBuf>(std::move(spill)), entry->version());
    if (entry->version() > storeVersion_) w->setstate(kStateNotStorable);
    writer* raw = w.get();
    stream_ = std::move(w);
    streamEntry_ = entry;
    return raw;
}

writer* Catalog::openw(const EntryName& name, unsigned flags) {
    return openw(current_ ? current_->findFile(name) : nullptr, flags);
}

void Catalog::close() {
    if (stream_) lastStreamState_ = stream_->rdstate();
    if (stream_ && streamEntry_) {
        auto& buf = static_cast<EntryWriteBuf&>(stream_->buf());
        if (buf.finish()) {
            if (auto spilled = buf.spilled()) {
                streamEntry_->spilled_ = std::move(spilled);
                streamEntry_->bytes_.reset();
            } else {
                streamEntry_->bytes_ = std::make_shared<std::vector<std::uint8_t>>(buf.take());
                streamEntry_->spilled_.reset();
            }
            streamEntry_->image_.reset();
            markChanged();
        } else {
            // The disk refused the bytes: the entry keeps what it held, and the stream says it failed.
            lastStreamState_ |= kStateFailed;
        }
    }
    stream_.reset();
    streamEntry_ = nullptr;
}

bool Catalog::save() {
    cfb::OutNode top;
    top.storage = true;
    Open::buildStorage(*this, *root_, top, true);
    if (buffer_) {
        std::vector<std::uint8_t> out;
        if (!cfb::Write(top, [&](const std::uint8_t* p, std::size_t n) {
                out.insert(out.end(), p, p + n);
                return true;
            }))
            return false;
        fileLength_ = out.size();
        *buffer_ = membuf(std::move(out));
        return true;
    }
    return saveToFile(top);
}

namespace {

// The sectors of the streams placed in the file being written, and clears the placement of all when `clear`.
// Bytes two entries share (one copied from the other) stay placed for the first only; the second gets a copy.
std::uint64_t placedSectors(cfb::OutNode& node, bool clear, std::unordered_set<std::uint64_t>& seen) {
    std::uint64_t sectors = 0;
    if (node.placed != cfb::kNotPlaced) {
        if (clear || !seen.insert(node.placed).second) node.placed = cfb::kNotPlaced;
        else sectors += (node.size + cfb::kSectorSize - 1) / cfb::kSectorSize;
    }
    for (auto& child : node.children) sectors += placedSectors(child, clear, seen);
    return sectors;
}

std::uint64_t placedSectors(cfb::OutNode& node, bool clear) {
    std::unordered_set<std::uint64_t> seen;
    return placedSectors(node, clear, seen);
}

} // namespace

// The catalog goes to a temporary file in the same folder, which is synced and then renamed over
// the file: a save that fails or is killed half-way leaves the previous file as it was. Entries that spilled
// into that file already lie in it: the rest of the container goes behind them, its header in front. When
// more than a piece of it is left over (entries written again, a write that failed) the save starts anew.
bool Catalog::saveToFile(cfb::OutNode& top) {
    std::shared_ptr<SaveTarget> target = std::move(saving_);
    const int fd = target && target->file.good() ? target->file.descriptor() : -1;
    const off_t reservedEnd = fd >= 0 ? padToSector(fd) : -1;
    std::uint64_t reserved = 0;
    if (reservedEnd >= off_t(cfb::kSectorSize) && ::lseek(fd, reservedEnd, SEEK_SET) == reservedEnd) {
        reserved = std::uint64_t(reservedEnd) / cfb::kSectorSize - 1;
        if ((reserved - placedSectors(top, false)) * cfb::kSectorSize > kSpillPiece) reserved = 0;
    }
    if (reserved == 0) {
        placedSectors(top, true);
        target = std::make_shared<SaveTarget>(nativePath(path_).string());
    }
    suite::files::ReplacingFile& file = target->file;
    const std::uint64_t before = reserved ? std::uint64_t(reservedEnd) - file.written() : 0;
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::uint8_t> buf;
    buf.reserve(kChunk);
    const auto report = [&] {
        if (saveProgress()) saveProgress()(before + file.written());
    };
    auto flush = [&]() {
        if (!file.write(buf.data(), buf.size())) return false;
        buf.clear();
        report();
        return true;
    };
    const cfb::Sink sink = [&](const std::uint8_t* data, std::size_t n) {
        if (buf.size() + n > kChunk && !flush()) return false;
        if (n >= kChunk) {
            if (!file.write(data, n)) return false;
            report();
            return true;
        }
        buf.insert(buf.end(), data, data + n);
        return true;
    };
    // The header of a file whose front is taken goes in its place at offset 0.
    const cfb::Sink header = [&](const std::uint8_t* data, std::size_t n) {
        return reserved ? writeAt(file.descriptor(), data, n, 0) : sink(data, n);
    };
    const bool ok = cfb::Write(top, sink, reserved, header);
    if (!ok || !flush()) return false;
    const std::uint64_t length = before + file.written();
    if (!file.commit()) return false;
    fileLength_ = length;
    return true;
}

bool Catalog::commit() {
    close();
    if (!isOpen()) return false;
    if (!writable() || !changed_) return good();
    if (!save()) {
        state_ |= kStateFailed;
        return false;
    }
    changed_ = false;
    existed_ = true;
    return true;
}

void Catalog::discard() {
    close();
    const bool wasOpen = isOpen();
    release();
    if (wasOpen || !(state_ & kStateFailMask)) state_ = kStateNotOpen;
}

bool Catalog::closeCatalog() {
    // Only what was changed can be lost: a catalog opened for reading, or one with nothing to save, closes
    // cleanly whatever its state.
    bool ok = true;
    if (isOpen() && (mode_ & 3) >= kCreate && changed_) ok = commit();
    const bool wasOpen = isOpen();
    release();
    if (wasOpen || !(state_ & kStateFailMask)) state_ = kStateNotOpen;
    return ok;
}

std::uint32_t Catalog::DOSFileLen() const {
    return std::uint32_t(std::min<std::uint64_t>(fileLength_, std::numeric_limits<std::uint32_t>::max()));
}

void Catalog::SetSaveProgress(std::function<void(std::uint64_t)> progress) { saveProgress() = std::move(progress); }

// ---- copying ----

bool Catalog::doesItLike(const Entry&) const { return true; }

Catalog::MCError Catalog::WorkCopyTo(Entry& entry, Catalog& target, DirEntry& targetDir, bool move) {
    if (entry.isDir()) return WorkCopyDirTo(target, static_cast<DirEntry&>(entry), targetDir, move);
    return WorkCopyFileTo(static_cast<FileEntry&>(entry), target, targetDir, move);
}

Catalog::MCError Catalog::WorkCopyFileTo(FileEntry& entry, Catalog& target, DirEntry& targetDir, bool move) {
    if (!target.writable()) return mcNotWritable;
    if (!targetDir.mine(target)) return mcNoTargetEntry;
    if (Entry* old = targetDir.find(entry.name())) {
        if (old == &entry) return mcOk;
        target.del(old);
    }
    targetDir.adopt(Open::clone(entry, version_));
    target.markChanged();
    if (move) del(&entry);
    return mcOk;
}

Catalog::MCError Catalog::WorkCopyDirTo(Catalog& target, DirEntry& source, DirEntry& targetParent, bool move) {
    if (!target.writable()) return mcNotWritable;
    if (!targetParent.mine(target)) return mcMakeDir;
    DirEntry* dir = targetParent.findDir(source.name());
    if (dir) {
        dir->setAttr(dir->attr() | source.attr());
    } else {
        if (Entry* file = targetParent.find(source.name())) target.del(file);
        dir = static_cast<DirEntry*>(targetParent.adopt(Open::clone(source, version_)));
        target.markChanged();
    }
    // A snapshot: a move deletes entries of the source as it goes.
    std::vector<Entry*> items;
    for (std::size_t i = 0; i < source.count(); ++i) items.push_back(source.at(i));
    for (Entry* e : items) {
        if (!doesItLike(*e)) continue;
        if (MCError r = WorkCopyTo(*e, target, *dir, move); r != mcOk) return r;
    }
    if (move) del(&source);
    return mcOk;
}

Catalog::MCError Catalog::CopyTo(Entry& source, DirEntry& targetDir, bool move) {
    Catalog* src = source.catalog();
    Catalog* tgt = targetDir.catalog();
    if (!src || !src->good()) return mcNotOpen;
    if (!tgt || !tgt->writable()) return mcNotWritable;
    if (source.isDir() && targetDir.within(static_cast<DirEntry&>(source))) return mcIntoItself;
    src->close();
    tgt->close();
    if (&source != src->root()) return src->doesItLike(source) ? src->WorkCopyTo(source, *tgt, targetDir, move) : mcOk;
    // The root's contents go into the target directory itself.
    tgt->root_->setAttr(tgt->root_->attr() | source.attr());
    std::vector<Entry*> items;
    for (std::size_t i = 0; i < src->root_->count(); ++i) items.push_back(src->root_->at(i));
    for (Entry* e : items) {
        if (!src->doesItLike(*e)) continue;
        if (MCError r = src->WorkCopyTo(*e, *tgt, targetDir, move); r != mcOk) return r;
    }
    return mcOk;
}

// ---- iterators ----

EntryIterator::EntryIterator(const DirEntry& dir, int kind, const EntryName* name, unsigned char attrMask)
    : dir_(dir), kind_(kind), byName_(name != nullptr), name_(name ? *name : EntryName()), mask_(attrMask) {}

Entry* EntryIterator::next() {
    // The entry returned last may have been deleted or moved since: carry on after where it was.
    if (last_ && index_ > 0 && dir_.at(index_ - 1) != last_) {
        std::size_t i = 0;
        while (i < dir_.count() && dir_.at(i) != last_) ++i;
        index_ = i < dir_.count() ? i + 1 : index_ - 1;
    }
    while (index_ < dir_.count()) {
        Entry* e = dir_.at(index_++);
        if (!(kind_ & (e->isDir() ? Catalog::kDirs : Catalog::kFiles))) continue;
        if (byName_ && !(e->name() == name_)) continue;
        if ((e->attr() & mask_) != mask_) continue;
        last_ = e;
        return e;
    }
    last_ = nullptr;
    return nullptr;
}

} // namespace outside::ornil1
