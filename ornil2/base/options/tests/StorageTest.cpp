/*
 * Checks how program settings are kept in an INI file, a numbered catalog file, a text export of
 * the registry and XML. The INI, catalog and registry tests place files in the folders of the
 * options fixture, call the storage functions and then compare values read back, the bytes left on
 * disk and the message boxes recorded in messages.service.boxes. What a run has already looked up
 * or reported is remembered, so restart() stands wherever a test needs a changed file, or a
 * repeated failure, to be met afresh. The encoding and registry fixtures build on StorageTest,
 * while most of the XML tests work on text in memory and need no folders.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "ornil2/base/options/XMLSettings.h"
#include "ornil2/base/options/tests/OptionsFixture.h"
#include "outside/ornil1/String.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
namespace o1 = outside::ornil1;

// Gives the tests the paths of the user's INI and catalog files and a one-call reader for INI
// values. The fixtures for encodings and for the registry derive from it.
class StorageTest : public OptionsTest {
protected:
    QString iniPath() const { return userConfig() + "/vantrel.ini"; }
    QString cfgPath() const { return userConfig() + "/vantrel.cfg"; }
    // Turns a failed lookup into the text <absent>, so that one EXPECT_EQ covers both outcomes.
    // The buffer holds 256 units with the terminator, which leaves room for 255 characters of
    // value.
    std::u16string profile(const char16_t* section, const char16_t* key) {
        char16_t buffer[256];
        return GetProfileStr(section, key, buffer, 256, nullptr) ? std::u16string(buffer) : u"<absent>";
    }
};

// ---------------------------------------------------------------- INI

TEST_F(StorageTest, IniNamesIgnoreCaseFirstMatchWinsBlanksAreDroppedNothingIsUnquoted) {
    // Two sections differ only in case and so do two keys, which makes the first of each the one
    // that counts. Blanks around the key and at the ends of the value go, but the one inside "/a
    // b" stays.
    writeFile(iniPath(), "; comment\n[Directories]\n  Work =  /a b  \nwork=/second\nQuoted=\"x\"\n"
                         "[directories]\nSys=/other\n[Пути]\nКлюч=значение\n");
    EXPECT_EQ(profile(u"DIRECTORIES", u"WORK"), u"/a b");
    EXPECT_EQ(profile(u"Directories", u"Quoted"), u"\"x\"");
    // Sys stands in the second [directories]. The search stops at the first section of that name
    // and does not join the two, so the key is not found.
    EXPECT_EQ(profile(u"Directories", u"Sys"), u"<absent>");
    // Case is ignored for Cyrillic letters too, in the section name as well as in the key.
    EXPECT_EQ(profile(u"пути", u"КЛЮЧ"), u"значение");
}

TEST_F(StorageTest, AliasMarkerAndEmptyValuesReadAsAbsent) {
    // The doubled percent signs are literal, as no printf reads this text. Keys a and b show that
    // the marker is known in either case; d holds a single blank, which trimming turns into the
    // same empty value as c.
    writeFile(iniPath(), "[S]\na=%%Alias%%\nb=%%ALIAS%%\nc=\nd= \ne=1\n");
    for (const char16_t* key : {u"a", u"b", u"c", u"d"}) EXPECT_EQ(profile(u"S", key), u"<absent>");
    EXPECT_EQ(profile(u"S", u"e"), u"1");
    // An empty section name does not mean "any section": key e exists in [S] and is still not
    // found.
    EXPECT_EQ(profile(u"", u"e"), u"<absent>");
}

TEST_F(StorageTest, IniValuesAreCutAt255Characters) {
    writeFile(iniPath(), "[S]\nlong=" + QByteArray(300, 'x') + "\n");
    // A value of 300 characters is shortened to what the buffer takes, 256 units less the
    // terminator, and is not reported as absent.
    EXPECT_EQ(profile(u"S", u"long").size(), 255u);
}

TEST_F(StorageTest, IniIsLookedForInTheUserThenSystemThenInstallationFolder) {
    // The files are made in the reverse order of the search: installation, system, user. Earlier
    // files stay in place, so each new value read proves that its folder is looked at before the
    // others.
    writeFile(app() + "/vantrel.ini", "[S]\nk=app\n");
    EXPECT_EQ(profile(u"S", u"k"), u"app");
    restart();
    writeFile(systemConfig() + "/vantrel.ini", "[S]\nk=system\n");
    EXPECT_EQ(profile(u"S", u"k"), u"system");
    restart();
    writeFile(iniPath(), "[S]\nk=user\n");
    EXPECT_EQ(profile(u"S", u"k"), u"user");
    EXPECT_EQ(qs(GetIniFileName(false)), iniPath());
}

TEST_F(StorageTest, WithoutAnIniFileNothingIsCreatedAndTheFirstWriteFailsOnce) {
    // With false the function names a file that exists, or gives an empty text. With true it gives
    // the path in the installation folder, the same one that the failed write below reports.
    EXPECT_EQ(qs(GetIniFileName(false)), "");
    EXPECT_EQ(qs(GetIniFileName(true)), app() + "/vantrel.ini");
    PutProfileStr(u"S", u"k", u"v");
    PutProfileStr(u"S", u"k", u"w");
    // Two writes failed and one box was shown: the failure is reported once for the run. ASSERT is
    // needed because the next line reads boxes[0].
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(qs(messages.service.boxes[0].text.c_str()), "Ошибка записи файла\n\"" + app() + "/vantrel.ini\"");
    EXPECT_FALSE(ItOptionContainer::IsINIWriteSuccess());
    EXPECT_FALSE(QFileInfo::exists(app() + "/vantrel.ini"));
    EXPECT_FALSE(QFileInfo::exists(iniPath()));
}

TEST_F(StorageTest, WritingKeepsEveryOtherLine) {
    // The file uses CR LF and has a blank line between its sections, so the comparison below also
    // shows which line ends new lines get and where they go in a section.
    writeFile(iniPath(), "; kept\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    PutProfileStr(u"a", u"X", u"10");
    PutProfileStr(u"A", u"z", u"3");
    PutProfileStr(u"C", u"w", u"4");
    PutProfileStr(u"B", u"y", nullptr);
    // Key x is replaced where it stood and takes the spelling of the call, X. The new z goes after
    // the last entry of [A], before the blank line. The unknown section C is added at the end, and
    // the null value removes the line of y but leaves the header [B].
    EXPECT_EQ(readFile(iniPath()), QByteArray("; kept\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\n[C]\r\nw=4\r\n"));
    EXPECT_EQ(profile(u"A", u"x"), u"10");
    EXPECT_TRUE(messages.service.boxes.empty());
}

TEST_F(StorageTest, IniWrittenHereReadsInConfigParserAndTheOtherWayRound) {
    writeFile(iniPath(), "[Files]\n");
    PutProfileStr(u"Files", u"APILogFile", u"/tmp/api log.txt");
    PutProfileStr(u"Директории", u"Работа", u"/дом/чертежи 100%");
    PutProfileStr(u"Files", u"Width", u"1.200000e+00");
    // Interpolation is off because one value has a percent sign, which ConfigParser would
    // otherwise try to expand. Setting optionxform to str keeps the case of the keys, which it
    // lowers by default, so APILogFile can be looked up as written.
    const QByteArray json = python(
        "import configparser, json, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s: dict(c[s]) for s in c.sections()}))\n",
        {iniPath()});
    // The script prints at least a pair of braces when it reaches its end, so empty output means
    // that it failed before that.
    ASSERT_FALSE(json.isEmpty());
    const QJsonObject sections = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(sections["Files"].toObject()["APILogFile"].toString(), "/tmp/api log.txt");
    EXPECT_EQ(sections["Files"].toObject()["Width"].toString(), "1.200000e+00");
    EXPECT_EQ(sections["Директории"].toObject()["Работа"].toString(), "/дом/чертежи 100%");

    // ConfigParser writes "Work = /srv/work dir" with blanks around the equals sign. The values
    // expected below therefore also depend on the reader trimming them.
    ASSERT_FALSE(python("import configparser, sys\n"
                        "c = configparser.ConfigParser(interpolation=None)\n"
                        "c['Directories'] = {'Work': '/srv/work dir', 'Sys': '%HOME%/sys'}\n"
                        "c['Окно'] = {'Цвет': '255 0 0'}\n"
                        "with open(sys.argv[1], 'w', encoding='utf-8') as f: c.write(f)\n"
                        "print('ok')\n",
                        {iniPath()})
                     .isEmpty());
    // Python has rewritten the file without the storage functions knowing, so the values are read
    // as in a new run.
    restart();
    EXPECT_EQ(profile(u"Directories", u"Work"), u"/srv/work dir");
    EXPECT_EQ(profile(u"Directories", u"Sys"), u"%HOME%/sys");
    EXPECT_EQ(profile(u"Окно", u"Цвет"), u"255 0 0");
}

// An INI in another encoding than UTF-8: the line a write changes is written in the file's encoding, every other
// line keeps its bytes, and the value reads back.
struct IniEncodingCase {
    // Becomes part of the test's name through NameOfIniEncoding, so it may hold only letters,
    // digits and underscores and must differ from case to case.
    const char* name;
    // Encodes text without a byte-order mark; the mark is kept apart because it is put once at the
    // start of the file and not before each line.
    QByteArray (*encode)(const QString&);
    // Empty for Windows-1251, which has no byte-order mark.
    QByteArray mark;
};

// Makes one byte of each UTF-16 unit, so a text given here should have only characters that
// Windows-1251 has.
QByteArray Cp1251(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes += char(o1::UnicodeToCp1251(c.unicode()));
    return bytes;
}
// Puts the low byte first: U+0420 becomes 20 04.
QByteArray Utf16LE(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
    return bytes;
}
// Puts the high byte first: U+0420 becomes 04 20.
QByteArray Utf16BE(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) bytes += char(c.unicode() >> 8), bytes += char(c.unicode() & 0xFF);
    return bytes;
}
// Gives toUtf8 the plain function form that the encode pointer needs.
QByteArray Utf8(const QString& text) { return text.toUtf8(); }

std::string NameOfIniEncoding(const ::testing::TestParamInfo<IniEncodingCase>& info) { return info.param.name; }

// Takes WithParamInterface and not TestWithParam, since StorageTest already brings in
// ::testing::Test and a second copy of that base would make the class ambiguous.
class IniEncodingTest : public StorageTest, public ::testing::WithParamInterface<IniEncodingCase> {};

TEST_P(IniEncodingTest, AWriteKeepsEveryOtherLineInTheFilesOwnEncoding) {
    const IniEncodingCase& c = GetParam();
    const QStringList before{"; Настройки чертёжника", "[Директории]", "Работа=/дом/старое", "Архив=/дом/архив",
                             "[Окно]", "Цвет=255 0 0"};
    // Builds both the starting file and the expected one, so the two differ just in the lines the
    // test changes. The mark comes once, then every line is encoded together with its CR LF.
    const auto file = [&](const QStringList& lines) {
        QByteArray bytes = c.mark;
        for (const QString& line : lines) bytes += c.encode(line + "\r\n");
        return bytes;
    };
    writeFile(iniPath(), file(before));
    // The first write replaces a line in the middle of the file and the second adds a key to the
    // last section, so both ways of changing the file go through the encoder.
    PutProfileStr(u"Директории", u"Работа", u"/дом/новое");
    PutProfileStr(u"Окно", u"Размер", u"1024 768");
    EXPECT_TRUE(messages.service.boxes.empty());
    QStringList after = before;
    // Index 2 is the line of the first key under the first section. The new key goes to the end of
    // the list because its section is the last one.
    after[2] = "Работа=/дом/новое";
    after.append("Размер=1024 768");
    EXPECT_EQ(readFile(iniPath()), file(after));
    // Without a new run the values could come from what the writes left in memory and not from the
    // encoded file.
    restart();
    EXPECT_EQ(profile(u"директории", u"РАБОТА"), u"/дом/новое");
    EXPECT_EQ(profile(u"Директории", u"Архив"), u"/дом/архив");
}

// The Windows-1251 case has no mark, so its encoding has to be told from the bytes themselves. The
// marks can be given as plain literals because none of them holds a zero byte, at which QByteArray
// would stop.
INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingTest,
                         ::testing::Values(IniEncodingCase{"Windows1251", &Cp1251, QByteArray()},
                                           IniEncodingCase{"Utf16LittleEndian", &Utf16LE, QByteArray("\xFF\xFE")},
                                           IniEncodingCase{"Utf16BigEndian", &Utf16BE, QByteArray("\xFE\xFF")},
                                           IniEncodingCase{"Utf8WithMark", &Utf8, QByteArray("\xEF\xBB\xBF")}),
                         NameOfIniEncoding);

// A value the file cannot hold as it stands (a character its code page lacks, a line end) is refused with the
// file-write warning, and the file keeps every byte.
TEST_F(StorageTest, AValueTheIniCannotHoldIsRefusedWithTheWarning) {
    const QByteArray cp1251 = Cp1251("[Директории]\r\nРабота=/дом\r\n");
    // Windows-1251 has no Greek beta, and the line end in the second value would turn the rest,
    // "b=c", into an entry of its own.
    for (const char16_t* value : {u"/дом/β", u"/a\nb=c"}) {
        // The warning is shown once in a run, so the second value needs a new run to get its own.
        // Clearing the boxes keeps the count below at one for each value.
        restart();
        messages.service.boxes.clear();
        writeFile(iniPath(), cp1251);
        PutProfileStr(u"Директории", u"Работа", value);
        ASSERT_EQ(messages.service.boxes.size(), 1u);
        EXPECT_EQ(qs(messages.service.boxes[0].text.c_str()), "Ошибка записи файла\n\"" + iniPath() + "\"");
        EXPECT_FALSE(ItOptionContainer::IsINIWriteSuccess());
        EXPECT_EQ(readFile(iniPath()), cp1251);
    }
}

// Files as fuzzing found them: a last line ending in a carriage return (a section name broken by a line end),
// byte-order marks repeated or on a later line, NUL bytes. The value written is found again and every other byte stays; a UTF-16
// file of an odd length, which no write can keep whole, is refused with the warning and left as it was.
TEST_F(StorageTest, AnIniOfOddLineEndsMarksAndNulsTakesTheValueWrittenOrRefusesItWhole) {
    // An empty after stands for a refusal: the loop then expects the warning and the file as it
    // was before.
    struct Case {
        QByteArray before, after;
    };
    // Files with zero bytes need an explicit length, or the literal would end at the first zero:
    // 38 is two marks (6), the header (13), CR LF (2), Work=/old (9), CR LF (2), two zeros and
    // "[S]" with its CR (4). The header in the first case has no closing bracket, so it is no
    // section and a new one is added behind it. In the refused case a single byte follows the
    // two-byte mark, half a UTF-16 unit.
    const Case cases[] = {
        {QByteArray("[Directories\r"), QByteArray("[Directories\r\r\n[Directories]\nWork=/new\n")},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Directories]\r\nWork=/old\r\n\0\0[S]\r", 38),
         QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Directories]\r\nWork=/new\r\n\0\0[S]\r", 38)},
        {QByteArray("[S]\r\nk=v\r\n[Direc\rtories]\r\n[Directories]\r\nWork=/old"),
         QByteArray("[S]\r\nk=v\r\n[Direc\rtories]\r\n[Directories]\r\nWork=/new")},
        {QByteArray("\xFE\xFF\r", 3), QByteArray()},
        // A mark on a later line is no part of the line in a Windows-1251 file as in a UTF-8 one: the section
        // behind it takes the key, and no second section is made.
        {QByteArray("; \xCF\xF3\xF2\xE8\r\n\xEF\xBB\xBF[Directories]\r\nWork=/old\r\n"),
         QByteArray("; \xCF\xF3\xF2\xE8\r\n\xEF\xBB\xBF[Directories]\r\nWork=/new\r\n")},
        {QByteArray("; x\n\xEF\xBB\xBF[Directories]\nArchive=/a\n"),
         QByteArray("; x\n\xEF\xBB\xBF[Directories]\nArchive=/a\nWork=/new\n")},
        // The file fuzzing found: the write turns it from Windows-1251 to UTF-8 (its one such byte is in the line
        // written), which must not change which section comes first.
        {QByteArray("\n\xEF\xBB\xBF[Directories]\n[Directories]\nWork=\xC0"),
         QByteArray("\n\xEF\xBB\xBF[Directories]\nWork=/new\n[Directories]\nWork=\xC0")},
    };
    for (const Case& c : cases) {
        // Each case starts as a new run with no boxes, so neither a remembered file nor an earlier
        // warning can decide its result.
        restart();
        messages.service.boxes.clear();
        writeFile(iniPath(), c.before);
        PutProfileStr(u"Directories", u"Work", u"/new");
        if (c.after.isEmpty()) {
            ASSERT_EQ(messages.service.boxes.size(), 1u) << c.before.toHex().toStdString();
            EXPECT_EQ(readFile(iniPath()), c.before);
            continue;
        }
        EXPECT_TRUE(messages.service.boxes.empty()) << c.before.toHex().toStdString();
        // Compared as hex because the files hold zeros, marks and bare carriage returns, which a
        // failure message would not show clearly.
        EXPECT_EQ(readFile(iniPath()).toHex().toStdString(), c.after.toHex().toStdString());
        // A new run shows that the section and key just written are found again in the file
        // itself, here also with other letter case.
        restart();
        EXPECT_EQ(profile(u"directories", u"WORK"), u"/new") << c.before.toHex().toStdString();
    }
}

// A disk that takes only part of the INI: the write is reported, the file keeps every byte (its last section
// included) and no temporary stays; so it is in a folder the user may not change.
TEST_F(StorageTest, AnIniWriteTheDiskRefusesIsReportedAndChangesNothing) {
    // The file must be well above the limit set below: 6000 lines of 36 to 39 bytes make about
    // 233000 bytes, against 100 * 1024 = 102400. A write of the whole file therefore stops
    // partway, before the last section.
    QByteArray big = "[Directories]\nWork=/w\n";
    for (int i = 0; i < 6000; ++i) big += "Key" + QByteArray::number(i) + "=" + QByteArray(30, 'v') + "\n";
    big += "[Files]\nAPILogFile=/tmp/api.log\n";
    writeFile(iniPath(), big);
    suite::testing::ExpectRefusedUnderFileSizeLimit(
        userConfig(),
        [&] {
            PutProfileStr(u"Directories", u"Work", u"/new");
            // Counts as written when the success flag still holds and no box was shown; either
            // sign of failure is enough to make it a refusal.
            return IniItemExtender::IsWriteSuccess() && messages.service.boxes.empty();
        },
        100 * 1024);
}

TEST_F(StorageTest, AnIniInAReadOnlyFolderIsNotWrittenAndTheWriteIsReported) {
    writeFile(iniPath(), "[Directories]\nWork=/w\n");
    // Root may write into a folder whatever its permissions say, so with root's rights the refusal
    // tested here would not happen.
    SUITE_RUN_UNPRIVILEGED();
    suite::testing::ExpectRefusedInReadOnlyFolder(userConfig(), [&] {
        PutProfileStr(u"Directories", u"Work", u"/new");
        return IniItemExtender::IsWriteSuccess();
    });
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    // The warning names the INI file itself and not a temporary or the folder.
    EXPECT_EQ(qs(messages.service.boxes[0].text.c_str()), "Ошибка записи файла\n\"" + iniPath() + "\"");
}

TEST_F(StorageTest, DamagedIniGivesDefaults) {
    writeFile(iniPath(), QByteArray("\xFF\xFE\x00[\x00S\x00]\x00\nk=1\n\x00\x01", 20));
    EXPECT_EQ(profile(u"S", u"k"), u"<absent>");
    IniOpt& opt = GetIniOpt();
    EXPECT_TRUE(bool(opt.m_bShowSplash));
}

// ---------------------------------------------------------------- catalogs

class Placed : public ItOptionContainer {
public:
    // A container with an item for each way of naming a place in the catalog. The first two
    // identifiers of an item are its directory and its entry, as the listing in the next test
    // shows.
    Placed() : ItOptionContainer(u"Placed", 2) {}
    ItIntCfg numbered{u"numbered", 17140, 17141, 0, false, LibraryModule(), 0};
    // The directory is given here as a text, which GResId turns into a number: this item is found
    // under 24418/17141 in the written file.
    ItIntCfg named{u"named", GResId(u"Bmp"), GResId(17141), GResId(0), false, LibraryModule(), 0};
    ItStringCfg text{u"text", 17140, 17142, 0, false, LibraryModule(), 0};
    // Members are built in the order they are declared, so this one is built after the items. An
    // item added to the class belongs above it.
    EndContainer end{this};
};

TEST_F(StorageTest, ConfigurationItemsLandInTheirNumberedDirectoriesAndEntries) {
    {
        // The inner scope destroys this container before another of the same name is made, so the
        // values checked at the end must come from the file.
        Placed placed;
        placed.numbered = 12;
        placed.named = 34;
        placed.text = u"текст";
        // The container is not passed in: the observer already knows the ones that exist, both
        // here and in the read below.
        GetItOptionsObserver().WriteOptions(ItOptionsObserver::kConfig, nullptr);
    }
    ASSERT_TRUE(QFileInfo::exists(cfgPath()));
    // An independent reader, Python's olefile, lists the compound file, so a mistake shared by our
    // own writer and reader would still show. Entries whose name starts with the character 3 are
    // left out, and sorting makes the result independent of their order in the file.
    const QByteArray listing = python("import olefile, sys\n"
                                      "o = olefile.OleFileIO(sys.argv[1])\n"
                                      "print(sorted('/'.join(e) for e in o.listdir() if not e[-1].startswith('\\x03')))\n",
                                      {cfgPath()});
    EXPECT_EQ(listing.trimmed(), "['17140/17141', '17140/17142', '24418/17141']");
    Placed back;
    GetItOptionsObserver().ReadOptions(ItOptionsObserver::kConfig, nullptr, nullptr);
    EXPECT_EQ(int(back.numbered), 12);
    EXPECT_EQ(int(back.named), 34);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(back.text)), u"текст");
    EXPECT_TRUE(back.IsLoaded());
}

TEST_F(StorageTest, CatalogThatIsNotACompoundFileGivesDefaults) {
    // The items below have 9720 as their default. The resource is text, so the expected 77 also
    // shows that it is turned into a number.
    LibraryResources().SetString(9720, u"77");
    class Defaulted : public ItOptionContainer {
    public:
        Defaulted() : ItOptionContainer(u"Defaulted", 1) {}
        ItIntCfg value{u"value", 17140, 17141, 9720, false, LibraryModule(), 0};
        EndContainer end{this};
    };
    // The file exists but is plain text. It must act like a catalog without the entry: default
    // value, no message.
    writeFile(cfgPath(), "[not a catalog]\n");
    Defaulted d;
    GetItOptionsObserver().ReadContainer(&d);
    EXPECT_EQ(int(d.value), 77);
    EXPECT_TRUE(d.value.IsDefault());
    EXPECT_TRUE(messages.service.boxes.empty());
}

TEST_F(StorageTest, FailedCatalogWriteIsShownOnceAndLaterWritesAreSkipped) {
    // A folder where the catalog file should be: it cannot be written.
    QDir().mkpath(cfgPath());
    Placed placed;
    placed.numbered = 1;
    // The first of three attempts shows the box. The item saved alone and the second full write
    // then fail without another.
    GetItOptionsObserver().WriteOptions(ItOptionsObserver::kConfig, nullptr);
    placed.numbered = 2;
    placed.numbered.Save();
    GetItOptionsObserver().WriteOptions(ItOptionsObserver::kConfig, nullptr);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(qs(messages.service.boxes[0].text.c_str()), "Ошибка записи файла\n\"" + cfgPath() + "\"");
    EXPECT_FALSE(ItOptionContainer::IsCFGWriteSuccess());
    // Save clears the mark of a change even though nothing could be written.
    EXPECT_FALSE(placed.numbered.IsModified());
}

TEST_F(StorageTest, ItemSavedAloneAsksTheObserverAndTellsItAfterwards) {
    // Records the file names it is asked about and told about, and lets the test decide through
    // allow whether a write may go on.
    struct Observer : NullFileObserver {
        bool allow = true;
        std::vector<std::u16string> asked, stamped;
        bool ConfirmWrite(const char16_t* name) override {
            asked.push_back(name);
            return allow;
        }
        void UpdateFileStamp(const char16_t* name, bool) override { stamped.push_back(name); }
    } observer;
    SetSyFileObserver(&observer);
    Placed placed;
    // A refused save leaves no file behind, yet the item no longer counts as modified.
    observer.allow = false;
    placed.numbered = 5;
    placed.numbered.Save();
    EXPECT_FALSE(placed.numbered.IsModified());
    EXPECT_FALSE(QFileInfo::exists(cfgPath()));
    observer.allow = true;
    placed.numbered = 6;
    placed.numbered.Save();
    EXPECT_TRUE(QFileInfo::exists(cfgPath()));
    // Both saves asked, but just the allowed one reported the file afterwards: permission comes
    // before the write, the stamp after it.
    ASSERT_EQ(observer.asked.size(), 2u);
    EXPECT_EQ(qs(observer.asked[1].c_str()), cfgPath());
    ASSERT_EQ(observer.stamped.size(), 1u);
    EXPECT_EQ(qs(observer.stamped[0].c_str()), cfgPath());
}

// ---------------------------------------------------------------- registry

TEST(RegistryExportText, ReadsTextsNumbersAndBytesUnderTheirKeys) {
    // Good and malformed values stand side by side under one key, so the lookups below also show
    // that a bad line does not stop the reading of those after it.
    const RegistryExport reg = RegistryExport::Parse(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13]\r\n"
        "\"UserName\"=\"Иван \\\"Петров\\\"\"\r\n"
        "\"Count\"=dword:0000007b\r\n"
        "\"Data\"=hex:01,02,\\\r\n  03\r\n"
        "@=\"default\"\r\n"
        "\"Broken\"=dword:xyz\r\n"
        "\"Number4\"=hex(4):7b,00,00,00\r\n"
        "\"Short4\"=hex(4):\r\n"
        "\"Long4\"=hex(4):01,02,03,04,05\r\n"
        "\"Short11\"=hex(b):01,02,03,04\r\n"
        "\"Text\"=hex(2):41,00,00,00\r\n"
        "\"HalfText\"=hex(1):41,00,42\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n\"X\"=\"y\"\r\n");
    // The lookup takes the short root name hklm for HKEY_LOCAL_MACHINE and ignores case in both
    // the key and the value name.
    const RegistryExport::Value* name = reg.Find(u"hklm\\software\\zorvan\\vantrel\\13", u"username");
    ASSERT_NE(name, nullptr);
    // Type numbers are those of the Windows registry: 1 is a text, 4 a 32-bit number.
    EXPECT_EQ(name->type, 1u);
    std::u16string text;
    // Joins two bytes, low one first, into a character: 18 04 gives U+0418. Zero units are
    // skipped, so the comparison does not depend on a terminator in the data.
    for (std::size_t i = 0; i + 1 < name->data.size(); i += 2)
        if (char16_t c = char16_t(name->data[i] | name->data[i + 1] << 8)) text += c;
    EXPECT_EQ(text, u"Иван \"Петров\"");
    const RegistryExport::Value* count = reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u"Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->type, 4u);
    // dword:0000007b is written as a number but kept as its four bytes, lowest first.
    EXPECT_EQ(count->data, (std::vector<std::uint8_t>{0x7b, 0, 0, 0}));
    const RegistryExport::Value* data = reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u"Data");
    ASSERT_NE(data, nullptr);
    // The backslash carries the list over to the next line, whose leading blanks do not count.
    EXPECT_EQ(data->data, (std::vector<std::uint8_t>{1, 2, 3}));
    // The value written as @ is the key's default one and is found under an empty name.
    EXPECT_NE(reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u""), nullptr);
    EXPECT_EQ(reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u"Broken"), nullptr);
    // A typed value whose bytes do not fit its type is not read.
    const RegistryExport::Value* number = reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u"Number4");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->type, 4u);
    EXPECT_EQ(number->data, (std::vector<std::uint8_t>{0x7b, 0, 0, 0}));
    EXPECT_NE(reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", u"Text"), nullptr);
    // Type 4 needs four bytes, and these have none and five. Type b, which is 11, needs eight and
    // has four. HalfText has three bytes, one and a half UTF-16 units.
    for (const char16_t* name : {u"Short4", u"Long4", u"Short11", u"HalfText"})
        EXPECT_EQ(reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13", name), nullptr)
            << QString::fromUtf16(name).toStdString();
    // A minus before the key marks it for deletion in this format, so a value below such a header
    // is not stored.
    EXPECT_EQ(reg.Find(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone", u"X"), nullptr);
}

class RegistryTest : public StorageTest {
protected:
    // Puts the given lines under the product's key. Each call replaces the whole file, so values
    // from an earlier call are gone.
    void profileFile(const QByteArray& values) {
        writeFile(systemConfig() + "/registry.reg",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13]\n" + values);
    }
};

TEST_F(RegistryTest, ServicePackIsTheThirdPartOfTheVersionAndKeptForTheRun) {
    profileFile("\"ProductVersion\"=\"13.0.1.20\"\n\"AECVersion\"=\"7.2\"\n");
    EXPECT_EQ(GetServicePackNumber(), 1);
    EXPECT_EQ(GetAECServicePackNumber(), 0);
    EXPECT_EQ(GetAECMajorVersion(), 7);
    EXPECT_EQ(GetAECMinorVersion(), 2);
    EXPECT_EQ(GetMCADServicePackNumber(), -1);
    profileFile("\"MCADVersion\"=\"1.2.3\"\n");
    restart();
    EXPECT_EQ(GetServicePackNumber(), -1);
    // The version is back in the file, but without restart() the -1 found before is still the
    // answer: a failed lookup is kept for the run as well.
    profileFile("\"ProductVersion\"=\"13.0.1.20\"\n");
    EXPECT_EQ(GetServicePackNumber(), -1);
    EXPECT_EQ(qs(GetAppRegProfilePath()), "SOFTWARE\\Zorvan\\Vantrel\\13");
    EXPECT_EQ(qs(GetTutorialsRegPath()), "SOFTWARE\\Zorvan\\Vantrel\\13\\ABC");
}

TEST_F(RegistryTest, RegistryFileMayBeNamedByTheEnvironment) {
    writeFile(path("elsewhere.reg"),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Vantrel\\13]\n\"CompanyName\"=\"Zorvan\"\n");
    // The variable is set before restart(), so the new run starts with it. The named file lies
    // outside the folder where the other registry tests put theirs.
    setEnv(kRegistryFileVariable, path("elsewhere.reg"));
    restart();
    EXPECT_EQ(qs(GetLicenseeCompanyName()), "Zorvan");
    EXPECT_EQ(qs(GetLicenseeUserName()), "");
}

TEST_F(RegistryTest, RegistryDefaultOfAProjectTextIsTakenAndMarkedModified) {
    profileFile("\"UserName\"=\"Иванов\"\n");
    // The item looks up the registry value named in its constructor. A value that is found counts
    // as a change to the project; one that is missing, as for CompanyName below, leaves the text
    // empty and unmodified.
    ItDefRegStringPrj user(true, u"UserName", 17501, 17502, 616, false, LibraryModule());
    user.GetDefaultValue();
    EXPECT_EQ(std::u16string(user), u"Иванов");
    EXPECT_TRUE(user.IsModified());
    ItDefRegStringPrj company(true, u"CompanyName", 17501, 17503, 617, false, LibraryModule());
    company.GetDefaultValue();
    EXPECT_EQ(std::u16string(company), u"");
    EXPECT_FALSE(company.IsModified());
}

TEST_F(RegistryTest, MeasurementPathFollowsTheCurrentVersionKey) {
    // The path takes two lookups: CurrentVersion gives 2.1, which names the subkey that holds
    // InstallPath. Both keys lie outside the product's own, so profileFile cannot write them.
    writeFile(systemConfig() + "/registry.reg",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Measurement]\n\"CurrentVersion\"=\"2.1\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zorvan\\Measurement\\2.1]\n\"InstallPath\"=\"/opt/measure\"\n");
    EXPECT_EQ(qs(GetMeasurementPath()), "/opt/measure");
}

// ---------------------------------------------------------------- XML

class HostSettings : public XMLSettings {
public:
    // Fixes the root element to Settings. Without a file name the object can still load XML given
    // as text, which is how most of the tests below use it.
    explicit HostSettings(const char16_t* file = nullptr) : XMLSettings(u"Settings", file) {}
};

struct FlagAttribute {
    const char* text;
    bool value;
};
class XmlFlag : public ::testing::TestWithParam<FlagAttribute> {};

// Each text is put into the same attribute. Letter case does not matter for "true", any number but
// 0 counts as true, and "no", being neither, is false.
TEST_P(XmlFlag, TrueOrANonzeroNumberIsTrue) {
    HostSettings s;
    const QString xml = QString("<Settings><Item flag=\"%1\"/></Settings>").arg(GetParam().text);
    // With true the first argument is the XML itself; with false it is a file name.
    ASSERT_TRUE(s.LoadPrepare(xml.toStdU16String().c_str(), true));
    s.SetSingleNode(u"Item", nullptr);
    EXPECT_EQ(s.LoadFlag(u"flag"), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Table, XmlFlag,
                         ::testing::Values(FlagAttribute{"TRUE", true}, FlagAttribute{"1", true},
                                           FlagAttribute{"7", true}, FlagAttribute{"false", false},
                                           FlagAttribute{"0", false}, FlagAttribute{"no", false}),
    suite::testing::NameOf<&FlagAttribute::text>());

TEST(XmlSettings, WritesAttributesAndReadsThemBack) {
    HostSettings s;
    // Starts an empty document with its root, to which the nodes below are added. Each node
    // created becomes the current one, and the Save calls write their attributes there.
    ASSERT_TRUE(s.SavePrepare());
    s.CreateChildNode(u"Item", nullptr);
    s.SaveFloat(u"width", 0.5);
    s.SaveInteger(u"count", -3);
    s.SaveFlag(u"on", true);
    s.SaveString(u"name", u"Лист \"1\"");
    // Kept before the next node becomes current, so that Sub can be placed inside Item. A null
    // parent, as for Item itself, means the root.
    XMLNode item = s.GetCurrentNode();
    s.CreateChildNode(u"Sub", &item);
    s.SaveString(u"x", u"y");
    const std::u16string text = s.GetXMLString();
    // Attributes stand in the order they were saved, the number has six decimals, and the quotes
    // inside the name are escaped so that they do not end the attribute.
    EXPECT_EQ(text, u"<Settings><Item width=\"0.500000\" count=\"-3\" on=\"true\" name=\"Лист &quot;1&quot;\">"
                    u"<Sub x=\"y\"/></Item></Settings>");
    HostSettings back;
    ASSERT_TRUE(back.LoadPrepare(text.c_str(), true));
    back.SetCurrentNode(u"Item", 0, nullptr);
    EXPECT_DOUBLE_EQ(back.LoadFloat(u"width"), 0.5);
    EXPECT_EQ(back.LoadInteger(u"count"), -3);
    EXPECT_TRUE(back.LoadFlag(u"on"));
    EXPECT_EQ(std::u16string(back.LoadStringW(u"name", false)), u"Лист \"1\"");
    // A missing attribute is no error: texts give null, numbers 0 and flags false. Callers of
    // LoadStringW have to test for the null.
    EXPECT_EQ(back.LoadStringW(u"missing", false), nullptr);
    EXPECT_EQ(back.LoadInteger(u"missing"), 0);
    EXPECT_EQ(back.LoadFloat(u"missing"), 0.0);
    EXPECT_FALSE(back.LoadFlag(u"missing"));
    // The index counts nodes of that name from 0. There is one Item, so index 1 selects nothing
    // and the load gives null, not a value of the node chosen before.
    back.SetCurrentNode(u"Item", 1, nullptr);
    EXPECT_EQ(back.LoadStringW(u"name", false), nullptr);
}

TEST(XmlSettings, BadXmlMakesLoadPrepareFalseAndEntitiesAreNotExpanded) {
    HostSettings s;
    EXPECT_FALSE(s.LoadPrepare(u"<Settings><Item></Settings>", true));
    EXPECT_FALSE(s.LoadPrepare(nullptr, false));  // no file name
    EXPECT_FALSE(s.LoadPrepare(u"/no/such/file.xml", false));
    // The entity points to a file on the machine. The document is well formed and must load, but
    // the file's contents must not get into the attribute.
    ASSERT_TRUE(s.LoadPrepare(u"<!DOCTYPE Settings [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                              u"<Settings><Item v=\"&x;\"/></Settings>",
                              true));
    s.SetSingleNode(u"Item", nullptr);
    const char16_t* v = s.LoadStringW(u"v", false);
    ASSERT_NE(v, nullptr);
    // On Unix that file has a line for root, so this text would appear if the entity had been
    // expanded. What the value holds instead is left open.
    EXPECT_EQ(std::u16string(v).find(u"root:"), std::u16string::npos);
}

TEST_F(StorageTest, XmlSettingsReadTheirFile) {
    writeFile(path("settings.xml"), "<?xml version=\"1.0\"?><Settings><Page size=\"12\"/></Settings>");
    HostSettings s(u16(path("settings.xml")).c_str());
    EXPECT_EQ(qs(s.GetXMLFileName()), path("settings.xml"));
    // A null name with false means the file given to the constructor. The same call fails in the
    // test above, where no name was given.
    ASSERT_TRUE(s.LoadPrepare(nullptr, false));
    s.SetSingleNode(u"Page", nullptr);
    EXPECT_EQ(s.LoadInteger(u"size"), 12);
    // The copy takes over the loaded document and the current node, so it can read the attribute
    // without loading or selecting anything.
    HostSettings copy(s);
    EXPECT_EQ(copy.LoadInteger(u"size"), 12);
}

} // namespace
} // namespace ornil2
