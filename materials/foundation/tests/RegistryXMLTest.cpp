/*
 * Checks the XML-backed settings store: path handling, typed reads and writes, and what happens to
 * its file on damage, failed saves and concurrent use. A test opens a key by a backslash path,
 * which makes it current, and then reads or writes values there. Changes stay in memory until
 * Flush or SaveAs. Results are checked through a second TRegistryXML, or by parsing the bytes with
 * pugixml directly, so that an error shared by reading and writing would not hide itself. A
 * damaged file is left alone until StartNewConfiguration moves it to a backup name.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/WriteFaults.h"
#include "materials/foundation/RegistryXML.h"

#include "materials/foundation/Exception.h"
#include "materials/foundation/tests/FoundationTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pugixml.hpp>

namespace materials {
namespace {

// The file as another reader sees it.
pugi::xml_document ParseRegistryFile(const QString& fileName) {
    pugi::xml_document document;
    // The raw bytes go to the parser, so the encoding is worked out from the file's own content
    // and not by Qt.
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
}

// Looks at the document as it stands in memory, including changes that were never flushed.
pugi::xml_document ParseRegistryXml(const TRegistryXML& registry) {
    pugi::xml_document document;
    const QByteArray bytes = registry.ToXML();
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
}

int CountRegistryNodes(const pugi::xml_document& document, const char* xpath) {
    return static_cast<int>(document.select_nodes(xpath).size());
}

// Each test gets its own temporary folder, removed with the fixture; config.xml does not exist in
// it until the test writes it.
class RegistryXMLTest : public ::testing::Test {
protected:
    QString FileName() const { return dir_.filePath(QStringLiteral("config.xml")); }
    QTemporaryDir dir_;
};

TEST(SplitRegistryPathTest, KeepsEmptyPiecesBeforeBackslashesOnly) {
    // Each backslash closes a piece, even an empty one, but nothing is added after a final
    // backslash. So a leading backslash shows as an empty first piece, "a\" gives one piece and
    // "\" a single empty one.
    EXPECT_EQ(SplitRegistryPath(QStringLiteral("\\startup")), (QStringList{QString(), QStringLiteral("startup")}));
    EXPECT_EQ(SplitRegistryPath(QStringLiteral("a\\\\b")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(SplitRegistryPath(QStringLiteral("a\\")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(SplitRegistryPath(QStringLiteral("\\")), QStringList{QString()});
    EXPECT_TRUE(SplitRegistryPath(QString()).isEmpty());
}

TEST_F(RegistryXMLTest, RootPathMakesDocumentElementCurrentAndEmptyPathChangesNothing) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\a\\b"));
    // The empty path must leave b current, which the place of inB proves below; the lone backslash
    // moves to the document element.
    registry.OpenKey(QString());
    registry.WriteString(QStringLiteral("inB"), QStringLiteral("1"));
    registry.OpenKey(QStringLiteral("\\"));
    registry.WriteString(QStringLiteral("atRoot"), QStringLiteral("2"));

    const pugi::xml_document document = ParseRegistryXml(registry);
    EXPECT_EQ(CountRegistryNodes(document, "/*/key[@name='a']/key[@name='b']/data[@name='inB']"), 1);
    EXPECT_EQ(CountRegistryNodes(document, "/*/data[@name='atRoot']"), 1);
}

TEST_F(RegistryXMLTest, MissingSubkeyIsAddedBelowTheExistingKeyAndFoundAgain) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\startup\\TfrmOther"));
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    registry.WriteInteger(QStringLiteral("Left"), 10);
    // Going back to the root makes the next OpenKey search the path again instead of staying on
    // the key that is already current.
    registry.OpenKey(QStringLiteral("\\"));
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Left"), 0), 10);

    // One "startup" only: a second copy would let ClearKey miss the settings kept in it.
    const pugi::xml_document document = ParseRegistryXml(registry);
    EXPECT_EQ(CountRegistryNodes(document, "/*/key[@name='startup']"), 1);
    EXPECT_EQ(CountRegistryNodes(document, "/*/key[@name='startup']/key"), 2);
}

TEST_F(RegistryXMLTest, DuplicateKeysOfOlderFilesAreSearchedInDocumentOrder) {
    TRegistryXML registry;
    registry.LoadXML(QStringLiteral(
        "<?xml version=\"1.0\"?><root><key name=\"startup\"><key name=\"A\"/></key>"
        "<key name=\"startup\"><key name=\"B\"><data name=\"Left\" type=\"Integer\">7</data></key></key></root>"));
    // The first "startup" holds only A, so the search must go on to the second one. Settling for
    // the first match would add a new, empty B there and the read would give 0 instead of 7.
    registry.OpenKey(QStringLiteral("\\startup\\B"));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Left"), 0), 7);
}

TEST_F(RegistryXMLTest, ReadingAMissingIntegerGivesTheDefaultAndLeavesAnEmptyUntypedValue) {
    TRegistryXML registry(FileName());
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    // The read is not free of side effects: it adds a data element with the name but no type and
    // no text, and Flush then saves it.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Left"), 100), 100);
    registry.Flush();

    const pugi::xml_document document = ParseRegistryFile(FileName());
    const pugi::xpath_node left = document.select_node("//key[@name='TfrmClient']/data[@name='Left']");
    ASSERT_TRUE(left);
    EXPECT_FALSE(left.node().attribute("type"));
    EXPECT_STREQ(left.node().child_value(), "");
}

TEST_F(RegistryXMLTest, WriteBoolStoresTypeBoolAndTextOne) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    // The stored form is part of the file format: type "bool" in lower case and the text "1".
    registry.WriteBool(QStringLiteral("ActionViewToolBar.Checked"), true);
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("ActionViewToolBar.Checked"), false));

    const pugi::xml_document document = ParseRegistryXml(registry);
    const pugi::xml_node data = document.select_node("//data[@name='ActionViewToolBar.Checked']").node();
    EXPECT_STREQ(data.attribute("type").value(), "bool");
    EXPECT_STREQ(data.child_value(), "1");
}

struct StoredBoolCase {
    const char* text;
    bool defaultValue;
    bool expected;
};

class RegistryReadBoolTest : public ::testing::TestWithParam<StoredBoolCase> {};

// Exactly one character decides: 1, t, T, y or Y is true. "yes" and "10" are false although the
// default is true, because a non-empty text never falls back to the default.
TEST_P(RegistryReadBoolTest, OneCharacterOneTOrYIsTrueEmptyGivesDefault) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\k"));
    // Written as a plain string, since WriteBool would store its own text and not the one under
    // test.
    registry.WriteValue(QStringLiteral("v"), QString::fromUtf8(GetParam().text), rvtString);
    EXPECT_EQ(registry.ReadBool(QStringLiteral("v"), GetParam().defaultValue), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistryReadBoolTest, ::testing::Values(
    StoredBoolCase{"1", false, true}, StoredBoolCase{"t", false, true}, StoredBoolCase{"y", false, true},
    StoredBoolCase{"Y", false, true}, StoredBoolCase{"T", false, true}, StoredBoolCase{"yes", true, false},
    StoredBoolCase{"10", true, false}, StoredBoolCase{"0", true, false}, StoredBoolCase{"", true, true},
    StoredBoolCase{"", false, false}),
    suite::testing::NameOfRow<&StoredBoolCase::text>());

TEST_F(RegistryXMLTest, TypedReadsOfTextsThatAreNoValues) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\k"));
    registry.WriteString(QStringLiteral("n"), QStringLiteral("abc"));
    // The default serves only a missing or empty value; a text that is no number reads as 0, not
    // as 5.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("n"), 5), 0);
    // This store ignores the default of a string read.
    EXPECT_EQ(registry.ReadString(QStringLiteral("missing"), QStringLiteral("default")), QString());
    registry.WriteInteger(QStringLiteral("i"), -42);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("i"), 0), -42);
}

TEST_F(RegistryXMLTest, ClearKeyRemovesValuesAndSubkeysAndDeleteKeyLeavesNoCurrentKey) {
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\k\\sub"));
    registry.WriteString(QStringLiteral("deep"), QStringLiteral("x"));
    registry.OpenKey(QStringLiteral("\\k"));
    registry.WriteString(QStringLiteral("own"), QStringLiteral("y"));
    registry.ClearKey(QStringLiteral("\\k"));
    // ClearKey empties the key but keeps it in the document and current, so the next write still
    // lands in it. DeleteKey takes the key itself away.
    ASSERT_TRUE(registry.HasCurrentKey());
    EXPECT_EQ(CountRegistryNodes(ParseRegistryXml(registry), "/*/key[@name='k']/*"), 0);
    registry.WriteString(QStringLiteral("after"), QStringLiteral("z"));
    EXPECT_EQ(CountRegistryNodes(ParseRegistryXml(registry), "/*/key[@name='k']/data[@name='after']"), 1);

    registry.DeleteKey(QStringLiteral("\\k"));
    EXPECT_FALSE(registry.HasCurrentKey());
    EXPECT_EQ(CountRegistryNodes(ParseRegistryXml(registry), "/*/key"), 0);
    // With no current key a read quietly gives the empty text, whereas a write throws, so a value
    // cannot be lost unnoticed.
    EXPECT_EQ(registry.ReadString(QStringLiteral("after"), QString()), QString());
    EXPECT_THROW(registry.WriteString(QStringLiteral("lost"), QStringLiteral("v")), EMaterialsError);
}

TEST_F(RegistryXMLTest, NamesAndTextsOfAnyCharactersSurviveTheFile) {
    // Both kinds of quote, a bracket and markup characters in one name: it must be found again as
    // a key and as a value, so neither the lookup nor the escaping may stumble over any of them.
    const QString name = QStringLiteral("a\"b'c]<&>");
    const QString text = QStringLiteral("  Привет <x> & \"q\"  ");
    {
        TRegistryXML registry(FileName());
        registry.OpenKey(QStringLiteral("\\") + name);
        registry.WriteString(name, text);
        // Text of blanks alone is easily dropped by XML parsers as mere layout; in a value it has
        // to be kept, as do the blanks around the other text.
        registry.WriteString(QStringLiteral("blank"), QStringLiteral("   "));
        registry.Flush();
    }
    TRegistryXML reread(FileName());
    reread.OpenKey(QStringLiteral("\\") + name);
    EXPECT_EQ(reread.ReadString(name, QString()), text);
    EXPECT_EQ(reread.ReadString(QStringLiteral("blank"), QString()), QStringLiteral("   "));
}

TEST_F(RegistryXMLTest, FileIsWellFormedAndReadableByItsOwnerOnly) {
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    TRegistryXML registry(FileName());
    registry.OpenKey(QStringLiteral("\\ADOConnection"));
    registry.WriteBool(QStringLiteral("Crypto"), false);
    registry.WriteString(QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=a&b.db"));
    registry.Flush();

    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), FileName()});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // Only the group and other bits are masked out and compared with none, so what the owner may
    // do is left open.
    EXPECT_EQ(QFileInfo(FileName()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                     QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// A file another program or an editor wrote in an 8-bit Cyrillic code page, saying so in its declaration: its
// texts read as written, and the next save writes the same texts in UTF-8 under a UTF-8 declaration.
TEST_F(RegistryXMLTest, FileDeclaredInACyrillicCodePageReadsItsTextsAndIsSavedAsUtf8) {
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The escaped bytes are the word Материалы in windows-1251, one byte a letter; read as
        // UTF-8 they would not give that text.
        file.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<config><key name=\"ADOConnection\">"
                   "<data name=\"ConnectionString\">Provider=SQLite;Data Source=\xcc\xe0\xf2\xe5\xf0\xe8\xe0\xeb\xfb.db"
                   "</data></key></config>\n");
    }
    const QString expected = QStringLiteral("Provider=SQLite;Data Source=Материалы.db");
    TRegistryXML registry(FileName());
    registry.OpenKey(QStringLiteral("\\ADOConnection"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("ConnectionString"), QString()), expected);
    registry.Flush();
    const pugi::xml_document saved = ParseRegistryFile(FileName());
    // The saved bytes go through fromUtf8, so the texts match only if the save really converted
    // them to UTF-8.
    EXPECT_EQ(QString::fromUtf8(saved.select_node("/config/key/data").node().child_value()), expected);
    TRegistryXML reread(FileName());
    reread.OpenKey(QStringLiteral("\\ADOConnection"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("ConnectionString"), QString()), expected);
}

// Damaged configurations of every kind: nothing of them is used, nothing is written over them until the user
// chooses to start anew, and then the damaged file is kept whole as the backup.
TEST_F(RegistryXMLTest, DamagedFileIsNeverOverwrittenAndIsKeptWholeAsTheBackup) {
    const QByteArray good = "<config><key name=\"ADOConnection\"><data name=\"ConnectionString\" type=\"string\">"
                            "Provider=SQLite;Data Source=/srv/shared.db</data></key></config>";
    QByteArray binary;
    // A fixed pattern instead of random bytes keeps the case repeatable. As 37 is odd, the 512
    // steps pass through each byte value exactly twice, zero bytes included; the first three are
    // 11, 48 and 85.
    for (int i = 0; i < 512; ++i) binary.append(char((i * 37 + 11) % 256));
    // Far beyond the 256 levels named in the expected reason; the reader has to refuse such a file
    // instead of following the nesting down.
    const int deep = 200000;
    const QByteArray nested = "<config><key name=\"ADOConnection\"><data name=\"ConnectionString\">" +
                              QByteArray("<b>").repeated(deep) + QByteArray("</b>").repeated(deep) +
                              "</data></key></config>";
    // The reason is a fragment that the text of Damage() must contain, so the rest of the message
    // may change freely.
    struct Damaged {
        const char* what;
        QByteArray text;  // the file's text; empty for the folder and the link
        const char* reason;
    };
    const Damaged cases[] = {
        {"cut", good.left(good.size() / 2), "ошибка XML"},
        {"binary", binary, ""},
        {"no element", "Provider=SQLite;Data Source=/srv/shared.db\n", "нет ни одного элемента"},
        {"200,000 deep", nested, "глубже 256 уровней"},
        {"folder", QByteArray(), "папка"},
        {"dangling link", QByteArray(), "ссылка на несуществующий файл"},
        {"DOCTYPE", "<!DOCTYPE config [<!ENTITY e \"x\">]><config><key name=\"k\"><data name=\"v\">&e;</data></key>"
                    "</config>", "DOCTYPE"},
        {"wrong root", "<html><body><p>config</p></body></html>", "<body>"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have left a file, a folder or a link under either name. Each kind
        // needs its own call to remove it, and a leftover backup would make BackupFileName choose
        // another name than plain ".bak".
        QFile::remove(FileName());
        QDir(FileName()).removeRecursively();
        QDir(FileName() + QStringLiteral(".bak")).removeRecursively();
        QFile::remove(FileName() + QStringLiteral(".bak"));
        if (QByteArray(c.what) == "folder") {
            // The inner folder makes this one non-empty, so it has content that must move along
            // with it.
            ASSERT_TRUE(QDir().mkpath(FileName() + QStringLiteral("/inside")));
        } else if (QByteArray(c.what) == "dangling link") {
            ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("gone.xml")), FileName()));
        } else {
            QFile file(FileName());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        // The damaged entry counts as existing, even a folder or a link that points nowhere: its
        // name is returned and no new file is put in its place.
        EXPECT_EQ(EnsureConfigFile(dir_.path(), QString()), FileName());
        TRegistryXML registry(FileName());
        EXPECT_TRUE(registry.Damage().contains(QString::fromUtf8(c.reason))) << registry.Damage().toStdString();
        // A damaged file still leaves a usable, empty document in memory, so callers can read
        // defaults and write values without checking Damage() first.
        ASSERT_TRUE(registry.HasCurrentKey());
        registry.OpenKey(QStringLiteral("\\ADOConnection"));
        EXPECT_TRUE(registry.ReadString(QStringLiteral("ConnectionString"), QString()).isEmpty());
        registry.WriteString(QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=new.db"));
        // While Damage() is set, Flush writes nothing; the bytes are compared next to prove it,
        // and no backup appears either.
        registry.Flush();
        if (!c.text.isEmpty()) {
            QFile file(FileName());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.text);
        }
        EXPECT_FALSE(QFileInfo::exists(FileName() + QStringLiteral(".bak")));

        const QString backup = TRegistryXML::BackupFileName(FileName());
        EXPECT_EQ(backup, FileName() + QStringLiteral(".bak"));
        // This is the step that changes the disk: the damaged entry moves to the backup name, a
        // fresh document is written under the old name and Damage() is cleared.
        ASSERT_TRUE(registry.StartNewConfiguration());
        EXPECT_TRUE(registry.Damage().isEmpty());
        if (!c.text.isEmpty()) {
            QFile file(backup);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.text);
        } else {
            // A folder or a link is moved as it is, not copied. isSymLink is asked because a link
            // without a target does not count as existing.
            EXPECT_TRUE(QFileInfo(backup).isDir() || QFileInfo(backup).isSymLink());
        }
        const pugi::xml_document fresh = ParseRegistryFile(FileName());
        EXPECT_TRUE(fresh.document_element());
        TRegistryXML reread(FileName());
        EXPECT_TRUE(reread.Damage().isEmpty());
    }
}

// Files that hold no settings yet, or settings with text of any shape inside a value, are sound.
// A damaged file is kept under the first free backup name: whatever an earlier start kept (a file, a folder with
// its content) stays as it was.
TEST_F(RegistryXMLTest, AnEarlierBackupIsKeptAndTheDamagedFileTakesTheNextFreeName) {
    struct Earlier {
        const char* what;
        QStringList files;    // below the folder, relative names
        QStringList folders;
        const char* kept;     // the name the damaged file gets
    };
    // The number goes up until a name is free: ".bak" taken gives ".bak.1", and that taken too
    // gives ".bak.2". A folder under the name blocks it just as a file does.
    const Earlier cases[] = {
        {"a backup file", {"config.xml.bak"}, {}, "config.xml.bak.1"},
        {"a backup folder", {"config.xml.bak/settings.xml"}, {"config.xml.bak"}, "config.xml.bak.1"},
        {"two backups", {"config.xml.bak", "config.xml.bak.1"}, {}, "config.xml.bak.2"},
    };
    for (const Earlier& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config.xml"));
        // Folders come first, because opening a file for writing does not create the folder it
        // lies in.
        for (const QString& folder : c.folders) ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
        for (const QString& name : c.files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The name is part of the content, so two earlier backups that changed places would be
            // noticed.
            file.write("<config><key name=\"earlier\"/></config> " + name.toUtf8());
        }
        {
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<config><key name=");
        }
        const auto contentOf = [&](const QString& name) {
            QFile file(dir.filePath(name));
            // A marker distinct from the empty array keeps a missing file from passing as an empty
            // one.
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
        };
        QMap<QString, QByteArray> earlier;
        for (const QString& name : c.files) earlier.insert(name, contentOf(name));

        TRegistryXML registry(config);
        ASSERT_FALSE(registry.Damage().isEmpty());
        const QString backup = TRegistryXML::BackupFileName(config);
        EXPECT_EQ(backup, dir.filePath(QString::fromUtf8(c.kept)));
        // The name chosen beforehand is handed in, so the file is kept under exactly the name the
        // caller was given.
        ASSERT_TRUE(registry.StartNewConfiguration(backup));
        EXPECT_EQ(contentOf(QString::fromUtf8(c.kept)), QByteArray("<config><key name="));
        for (auto it = earlier.begin(); it != earlier.end(); ++it) EXPECT_EQ(contentOf(it.key()), it.value()) << it.key().toStdString();
        EXPECT_TRUE(ParseRegistryFile(config).document_element());
    }
}

// A name taken between the question and the answer is never replaced: the start of a new configuration fails and
// nothing moves.
TEST_F(RegistryXMLTest, ABackupNameTakenMeanwhileIsNotReplaced) {
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config><key name=");
    }
    TRegistryXML registry(FileName());
    // The name is free at this moment; the block below takes it before the new configuration
    // starts.
    const QString backup = TRegistryXML::BackupFileName(FileName());
    {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another start's backup");
    }
    // The name has to be checked again when the file is moved. Relying on the earlier answer would
    // replace the other backup, so the call returns false and both files keep their bytes.
    EXPECT_FALSE(registry.StartNewConfiguration(backup));
    QFile kept(backup), damaged(FileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "another start's backup");
    EXPECT_EQ(damaged.readAll(), "<config><key name=");
}

// A save the disk refuses, or into a folder the user may not change, leaves the file as it was and nothing beside it.
TEST_F(RegistryXMLTest, AFailedSaveLeavesTheFileAsItWas) {
    {
        TRegistryXML registry(FileName());
        registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
        // A hundred values make the file larger than the 1024 given as the limit below, so a
        // complete save cannot fit under it.
        for (int i = 0; i < 100; ++i) registry.WriteInteger(QStringLiteral("Value%1").arg(i), i);
        registry.Flush();
    }
    suite::testing::ExpectRefusedUnderFileSizeLimit(
        dir_.path(),
        [&] {
            // The registry loads the good file and changes one value before saving, so a save that
            // did go through would alter the file.
            TRegistryXML registry(FileName());
            registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
            registry.WriteInteger(QStringLiteral("Left"), 10);
            return registry.SaveAs(FileName());
        },
        1024);
}

TEST_F(RegistryXMLTest, ASaveIntoAReadOnlyFolderFailsAndLeavesTheFileAsItWas) {
    // An administrator may write into a read-only folder regardless of its permissions, so the
    // refusal can only be seen as an ordinary user.
    SUITE_RUN_UNPRIVILEGED();
    TRegistryXML registry(FileName());
    registry.OpenKey(QStringLiteral("\\startup"));
    registry.WriteInteger(QStringLiteral("Left"), 1);
    registry.Flush();
    // The value differs from the flushed one, so the file would show it if the save had got
    // through.
    registry.WriteInteger(QStringLiteral("Left"), 2);
    suite::testing::ExpectRefusedInReadOnlyFolder(dir_.path(), [&] { return registry.SaveAs(FileName()); });
}

TEST_F(RegistryXMLTest, EmptyFilesAndNestedValueTextAreNoDamage) {
    // With the settings, key and data elements above them, 200 levels reach a depth of about 203,
    // which stays below the limit of 256 that counts as damage.
    const QByteArray inner = QByteArray("<b>").repeated(200) + "x" + QByteArray("</b>").repeated(200);
    for (const QByteArray& text :
         {QByteArray(), QByteArray(" \n"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
          QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- settings -->"),
          "<settings><key name=\"k\"><data name=\"v\">" + inner + "<i>y</i></data></key></settings>"}) {
        {
            QFile file(FileName());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        TRegistryXML registry(FileName());
        EXPECT_TRUE(registry.Damage().isEmpty()) << text.left(60).toStdString() << registry.Damage().toStdString();
        registry.OpenKey(QStringLiteral("\\k"));
        if (text.contains("<settings>")) {
            // The value is the text of all nested elements joined in document order: "x" from the
            // innermost b and "y" from the i after it.
            EXPECT_EQ(registry.ReadString(QStringLiteral("v"), QString()), QStringLiteral("xy"));
        }
    }
}

// A file laid out by hand (tabs, an empty key on two lines) gains keys and values below its empty key; what is
// saved reads back to the same text, and a value of blanks alone stays a value.
TEST_F(RegistryXMLTest, HandWrittenLayoutReadsBackAsSavedAfterKeysAreAdded) {
    // The first layout has tabs and line breaks, the second a root with nothing but a line break,
    // the third blanks between the elements on one line. In the first and third, "startup" exists
    // but holds only blanks, so the new key has to go in beside them.
    for (const QByteArray& text :
         {QByteArray("<?xml version=\"1.0\"?>\n<config>\n\t<key name=\"ADOConnection\">\n\t\t<data name=\"Crypto\" "
                     "type=\"Bool\">1</data>\n\t\t<data name=\"Blank\"> </data>\n\t</key>\n\t<key "
                     "name=\"startup\">\n\t\t</key>\n</config>\n"),
          QByteArray("<config>\n</config>"), QByteArray("<config> <key name=\"startup\"> </key> </config>")}) {
        {
            QFile file(FileName());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        TRegistryXML registry(FileName());
        ASSERT_TRUE(registry.Damage().isEmpty()) << registry.Damage().toStdString();
        registry.OpenKey(QStringLiteral("\\startup\\TfrmMain"));
        registry.WriteInteger(QStringLiteral("Width"), 800);
        registry.OpenKey(QStringLiteral("\\tools"));
        registry.WriteString(QStringLiteral("Count"), QStringLiteral("2"));
        ASSERT_TRUE(registry.SaveAs(FileName())) << text.toStdString();
        TRegistryXML reread(FileName());
        // The whole texts are compared, not just the values: blanks that a load added or dropped
        // would make the file change a little with every save.
        EXPECT_EQ(reread.ToXML(), registry.ToXML()) << text.toStdString();
        reread.OpenKey(QStringLiteral("\\startup\\TfrmMain"));
        EXPECT_EQ(reread.ReadInteger(QStringLiteral("Width"), 0), 800);
        if (text.contains("Blank")) {
            reread.OpenKey(QStringLiteral("\\ADOConnection"));
            // Blanks between elements are layout, but a single blank inside a data element is its
            // value and must come back.
            EXPECT_EQ(reread.ReadString(QStringLiteral("Blank"), QString()), QStringLiteral(" "));
            // The file spells the type "Bool" where the store itself writes "bool"; the value
            // reads the same.
            EXPECT_TRUE(reread.ReadBool(QStringLiteral("Crypto"), false));
        }
    }
}

TEST_F(RegistryXMLTest, ABadTextStartsAnEmptyConfigurationWithoutTouchingTheFile) {
    {
        TRegistryXML registry(FileName());
        registry.OpenKey(QStringLiteral("\\k"));
        registry.WriteString(QStringLiteral("v"), QStringLiteral("kept"));
        registry.Flush();
    }
    TRegistryXML registry(FileName());
    // The failed load replaces what was read from the file with an empty document whose root is
    // current. Nothing is flushed, so the file keeps its value, as the fresh registry below shows.
    registry.LoadXML(QStringLiteral("<config><key"));
    ASSERT_TRUE(registry.HasCurrentKey());
    EXPECT_EQ(CountRegistryNodes(ParseRegistryXml(registry), "/*/*"), 0);
    TRegistryXML reread(FileName());
    reread.OpenKey(QStringLiteral("\\k"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("v"), QString()), QStringLiteral("kept"));
}

TEST_F(RegistryXMLTest, NothingIsWrittenWithoutFlushOrWithoutAFileName) {
    {
        // The registry leaves this block with an unsaved value; going out of scope does not save
        // it, so callers have to flush.
        TRegistryXML registry(FileName());
        registry.OpenKey(QStringLiteral("\\k"));
        registry.WriteString(QStringLiteral("v"), QStringLiteral("x"));
    }
    EXPECT_FALSE(QFileInfo::exists(FileName()));
    TRegistryXML unnamed;
    // Without a file name a new document exists only in memory and must not create a file.
    unnamed.NewDocument();
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RegistryXMLTest, ComponentPropertiesAreNamedAfterTheObject) {
    QObject panel;
    panel.setObjectName(QStringLiteral("pnlLeft"));
    // A plain QObject declares neither property, so these become dynamic ones; the store reaches
    // them by name just like declared ones.
    panel.setProperty("Width", 120);
    panel.setProperty("Visible", true);
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    registry.SaveIntProp(&panel, "Width");
    registry.SaveBoolProp(&panel, "Visible");
    // The value name is the object name, a dot and the property name, so an object without a
    // distinct name would share its entries with others.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("pnlLeft.Width"), 0), 120);

    // Both properties are changed first, so that the checks can tell a restored value from one
    // that was never touched.
    panel.setProperty("Width", 5);
    panel.setProperty("Visible", false);
    registry.LoadIntProp(&panel, "Width");
    registry.LoadBoolProp(&panel, "Visible", false);
    EXPECT_EQ(panel.property("Width").toInt(), 120);
    EXPECT_TRUE(panel.property("Visible").toBool());

    panel.setProperty("Height", 33);
    // Nothing was stored under pnlLeft.Height, so the property keeps the value it has instead of
    // falling to 0.
    registry.LoadIntProp(&panel, "Height");
    EXPECT_EQ(panel.property("Height").toInt(), 33);
}

TEST_F(RegistryXMLTest, BitmapsRoundTripAndAnEmptyBitmapIsTheEmptyText) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // One pixel of another colour would reveal rows or columns that were swapped or shifted, which
    // a plain fill cannot.
    picture.setPixel(1, 1, qRgb(255, 0, 0));
    TRegistryXML registry;
    registry.OpenKey(QStringLiteral("\\sortamentExDrawing\\status_0"));
    registry.WriteBitmap(QStringLiteral("bitmap"), picture);
    const QImage back = registry.ReadBitmap(QStringLiteral("bitmap"));
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixel(1, 1), picture.pixel(1, 1));
    EXPECT_EQ(back.pixel(0, 0), picture.pixel(0, 0));

    registry.WriteBitmap(QStringLiteral("empty"), QImage());
    EXPECT_EQ(registry.ReadBlob(QStringLiteral("empty")), QString());
    EXPECT_TRUE(registry.ReadBitmap(QStringLiteral("empty")).isNull());
    // Stored text that does not decode to a picture gives a null image and no exception, the same
    // result as an empty bitmap.
    registry.WriteBlob(QStringLiteral("junk"), QStringLiteral("not a picture"));
    EXPECT_TRUE(registry.ReadBitmap(QStringLiteral("junk")).isNull());
}

// The user and program folders are only paths below a temporary folder. Neither exists until
// WriteFile or EnsureConfigFile makes it, so a test without WriteFile stands for a new user.
class EnsureConfigFileTest : public ::testing::Test {
protected:
    QString UserFolder() const { return dir_.filePath(QStringLiteral("user/Zorvan/MATERIALS")); }
    QString ProgramFolder() const { return dir_.filePath(QStringLiteral("program")); }
    QString UserFile() const { return UserFolder() + QStringLiteral("/config.xml"); }
    void WriteFile(const QString& fileName, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        // A failed ASSERT here ends only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadFile(const QString& fileName) const {
        QFile file(fileName);
        // A file that cannot be opened gives the same empty array as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(EnsureConfigFileTest, ExistingFileIsNeverReplacedByTheTemplateEvenWhenEmpty) {
    // Existence alone decides, not content: the user's file is empty and the template is not, yet
    // the template must stay unused.
    WriteFile(UserFile(), QByteArray());
    WriteFile(ProgramFolder() + QStringLiteral("/config.xml"), "<config><key name=\"t\"/></config>");
    EXPECT_EQ(EnsureConfigFile(UserFolder(), ProgramFolder()), UserFile());
    EXPECT_EQ(ReadFile(UserFile()), QByteArray());

    // An empty file reads as an empty configuration: nothing to lose, and nothing written until a flush.
    TRegistryXML registry(UserFile());
    registry.OpenKey(QStringLiteral("\\k"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("v"), QString()), QString());
}

TEST_F(EnsureConfigFileTest, TemplateIsCopiedForANewUser) {
    const QByteArray templateText = "<?xml version=\"1.0\"?>\n<config><key name=\"ADOConnection\"/></config>\n";
    WriteFile(ProgramFolder() + QStringLiteral("/config.xml"), templateText);
    EnsureConfigFile(UserFolder(), ProgramFolder());
    // The template is compared byte for byte: it is copied as it is, not parsed and written anew
    // with another declaration.
    EXPECT_EQ(ReadFile(UserFile()), templateText);
}

TEST_F(EnsureConfigFileTest, WithoutTemplateANewFileGetsItsDocumentElement) {
    // Neither folder exists yet, so the call has to make the user folder and then write a document
    // of its own.
    EnsureConfigFile(UserFolder(), ProgramFolder());
    const pugi::xml_document document = ParseRegistryFile(UserFile());
    EXPECT_TRUE(document.document_element());
    EXPECT_TRUE(ReadFile(UserFile()).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST(GetUserAppDataFolderTest, MakesTheFolderBelowTheUsersConfigurationFolder) {
    QTemporaryDir home;
    // The variable belongs to the whole process, so its value is kept and put back before the
    // checks. An unset variable reads as empty, hence the branch that unsets it again.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString folder = GetUserAppDataFolder(QStringLiteral("Zorvan\\MATERIALS\\"));
    if (saved.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", saved);
    }
    // Backslashes in the given path become forward slashes, and the closing one stays, so a file
    // name can be appended directly.
    EXPECT_EQ(folder, home.path() + QStringLiteral("/Zorvan/MATERIALS/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Two runs of the program over one file (the window and the automation server): each flush keeps what the other
// saved meanwhile, values written, keys cleared and keys deleted alike.
TEST_F(RegistryXMLTest, TwoRunsOverOneFileKeepEachOthersChanges) {
    {
        TRegistryXML start(FileName());
        start.OpenKey(QStringLiteral("\\startup"));
        start.WriteInteger(QStringLiteral("Left"), 1);
        start.OpenKey(QStringLiteral("\\old"));
        start.WriteString(QStringLiteral("Gone"), QStringLiteral("x"));
        start.OpenKey(QStringLiteral("\\list"));
        start.WriteString(QStringLiteral("Item1"), QStringLiteral("a"));
        start.Flush();
    }
    // Both registries read the same starting file, so each holds a copy that knows nothing of the
    // other's changes.
    TRegistryXML window(FileName()), server(FileName());
    window.OpenKey(QStringLiteral("\\startup"));
    window.WriteInteger(QStringLiteral("Left"), 10);
    window.ClearKey(QStringLiteral("\\list"));
    window.WriteString(QStringLiteral("Item9"), QStringLiteral("Новый"));
    server.OpenKey(QStringLiteral("\\startup"));
    server.WriteInteger(QStringLiteral("Top"), 20);
    server.DeleteKey(QStringLiteral("\\old"));
    // The second flush is the critical one: the server's copy still has Left as 1 and Item1 in its
    // list. Writing that copy out whole would undo the window's work, so a flush must apply only
    // its own changes to what the file holds now.
    window.Flush();
    server.Flush();

    TRegistryXML after(FileName());
    after.OpenKey(QStringLiteral("\\startup"));
    EXPECT_EQ(after.ReadInteger(QStringLiteral("Left"), 0), 10);
    EXPECT_EQ(after.ReadInteger(QStringLiteral("Top"), 0), 20);
    // The text of the whole document is searched, so a deleted value would be found under
    // whichever key it had come back.
    EXPECT_FALSE(after.ToXML().contains("Gone"));
    EXPECT_FALSE(after.ToXML().contains("Item1"));
    after.OpenKey(QStringLiteral("\\list"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Item9"), QString()), QStringLiteral("Новый"));

    // The first run reads what the other saved at its next flush, and its open key stays open.
    window.WriteInteger(QStringLiteral("Item8"), 8);
    window.Flush();
    // The window still has \list open from before both flushes. The document was brought up to
    // date underneath it, so the current key must be found again for this read to work.
    EXPECT_EQ(window.ReadInteger(QStringLiteral("Item8"), 0), 8);
    window.OpenKey(QStringLiteral("\\startup"));
    EXPECT_EQ(window.ReadInteger(QStringLiteral("Top"), 0), 20);
    EXPECT_EQ(window.ReadInteger(QStringLiteral("Left"), 0), 10);
}

TEST_F(RegistryXMLTest, SixteenProcessesFlushingOneFileKeepEveryValue) {
    {
        // The shared key is made beforehand, so the children compete only over the values inside
        // it.
        TRegistryXML start(FileName());
        start.OpenKey(QStringLiteral("\\runs"));
        start.Flush();
    }
    const std::vector<int> codes = suite::testing::RunConcurrentChildren(16, [&](int i) {
        TRegistryXML registry(FileName());
        registry.OpenKey(QStringLiteral("\\runs"));
        // Each child writes a name of its own, so a missing value later means that one flush
        // overwrote another; no two children disagree about the same value.
        registry.WriteInteger(QStringLiteral("Run%1").arg(i), i + 100);
        registry.Flush();
        return 0;
    });
    // A child that reaches its end returns 0, so sixteen zeros show that no child failed on the
    // way.
    EXPECT_EQ(codes, std::vector<int>(16, 0));
    TRegistryXML after(FileName());
    after.OpenKey(QStringLiteral("\\runs"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.ReadInteger(QStringLiteral("Run%1").arg(i), 0), i + 100) << i;
    // Hidden files are listed too, so a temporary or lock file left behind by a flush would show
    // up here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.xml")});
}

// A file damaged by someone else since it was read is not overwritten: the flush leaves it for the next start.
TEST_F(RegistryXMLTest, AFileDamagedMeanwhileIsNotOverwritten) {
    TRegistryXML registry(FileName());
    registry.OpenKey(QStringLiteral("\\startup"));
    registry.WriteInteger(QStringLiteral("Left"), 1);
    registry.Flush();
    {
        // Opening for writing alone truncates the file, so the cut text replaces everything that
        // the registry saved before.
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<config><key name=");
    }
    registry.WriteInteger(QStringLiteral("Left"), 2);
    // The damage arose after loading, so Flush has to look at the file again before it writes. It
    // finds text it cannot parse and leaves it; the new value 2 does not reach the disk.
    registry.Flush();
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<config><key name="));
}

}  // namespace
}  // namespace materials
