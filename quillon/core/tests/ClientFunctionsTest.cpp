/*
 * Tests the client helper functions, from name cleaning and command numbers to folder copying and
 * the copying of response trees. The folder tests share a fixture that builds a small source tree,
 * run CopyFolder on it and read the destination back; the mode tests add one more folder to that
 * tree. The response tests build their objects in memory and compare the copy with the source.
 * Some tests also write to the machine settings store or to files under the test root.
 */
#include "TestEnvironment.h"

#include "platform/testing/CaseName.h"
#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"

#include "outside/bosimple/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillon;
namespace bo = outside::bosimple;

// One input with the results of both cleaning functions, since they replace different characters.
// A slash is replaced in a file name but stays in a text; a tab or a brace is the other way round.
struct SanitizeCase {
    QString in;
    QString fileName;
    QString text;
};

// GoogleTest calls this to show the parameter in its messages in place of a dump of the object's
// bytes.
void PrintTo(const SanitizeCase& row, std::ostream* out) {
    *out << row.text.toStdString();
}

class QuillonSanitizeTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(QuillonSanitizeTest, ForbiddenCharactersBecomeUnderscores) {
    EXPECT_EQ(SanitizeFileName(GetParam().in), GetParam().fileName);
    EXPECT_EQ(SanitizeText(GetParam().in), GetParam().text);
}

// Replacement is one for one and neighbours are not merged: the five characters ?"<>| become five
// underscores in the file name. In the text only the quote and the bar of those five are replaced.
INSTANTIATE_TEST_SUITE_P(Table, QuillonSanitizeTest, ::testing::Values(
    SanitizeCase{QStringLiteral("Болт М8/20 [ГОСТ]"), QStringLiteral("Болт М8_20 _ГОСТ_"), QStringLiteral("Болт М8/20 _ГОСТ_")},
    SanitizeCase{QStringLiteral("a\tb:c"), QStringLiteral("a\tb_c"), QStringLiteral("a_b_c")},
    SanitizeCase{QStringLiteral("x\\y*z?\"<>|"), QStringLiteral("x_y_z_____"), QStringLiteral("x\\y*z?_<>_")},
    SanitizeCase{QString(QChar(1)) + QStringLiteral("{a}"), QStringLiteral("_{a}"), QStringLiteral("__a_")},
    SanitizeCase{QStringLiteral("plain.txt"), QStringLiteral("plain.txt"), QStringLiteral("plain.txt")}),
    suite::testing::NameOfRow<&SanitizeCase::in>());

TEST(QuillonClientFunctionsTest, CommandsAndDisplayOptions) {
    EXPECT_TRUE(IsPositioningCommand(256));
    // 256 is a positioning command and not a measure command, while 257 is a measure command, so
    // the line between the two groups is tested from both sides.
    EXPECT_FALSE(IsMeasureCommand(256));
    EXPECT_TRUE(IsMeasureCommand(257));
    EXPECT_FALSE(IsPositioningCommand(255));
    EXPECT_TRUE(ShowMeasureAngle(8 | 1));
    // The options are tested as bits: 15 sets the four lowest and still doesn't show the thread,
    // 16 does.
    EXPECT_FALSE(ShowMeasureThread(15));
    EXPECT_TRUE(ShowMeasureThread(16));
}

TEST(QuillonClientFunctionsTest, PathsGuidsAndVersions) {
    // This has to come before the write below, as it expects the result for a store without a
    // path. The stored path then comes back with a slash added at its end.
    EXPECT_EQ(GetInstallPath(), "/");
    SettingsStore::Machine().WriteString(QLatin1String(kNorvexKey), QStringLiteral("path"), QStringLiteral("/opt/norvex"));
    EXPECT_EQ(GetInstallPath(), "/opt/norvex/");

    EXPECT_TRUE(GetAppDataPath().endsWith(QStringLiteral("/Zorvan/Norvex/")));
    EXPECT_TRUE(QFileInfo(GetOwnModuleFileName()).isFile());

    const QString guid = CreateGuidString();
    // 32 hexadecimal digits and four hyphens make 36; the form with braces would have 38.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_FALSE(guid.contains(QLatin1Char('{')));
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_NE(guid, CreateGuidString());

    // The three numbers in the name are filled up to four parts with a zero. A name without
    // numbers gives the text "4.1" instead.
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/usr/lib/libquillon.so.2.7.1")), "2.7.1.0");
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/usr/lib/libquillon.so")), "4.1");
    EXPECT_FALSE(SysErrorText(2).isEmpty());
}

TEST(QuillonClientFunctionsTest, UnicodeFilesAreThoseWithTheMark) {
    const QString root = quillon::testing::TestRoot();
    // A missing file counts as not Unicode and raises nothing.
    EXPECT_TRUE(IsNotUnicodeFile(root + QStringLiteral("/missing.dat")));
    // The file is closed when the lambda returns, so the bytes are on disk before the check opens
    // it by the returned path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(root + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // One byte is half of the mark, so the file is too short to count as Unicode.
    EXPECT_TRUE(IsNotUnicodeFile(write(QStringLiteral("short.dat"), "\xFF")));
    EXPECT_TRUE(IsNotUnicodeFile(write(QStringLiteral("ansi.dat"), "\xcf\xf0\xe8")));
    // The length is given because the bytes contain a zero, where a plain C string would end. The
    // literal is split so that the "a" isn't read as another digit of the escape \xFE.
    EXPECT_FALSE(IsNotUnicodeFile(write(QStringLiteral("unicode.dat"), QByteArray("\xFF\xFE" "a\0", 4))));
}

// Builds a source tree with a file on each of three levels. The destination is only named, not
// created, so a test can first put there what it needs.
class QuillonCopyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = quillon::testing::TestRoot() + QStringLiteral("/source");
        dest = quillon::testing::TestRoot() + QStringLiteral("/dest");
        put(source + QStringLiteral("/a.txt"), "new a");
        put(source + QStringLiteral("/sub/b.txt"), "new b");
        put(source + QStringLiteral("/sub/deeper/c.txt"), "new c");
    }
    // Creates the folders on the way. A failed ASSERT leaves this helper but not the test that
    // called it.
    static void put(const QString& fileName, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker text makes a missing file differ from an empty one in a comparison.
    static QByteArray get(const QString& fileName) {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString source;
    QString dest;
};

TEST_F(QuillonCopyFolderTest, CopiesTheTreeAndKeepsExistingFilesWithoutOverwrite) {
    put(dest + QStringLiteral("/sub/b.txt"), "old b");
    // The last argument allows overwriting. Without it the old b.txt stays, and skipping it still
    // counts as success.
    EXPECT_TRUE(CopyFolder(source, dest, true, false));
    EXPECT_EQ(get(dest + QStringLiteral("/a.txt")), "new a");
    EXPECT_EQ(get(dest + QStringLiteral("/sub/b.txt")), "old b");
    EXPECT_EQ(get(dest + QStringLiteral("/sub/deeper/c.txt")), "new c");
    EXPECT_TRUE(CopyFolder(source, dest, true, true));
    EXPECT_EQ(get(dest + QStringLiteral("/sub/b.txt")), "new b");
}

TEST_F(QuillonCopyFolderTest, AnEarlierFailureIsReportedEvenWhenLaterEntriesSucceed) {
    // A folder where a file must go: "a.txt" can't be written, the entries after it can.
    QDir().mkpath(dest + QStringLiteral("/a.txt/x"));
    // The result must stay false after the later entries succeed; c.txt shows that the copy went
    // on past the failure.
    EXPECT_FALSE(CopyFolder(source, dest, false, true));
    EXPECT_EQ(get(dest + QStringLiteral("/sub/deeper/c.txt")), "new c");
}

TEST_F(QuillonCopyFolderTest, EmptyFoldersMissingSourcesAndCopiesIntoItself) {
    QDir().mkpath(quillon::testing::TestRoot() + QStringLiteral("/empty"));
    EXPECT_TRUE(CopyFolder(quillon::testing::TestRoot() + QStringLiteral("/empty"), dest + QStringLiteral("/e"), true, true));
    // An empty source has no file that would bring its folder along, so the folder itself must be
    // created.
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/e")).isDir());
    EXPECT_FALSE(CopyFolder(quillon::testing::TestRoot() + QStringLiteral("/none"), dest, true, true));
    EXPECT_FALSE(CopyFolder(source, source + QStringLiteral("/sub/copy"), true, true));
    // The refusal must come before anything is created; a copy placed inside its own source could
    // otherwise meet its own output while walking the tree.
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("/sub/copy")));
}

// A folder whose mode carries bits beyond the plain ones is still a folder: its files are copied into a
// folder of the same name, never the folder copied as if it were one file.
struct FolderModeCase {
    // Also the name of the folder that the test creates under the source.
    const char* name;
    // Handed to chmod as it stands, so it has to hold the permission bits as well as the extra
    // one.
    mode_t mode;
};

void PrintTo(const FolderModeCase& row, std::ostream* out) {
    *out << row.name;
}

// The base fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class QuillonCopyFolderModeTest : public QuillonCopyFolderTest,
                                  public ::testing::WithParamInterface<FolderModeCase> {
protected:
    // Gives the write permission back, since files can't be removed from a 0555 folder by an
    // ordinary user. TearDown runs after a failed assertion too.
    void TearDown() override { ::chmod(QFile::encodeName(folder()).constData(), 0755); }
    QString folder() const { return source + QLatin1Char('/') + QString::fromUtf8(GetParam().name); }
};

TEST_P(QuillonCopyFolderModeTest, FolderWithExtraModeBitsIsCopiedAsAFolder) {
    // The file must be written before chmod, because a folder with mode 0555 takes no new files
    // from an ordinary user.
    put(folder() + QStringLiteral("/inner.txt"), "inner");
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), GetParam().mode), 0);
    EXPECT_TRUE(CopyFolder(source, dest, false, true));
    const QString copied = dest + QLatin1Char('/') + QString::fromUtf8(GetParam().name);
    EXPECT_TRUE(QFileInfo(copied).isDir());
    // In the 0555 case this shows that a source folder without write permission doesn't keep the
    // copy from being filled.
    EXPECT_EQ(get(copied + QStringLiteral("/inner.txt")), "inner");
    EXPECT_EQ(get(dest + QStringLiteral("/sub/deeper/c.txt")), "new c");
}

// The first two modes are 01755 and 02755, so a comparison with the plain permission bits alone
// would miss them. The ".hidden" row covers a name that Qt's folder listings leave out unless
// asked.
INSTANTIATE_TEST_SUITE_P(Modes, QuillonCopyFolderModeTest, ::testing::Values(
    FolderModeCase{"sticky", S_ISVTX | 0755}, FolderModeCase{"setgid", S_ISGID | 0755},
    FolderModeCase{"readonly", 0555}, FolderModeCase{".hidden", 0700}),
    suite::testing::NameOf<&FolderModeCase::name>());

TEST(QuillonClientFunctionsTest, MethodPathComesFromTheFirstMethodObject) {
    bo::Response response;
    EXPECT_EQ(ExtractMethodPath(response), "");
    // This object comes first and has a URL too, but it isn't a "Method", so its URL must not be
    // used.
    response.Add(QStringLiteral("Part"), QStringLiteral("1"), QStringLiteral("p"))
        ->Attributes()->Add(QStringLiteral("URL"), QStringLiteral("wrong\\"));
    const bo::ObjectPtr method = response.Add(QStringLiteral("Method"), QStringLiteral("2"), QStringLiteral("m"));
    method->Attributes()->Add(QStringLiteral("MethodBody"), QStringLiteral("bolt.mth"));
    method->Attributes()->Add(QStringLiteral("URL"), QStringLiteral("Methods\\old\\"));
    // Of two attributes with the same name the later one counts: the result has "Bolts" and not
    // "old".
    method->Attributes()->Add(QStringLiteral("URL"), QStringLiteral("Methods\\Bolts/"));
    response.Add(QStringLiteral("Method"), QStringLiteral("3"), QStringLiteral("second"))
        ->Attributes()->Add(QStringLiteral("MethodBody"), QStringLiteral("other.mth"));
    // Backslashes become slashes, and the slash that ends the URL isn't doubled before the file
    // name. The second method's body is ignored.
    EXPECT_EQ(ExtractMethodPath(response), "Methods/Bolts/bolt.mth");
}

TEST(QuillonClientFunctionsTest, CopyAttributesAppendsWithNestedValuesInPlace) {
    bo::AttributeCollection source;
    source.Add(QStringLiteral("Name"), QStringLiteral("Болт"))->Attributes()->Add(QStringLiteral("Sub"), 1);
    bo::AttributeCollection dest;
    dest.Add(QStringLiteral("Kept"), QStringLiteral("k"))->Attributes()->Add(QStringLiteral("Own"), 2);
    CopyAttributes(source, dest);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_EQ(dest.Item(0)->Attributes()->Count(), 1);
    // "Own" is still the single value under "Kept", so the nested "Sub" went below its own copied
    // parent and not into the attribute that was there before.
    EXPECT_EQ(dest.Item(0)->Attributes()->Item(0)->Name(), "Own");
    EXPECT_EQ(dest.Item(1)->AsString(), QStringLiteral("Болт"));
    EXPECT_EQ(dest.Item(1)->Attributes()->Item(0)->AsInteger(), 1);
}

TEST(QuillonClientFunctionsTest, CloneResponseReproducesTheResponse) {
    bo::Response source;
    source.Attributes()->Add(QStringLiteral("errorcode"), 0);
    const bo::ObjectPtr method = source.Add(QStringLiteral("Method"), QStringLiteral("M1"), QStringLiteral("Метод"));
    // The characters U+0001 to U+0004 are not allowed in XML 1.0, so this body stands for data
    // that isn't ordinary text.
    method->Attributes()->Add(QStringLiteral("MethodBody"), QString::fromUtf16(u"\x01\x02\x03\x04"));
    method->Objects()->Add(QStringLiteral("File"), QStringLiteral("F"), QStringLiteral("f"))
        ->Attributes()->Add(QStringLiteral("Size"), 3);
    bo::Response clone;
    CloneResponse(source, clone);
    EXPECT_EQ(clone.XmlText(), source.XmlText());
    EXPECT_EQ(clone.Object(0)->Objects()->Item(0)->Attributes()->Item(0)->AsInteger(), 3);
    // The source has one object, so index 1 is past the end; the error shows that the clone has no
    // extra object.
    EXPECT_THROW(clone.Object(1), bo::Error);
}

TEST(QuillonClientFunctionsTest, FilesWithoutTheMarkAreReadAsWindows1251) {
    const QString root = quillon::testing::TestRoot();
    QFile ansi(root + QStringLiteral("/LastLoc.dat"));
    ASSERT_TRUE(ansi.open(QIODevice::WriteOnly));
    ansi.write("\xcf\xf0\xe8\xe2\xe5\xf2\r\nPART:A[d=8]\r\n");  // "Привет" in Windows-1251
    // Closing writes out the buffered bytes before the file is read by its name.
    ansi.close();
    EXPECT_EQ(ReadUnicodeOrAnsiLines(ansi.fileName()), (QStringList{QStringLiteral("Привет"), QStringLiteral("PART:A[d=8]")}));

    const QString unicode = root + QStringLiteral("/bookmarks23.dat");
    // The empty line in the middle must survive the round trip, while the line break after the
    // last line must not add a fourth line.
    WriteUtf16Lines(unicode, {QStringLiteral("Привет"), QString(), QStringLiteral("конец")});
    EXPECT_EQ(ReadUnicodeOrAnsiLines(unicode), (QStringList{QStringLiteral("Привет"), QString(), QStringLiteral("конец")}));
}
