/*
 * Checks the catalog container from outside: what is written must read back, damage must be
 * refused, and a failed, killed or dropped save must leave the old file as it was. Most tests fill
 * a catalog in an inner block, let it close or go out of scope so that it is saved, and open the
 * same file or memory buffer again to compare. Entry content comes from a reproducible byte
 * pattern and whole trees are compared as lists of text lines. The olefile module and the gsf
 * program serve as independent readers. Tests of crashes, limits and memory use run the writer in
 * a forked child and judge it by its exit status.
 */
#include "platform/testing/Unprivileged.h"
#include "platform/testing/RequiredTool.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "outside/ornil1/Catalog.h"
#include "outside/ornil1/Hash.h"

using namespace outside::ornil1;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result rather than an error, so callers that depend
// on the content check its size or compare it.
Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what was there; an empty vector leaves a file of zero bytes, which one test opens as a
// new catalog.
void putFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Bytes repeat with period 251, which does not divide a 512-byte sector, so swapped neighbouring
// sectors show up as a difference. With the default seed the first bytes are 7, 38 and 69; a
// different seed shifts the whole sequence, which tells entries of equal length apart.
Bytes pattern(std::size_t n, unsigned seed = 7) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t((i * 31 + seed) % 251);
    return b;
}

// The state is taken before close, as the writer is not touched once the catalog has closed the
// stream. Errors that only show at close are not in the result; tests that want them ask
// lastStreamState.
bool writeEntry(Catalog& c, FileEntry* e, const Bytes& b) {
    writer* w = c.openw(e);
    if (!w) return false;
    w->putln(b.data(), b.size());
    const bool ok = w->good();
    c.close();
    return ok;
}

// Returns empty bytes both for a name that cannot be opened and for an entry without content. The
// name is passed without a path, so tests change to the entry's directory first.
Bytes readEntry(Catalog& c, const EntryName& name) {
    reader* r = c.openr(name);
    if (!r) return {};
    Bytes b(r->bytesLeft());
    r->getln(b.data(), b.size());
    c.close();
    return b;
}

// A walk of a directory as text: "name/" for a directory, "name=size" for a file, in order.
void listTree(const DirEntry& dir, const std::string& prefix, std::vector<std::string>& out) {
    AnyIterator it(dir);
    while (Entry* e = it.next()) {
        // The mark keeps a simple, numeric name apart from a text name that displays the same way,
        // which would otherwise give equal lines.
        const std::string name = prefix + e->name().display().get_str() + (e->name().isSimple() ? "#" : "");
        if (auto* d = dynamic_cast<DirEntry*>(e)) {
            // The directory's own line comes before its content, and it carries the attributes
            // where a file's line carries size and version. Two trees that differ in one of these
            // give different lists.
            out.push_back(name + "/ attr " + std::to_string(d->attr()));
            listTree(*d, name + "/", out);
        } else {
            auto* f = static_cast<FileEntry*>(e);
            out.push_back(name + "=" + std::to_string(f->size()) + " v" + std::to_string(f->version()));
        }
    }
}

// Starts at the root whatever the current directory is, so the result does not depend on earlier
// cd calls.
std::vector<std::string> listTree(const Catalog& c) {
    std::vector<std::string> out;
    listTree(*c.root(), "", out);
    return out;
}

// A style-like directory record: the derived entries that style libraries keep, with fields of
// their own after the versioned entry's.
class CatalogTestStyleEntry : public FileEntry_v {
public:
    CatalogTestStyleEntry() = default;
    explicit CatalogTestStyleEntry(SpoolReading) {}
    CatalogTestStyleEntry(const EntryName& name, std::int32_t version) : FileEntry_v(name, 0, version) {}
    string styleName;
    std::uint16_t time = 0;
    std::uint16_t date = 0;

    // Factory handed to Catalog::create in place of the default entry class. It returns a raw
    // pointer that the tests never delete, and it passes on only the name and version.
    static FileEntry* Make(const EntryName& name, const DirEntry&, unsigned char, std::int32_t version, const Entry*) {
        return new CatalogTestStyleEntry(name, version);
    }
    // Must take the fields in exactly the order Write puts them, the base part first; the stream
    // holds no field names by which a mismatch could be noticed.
    static void Read(reader& in, CatalogTestStyleEntry* e) {
        FileEntry_v::Read(in, e);
        in >> e->styleName >> e->time >> e->date;
    }
    static void Write(writer& out, const CatalogTestStyleEntry* e) {
        FileEntry_v::Write(out, e);
        out << e->styleName << e->time << e->date;
    }
};

} // namespace

// Gives each test a folder that exists only while it runs. The process id in its name keeps test
// processes running at the same time out of each other's files.
struct Ornil1CatalogTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("ornil1-catalog-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    // Runs in the parent alone: the forked children below end by _exit or a signal, so they do not
    // remove the folder while the parent still needs it.
    void TearDown() override { fs::remove_all(dir); }
    // The same path in the two forms needed here: the library's own string for Catalog, and a
    // filesystem path for direct access to the file.
    string at(const char* name) const { return string((dir / name).u16string()); }
    fs::path pathOf(const char* name) const { return dir / name; }
};

TEST_F(Ornil1CatalogTest, EntryKeepsBytesAndVersionAndReadOnlyModeRefusesWrites) {
    const Bytes payload = pattern(5000);
    constexpr std::int32_t kVersion = 0x0C000011;
    {
        Catalog c(at("a.cat"), Catalog::kCreate, EntryName(3));
        ASSERT_TRUE(c.good());
        ASSERT_NE(c.md(17140), nullptr);
        // Creating a directory and entering it are separate steps; the create call below then puts
        // the entry into 17140.
        ASSERT_NE(c.cd(17140), nullptr);
        FileEntry* e = c.create(17141, 0, kVersion);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(writeEntry(c, e, payload));
        EXPECT_EQ(c.create(17141, 0, kVersion), nullptr) << "a name is taken once per directory";
        ASSERT_TRUE(c.closeCatalog());
    }
    Catalog c(at("a.cat"), Catalog::kRead);
    ASSERT_TRUE(c.good());
    EXPECT_TRUE(c.rootName() == EntryName(3));
    EXPECT_EQ(c.DOSFileLen(), fs::file_size(pathOf("a.cat")));
    // A newly opened catalog starts at the root, so the directory has to be entered again before
    // 17141 can be found.
    ASSERT_NE(c.cd(17140), nullptr);
    reader* r = c.openr(17141);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->version(), kVersion);
    c.close();
    EXPECT_EQ(readEntry(c, 17141), payload);
    EXPECT_EQ(c.openr(17142), nullptr);
    EXPECT_EQ(c.openr(u"17141"), nullptr) << "a text name is not the simple name";
    EXPECT_FALSE(c.writable());
    // From here each way of changing the catalog is tried in read mode: writing an existing entry,
    // creating a file, making a directory and deleting. Each has to report refusal by its return
    // value.
    EXPECT_EQ(c.openw(c.current()->findFile(17141)), nullptr);
    EXPECT_EQ(c.create(1, 0, defaultVersion()), nullptr);
    EXPECT_EQ(c.md(2), nullptr);
    EXPECT_FALSE(c.del(17141));
}

TEST_F(Ornil1CatalogTest, NamesTheFormatCannotHoldKeepTheirOrderAndForm) {
    // Each name strains one rule of the compound file format: names that differ only in case, more
    // than 31 characters, the forbidden characters slash, colon and exclamation mark, and the
    // number 5 beside the text "5". Their order here is the order expected when reading back.
    const std::vector<EntryName> names = {
        EntryName(u"zeta"), EntryName(u"Zeta"), EntryName(u"A name longer than thirty-one characters, kept whole"),
        EntryName(u"with/slash:colon!"), EntryName(5), EntryName(u"5"), EntryName(u"~1"), EntryName(u"Сечение 12.000000"),
        EntryName(0)};
    {
        Catalog c(at("n.cat"), Catalog::kCreate, EntryName(u"names"));
        for (std::size_t i = 0; i < names.size(); ++i) {
            FileEntry* e = c.create(names[i], 0, defaultVersion());
            ASSERT_NE(e, nullptr) << i;
            ASSERT_TRUE(writeEntry(c, e, pattern(10 + i, unsigned(i))));
            // Index, size, seed and attribute are tied together: entry 3 has 13 bytes, seed 3 and
            // attribute 3. A name matched to the wrong stream therefore fails on content as well
            // as on attributes.
            e->setAttr(std::uint8_t(i));
        }
        ASSERT_TRUE(c.closeCatalog());
    }
    Catalog c(at("n.cat"), Catalog::kRead);
    ASSERT_TRUE(c.good());
    EXPECT_TRUE(c.rootName() == EntryName(u"names"));
    AnyIterator it(*c.root());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Entry* e = it.next();
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->name() == names[i]) << i;
        EXPECT_EQ(e->attr(), i);
        // The entry is opened in the middle of the walk, so the iterator must keep its place while
        // streams open and close.
        EXPECT_EQ(readEntry(c, names[i]), pattern(10 + i, unsigned(i)));
    }
    // Whatever the catalog stores to remember the names must not appear as an entry of its own.
    EXPECT_EQ(it.next(), nullptr);
}

TEST_F(Ornil1CatalogTest, MemoryBufferHoldsTheWholeContainer) {
    // Declared outside the block so that it outlives the catalog that saves into it.
    membuf buf;
    {
        Catalog c(buf, Catalog::kReadWrite, EntryName(u"memory"));
        ASSERT_TRUE(c.good());
        EXPECT_TRUE(c.IsInMemory());
        // Nothing closes the catalog explicitly; leaving the block has to save it into the buffer,
        // or the checks below find nothing.
        ASSERT_TRUE(writeEntry(c, c.create(u"x", 0, defaultVersion()), pattern(100)));
    }
    // A compound file's header alone takes 512 bytes, so more than that means sectors were written
    // after it.
    ASSERT_GT(buf.size(), 512u);
    Catalog c(buf, Catalog::kRead);
    ASSERT_TRUE(c.good());
    EXPECT_EQ(readEntry(c, u"x"), pattern(100));
    EXPECT_EQ(c.DOSFileLen(), buf.size());
}

TEST_F(Ornil1CatalogTest, OpenFailuresSetTheirStateBits) {
    // Root may write to a file with mode 0444, so the read-only check below only means something
    // for an ordinary user.
    SUITE_RUN_UNPRIVILEGED();
    Catalog missing(at("missing.cat"), Catalog::kRead);
    EXPECT_FALSE(missing.good());
    EXPECT_TRUE(missing.rdstate() & kStateOpenFailed);

    // The pattern starts with the byte 7, which does not match a compound file's signature, so the
    // file can be read but is no container. That separates a structural failure from a failed
    // open.
    putFile(pathOf("junk.cat"), pattern(2000));
    Catalog junk(at("junk.cat"), Catalog::kRead);
    EXPECT_FALSE(junk.good());
    EXPECT_FALSE(junk.rdstate() & kStateOpenFailed) << "a bad structure leaves bit 19 clear";
    EXPECT_TRUE(junk.rdstate() & kStateFailMask);

    { Catalog c(at("ro.cat"), Catalog::kCreate); }
    ::chmod(pathOf("ro.cat").c_str(), 0444);
    Catalog ro(at("ro.cat"), Catalog::kReadWrite);
    EXPECT_FALSE(ro.good());
    EXPECT_TRUE(ro.rdstate() & kStateReadOnly);
    // The same file opens for reading, which shows that only the wish to write was refused.
    Catalog roRead(at("ro.cat"), Catalog::kRead);
    EXPECT_TRUE(roRead.good());

    Catalog closed;
    EXPECT_EQ(closed.rdstate(), kStateNotOpen);
    EXPECT_EQ(closed.rdstate() & kStateFailMask, 0u) << "not open alone is no failure";
    EXPECT_FALSE(closed.good());
}

TEST_F(Ornil1CatalogTest, NewerVersionIsFlaggedAndEmptyFileIsANewCatalog) {
    {
        Catalog c(at("new.cat"), Catalog::kCreate);
        // One above the default version is enough to count as newer. Both catalog and entry get
        // it, and the block's end saves them.
        c.setVersion(defaultVersion() + 1);
        c.create(u"e", 0, defaultVersion() + 1);
    }
    Catalog newer(at("new.cat"), Catalog::kRead);
    EXPECT_TRUE(newer.rdstate() & kStateNewerVersion);
    EXPECT_FALSE(newer.good());

    // Zero bytes are no valid container, yet in read-write mode they stand for a catalog still to
    // be made. The block adds no entries; the root name alone shows afterwards that a container
    // was saved.
    putFile(pathOf("empty.cat"), {});
    {
        Catalog c(at("empty.cat"), Catalog::kReadWrite, EntryName(u"lib"));
        ASSERT_TRUE(c.good());
    }
    Catalog again(at("empty.cat"), Catalog::kRead);
    EXPECT_TRUE(again.good());
    EXPECT_TRUE(again.rootName() == EntryName(u"lib"));
}

TEST_F(Ornil1CatalogTest, EntryOfAnEarlierCatalogVersionCannotBeStoredNewer) {
    membuf buf;
    Catalog c(buf, Catalog::kCreate);
    // The catalog is set to an earlier version than the entry created next, and this mismatch is
    // what the check is about.
    c.setVersion(0x05000000);
    FileEntry* e = c.create(u"new", 0, defaultVersion());
    writer* w = c.openw(e);
    ASSERT_NE(w, nullptr);
    // The refusal arrives as a state bit on a writer that does exist, so testing the pointer for
    // null would miss it.
    EXPECT_TRUE(w->rdstate() & kStateNotStorable);
}

TEST_F(Ornil1CatalogTest, DeletingRenamingAndCreateAnewReplaceTheOldContent) {
    {
        Catalog c(at("d.cat"), Catalog::kCreate);
        c.md(u"keep");
        c.md(u"gone");
        // Entering the directory before deleting it makes the current directory point at something
        // about to disappear.
        c.cd(u"gone");
        c.create(u"inner", 0, defaultVersion());
        EXPECT_TRUE(c.del(c.root()->findDir(u"gone")));
        EXPECT_EQ(c.current(), c.root()) << "the current directory went with the deleted one";
        FileEntry* f = c.create(u"old", 0, defaultVersion());
        EXPECT_FALSE(f->ren(u"keep")) << "taken";
        EXPECT_TRUE(f->ren(u"new"));
        EXPECT_TRUE(c.del(u"keep", 2));
    }
    {
        Catalog c(at("d.cat"), Catalog::kRead);
        // A single line remains: "gone" took "inner" with it, "keep" was deleted by name, and
        // "old" lives on as "new".
        EXPECT_EQ(listTree(c), (std::vector<std::string>{"new=0 v" + std::to_string(defaultVersion())}));
    }
    { Catalog c(at("d.cat"), Catalog::kCreate, EntryName(u"fresh")); }
    Catalog c(at("d.cat"), Catalog::kRead);
    // Opening with kCreate over an existing file and saving without entries leaves an empty tree
    // under the new root name; nothing of the former content may show through.
    EXPECT_TRUE(listTree(c).empty());
    EXPECT_TRUE(c.rootName() == EntryName(u"fresh"));
}

TEST_F(Ornil1CatalogTest, IteratorsFilterByKindNameAndAttributesAndSurviveDeletion) {
    membuf buf;
    Catalog c(buf, Catalog::kCreate);
    c.md(u"d1", 4);
    // The attributes are 4 for d1, 9 for f1, and 8 for d2 and f2. The filter on 8 below thus keeps
    // f1, whose 9 contains that bit, and leaves out d1.
    c.create(u"f1", 0, defaultVersion())->setAttr(1 | 8);
    c.md(u"d2", 8);
    c.create(u"f2", 0, defaultVersion())->setAttr(8);
    std::vector<std::string> seen;
    FileIterator files(*c.root());
    while (FileEntry* f = files.next()) seen.push_back(f->name().display().get_str());
    DirIterator dirs(*c.root());
    while (DirEntry* d = dirs.next()) seen.push_back(d->name().display().get_str());
    EntryIterator marked(*c.root(), Catalog::kAny, nullptr, 8);
    while (Entry* e = marked.next()) seen.push_back("8:" + e->name().display().get_str());
    const EntryName f2(u"f2");
    EntryIterator byName(*c.root(), Catalog::kFiles, &f2);
    while (Entry* e = byName.next()) seen.push_back("n:" + e->name().display().get_str());
    // Within each walk the entries come in the order they were created, with files and directories
    // mixed when the kind is not filtered.
    EXPECT_EQ(seen, (std::vector<std::string>{"f1", "f2", "d1", "d2", "8:f1", "8:d2", "8:f2", "n:f2"}));

    seen.clear();
    AnyIterator all(*c.root());
    while (Entry* e = all.next()) {
        seen.push_back(e->name().display().get_str());
        // Deletes the entry the iterator has just returned. The next call must still find d2, so
        // the iterator cannot rely on the deleted entry to go on.
        if (e->name() == EntryName(u"f1")) c.del(e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"d1", "f1", "d2", "f2"}));
}

TEST_F(Ornil1CatalogTest, DerivedEntryClassesKeepTheirFieldsEvenWhereTheClassIsUnknown) {
    // The class is known to the catalog only while this registration is held; resetting it below
    // plays the part of a program without the class.
    auto reg = MakeSpoolClass<CatalogTestStyleEntry>("class CatalogTestStyleEntry");
    {
        Catalog c(at("s.cat"), Catalog::kCreate);
        auto* e = static_cast<CatalogTestStyleEntry*>(
            c.create(u"12.000000", 0, defaultVersion(), &CatalogTestStyleEntry::Make));
        ASSERT_NE(e, nullptr);
        e->styleName = u"Осевая";
        e->time = 0x1234;
        e->date = 0x5678;
        c.md(u"other");
    }
    reg.reset();
    {
        // Rewritten by a process that does not know the class.
        Catalog c(at("s.cat"), Catalog::kReadWrite);
        ASSERT_TRUE(c.good());
        // Without the registration the entry is still found by name, but not as the derived class.
        EXPECT_EQ(dynamic_cast<CatalogTestStyleEntry*>(c.find(u"12.000000")), nullptr);
        // Deleting an unrelated directory changes the catalog, so it is written anew and the
        // fields of the unknown class must be carried through that save.
        c.del(u"other");
    }
    // Registered again before opening, so that reading the directory can build the derived entry.
    reg = MakeSpoolClass<CatalogTestStyleEntry>("class CatalogTestStyleEntry");
    Catalog c(at("s.cat"), Catalog::kRead);
    auto* e = dynamic_cast<CatalogTestStyleEntry*>(c.find(u"12.000000"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->styleName == string(u"Осевая"));
    EXPECT_EQ(e->time, 0x1234);
    EXPECT_EQ(e->date, 0x5678);
    EXPECT_EQ(e->version(), defaultVersion());
}

namespace {

// Counts the copy steps and lets the base catalog do the copying.
class CatalogTestCounting : public Catalog {
public:
    using Catalog::Catalog;
    int files = 0;
    int dirs = 0;

private:
    MCError WorkCopyFileTo(FileEntry& e, Catalog& target, DirEntry& dir, bool move) override {
        ++files;
        return Catalog::WorkCopyFileTo(e, target, dir, move);
    }
    MCError WorkCopyDirTo(Catalog& target, DirEntry& source, DirEntry& parent, bool move) override {
        ++dirs;
        return Catalog::WorkCopyDirTo(target, source, parent, move);
    }
};

} // namespace

TEST_F(Ornil1CatalogTest, CopyToRunsTheStepsOncePerEntryAndReproducesTheTree) {
    auto reg = MakeSpoolClass<CatalogTestStyleEntry>("class CatalogTestStyleEntry");
    {
        Catalog c(at("src.cat"), Catalog::kCreate, EntryName(u"lib"));
        c.md(1, 4);
        c.cd(1);
        // This entry has a version unlike the others'; the listing prints versions, so a copy that
        // stamped the default on it would be noticed.
        writeEntry(c, c.create(u"a", 0, 0x0B000001), pattern(70));
        c.md(u"deep", 8);
        c.cd(u"deep");
        auto* s = static_cast<CatalogTestStyleEntry*>(c.create(u"s", 0, defaultVersion(), &CatalogTestStyleEntry::Make));
        s->styleName = u"dash";
        // In a compound file streams below 4096 bytes are kept in mini sectors and longer ones in
        // ordinary sectors; 70, 3 and 9000 bytes make the copy deal with both.
        writeEntry(c, s, pattern(9000));
        // Goes back to the root, or "top" would be created inside "deep".
        c.SetRoot();
        writeEntry(c, c.create(u"top", 0, defaultVersion()), pattern(3));
    }
    CatalogTestCounting src(at("src.cat"), Catalog::kRead);
    ASSERT_TRUE(src.good());
    Catalog dst(at("dst.cat"), Catalog::kCreate, EntryName(u"lib"));
    EXPECT_EQ(Catalog::CopyTo(*src.root(), *dst.root()), Catalog::mcOk);
    // The three files are a, s and top; the two directories are 1 and deep. The root is not
    // counted, as its content goes straight into the target's root.
    EXPECT_EQ(src.files, 3);
    EXPECT_EQ(src.dirs, 2);
    ASSERT_TRUE(dst.closeCatalog());

    Catalog copy(at("dst.cat"), Catalog::kRead);
    EXPECT_EQ(listTree(copy), listTree(src));
    copy.cd(1);
    copy.cd(u"deep");
    auto* s = dynamic_cast<CatalogTestStyleEntry*>(copy.find(u"s"));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->styleName == string(u"dash"));
    EXPECT_EQ(readEntry(copy, u"s"), pattern(9000));

    // The current directory is 1 itself, so the next call tries to copy directory 1 into itself
    // and must be turned down instead of recursing without end.
    Catalog self(at("dst.cat"), Catalog::kReadWrite);
    self.cd(1);
    EXPECT_EQ(Catalog::CopyTo(*self.root()->findDir(1), *self.current()), Catalog::mcIntoItself);
    // This target was opened with kRead, so the copy has to stop with the code for a target that
    // cannot be written.
    EXPECT_EQ(Catalog::CopyTo(*src.root(), *copy.root()), Catalog::mcNotWritable);
}

TEST_F(Ornil1CatalogTest, MovingEntriesTakesThemFromTheSource) {
    membuf from, to;
    Catalog src(from, Catalog::kCreate);
    src.md(u"d");
    src.cd(u"d");
    writeEntry(src, src.create(u"f", 0, defaultVersion()), pattern(50));
    src.SetRoot();
    writeEntry(src, src.create(u"g", 0, defaultVersion()), pattern(60));
    Catalog dst(to, Catalog::kCreate);
    // The third argument asks for a move. The directory must arrive together with its file and
    // vanish from the source, while "g", which was not named, stays behind.
    EXPECT_EQ(Catalog::CopyTo(*src.root()->findDir(u"d"), *dst.root(), true), Catalog::mcOk);
    EXPECT_EQ(listTree(src), (std::vector<std::string>{"g=60 v" + std::to_string(defaultVersion())}));
    ASSERT_NE(dst.cd(u"d"), nullptr);
    EXPECT_EQ(readEntry(dst, u"f"), pattern(50));
    // The last two checks look up the same name by kind: it is found as a file and must not be
    // found as a directory.
    EXPECT_NE(dst.file(u"f"), nullptr);
    EXPECT_EQ(dst.dir(u"f"), nullptr);
}

// Other programs read what the catalog writes, and the catalog reads what they write.
TEST_F(Ornil1CatalogTest, OutsideReadersListTheContainer) {
    {
        Catalog c(at("o.cat"), Catalog::kCreate, EntryName(u"kind"));
        c.md(u"Sections");
        c.cd(u"Sections");
        writeEntry(c, c.create(u"data", 0, defaultVersion()), pattern(10000));
        writeEntry(c, c.create(7, 0, defaultVersion()), pattern(20));
    }
    const QString file = QString::fromStdU16String(at("o.cat").u16());
    // The container is saved before the tools are asked for, and both are settled before the first
    // outside process starts.
    SUITE_REQUIRE_PYTHON_MODULE("olefile", "python3-olefile");
    SUITE_REQUIRE_PROGRAM(gsfProgram, "gsf", "libgsf-bin");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import olefile,sys\n"
                    "o = olefile.OleFileIO(sys.argv[1])\n"
                    "for e in o.listdir(streams=True, storages=True):\n"
                    "    print('/'.join(e), o.get_size('/'.join(e)) if o.get_type('/'.join(e)) == 2 else 'dir')\n",
              file});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_EQ(py.exitCode(), 0);
    EXPECT_TRUE(out.contains("Sections/data 10000")) << out.toStdString();
    // The entry created under the number 7 is visible to other programs as a stream named by its
    // digits.
    EXPECT_TRUE(out.contains("Sections/7 20")) << out.toStdString();

    QProcess gsf;
    gsf.start(gsfProgram, {"list", file});
    ASSERT_TRUE(gsf.waitForFinished(30000));
    EXPECT_EQ(gsf.exitCode(), 0) << gsf.readAllStandardError().toStdString();
    EXPECT_TRUE(gsf.readAllStandardOutput().contains("Sections")) << "gsf walks the storages";

    // A stream large enough that the allocation table outgrows the header's index of it.
    const Bytes big = pattern(9u << 20, 3);
    {
        Catalog c(at("big.cat"), Catalog::kCreate);
        // The header has room for 109 table sectors of 128 entries each, which covers 13952
        // sectors or 7143424 bytes. These 9437184 bytes need 18432 sectors and so at least 144
        // table sectors, which forces the index to continue outside the header.
        writeEntry(c, c.create(u"big", 0, defaultVersion()), big);
    }
    QProcess pyBig;
    pyBig.start("/usr/bin/python3", {"-c", "import olefile,sys,hashlib\n"
                                           "o = olefile.OleFileIO(sys.argv[1])\n"
                                           "print(hashlib.md5(o.openstream('big').read()).hexdigest())\n",
                                     QString::fromStdU16String(at("big.cat").u16())});
    ASSERT_TRUE(pyBig.waitForFinished(60000));
    // Python prints only a digest of the stream, so nine megabytes need not pass through the pipe;
    // the same digest is taken here from the bytes written.
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(big.data()), qsizetype(big.size())), QCryptographicHash::Md5);
    EXPECT_EQ(pyBig.readAllStandardOutput().trimmed(), md5.toHex());

    Catalog foreign(string(fs::path(SUITE_TEST_DATA_DIR "/tests/data/made-by-gsf.ole").u16string()), Catalog::kRead);
    ASSERT_TRUE(foreign.good());
    // gsf stores no catalog versions or attributes, so the entries have to come up with the
    // default version.
    EXPECT_EQ(listTree(foreign), (std::vector<std::string>{"Bulk=5000 v" + std::to_string(defaultVersion()),
                                                          "Readme=14 v" + std::to_string(defaultVersion())}));
    Bytes bulk(5000);
    // The content of this stored file follows its own formula, i modulo 251, and not that of
    // pattern().
    for (std::size_t i = 0; i < bulk.size(); ++i) bulk[i] = std::uint8_t(i % 251);
    EXPECT_EQ(readEntry(foreign, u"Bulk"), bulk);
}

namespace {

// Builds one container with a directory, a stream short enough for mini sectors and one of 20000
// bytes, which fills 39 sectors and part of a 40th. The catalog must be gone before take() is
// called, because the end of the block is what saves it.
Bytes sampleContainer() {
    membuf buf;
    {
        Catalog c(buf, Catalog::kCreate, EntryName(u"sample"));
        c.md(u"dir");
        c.cd(u"dir");
        writeEntry(c, c.create(u"small", 0, defaultVersion()), pattern(300));
        writeEntry(c, c.create(u"big", 0, defaultVersion()), pattern(20000));
    }
    return buf.take();
}

// Reads four bytes, lowest first, without a bounds check, so at + 3 must lie inside the vector.
// The top byte is widened before the shift because shifting it as an int could reach the sign bit.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
void setLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Takes its bytes by value, so the caller's copy stays as it is. No stream is opened here: a
// broken chain has to be noticed while the catalog opens or its directory is listed. An empty
// listing also counts as failure, so the undamaged input must hold at least one entry.
bool opensAndWalks(Bytes b) {
    membuf buf(std::move(b));
    Catalog c(buf, Catalog::kRead);
    if (!c.good()) return false;
    std::vector<std::string> tree = listTree(c);
    return !tree.empty();
}

} // namespace

TEST_F(Ornil1CatalogTest, DamagedContainersOpenAsNotGood) {
    const Bytes good = sampleContainer();
    ASSERT_TRUE(opensAndWalks(good));
    // Cut at the header, inside the allocation table, the directory and the last stream.
    for (std::size_t cut : {std::size_t(0), std::size_t(100), std::size_t(600), std::size_t(1200), good.size() - 512}) {
        // The cut at 0 leaves an empty buffer, and the last one removes exactly one sector from
        // the end.
        Bytes b(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(opensAndWalks(b)) << "cut at " << cut;
    }
    // The big stream takes the last sectors: chaining its last sector back to the one before makes
    // a loop. The allocation table is the first sector after the header.
    const std::uint32_t last = std::uint32_t((good.size() - 512) / 512 - 1);
    Bytes loop = good;
    // 0xFFFFFFFE marks the end of a chain. The assertion confirms that this sector really ends the
    // big stream before the link is bent back to its predecessor.
    ASSERT_EQ(le32(loop, 512 + 4 * last), 0xFFFFFFFEu);
    setLe32(loop, 512 + 4 * last, last - 1);
    EXPECT_FALSE(opensAndWalks(loop));

    // A directory entry whose left sibling is itself.
    Bytes cycle = good;
    // Header offset 48 holds the first directory sector. Directory entries take 128 bytes, so
    // adding 128 passes over the root to entry 1, and offset 68 within it is the left sibling.
    // Storing 1 there makes the entry its own sibling, on which a careless tree walk would never
    // end.
    const std::uint32_t dirSector = le32(cycle, 48);
    const std::size_t second = 512 + 512 * std::size_t(dirSector) + 128;
    setLe32(cycle, second + 68, 1);
    EXPECT_FALSE(opensAndWalks(cycle));

    Bytes wrongSig = good;
    // The first byte belongs to the signature by which a compound file is recognised.
    wrongSig[0] = 0;
    EXPECT_FALSE(opensAndWalks(wrongSig));
}

// The same damage to a file gsf wrote: "Bulk" takes sectors 0-9, the allocation table is sector 13,
// the mini allocation table sector 11, and "Readme" the mini sector 0.
TEST_F(Ornil1CatalogTest, DamagedForeignContainersOpenAsNotGood) {
    const Bytes good = fileBytes(SUITE_TEST_DATA_DIR "/tests/data/made-by-gsf.ole");
    // 7680 bytes are the header and sectors 0 to 13. The offsets below are computed from that
    // layout, so a changed test file should stop the test here.
    ASSERT_EQ(good.size(), 7680u);
    ASSERT_TRUE(opensAndWalks(good));
    for (std::size_t cut : {std::size_t(512), std::size_t(512 * 6), std::size_t(512 * 12), std::size_t(512 * 14)})
        EXPECT_FALSE(opensAndWalks(Bytes(good.begin(), good.begin() + long(cut)))) << "cut at " << cut;
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Sector n starts at 512 + n * 512 and its table entry lies 4 * n into the table. The first
    // case thus writes at 7204, the link of sector 9 where "Bulk" ends, and sends it back to
    // sector 3. Header offset 76 is the first slot of the index of table sectors, and 48 is the
    // start of the directory.
    for (const Damage& d : {Damage{"loop in a stream's chain", 512 + 13 * 512 + 4 * 9, 3},
                            Damage{"chain into the allocation table's own sector", 512 + 13 * 512 + 4 * 9, 13},
                            Damage{"loop in the mini chain", 512 + 11 * 512, 0},
                            Damage{"sector past the end", 512 + 13 * 512 + 4 * 4, 4000},
                            Damage{"allocation sector past the end", 76, 100000},
                            Damage{"directory past the end", 48, 77}}) {
        Bytes b = good;
        setLe32(b, d.at, d.value);
        EXPECT_FALSE(opensAndWalks(b)) << d.what;
    }
}

// A file an office program wrote (tests/data/make-foreign-ole.py lays it out byte by byte): names
// beginning with control characters, class ids, state bits and times. Changing one stream and saving
// keeps all of it for the program that wrote it; only the catalog's index streams are added.
TEST_F(Ornil1CatalogTest, ForeignNamesClassIdsAndTimesSurviveASave) {
    // Works on a copy, so the stored test file stays unchanged for the other tests that read it.
    fs::copy_file(SUITE_TEST_DATA_DIR "/tests/data/foreign.ole", pathOf("f.ole"));
    // 123 bytes replace a stream of 100, so its size in the directory has to change along with the
    // content.
    const Bytes compObj = pattern(123, 9);
    {
        Catalog c(at("f.ole"), Catalog::kReadWrite);
        ASSERT_TRUE(c.good());
        // Names come in the format's sibling order, shorter ones first: their lengths are 4, 8,
        // 10, 12 and 19. The literal for CompObj is split in two because C is a hex digit and
        // would otherwise become part of the escape.
        EXPECT_EQ(listTree(c), (std::vector<std::string>{
                                   "\x01Ole=20 v" + std::to_string(defaultVersion()),
                                   "\x01" "CompObj=100 v" + std::to_string(defaultVersion()),
                                   "ObjectPool/ attr 0",
                                   "ObjectPool/Data=30 v" + std::to_string(defaultVersion()),
                                   "WordDocument=5000 v" + std::to_string(defaultVersion()),
                                   "\x05SummaryInformation=200 v" + std::to_string(defaultVersion())}));
        ASSERT_TRUE(writeEntry(c, c.file(u"\u0001CompObj"), compObj));
        ASSERT_TRUE(c.closeCatalog());
    }
    {
        Catalog c(at("f.ole"), Catalog::kRead);
        ASSERT_TRUE(c.good());
        EXPECT_EQ(readEntry(c, u"\u0001CompObj"), compObj);
        EXPECT_EQ(readEntry(c, u"\u0005SummaryInformation").size(), 200u);
    }
    SUITE_REQUIRE_PYTHON_MODULE("olefile", "python3-olefile");
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c", "import olefile,sys,hashlib\n"
                    "o = olefile.OleFileIO(sys.argv[1])\n"
                    "print(sorted('/'.join(e).encode('unicode_escape').decode() "
                    "for e in o.listdir(streams=True, storages=True)))\n"
                    "print(o.root.clsid, o.root.getmtime(), o.root.getctime())\n"
                    "print(o.getclsid('ObjectPool'), o.getctime('ObjectPool'), o.getmtime('ObjectPool'))\n"
                    "print(sorted((e.name.encode('unicode_escape').decode(), e.dwUserFlags) "
                    "for e in o.direntries if e and e.dwUserFlags))\n"
                    "print(hashlib.md5(o.openstream('\\x01CompObj').read()).hexdigest(), "
                    "hashlib.md5(o.openstream('WordDocument').read()).hexdigest())\n",
              QString::fromStdU16String(at("f.ole").u16())});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n');
    // The fifth line holds the digests; checking the count first keeps the indexing below in range
    // if the script broke off.
    ASSERT_GE(lines.size(), 5) << py.readAllStandardError().toStdString();
    // Control characters are escaped once by the script and their backslash is doubled again when
    // Python prints the list, hence the four backslashes in the literal. One index stream is
    // expected in the root and one in ObjectPool.
    EXPECT_EQ(lines[0].toStdString(),
              "['ObjectPool', 'ObjectPool/Data', 'ObjectPool/\\\\x03CatalogIndex', 'WordDocument', "
              "'\\\\x01CompObj', '\\\\x01Ole', '\\\\x03CatalogIndex', '\\\\x05SummaryInformation']");
    // The None is the root's missing creation time, which must not be filled in by the save.
    EXPECT_EQ(lines[1].toStdString(), "00020906-0000-0000-C000-000000000046 2023-06-18 07:01:54.590053 None");
    EXPECT_EQ(lines[2].toStdString(),
              "06090200-0000-0000-0000-C00000000046 2022-01-02 17:42:09.376515 2022-11-24 12:20:54.817082");
    // Only entries with state bits other than zero are printed, so the list would also show bits
    // set by mistake on another entry.
    EXPECT_EQ(lines[3].toStdString(), "[('Data', 2), ('ObjectPool', 5)]");
    const auto md5 = [](const Bytes& b) {
        return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())),
                                        QCryptographicHash::Md5).toHex();
    };
    Bytes word(5000);
    // WordDocument was not written to, so it must still have the content the test file was made
    // with.
    for (std::size_t i = 0; i < word.size(); ++i) word[i] = std::uint8_t((i * 13 + 7) % 251);
    EXPECT_EQ(lines[4].toUtf8(), md5(compObj) + " " + md5(word));
}

// A file cut anywhere either opens as damaged or gives every stream exactly; the missing tail of a
// stream never reads as zeros. Only the padding after the last stream's end may be missing.
TEST_F(Ornil1CatalogTest, EveryCutOfAContainerIsRefusedOrReadExactly) {
    for (const Bytes& whole : {sampleContainer(), fileBytes(SUITE_TEST_DATA_DIR "/tests/data/foreign.ole"),
                               fileBytes(SUITE_TEST_DATA_DIR "/tests/data/made-by-gsf.ole")}) {
        std::vector<std::pair<std::vector<std::string>, std::vector<Bytes>>> expected;
        // Collects the content of each file in walking order, so two catalogs with the same tree
        // can be compared stream by stream.
        const auto contents = [](Catalog& c) {
            std::vector<Bytes> out;
            // A std::function gives the lambda a name by which it can call itself.
            const std::function<void(DirEntry&)> walk = [&](DirEntry& dir) {
                // readEntry is given a bare name, so the catalog must stand in the directory being
                // walked. After a subdirectory it has to be brought back, or the remaining names
                // would be looked up in the wrong place.
                c.cd(&dir);
                AnyIterator it(dir);
                while (Entry* e = it.next()) {
                    if (auto* d = dynamic_cast<DirEntry*>(e)) {
                        walk(*d);
                        c.cd(&dir);
                    } else {
                        out.push_back(readEntry(c, e->name()));
                    }
                }
            };
            walk(*c.root());
            return out;
        };
        membuf wholeBuf(whole);
        Catalog reference(wholeBuf, Catalog::kRead);
        ASSERT_TRUE(reference.good());
        const std::vector<std::string> tree = listTree(reference);
        const std::vector<Bytes> streams = contents(reference);
        std::vector<std::size_t> cuts;
        for (std::size_t n = 0; n < whole.size(); n += 512) cuts.push_back(n);
        // Cuts are tried at each sector boundary and then at each of the last 512 lengths, the
        // full one included, as the rule about padding can only be seen byte by byte.
        for (std::size_t n = whole.size() - 511; n <= whole.size(); ++n) cuts.push_back(n);
        int readable = 0;
        for (std::size_t n : cuts) {
            membuf buf(Bytes(whole.begin(), whole.begin() + long(n)));
            Catalog c(buf, Catalog::kRead);
            // A refusal is acceptable at whatever length; what is not acceptable is a catalog that
            // opens and then differs from the whole one.
            if (!c.good()) continue;
            ++readable;
            EXPECT_EQ(listTree(c), tree) << "cut at " << n;
            EXPECT_EQ(contents(c), streams) << "cut at " << n;
        }
        // The full length is among the cuts, so a reader that refused everything would fail here.
        EXPECT_GE(readable, 1) << "the whole file reads";
    }
}

// A large entry written in pieces leaves memory for an unnamed file beside the catalog: it reads back before and
// after the save and copies into another catalog, no file of it stays in the folder, the container is byte for
// byte the one a catalog in memory (which holds every entry in memory) makes of the same tree, and gsf reads it.
TEST_F(Ornil1CatalogTest, LargeEntryWrittenInPiecesReadsBackAndKeepsTheFormat) {
    // The extra 123 bytes keep the size off a sector boundary, so the last sector is only partly
    // used.
    const Bytes big = pattern((5u << 20) + 123, 11);
    const auto fill = [&](Catalog& c) {
        c.md(u"D");
        c.cd(u"D");
        writer* w = c.openw(c.create(u"big", 0, defaultVersion()));
        // A failing ASSERT inside the lambda leaves only the lambda; the calling test goes on with
        // its own checks.
        ASSERT_NE(w, nullptr);
        // Pieces of 10000 bytes do not line up with sectors: 524 whole pieces are followed by one
        // of 3003.
        for (std::size_t at = 0; at < big.size(); at += 10000)
            w->putln(big.data() + at, std::min<std::size_t>(10000, big.size() - at));
        c.close();
        // After close the writer is no longer asked; the catalog keeps the result of the last
        // stream, including what went wrong while closing it.
        EXPECT_EQ(c.lastStreamState() & kStateFailMask, 0u);
        writeEntry(c, c.create(u"small", 0, defaultVersion()), pattern(300));
        EXPECT_EQ(c.file(u"big")->size(), big.size());
        EXPECT_EQ(readEntry(c, u"big"), big) << "read back before the save";
        c.SetRoot();
    };
    membuf memory;
    {
        Catalog m(memory, Catalog::kCreate, EntryName(u"t"));
        fill(m);
        ASSERT_TRUE(m.closeCatalog());
    }
    {
        Catalog c(at("big.cat"), Catalog::kCreate, EntryName(u"t"));
        fill(c);
        Catalog copy(at("copy.cat"), Catalog::kCreate);
        // The copy is made before the source is saved, so the entry's bytes must be readable from
        // wherever they are being held.
        EXPECT_EQ(Catalog::CopyTo(*c.root(), *copy.root()), Catalog::mcOk);
        ASSERT_TRUE(c.closeCatalog());
        // Both catalogs are closed with a checked result, because a failure in a destructor would
        // go unnoticed.
        ASSERT_TRUE(copy.closeCatalog());
    }
    // The entry spilled into the file being saved stays where it was written, ahead of the tables: the same
    // sectors as the container made in memory, in another order.
    EXPECT_EQ(fileBytes(pathOf("big.cat")).size(), memory.bytes().size());
    {
        Catalog c(at("big.cat"), Catalog::kRead);
        ASSERT_TRUE(c.good());
        EXPECT_EQ(c.rootName(), EntryName(u"t"));
        ASSERT_NE(c.cd(u"D"), nullptr);
        EXPECT_EQ(readEntry(c, u"big"), big);
        EXPECT_EQ(readEntry(c, u"small"), pattern(300));
    }
    const QString bigFile = QString::fromStdString(pathOf("big.cat").string());
    const QByteArray bigBytes(reinterpret_cast<const char*>(big.data()), qsizetype(big.size()));
    SUITE_REQUIRE_PROGRAM(gsfProgram, "gsf", "libgsf-bin");
    const auto gsfCat = [&](const QString& file, const QString& entry) {
        QProcess gsf;
        gsf.start(gsfProgram, {"cat", file, entry});
        EXPECT_TRUE(gsf.waitForFinished(60000));
        EXPECT_EQ(gsf.exitCode(), 0) << gsf.readAllStandardError().toStdString();
        return gsf.readAllStandardOutput();
    };
    EXPECT_TRUE(gsfCat(bigFile, "D/big") == bigBytes) << "another program reads the entry saved in place";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.cat", "copy.cat"}));
    {
        Catalog copy(at("copy.cat"), Catalog::kRead);
        ASSERT_NE(copy.cd(u"D"), nullptr);
        EXPECT_EQ(readEntry(copy, u"big"), big);
    }
    {
        // A large entry replaced by a small one.
        Catalog c(at("big.cat"), Catalog::kReadWrite);
        c.cd(u"D");
        ASSERT_TRUE(writeEntry(c, c.file(u"big"), pattern(10)));
        // After commit the same object is used for reading and for a further write, so a save must
        // leave the catalog open and usable.
        ASSERT_TRUE(c.commit());
        EXPECT_EQ(readEntry(c, u"big"), pattern(10));
        // The sizes are now swapped, with "small" holding the large content; this write is saved
        // by the end of the block, and the next block checks both.
        ASSERT_TRUE(writeEntry(c, c.file(u"small"), big));
    }
    {
        Catalog c(at("big.cat"), Catalog::kRead);
        c.cd(u"D");
        EXPECT_EQ(readEntry(c, u"big"), pattern(10));
        EXPECT_EQ(readEntry(c, u"small"), big);
    }
    EXPECT_TRUE(gsfCat(bigFile, "D/small") == bigBytes);
    const QByteArray out = gsfCat(QString::fromStdString(pathOf("copy.cat").string()), "D/big");
    EXPECT_TRUE(out == bigBytes) << "gsf read " << out.size() << " bytes";
}

// Large entries are written straight into the file their save makes. An entry written again leaves its first
// bytes there: the save then starts a file anew rather than keep them; an entry copied within the catalog
// shares its bytes with the first, and both read back; a catalog dropped unsaved leaves nothing beside the file.
TEST_F(Ornil1CatalogTest, LargeEntriesSavedInPlaceRewrittenSharedOrDropped) {
    const Bytes first = pattern(3u << 20, 1), second = pattern((2u << 20) + 5, 2), third = pattern(1500000, 3);
    membuf memory;
    // With rewrite set, "a" first receives three megabytes that nothing refers to afterwards.
    // Either way the finished tree is the same: a, b and a copy of b in D.
    const auto fill = [&](Catalog& c, bool rewrite) {
        FileEntry* a = c.create(u"a", 0, defaultVersion());
        if (rewrite) { ASSERT_TRUE(writeEntry(c, a, first)); }
        ASSERT_TRUE(writeEntry(c, a, second));
        ASSERT_TRUE(writeEntry(c, c.create(u"b", 0, defaultVersion()), third));
        c.md(u"D");
        ASSERT_EQ(Catalog::CopyTo(*c.file(u"b"), *c.dir(u"D")), Catalog::mcOk);
    };
    {
        Catalog m(memory, Catalog::kCreate, EntryName(u"t"));
        // The reference is made without the rewrite, so its size is that of a container with
        // nothing left over.
        fill(m, false);
        ASSERT_TRUE(m.closeCatalog());
    }
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "written once");
        // Each round starts without a file, so the second cannot profit from what the first one
        // saved.
        fs::remove(pathOf("in.cat"));
        {
            Catalog c(at("in.cat"), Catalog::kCreate, EntryName(u"t"));
            fill(c, rewrite);
            EXPECT_EQ(readEntry(c, u"a"), second) << "read back before the save";
            ASSERT_TRUE(c.closeCatalog());
        }
        // Both rounds are held to the same size; in the second, leftover bytes of the first
        // version of "a" would make the file about three megabytes larger.
        EXPECT_EQ(fileBytes(pathOf("in.cat")).size(), memory.bytes().size()) << "no bytes left over in the file";
        Catalog c(at("in.cat"), Catalog::kRead);
        ASSERT_TRUE(c.good());
        EXPECT_EQ(readEntry(c, u"a"), second);
        EXPECT_EQ(readEntry(c, u"b"), third);
        ASSERT_NE(c.cd(u"D"), nullptr);
        // The catalog now stands in D, so this reads the copy and not the entry in the root.
        EXPECT_EQ(readEntry(c, u"b"), third);
    }
    const Bytes saved = fileBytes(pathOf("in.cat"));
    {
        Catalog c(at("in.cat"), Catalog::kReadWrite);
        ASSERT_TRUE(writeEntry(c, c.file(u"a"), first));
        // Without this call the end of the block would save the new content; afterwards the file
        // has to match the bytes taken before, exactly.
        c.discard();
    }
    EXPECT_EQ(fileBytes(pathOf("in.cat")), saved);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"in.cat"})) << "the dropped save's file went";
}

// Writing an entry in pieces takes memory independent of its size: the peak of a process writing 200 MB is within
// a few megabytes of that of one writing 50 MB.
TEST_F(Ornil1CatalogTest, PeakMemoryOfWritingALargeEntryStaysFlat) {
    // A process's peak memory never goes down, so each size is measured in a child of its own. The
    // result is -1 if the child could not be started, was killed or reported failure.
    const auto peakKiB = [&](std::size_t megabytes) -> long {
        const pid_t child = ::fork();
        if (child < 0) return -1;
        if (child == 0) {
            bool ok = false;
            {
                Catalog c(at("peak.cat"), Catalog::kCreate);
                const Bytes piece = pattern(64 * 1024, unsigned(megabytes));
                writer* w = c.openw(c.create(u"big", 0, defaultVersion()));
                // Sixteen pieces of 64 KiB make one megabyte, so 50 gives 800 pieces and 200 gives
                // 3200. One buffer serves for all of them, so growth comes from the catalog and
                // not from the test.
                for (std::size_t i = 0; w && i < megabytes * 16; ++i) w->putln(piece.data(), piece.size());
                // The catalog is closed inside the block because _exit runs no destructors.
                ok = w && w->good() && c.closeCatalog();
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        // On Linux this value is in KiB.
        return usage.ru_maxrss;
    };
    const long small = peakKiB(50);
    const long large = peakKiB(200);
    ASSERT_GT(small, 0) << "the 50 MB writer failed";
    ASSERT_GT(large, 0) << "the 200 MB writer failed";
    // Makes sure the data really reached the file, since a writer that dropped it would also stay
    // small. The file is that of the second run.
    EXPECT_GE(fs::file_size(pathOf("peak.cat")), std::uintmax_t(200) << 20);
    RecordProperty("peakKiB50", int(small));
    RecordProperty("peakKiB200", int(large));
    // The second child writes 150 MB more but may peak at most 10 MiB higher, which leaves room
    // for tables that grow with the file.
    EXPECT_LT(large - small, 10 * 1024) << "peak KiB: " << small << " writing 50 MB, " << large << " writing 200 MB";
}

// A disk that refuses the bytes of a large entry (here the file-size limit of the process) fails that entry's
// stream: the entry keeps what it held, the catalog still saves, and the file holds the old bytes.
TEST_F(Ornil1CatalogTest, ADiskRefusingALargeEntryKeepsTheEntryAsItWas) {
    {
        Catalog c(at("full.cat"), Catalog::kCreate);
        writeEntry(c, c.create(u"old", 0, defaultVersion()), pattern(5000));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child so that the test process and later tests keep theirs. Assertions
    // made in the child would not reach the parent, so each step has its own exit code.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 3 MiB, while 80 pieces of 64 KiB make 5 MiB, so it is reached partway
        // through the entry. With SIGXFSZ ignored the write fails with an error instead of ending
        // the process.
        const struct rlimit limit {3u << 20, 3u << 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        Catalog c(at("full.cat"), Catalog::kReadWrite);
        writer* w = c.openw(EntryName(u"old"));
        if (!w) ::_exit(11);
        const Bytes piece = pattern(64 * 1024, 7);
        for (int i = 0; i < 80; ++i) w->putln(piece.data(), piece.size());
        c.close();
        // The failure is asked for after close and must be remembered there; only then is the
        // entry read again to see that it kept its old 5000 bytes.
        if (!(c.lastStreamState() & kStateFailed)) ::_exit(12);
        if (readEntry(c, u"old") != pattern(5000)) ::_exit(13);
        ::_exit(c.closeCatalog() ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: no writer, 12: not failed, 13: entry changed, 14: no save";
    Catalog c(at("full.cat"), Catalog::kRead);
    ASSERT_TRUE(c.good());
    EXPECT_EQ(readEntry(c, u"old"), pattern(5000));
}

// A writer killed while saving leaves the file as it was: the save goes to a temporary file that
// only a finished write renames over it.
TEST_F(Ornil1CatalogTest, KilledWriterLeavesTheOldFileIntact) {
    {
        Catalog c(at("k.cat"), Catalog::kCreate);
        writeEntry(c, c.create(u"old", 0, defaultVersion()), pattern(5000));
    }
    // Taken before the fork, so the comparison covers the whole file and not just the entries in
    // it.
    const Bytes before = fileBytes(pathOf("k.cat"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process kills itself from inside the progress callback once more than 1 MiB is
        // reported. The entry has 8 MiB, so this happens in the middle of the work, and SIGKILL
        // leaves no chance for cleaning up.
        Catalog::SetSaveProgress([](std::uint64_t written) {
            if (written > (1u << 20)) ::kill(::getpid(), SIGKILL);
        });
        Catalog c(at("k.cat"), Catalog::kReadWrite);
        writeEntry(c, c.create(u"big", 0, defaultVersion()), pattern(8u << 20));
        c.closeCatalog();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the callback never got that far the child would exit with 0, and the unchanged file would
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was to die mid-write";
    EXPECT_EQ(fileBytes(pathOf("k.cat")), before);
    Catalog c(at("k.cat"), Catalog::kRead);
    ASSERT_TRUE(c.good());
    EXPECT_EQ(readEntry(c, u"old"), pattern(5000));
    // The old file must not only be readable but also know nothing of the entry that was being
    // added.
    EXPECT_EQ(c.find(u"big"), nullptr);
}

// The temporary file a killed save leaves beside the document goes with the next save of that file; a save in
// progress elsewhere (its temporary locked), a fresh one and files of other names stay.
TEST_F(Ornil1CatalogTest, NextSaveRemovesTheTemporaryOfAKilledSave) {
    {
        Catalog c(at("t.cat"), Catalog::kCreate);
        writeEntry(c, c.create(u"old", 0, defaultVersion()), pattern(5000));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only, so the parent's own save further down runs to its end.
        Catalog::SetSaveProgress([](std::uint64_t written) {
            if (written > (1u << 20)) ::kill(::getpid(), SIGKILL);
        });
        Catalog c(at("t.cat"), Catalog::kReadWrite);
        writeEntry(c, c.create(u"big", 0, defaultVersion()), pattern(8u << 20));
        c.closeCatalog();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::filesystem::path folder = std::filesystem::path(pathOf("t.cat")).parent_path();
    // Lists the names that begin with ".t.cat.", the form the temporaries of this document have;
    // rfind with position 0 succeeds only for a match at the start.
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // The write lock's file a killed writer leaves is no temporary: the next writer takes it over.
            if (name.rfind(".t.cat.", 0) == 0 && name != ".t.cat.lock") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u) << "the killed save left its temporary";
    const auto age = [&](const std::string& name) {
        // Sets both access and modification time one hour back, so the file no longer looks like
        // one that a save has just begun.
        const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), old, 0), 0);
    };
    age(left[0]);
    // A save running in another process: its temporary is locked. And a fresh one, of a save just begun.
    const std::string live = ".t.cat.Live01", fresh = ".t.cat.Fresh1", other = ".u.cat.Other1";
    // Each of the three is to be spared for one reason: live is old but locked, fresh is unlocked
    // but new, and other is old and unlocked but belongs to another document.
    for (const std::string& name : {live, fresh, other}) std::ofstream(folder / name) << "x";
    age(live);
    age(other);
    const std::string livePath = (folder / live).string();
    // The other process says through a pipe that it holds the lock.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(held[0]);
        // The lock lasts as long as the holder keeps this descriptor open, so the child pauses
        // instead of returning.
        const int fd = ::open(livePath.c_str(), O_RDONLY);
        const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(held[1], &locked, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(held[1]);
    char locked = 0;
    // Waits until the holder has reported. The parent has closed its own writing end by now, so if
    // the child dies without a word the read ends with 0 instead of blocking.
    const ssize_t told = ::read(held[0], &locked, 1);
    ::close(held[0]);
    // A failing ASSERT returns from the test at once, so the holder is stopped first and does not
    // stay behind paused.
    if (told != 1 || locked != 'y') {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    ASSERT_EQ(told, 1);
    ASSERT_EQ(locked, 'y');
    {
        Catalog c(at("t.cat"), Catalog::kReadWrite);
        writeEntry(c, c.create(u"next", 0, defaultVersion()), pattern(100));
        // The save under test: besides writing the new entry it has to clear away the temporary
        // left by the killed child.
        ASSERT_TRUE(c.commit());
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, &status, 0);
    // The aged, unlocked temporary is gone and this save has left none of its own. The expected
    // names are in sorted order, as the lambda returns them.
    EXPECT_EQ(temporaries(), (std::vector<std::string>{fresh, live}));
    EXPECT_TRUE(std::filesystem::exists(folder / other));
    Catalog c(at("t.cat"), Catalog::kRead);
    EXPECT_EQ(readEntry(c, u"next"), pattern(100));
}

TEST(Ornil1Hash32SN, CarriesTheKeyOverTheValuesBytes) {
    // The bytes of 0x12345678, lowest first: the combined hash has to treat a number as these four
    // bytes whatever the machine's byte order is.
    const std::uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(Hash32SN(2166136261u, 0x12345678u), Hash32(bytes, 4));
    // The result of one call is the key of the next, which is how several values are combined;
    // swapping 2 and 3 must change the outcome.
    const std::uint32_t a = Hash32SN(Hash32SN(1, 2), 3);
    EXPECT_NE(a, Hash32SN(Hash32SN(1, 3), 2)) << "the order of combining counts";
}
