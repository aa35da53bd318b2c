/*
 * Checks how a version is read out of a plug-in binary and shown in a window title. PluginCopy
 * patches the version block in a copy of the built library, and VersionText and TitleWithVersion
 * then read that copy by its path. Other tests cover the unpatched library, a path that does not
 * exist, a file that is no library, and the title label of the real main window. A copy lives in a
 * temporary folder, so its PluginCopy has to outlive whatever reads it.
 */
#include "platform/testing/CaseName.h"
#include "plugins/drivax/FileVersion.h"
#include "plugins/drivax/MainWindow.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plugins::drivax {
namespace {

// A copy of the built plug-in, named Drivax.so in a folder of its own, whose version block carries the given
// fixed file version, or whose block has lost its mark, leaving a file without a version.
class PluginCopy {
public:
    PluginCopy(std::uint32_t versionMS, std::uint32_t versionLS, bool withBlock = true) {
        QFile built(QStringLiteral(DRIVAX_LIBRARY_PATH));
        EXPECT_TRUE(built.open(QIODevice::ReadOnly));
        QByteArray bytes = built.readAll();
        // The block's mark followed by its size and the fixed part's signature.
        qsizetype block = -1;
        // The four letters may also occur elsewhere in the library, so a hit counts only if the
        // signature follows 8 bytes on, after the mark and a four-byte size. Each new search
        // starts one byte past the last hit, and the loop ends with -1 if nothing fits.
        do block = bytes.indexOf(QByteArray("VBLK"), block + 1);
        while (block >= 0 && bytes.mid(block + 8, 4) != QByteArray("\xBD\x04\xEF\xFE", 4));
        EXPECT_GE(block, 0);
        if (withBlock) {
            // The two version words lie 8 and 12 bytes past the signature. They are overwritten in
            // place, so the length of the file and the offsets in it do not change.
            put(bytes, block + 16, versionMS);
            put(bytes, block + 20, versionLS);
        } else {
            // One changed letter is enough to hide the block from a search for its mark, while the
            // rest of the library stays as built.
            bytes[block] = 'X';
        }
        // The local file object closes at the end of the constructor, which flushes the bytes
        // before a test opens the copy by name.
        QFile copy(Path());
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    }
    // Ends in a slash, so that a file name can be appended directly.
    QString Folder() const { return dir_.path() + u'/'; }
    QString Path() const { return Folder() + QStringLiteral("Drivax.so"); }

private:
    // Stores the value lowest byte first: 5 << 16 | 11 becomes 0B 00 05 00.
    static void put(QByteArray& bytes, qsizetype at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
    }
    QTemporaryDir dir_;
};

TEST(DrivaxFileVersionTest, TheBuiltPluginCarriesTheSuiteVersion) {
    QString text;
    EXPECT_TRUE(VersionText(QStringLiteral(DRIVAX_LIBRARY_PATH), text));
    // The macro is a string literal that the compiler joins with ".0", so the fourth number is
    // expected to be zero.
    EXPECT_EQ(text, QStringLiteral(SUITE_VERSION ".0"));
}

// Each word packs two numbers, the higher half first: ms = 5 << 16 | 11 and ls = 31 read as
// 5.11.0.31. The title drops the fourth number and pads the third to two digits, so 0 becomes 00
// and 3 becomes 03.
struct VersionCase {
    std::uint32_t ms, ls;
    bool withBlock;
    const char* text;
    const char* title;
};
class DrivaxVersionTextTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DrivaxVersionTextTest, TextAndTitleFollowTheFixedVersion) {
    const VersionCase& c = GetParam();
    const PluginCopy plugin(c.ms, c.ls, c.withBlock);
    QString text;
    EXPECT_EQ(VersionText(plugin.Path(), text), c.withBlock);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_EQ(TitleWithVersion(QStringLiteral("MURTEX"), plugin.Path()), QString::fromUtf8(c.title));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrivaxVersionTextTest,
                         ::testing::Values(VersionCase{5 << 16 | 11, 0 << 16 | 31, true, "5.11.0.31", "MURTEX 5.11.00"},
                                           VersionCase{5 << 16 | 1, 3 << 16 | 0, true, "5.1.3.0", "MURTEX 5.1.03"},
                                           // a third number of three digits is cut to its first two
                                           VersionCase{5 << 16 | 1, 123u << 16 | 7, true, "5.1.123.7", "MURTEX 5.1.12"},
                                           VersionCase{0, 0, false, "", "MURTEX"}),
                         suite::testing::NameOfRow<&VersionCase::title>{});

TEST(DrivaxFileVersionTest, MissingOrForeignFilesHaveNoVersion) {
    // Starts with old text to show that a failed read clears the output and does not leave the
    // previous version standing.
    QString text = QStringLiteral("old");
    EXPECT_FALSE(VersionText(QStringLiteral("/nonexistent/Drivax.so"), text));
    EXPECT_TRUE(text.isEmpty());
    QTemporaryDir dir;
    QFile notElf(dir.path() + QStringLiteral("/Drivax.so"));
    ASSERT_TRUE(notElf.open(QIODevice::WriteOnly));
    // Contains the mark but is no library, so finding the four letters must not be enough.
    notElf.write("VBLK is not enough");
    notElf.close();
    EXPECT_FALSE(VersionText(notElf.fileName(), text));
}

// The shown main window names the plug-in's version under its title.
TEST(DrivaxFileVersionTest, MainWindowTitleShowsThePluginVersion) {
    // Qt needs the application object before the first widget is created.
    testing::TestApplication();
    const PluginCopy plugin(5 << 16 | 1, 3 << 16);
    DriveState s = testing::WorkedExampleState();
    // The window finds the library through the module folder, so it shows the patched version
    // 5.1.3 and not that of the built plug-in.
    s.ModuleFolder = plugin.Folder();
    MainWindowLogic logic(s);
    MainWindow window(logic);
    window.show();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("MURTEX 5.1.03"));
    window.close();
}

}  // namespace
}  // namespace plugins::drivax
