/*
 * Checks how OpSmartFileName stores a file name and finds the file again through an order of
 * search kinds such as 12 or 21, and how the search cache shortens that work. The fixture gives
 * each test its own temporary folder and message scope. The main file and the cache switch are
 * shared state outside the objects under test, so small guard objects set them and their
 * destructors reset them. FileSearchContainer is also tested directly, without files, for its
 * ratings and nested activation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "ornil2/base/tests/FakeMessageService.h"
#include "ornil2/documents/FileSearchCache.h"
#include "ornil2/documents/SmartFileName.h"
#include "outside/ornil1/Stream.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

namespace o1 = outside::ornil1;

// mkpath comes first because QFile::open creates a file but not its folders. A failed ASSERT_TRUE
// leaves just this helper, and the calling test goes on.
void makeFile(const QString& name) {
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

std::u16string u(const QString& s) { return s.toStdU16String(); }

// The main file of a write or a read, put back afterwards.
struct MainFile {
    explicit MainFile(const QString& name) { OpSmartFileName::SetMainFileName(u(name).c_str()); }
    ~MainFile() { OpSmartFileName::SetMainFileName(nullptr); }
};

struct CacheOn {
    CacheOn() { SetMultiCache(1); }
    ~CacheOn() { SetMultiCache(0); }
};

class SmartFileNameTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::MessageFixtureScope messages;
    QString at(const QString& path) const { return dir.path() + path; }

    // Writes the name while mainFile is the main document and returns the bytes rewound, ready for
    // a reader. The guard ends with the call, so a later read has to set its own main file.
    o1::membuf stored(const QString& mainFile, const QString& name) {
        MainFile main(mainFile);
        OpSmartFileName smart(o1::string(u(name)));
        o1::membuf buf;
        o1::writer out(buf, o1::defaultVersion());
        out << smart;
        buf.seek(0);
        return buf;
    }
};

// A document moved with its files finds them beside itself, by the relative name alone.
TEST_F(SmartFileNameTest, ANameStoredBesideOneDocumentResolvesBesideTheMovedOne) {
    makeFile(at("/A/sub/f.txt"));
    makeFile(at("/B/sub/f.txt"));
    o1::membuf buf = stored(at("/A/doc.x"), at("/A/sub/f.txt"));
    {
        // The relative name comes first in the stream, the absolute one second. Reading them moves
        // the position, so the buffer is rewound for the real read below.
        o1::reader check(buf, o1::defaultVersion());
        o1::string relative, absolute;
        check >> relative >> absolute;
        EXPECT_EQ(relative.u16(), u"sub\\f.txt") << "stored with backslashes, relative to the document";
        EXPECT_EQ(QString::fromStdU16String(absolute.u16()), at("/A/sub/f.txt").replace(QLatin1Char('/'), QLatin1Char('\\')));
        buf.seek(0);
    }
    // With the first copy gone the stored absolute name leads nowhere, so success has to come from
    // the folder of /B/doc.x joined with sub/f.txt.
    QFile::remove(at("/A/sub/f.txt"));
    MainFile main(at("/B/doc.x"));
    CacheOn cache;
    o1::reader in(buf, o1::defaultVersion());
    OpSmartFileName name(u"12", true);
    in >> name;
    ASSERT_TRUE(in.good());
    EXPECT_TRUE(name.IsChecked());
    EXPECT_EQ(QString::fromStdU16String(name.GetStringFileName().u16()), at("/B/sub/f.txt"));
    EXPECT_EQ(GetFileSearchContainer().AbsentCount(), 0u) << "the absolute name was never tried";
}

TEST_F(SmartFileNameTest, OrdersWithoutPlacesFindNothing) {
    makeFile(at("/f.txt"));
    // The file exists and order 2 finds it below, so this failure is due to the order and not to
    // the name.
    OpSmartFileName eights(u"8", false);
    eights.SetSmartFileName(u(at("/f.txt")).c_str(), false);
    EXPECT_FALSE(eights.CheckSmartFileName());
    OpSmartFileName direct(u"2", false);
    direct.SetSmartFileName(u(at("/f.txt")).c_str(), false);
    EXPECT_TRUE(direct.CheckSmartFileName());
    OpSmartFileName empty(u"12", false);
    EXPECT_FALSE(empty.CheckSmartFileName());
    EXPECT_FALSE(empty.IsChecked());
}

TEST_F(SmartFileNameTest, AMissingShareIsTestedOnceWhileTheCacheIsOn) {
    CacheOn cache;
    OpSmartFileName first(u"2", false);
    first.SetSmartFileName(u"//nosuchserver/share/a.txt", false);
    EXPECT_FALSE(first.CheckSmartFileName());
    // The root is asked for in capitals though the name was given in lower case, so the match must
    // ignore case.
    EXPECT_TRUE(GetFileSearchContainer().IsMissingRoot(u"//NOSUCHSERVER/SHARE/"));
    OpSmartFileName second(u"2", false);
    second.SetSmartFileName(u"//nosuchserver/share/b.txt", false);
    EXPECT_FALSE(second.CheckSmartFileName());
    EXPECT_EQ(GetFileSearchContainer().AbsentCount(), 0u) << "names on a missing root are not tested";
}

TEST_F(SmartFileNameTest, EachPlaceIsTestedOnceWhileTheCacheIsOn) {
    makeFile(at("/f.txt"));
    CacheOn cache;
    // Three separate objects ask for the same file; a single found entry shows that the answer is
    // shared through the container.
    for (int i = 0; i < 3; ++i) {
        OpSmartFileName name(u"21", false);
        name.SetSmartFileName(u(at("/f.txt")).c_str(), false);
        EXPECT_TRUE(name.CheckSmartFileName());
    }
    EXPECT_EQ(GetFileSearchContainer().FoundCount(), 1u);
    QFile::remove(at("/f.txt"));
    OpSmartFileName cached(u"21", false);
    cached.SetSmartFileName(u(at("/f.txt")).c_str(), false);
    EXPECT_TRUE(cached.CheckSmartFileName()) << "the cache answers until the work ends";
}

// Each success raises the rating of its kind, and the walk from FirstKind through NextKind ends at
// '0'. Kinds 5 and 6 have one success each and 7 has two, so 7 leads, and in this tie 6 comes
// before 5.
TEST(FileSearchCacheTest, RatingsPutTheKindsThatSucceedFirstButKindOneAlwaysFirst) {
    FileSearchContainer cache;
    const int a = cache.GetPatternIndex(u"567");
    const auto succeed = [&](char16_t kind) {
        cache.FirstKind(a);
        cache.KindSucceeded(kind, a);
    };
    succeed(u'5');
    succeed(u'6');
    succeed(u'7');
    succeed(u'7');
    std::u16string order(1, cache.FirstKind(a));
    for (char16_t k = cache.NextKind(a); k != u'0'; k = cache.NextKind(a)) order += k;
    EXPECT_EQ(order, u"765") << "counts 1, 1, 2: third, second, first";

    const int b = cache.GetPatternIndex(u"21");
    for (int i = 0; i < 5; ++i) {
        cache.FirstKind(b);
        cache.KindSucceeded(u'2', b);
    }
    // Kind 2 stands first in the order and has five successes, yet kind 1 is still offered first.
    EXPECT_EQ(cache.FirstKind(b), u'1');
    EXPECT_NE(cache.GetPatternIndex(u"12"), b) << "each search order has its rating";
    EXPECT_EQ(cache.FirstKind(99), u'0');
}

TEST(FileSearchCacheTest, ActivationsNestAndTheLastEmptiesTheCache) {
    FileSearchContainer cache;
    cache.SetActive(true);
    cache.SetActive(true);
    FileSearchData data;
    data.kind = '1';
    data.nameKey = 7;
    data.path = u"/first";
    EXPECT_TRUE(cache.AddFound(data));
    // Kind and key are unchanged, so the second add meets an existing entry and is refused; the
    // first path stays.
    data.path = u"/second";
    EXPECT_FALSE(cache.AddFound(data));
    std::u16string path;
    EXPECT_TRUE(cache.FindFound(data, path));
    EXPECT_EQ(path, u"/first");
    // Disabling makes the cache inactive but keeps its entries and its two activations, so the
    // entry outlives the first SetActive(false) and goes with the second.
    cache.Disable(true);
    EXPECT_EQ(cache.IsActive(), 0);
    cache.Disable(false);
    cache.SetActive(false);
    EXPECT_EQ(cache.FoundCount(), 1u);
    cache.SetActive(false);
    EXPECT_EQ(cache.FoundCount(), 0u);
    EXPECT_EQ(cache.IsActive(), 0);
    std::u16string none;
    EXPECT_EQ(CreateFSData('3', u"/folder/", &none), nullptr) << "no file-name part";
}

class FindFileTest : public SmartFileNameTest, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(FindFileTest, RefusedNamesShowTheOpenErrorAndGiveNone) {
    EXPECT_EQ(OpSmartFileName::FindFileInCurrentOrAbsoluteDir(GetParam()), nullptr);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(messages.service.boxes[0].text, u"Ошибка открытия файла\n\"" + std::u16string(GetParam()) + u"\"");
}

// The last name is well formed but has no file; the others hold wildcards, forbidden characters or
// malformed separators. CaseName is needed because gtest wants unique test names of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FindFileTest, ::testing::Values(u"a*.txt", u"a?.txt", u"<a>", u"a|b", u"\"a\"",
                                                                u"/tmp\\a.txt", u"/tmp///a.txt", u"\\\\\\a.txt",
                                                                u"/no/such/file.txt"),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param); });

TEST_F(SmartFileNameTest, FindFileTakesABareNameFromTheCurrentFolder) {
    makeFile(at("/here.txt"));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::unique_ptr<OpSmartFileName> found(OpSmartFileName::FindFileInCurrentOrAbsoluteDir(u"here.txt"));
    // The current folder belongs to the whole process. It is restored before the assertion because
    // a failing ASSERT_NE returns at once.
    QDir::setCurrent(before);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(QString::fromStdU16String(found->GetStringFileName().u16()), at("/here.txt"));
    EXPECT_TRUE(messages.service.boxes.empty());
}

} // namespace
} // namespace ornil2
