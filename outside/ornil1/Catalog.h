#pragma once
// Compound container files: a tree of directories and file entries in one file, each file entry a
// stream with its own format version. The file is a standard compound file (see README.md for how
// names, versions and attributes are kept in it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/ornil1/CompoundFile.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"
#include "platform/files/WriteLock.h"

namespace outside::ornil1 {

namespace cfb {
class Image;
struct OutNode;
}

class Catalog;
class DirEntry;
struct SpilledBytes;
struct SaveTarget;
class FileEntry;

// The name of an entry or of a root: a 16-bit simple name or a text. Texts compare exactly (case
// counts); a simple name never equals a text, not even one of its digits.
class EntryName {
public:
    EntryName() = default;
    template <std::integral I>
    EntryName(I simple) : simple_(std::uint16_t(simple)), isSimple_(true) {}
    EntryName(const char16_t* text) : text_(text ? text : u"") {}
    EntryName(const string& text) : text_(text) {}
    EntryName(std::u16string text) : text_(std::move(text)) {}

    bool isSimple() const { return isSimple_; }
    std::uint16_t simple() const { return simple_; }
    const string& text() const { return text_; }
    // The text, or the simple name in decimal.
    string display() const;
    // Unique within one directory: tells simple names and texts apart.
    std::u16string key() const;
    friend bool operator==(const EntryName& a, const EntryName& b) {
        return a.isSimple_ == b.isSimple_ && (a.isSimple_ ? a.simple_ == b.simple_ : a.text_ == b.text_);
    }

private:
    string text_;
    std::uint16_t simple_ = 0;
    bool isSimple_ = false;
};

// An entry of a catalog. Entries belong to their directory; the catalog deletes them.
class Entry : public virtual SpoolBase {
public:
    ~Entry() override;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    const EntryName& name() const { return name_; }
    // False when the catalog is not writable or the parent holds another entry of that name.
    bool ren(const EntryName& name);
    // Bits the callers give meaning to; kept in the file.
    unsigned char attr() const { return attr_; }
    void setAttr(unsigned char bits);
    virtual bool isDir() const = 0;
    bool isFile() const { return !isDir(); }
    DirEntry* parent() const { return parent_; }
    Catalog* catalog() const { return catalog_; }

    // The fields of the entry classes themselves (name, attributes, version) are kept by the
    // catalog; a derived class writes its own fields after calling its base's Write.
    static void Read(reader&, Entry*) {}
    static void Write(writer&, const Entry*) {}

protected:
    Entry() = default;
    explicit Entry(const EntryName& name) : name_(name) {}

private:
    friend class Catalog;
    friend class DirEntry;
    EntryName name_;
    unsigned char attr_ = 0;
    DirEntry* parent_ = nullptr;
    Catalog* catalog_ = nullptr;
    // A derived class that this process does not know: its stored name and fields are kept as
    // they were so that rewriting the catalog loses nothing.
    std::string keptClass_;
    std::vector<std::uint8_t> keptFields_;
    // Class id, state bits and times of the file's directory entry, kept for the programs that read them.
    cfb::EntryMeta meta_;
};

class DirEntry : public Entry {
public:
    DirEntry() = default;
    explicit DirEntry(SpoolReading) {}
    explicit DirEntry(const EntryName& name) : Entry(name) {}
    ~DirEntry() override;

    bool isDir() const override { return true; }
    // The directory is one of that catalog's own (not of another open catalog).
    bool mine(const Catalog& catalog) const { return this->catalog() == &catalog; }
    std::size_t count() const { return children_.size(); }
    Entry* at(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // The entry of that name; `kind` 1 files, 2 directories, 3 either.
    Entry* find(const EntryName& name, int kind = 3) const;
    FileEntry* findFile(const EntryName& name) const;
    DirEntry* findDir(const EntryName& name) const;
    // This directory is `other` or lies inside it.
    bool within(const DirEntry& other) const;

    static void Read(reader& in, DirEntry* e) { Entry::Read(in, e); }
    static void Write(writer& out, const DirEntry* e) { Entry::Write(out, e); }

private:
    friend class Catalog;
    friend class Entry;
    Entry* adopt(std::unique_ptr<Entry> e);
    std::unique_ptr<Entry> release(Entry* e);
    std::vector<std::unique_ptr<Entry>> children_;
    std::unordered_map<std::u16string, Entry*> byName_;
};

class FileEntry : public Entry {
public:
    FileEntry() = default;
    explicit FileEntry(SpoolReading) {}
    explicit FileEntry(const EntryName& name, unsigned char flags = 0) : Entry(name), flags_(flags) {}
    ~FileEntry() override;

    bool isDir() const override { return false; }
    // The format version of the entry's stream: its own for a versioned entry, else the catalog's.
    virtual std::int32_t version() const;
    virtual bool versioned() const { return false; }
    // The file-entry byte given at creation.
    unsigned char flags() const { return flags_; }
    // Bytes in the entry's stream.
    std::uint64_t size() const;

    static void Read(reader& in, FileEntry* e) { Entry::Read(in, e); }
    static void Write(writer& out, const FileEntry* e) { Entry::Write(out, e); }

private:
    friend class Catalog;
    unsigned char flags_ = 0;
    // The stream: bytes held here once written or read, or a large written stream kept in an unnamed
    // file beside the catalog, else a stream of the file the catalog was opened on.
    std::shared_ptr<std::vector<std::uint8_t>> bytes_;
    std::shared_ptr<const SpilledBytes> spilled_;
    std::shared_ptr<const cfb::Image> image_;
    std::uint32_t node_ = 0xFFFFFFFFu;
};

// A file entry with its own stream version.
class FileEntry_v : public FileEntry {
public:
    FileEntry_v() = default;
    explicit FileEntry_v(SpoolReading) {}
    FileEntry_v(const EntryName& name, unsigned char flags, std::int32_t version)
        : FileEntry(name, flags), version_(version) {}

    std::int32_t version() const override { return version_; }
    bool versioned() const override { return true; }
    void setVersion(std::int32_t v) { version_ = v; }

    static void Read(reader& in, FileEntry_v* e) { FileEntry::Read(in, e); }
    static void Write(writer& out, const FileEntry_v* e) { FileEntry::Write(out, e); }

private:
    std::int32_t version_ = 0;
};

// Makers of entries of a derived class, passed to create and md: a new entry of that name (not yet
// in any directory). `like` is an entry being copied, or null.
using FileEntryFactory = FileEntry* (*)(const EntryName& name, const DirEntry& dir, unsigned char flags,
                                        std::int32_t version, const Entry* like);
using DirEntryFactory = DirEntry* (*)(const EntryName& name, const DirEntry& dir, unsigned char attr,
                                      const Entry* like);

class Catalog {
public:
    // Results of copying; 0 is success. The values callers and derived catalogs return.
    enum MCError : int {
        mcOk = 0,
        mcNoSource = 1,         // no entry to read
        mcWrongTarget = 2,      // the target cannot take entries of this kind
        mcNotWritable = 3,      // the target catalog is not open for writing
        mcIntoItself = 4,       // a directory copied into itself or one of its own directories
        mcNotOpen = 5,          // the source catalog is not usable
        mcMakeDir = 9,          // a directory could not be made in the target
        mcEnterDir = 10,        // a directory made could not be entered or is not the target's
        mcNoTargetEntry = 11,   // no entry to write, or no room for one
        mcBadReadBefore = 12,   // the source stream was bad before reading
        mcBadWriteBefore = 13,  // the target stream was bad before writing
        mcBadReadAfter = 14,    // the source stream went bad while reading
        mcBadWriteAfter = 15,   // the target stream went bad while writing
    };

    // Open modes. The low two bits decide: 1 read, 2 create anew, 3 read and write (an absent file is
    // created). 19 is read and write as well; 65 reads, its extra flag changing nothing here.
    enum Mode : int { kRead = 1, kCreate = 2, kReadWrite = 3, kWrite = 19, kReadExtra = 65 };

    // Kinds for finding and iterating.
    enum Kind : int { kFiles = 1, kDirs = 2, kAny = 3 };

    Catalog();
    Catalog(const string& path, int mode, const EntryName& rootName = EntryName());
    // On a memory buffer: its bytes are the container (empty for a new one); a writable catalog puts
    // the whole container back into the buffer when it is closed.
    Catalog(membuf& buffer, int mode, const EntryName& rootName = EntryName());
    virtual ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    bool open(const string& path, int mode, const EntryName& rootName = EntryName());
    bool open(membuf& buffer, int mode, const EntryName& rootName = EntryName());

    // Usable: open and sound. The state word has the stream state bits: a catalog that is not open
    // has bit 20 (alone after a close, which is no failure by itself), and a failed open also the
    // reason: 19 could not be opened, 21 read-only or denied, 8 bad structure (19 clear), 18
    // written by a newer version.
    bool good() const { return isOpen() && (state_ & kStateFailMask) == 0; }
    bool isOpen() const { return root_ != nullptr; }
    std::uint32_t rdstate() const { return state_; }
    int mode() const { return mode_; }
    // 0 when usable; else 1 not open, 2 could not be opened, 3 bad structure, 4 read-only or denied,
    // 5 written by a newer version.
    int modeError() const;
    bool writable() const { return good() && (mode_ & 3) >= 2; }
    bool IsInMemory() const { return buffer_ != nullptr; }
    const string& path() const { return path_; }
    // A catalog opened for writing on a file holds the file's write lock from the open (before the file is
    // read) until it is closed, so that writers of one file take turns; a writer that does not get its turn
    // within the lock's wait limit fails to open (state bit 19). Whoever must keep other writers out a while
    // longer (a rewrite that puts another file in this one's place) shares the lock. Null otherwise.
    const std::shared_ptr<suite::files::WriteLock>& writeLock() const { return writeLock_; }

    // The format version of the catalog: entries without their own version are read and written at it.
    std::int32_t version() const { return version_; }
    // Storing for an earlier version: entries of a newer version then cannot be written.
    void setVersion(std::int32_t v);
    // The root's name says what kind of file the catalog is.
    const EntryName& rootName() const { return rootName_; }
    bool setRootName(const EntryName& name);

    DirEntry* root() const { return root_.get(); }
    DirEntry* current() const { return current_; }
    void SetRoot() { current_ = root_.get(); }
    // Makes a directory of this catalog current.
    bool cd(DirEntry* dir);
    // A number is a simple name (not a null pointer), here and in del, openr and openw.
    template <std::integral I>
    DirEntry* cd(I simple) { return cd(EntryName(simple)); }
    // The subdirectory of the current directory with that name becomes current; null when absent.
    DirEntry* cd(const EntryName& name);
    // A new directory in the current one (which stays current); null when the catalog is not
    // writable or an entry of that name exists.
    DirEntry* md(const EntryName& name, unsigned char attr = 0, DirEntryFactory factory = nullptr,
                 const Entry* like = nullptr);
    // The parent becomes current; false at the root.
    bool up();
    // A new file entry in the current directory, of the given version (a versioned entry); null
    // when the catalog is not writable, an entry of that name exists, or the version is newer than
    // the one the catalog is stored for (state bit 22).
    FileEntry* create(const EntryName& name, unsigned char flags, std::int32_t version,
                      FileEntryFactory factory = nullptr, const Entry* like = nullptr);
    Entry* find(const EntryName& name, int kind = kAny) const;
    // The file entry or directory of that name in the current directory; a derived catalog may
    // look further.
    virtual FileEntry* file(const EntryName& name) const;
    virtual DirEntry* dir(const EntryName& name) const;
    // Deletes an entry of this catalog, a directory with everything in it. When the current
    // directory goes with it, its parent becomes current. The root is never deleted.
    bool del(Entry* entry);
    // The entry of that name in the current directory; `flags` bit 0 takes files, bit 1
    // directories (neither: both).
    bool del(const EntryName& name, unsigned flags = 0);
    template <std::integral I>
    bool del(I simple, unsigned flags = 0) { return del(EntryName(simple), flags); }

    // The entry's stream. The catalog owns it and closes it at the next open or close(); null
    // when there is no such file entry, or for writing when the catalog is not writable. A reader
    // of an entry written by a newer version has state bit 18.
    reader* openr(const EntryName& name, unsigned flags = 0);
    reader* openr(FileEntry* entry, unsigned flags = 0);
    template <std::integral I>
    reader* openr(I simple, unsigned flags = 0) { return openr(EntryName(simple), flags); }
    // Writing replaces the entry's bytes; they reach the file when the catalog is closed.
    writer* openw(FileEntry* entry, unsigned flags = 0);
    writer* openw(const EntryName& name, unsigned flags = 0);
    template <std::integral I>
    writer* openw(I simple, unsigned flags = 0) { return openw(EntryName(simple), flags); }
    // Closes the entry stream (a writer's bytes go into its entry).
    void close();
    // The state of the entry stream last closed (0 before any).
    std::uint32_t lastStreamState() const { return lastStreamState_; }
    // Closes the catalog; a catalog that was written is saved first. False when that failed (the
    // file on disk is then as it was before).
    bool closeCatalog();
    // Saves without closing: written to a temporary file beside the file, then renamed over it.
    bool commit();
    // Closes without saving: what was changed since the last save is dropped, the file stays as it was.
    void discard();
    // The length of the container file as last opened or saved.
    std::uint32_t DOSFileLen() const;

    // Copies an entry (a directory with its contents; the root's contents, not the root) into a
    // directory of another catalog, through the source catalog's copy steps. With `move` the
    // source entries copied go away.
    static MCError CopyTo(Entry& source, DirEntry& targetDir, bool move = false);

    // Called as a save writes, with the bytes written so far (a progress display).
    static void SetSaveProgress(std::function<void(std::uint64_t)> progress);

protected:
    // The copy steps. A derived catalog replaces them to copy its entries its own way.
    virtual bool doesItLike(const Entry& entry) const;
    virtual MCError WorkCopyTo(Entry& entry, Catalog& target, DirEntry& targetDir, bool move);
    virtual MCError WorkCopyFileTo(FileEntry& entry, Catalog& target, DirEntry& targetDir, bool move);
    virtual MCError WorkCopyDirTo(Catalog& target, DirEntry& source, DirEntry& targetParent, bool move);

private:
    struct Open;
    bool openPath(const string& path, int mode, const EntryName& rootName);
    bool openImage(const std::function<std::shared_ptr<const cfb::Image>()>& parse, std::uint64_t length, bool exists,
                   int mode, const EntryName& rootName);
    void startEmpty(const EntryName& rootName);
    bool load(const std::shared_ptr<const cfb::Image>& image);
    bool save();
    bool saveToFile(cfb::OutNode& top);
    // Where the bytes of a large entry being written go: the file the next save writes, else an unnamed file.
    std::shared_ptr<SpilledBytes> spillPlace();
    void markChanged() { changed_ = true; }
    void release();
    bool canWrite();

    friend class Entry;
    std::unique_ptr<DirEntry> root_;
    DirEntry* current_ = nullptr;
    EntryName rootName_;
    std::int32_t version_ = 0;
    std::int32_t storeVersion_ = 0;
    std::uint32_t state_ = kStateNotOpen;
    int mode_ = 0;
    string path_;
    membuf* buffer_ = nullptr;
    bool changed_ = false;
    bool existed_ = false;
    std::uint64_t fileLength_ = 0;
    std::shared_ptr<const cfb::Image> image_;
    std::unique_ptr<stream> stream_;
    FileEntry* streamEntry_ = nullptr;
    std::uint32_t lastStreamState_ = 0;
    std::shared_ptr<suite::files::WriteLock> writeLock_;
    std::shared_ptr<SaveTarget> saving_;  // the next save's file, once an entry spilled into it
};

// Walks the entries of a directory in the catalog's order. Deleting the entry last returned is safe.
class EntryIterator {
public:
    // `kind` 1 files, 2 directories, 3 both; with a name only entries of that name; with a mask only
    // entries whose attributes have every bit of it.
    EntryIterator(const DirEntry& dir, int kind = Catalog::kAny, const EntryName* name = nullptr,
                  unsigned char attrMask = 0);
    Entry* next();
    void reset() { index_ = 0; last_ = nullptr; }

private:
    const DirEntry& dir_;
    int kind_;
    bool byName_;
    EntryName name_;
    unsigned char mask_;
    std::size_t index_ = 0;
    Entry* last_ = nullptr;
};

class AnyIterator : public EntryIterator {
public:
    explicit AnyIterator(const DirEntry& dir) : EntryIterator(dir, Catalog::kAny) {}
};

class FileIterator : public EntryIterator {
public:
    explicit FileIterator(const DirEntry& dir) : EntryIterator(dir, Catalog::kFiles) {}
    FileEntry* next() { return static_cast<FileEntry*>(EntryIterator::next()); }
};

class DirIterator : public EntryIterator {
public:
    explicit DirIterator(const DirEntry& dir) : EntryIterator(dir, Catalog::kDirs) {}
    DirEntry* next() { return static_cast<DirEntry*>(EntryIterator::next()); }
};

} // namespace outside::ornil1
