// A catalog written to a disk that refuses the bytes, or into a folder it may not change, says so and leaves the
// file as it was; writers of one catalog in several processes take turns and keep every change.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "outside/ornil1/Catalog.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

using namespace outside::ornil1;
namespace st = suite::testing;

namespace {

std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class Ornil1CatalogWritersTest : public ::testing::Test {
protected:
    void TearDown() override { suite::files::WriteLock::SetWaitLimit(std::chrono::seconds(10)); }
    string at(const QString& name) const { return string(dir_.filePath(name).toStdU16String()); }

    // A catalog of `count` entries of 600 bytes each, named e0, e1...
    void makeCatalog(const QString& name, int count) const {
        Catalog c(at(name), Catalog::kCreate, EntryName(u"test catalog"));
        for (int i = 0; i < count; ++i) {
            writer* w = c.openw(c.create(EntryName(u16("e" + std::to_string(i))), 0, defaultVersion()));
            ASSERT_NE(w, nullptr);
            const std::string bytes(600, char('a' + i % 26));
            w->putln(bytes.data(), bytes.size());
            c.close();
        }
        ASSERT_TRUE(c.closeCatalog());
    }

    static std::vector<std::u16string> names(const string& path) {
        Catalog c(path, Catalog::kRead);
        std::vector<std::u16string> out;
        AnyIterator it(*c.root());
        while (Entry* e = it.next()) out.push_back(e->name().display().u16());
        return out;
    }

    QTemporaryDir dir_;
};

// A change that does not reach the disk: closeCatalog and commit say so; the file keeps every old byte and no
// temporary stays beside it.
TEST_F(Ornil1CatalogWritersTest, ASaveTheDiskRefusesIsReportedAndChangesNothing) {
    makeCatalog("a.cat", 8);
    for (const bool viaCommit : {false, true}) {
        SCOPED_TRACE(viaCommit ? "commit" : "closeCatalog");
        st::ExpectRefusedUnderFileSizeLimit(
            dir_.path(),
            [&] {
                Catalog c(at("a.cat"), Catalog::kReadWrite);
                writer* w = c.openw(c.create(EntryName(u"big"), 0, defaultVersion()));
                if (!w) return true;  // counted as a success reported: the test fails
                const std::string bytes(20000, 'x');
                w->putln(bytes.data(), bytes.size());
                c.close();
                return viaCommit ? c.commit() : c.closeCatalog();
            },
            8192);
    }
}

TEST_F(Ornil1CatalogWritersTest, ACatalogInAReadOnlyFolderIsNotOpenedForWriting) {
    makeCatalog("a.cat", 2);
    SUITE_RUN_UNPRIVILEGED();
    st::ExpectRefusedInReadOnlyFolder(dir_.path(), [&] {
        Catalog c(at("a.cat"), Catalog::kReadWrite);
        EXPECT_EQ(c.modeError(), 4);
        const bool made = c.create(EntryName(u"new"), 0, defaultVersion()) != nullptr;
        EXPECT_TRUE(c.closeCatalog()) << "nothing was changed, so nothing was lost";
        return made;
    });
}

// Sixteen processes each add an entry to one catalog: every entry is kept.
TEST_F(Ornil1CatalogWritersTest, WritersOfOneCatalogTakeTurnsAndKeepEveryChange) {
    makeCatalog("shared.cat", 1);
    const string path = at("shared.cat");
    const std::vector<int> codes = st::RunConcurrentChildren(16, [&](int i) {
        Catalog c(path, Catalog::kReadWrite);
        if (!c.good()) return 2;
        if (!c.md(EntryName(u16("w" + std::to_string(i))))) return 3;
        return c.closeCatalog() ? 0 : 1;
    });
    EXPECT_EQ(codes, std::vector<int>(16, 0));
    EXPECT_EQ(names(path).size(), 17u);
    EXPECT_EQ(st::FolderContent(dir_.path()).keys(), QStringList{"shared.cat"});
}

// While a catalog is open for writing, another writer gets the open error once its wait is over, the same thread
// at once; readers read on. After the close the file is free again.
TEST_F(Ornil1CatalogWritersTest, ACatalogOpenForWritingIsNotOpenedForWritingASecondTime) {
    makeCatalog("a.cat", 1);
    auto first = std::make_unique<Catalog>(at("a.cat"), Catalog::kReadWrite);
    ASSERT_TRUE(first->good());
    ASSERT_NE(first->writeLock(), nullptr);
    Catalog again(at("a.cat"), Catalog::kWrite);
    EXPECT_FALSE(again.good());
    EXPECT_EQ(again.modeError(), 2);
    Catalog reader(at("a.cat"), Catalog::kRead);
    EXPECT_TRUE(reader.good());

    suite::files::WriteLock::SetWaitLimit(std::chrono::milliseconds(100));
    const string path = at("a.cat");
    const auto other = [&](int) {
        Catalog c(path, Catalog::kReadWrite);
        return c.good() ? 0 : c.modeError();
    };
    EXPECT_EQ(st::RunConcurrentChildren(1, other), std::vector<int>{2});
    ASSERT_TRUE(first->closeCatalog());
    first.reset();
    EXPECT_EQ(st::RunConcurrentChildren(1, other), std::vector<int>{0});
}

}  // namespace
