// Document files: reading and writing a document container, the document base, the information
// record and stamps, packed dates and the preview data.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestDocument.h"
#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/QtMessageService.h"
#include "ornil2/base/tests/FakeMessageService.h"
#include "ornil2/docfiles/PackedDate.h"
#include "outside/ornil1/Spool.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/RussianLocale.h"
#include "platform/testing/Unprivileged.h"

namespace ornil2::testing {
namespace {

namespace o1 = outside::ornil1;

// Years count from 1900, so 126 packs 2026. The same moment for every save is what lets two saves
// be compared byte by byte.
DateTime fixedClock() { return DateTime(GetPackDate(126, 12, 13), GetPackTime(22, 30, 45)); }

// Gives each test a temporary folder, a message service that records boxes instead of showing
// them, and a stopped clock. The service and the clock are global, so TearDown has to put them
// back.
class DocumentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = GetMessageService();
        SetMessageService(&boxes);
        SetDocumentClock(&fixedClock);
    }
    void TearDown() override {
        SetDocumentClock(nullptr);
        // The recording service is a member and dies with the fixture, so the one found in SetUp
        // must be back in place before that.
        SetMessageService(previous);
    }
    std::u16string at(const char* name) const { return u16(dir.filePath(name)); }
    QByteArray bytesOf(const std::u16string& path) const {
        QFile f(QString::fromStdU16String(path));
        // A file that cannot be opened gives an empty array, just as an empty file does. A test
        // that compares two results should know that at least one of the files has content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Saves the document into the file; the writer's answer.
    bool save(TestDocument* doc, const std::u16string& path, bool backups = false) {
        // Passing nullptr for the preview data still yields a file with a preview, as the
        // byte-identity test below reads back. The writer is destroyed on return, so callers see
        // the file after the writer has let go of it.
        VantrelDocWriter writer(doc, path.c_str(), nullptr, true, backups);
        return writer.Write(false, true);
    }
    // Empty when no box was shown, so comparing with u"" checks for silence. Boxes pile up over a
    // test; clear the list first where an earlier one could be mistaken for the new one.
    std::u16string lastBox() const { return boxes.boxes.empty() ? std::u16string() : boxes.boxes.back().text; }

    QTemporaryDir dir;
    FakeMessageService boxes;
    MessageService* previous = nullptr;
};

// Takes over the one reference a new document starts with and releases it at the end of the scope,
// also when an ASSERT leaves the test early. Do not copy it: each copy would release that same
// reference.
struct DocPtr {
    explicit DocPtr(TestDocument* d) : doc(d) {}
    ~DocPtr() {
        // A reader whose read failed may have no document to give, so null is accepted.
        if (doc) doc->Release();
    }
    TestDocument* operator->() const { return doc; }
    TestDocument* doc;
};

// Sends each type from 1 to 6 through memory and back with a reader that expects none in
// particular, then opens a drawing sheet from disk with a reader that expects a text document.
TEST_F(DocumentFilesTest, EveryTypeReadsBackAndAnExpectedTypeRefusesAnother) {
    for (int type = 1; type <= 6; ++type) {
        DocPtr doc(new TestDocument(SysDocumentType(type)));
        doc->content = "содержимое " + QByteArray::number(type);
        o1::membuf buffer;
        {
            VantrelDocWriter writer(doc.doc, buffer, nullptr, true);
            ASSERT_TRUE(writer.Write(false, false)) << type;
        }
        // The writer's block has ended, so the container is complete; the rewind lets the reader
        // start at its first byte.
        buffer.seek(0);
        TestReader any(buffer, kNoDocument, true);
        ReadingRegime regime(SAType{-1, 0});
        ASSERT_TRUE(any.Read(regime, true)) << type;
        // The document leaves the reader here, and back now holds the reference to release.
        DocPtr back(any.Take());
        EXPECT_EQ(back->GetDocumentType(), type);
        EXPECT_EQ(back->content, doc->content);
        EXPECT_EQ(regime.GetReadingRegimeName().u16(), u"Полный");
    }
    DocPtr sheet(new TestDocument(kDrawingSheet));
    ASSERT_TRUE(save(sheet.doc, at("sheet.vdw")));
    TestReader textOnly(at("sheet.vdw").c_str(), kTextDocument, true, false);
    ReadingRegime regime(SAType{-1, 0});
    EXPECT_FALSE(textOnly.Read(regime, true));
    // A wrong type is reported with the same text as a damaged file, followed by the path in
    // quotes on a second line.
    EXPECT_EQ(lastBox(), u"Неверная структура файла\n\"" + at("sheet.vdw") + u"\"");
}

TEST_F(DocumentFilesTest, InfoTypesAndMessagesOfFilesThatAreNoDocuments) {
    DocPtr text(new TestDocument(kTextDocument));
    ASSERT_TRUE(save(text.doc, at("a.vdw")));
    {
        TestReader reader(at("a.vdw").c_str(), kNoDocument, false, false);
        // Starting from -1 proves that GetInfo writes both sizes: a text document has to come back
        // with 0, not with untouched values.
        double w = -1, h = -1;
        unsigned long length = 0;
        EXPECT_EQ(reader.GetInfo(w, h, length), 3);
        EXPECT_EQ(length, unsigned(QFile(dir.filePath("a.vdw")).size()));
        EXPECT_EQ(w, 0.0);
        EXPECT_EQ(h, 0.0);
    }
    {
        // The root is named by a string where a document's root carries its type number, so this
        // is a sound container but no document.
        o1::Catalog library(o1::string(at("lib.cat")), o1::Catalog::kCreate, o1::EntryName(u"Fragments library"));
    }
    {
        o1::Catalog newer(o1::string(at("newer.vdw")), o1::Catalog::kCreate, o1::EntryName(3));
        // One above the current default version, set on the catalog and on the entry inside it,
        // stands for a file from a later program.
        newer.setVersion(o1::defaultVersion() + 1);
        newer.create(o1::EntryName(u"x"), 0, o1::defaultVersion() + 1);
    }
    QFile cut(dir.filePath("cut.vdw"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the first 700 bytes, so the beginning is still that of a container but the rest of its
    // structure is gone.
    cut.write(bytesOf(at("a.vdw")).left(700));
    cut.close();
    // Type 0 covers three outcomes that the box tells apart: the library is passed over silently,
    // while the cut and the missing file each get their own message. The newer file answers 1
    // although its root says 3, because its version stops it.
    struct Case {
        const char* file;
        int type;
        std::u16string box;
    } cases[] = {
        {"a.vdw", 3, u""},
        {"lib.cat", 0, u""},
        {"newer.vdw", 1, u"Невозможно открыть документ, так как он создан в более поздней версии ВАНТРЕЛ-3D."},
        {"cut.vdw", 0, u"Неверная структура файла\n\"" + at("cut.vdw") + u"\""},
        {"missing.vdw", 0, u"Ошибка открытия файла\n\"" + at("missing.vdw") + u"\""},
    };
    for (const Case& c : cases) {
        // Without this a silent case would see the box of the case before it.
        boxes.boxes.clear();
        EXPECT_EQ(GetDocType(at(c.file).c_str(), true), c.type) << c.file;
        EXPECT_EQ(lastBox(), c.box) << c.file;
    }
    o1::string first, second;
    // The cut is at the first bar, so "a|b|c" gives "a" and "b|c". With no bar the whole text goes
    // to the first part and the second is emptied, even though it still held "b|c" from the call
    // before.
    DivideString(u"a|b|c", first, second);
    EXPECT_EQ(first.u16(), u"a");
    EXPECT_EQ(second.u16(), u"b|c");
    DivideString(u"abc", first, second);
    EXPECT_EQ(first.u16(), u"abc");
    EXPECT_TRUE(second.empty());
    std::unique_ptr<o1::Catalog> lib(CreateCatalogFromFileForLibrary(o1::string(at("lib.cat")), {}, true, nullptr));
    EXPECT_TRUE(lib && lib->good());
    boxes.boxes.clear();
    // The reverse mistake, a document opened as a library, gives null and a message that speaks of
    // libraries rather than documents.
    EXPECT_EQ(CreateCatalogFromFileForLibrary(o1::string(at("a.vdw")), {}, true, nullptr), nullptr);
    EXPECT_EQ(lastBox(), u"Неверная структура библиотеки или файла в библиотеке\n\"" + at("a.vdw") + u"\"");
}

// Uses the real Qt message service, so a modal box does open; a timer queued beforehand reads its
// text, takes a picture of it and presses OK.
TEST_F(DocumentFilesTest, TheReadErrorBoxOfADamagedFileIsShownOnTheScreen) {
    DocPtr doc(new TestDocument());
    ASSERT_TRUE(save(doc.doc, at("d.vdw")));
    QFile damaged(dir.filePath("d.vdw"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(0);
    // Sixteen bytes over the start of the file; ReadWrite does not truncate, so the length and
    // everything after them stay as saved.
    damaged.write("NOT A CONTAINER ");
    damaged.close();
    QWidget window;
    QtMessageService screen(&window);
    SetMessageService(&screen);
    QString seen;
    QImage grab;
    // Has to be queued before the read: the box blocks inside Read and runs its own event loop,
    // and that loop fires the timer. Without the click, Read would not return. If no box is up,
    // seen stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = box->text();
        grab = box->grab().toImage();
        box->button(QMessageBox::Ok)->click();
    });
    TestReader reader(at("d.vdw").c_str(), kNoDocument, true, false);
    ReadingRegime regime(SAType{-1, 0});
    EXPECT_FALSE(reader.Read(regime, true));
    // Restored before the checks, because a failed ASSERT returns at once and the local service
    // must not stay installed after its scope.
    SetMessageService(&boxes);
    EXPECT_EQ(seen, QString::fromStdU16String(u"Неверная структура файла\n\"" + at("d.vdw") + u"\""));
    ASSERT_FALSE(grab.isNull());
    EXPECT_GT(grab.width(), 100);
    EXPECT_TRUE(grab.save(dir.filePath("read-error.png")));
}

TEST_F(DocumentFilesTest, AReadOnlyTargetIsReportedAndKeptAsItWas) {
    // Permission bits do not stop root, so the 0444 below has an effect just for an ordinary user.
    SUITE_RUN_UNPRIVILEGED();
    DocPtr doc(new TestDocument());
    doc->content = "первое";
    ASSERT_TRUE(save(doc.doc, at("ro.vdw")));
    const QByteArray before = bytesOf(at("ro.vdw"));
    ASSERT_EQ(::chmod(dir.filePath("ro.vdw").toLocal8Bit().constData(), 0444), 0);
    doc->content = "второе";
    boxes.boxes.clear();
    EXPECT_FALSE(save(doc.doc, at("ro.vdw")));
    EXPECT_EQ(lastBox(), u"Ошибка записи файла.\nДоступ к файлу или устройству разрешен только для чтения\n\"" +
                             at("ro.vdw") + u"\"");
    // The refused save must not have emptied or replaced the file: it still holds the first
    // content, byte for byte.
    EXPECT_EQ(bytesOf(at("ro.vdw")), before);
}

TEST_F(DocumentFilesTest, ADocumentThatCannotBeStoredForAnEarlierVersionShowsItsTextAndWritesNothing) {
    DocPtr doc(new TestDocument());
    ASSERT_TRUE(save(doc.doc, at("v.vdw")));
    const QByteArray before = bytesOf(at("v.vdw"));
    {
        VantrelDocWriter writer(doc.doc, at("v.vdw").c_str(), nullptr, true, false);
        // The version is lowered on the writer's catalog after it is made and before Write, which
        // is the point where entries are stored for that version.
        writer.GetCatalog().setVersion(0x0B000016);
        // The host's entry is newer than the version asked for.
        doc->newerEntry = true;
        EXPECT_FALSE(writer.Write(false, true));
    }
    // Fatal on purpose: the help context below is taken from the last box, and back() of an empty
    // list is undefined.
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(lastBox(), u"Данный документ не может быть сохранен для предыдущей версии ВАНТРЕЛ");
    EXPECT_EQ(boxes.boxes.back().helpContext, 0x30000u + 2029u);
    // Compared after the writer's block has ended, so anything its destructor does to the file is
    // covered too.
    EXPECT_EQ(bytesOf(at("v.vdw")), before);
}

// Saves one path twice with backups switched on and looks at the old file at two moments: while
// the new writer is open and after it has finished.
TEST_F(DocumentFilesTest, BackupCopiesCopyTheOldFileAndMoveNothingAside) {
    struct Settings : FileServiceSettings {
        std::u16string folder;
        bool BackupYes() const override { return true; }
        std::u16string BackupBackupDir() const override { return folder; }
    } settings;
    settings.folder = at("backups");
    FileServiceSettings* previousSettings = &GetFileServiceSettings();
    SetFileServiceSettings(&settings);
    DocPtr doc(new TestDocument());
    doc->content = "старое";
    ASSERT_TRUE(save(doc.doc, at("b.vdw")));
    const QByteArray old = bytesOf(at("b.vdw"));
    doc->content = "новое";
    {
        VantrelDocWriter writer(doc.doc, at("b.vdw").c_str(), nullptr, true, true);
        // Opening the writer alone must not move or empty the target; otherwise a failure before
        // Write finishes would lose the old document.
        EXPECT_EQ(bytesOf(at("b.vdw")), old) << "the old file stays in place while the new one is written";
        EXPECT_TRUE(writer.Write(false, true));
    }
    // The settings object is local to this test, so the global pointer must leave it before the
    // scope ends.
    SetFileServiceSettings(previousSettings == &settings ? nullptr : previousSettings);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.vdw.bak")));
    // The backup keeps the full path of its original under the backup folder: for "/t/b.vdw" and
    // the folder "/t/backups" it is "/t/backups/t/b.vdw".
    EXPECT_EQ(bytesOf(settings.folder + at("b.vdw")), old);
    EXPECT_NE(bytesOf(at("b.vdw")), old);
}

// A child process saves 50 MB over a 1 MB file and kills itself part of the way; the parent then
// checks that the file on disk is still the old one.
TEST_F(DocumentFilesTest, ASaveKilledHalfwayLeavesThePreviousFileByteIdentical) {
    DocPtr doc(new TestDocument());
    doc->content = QByteArray(1 << 20, 'a');
    ASSERT_TRUE(save(doc.doc, at("big.vdw")));
    const QByteArray before = bytesOf(at("big.vdw"));
    doc->content = QByteArray(50 << 20, 'b');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        o1::Catalog::SetSaveProgress([](std::uint64_t written) {
            // Fires at the first progress report past 8 MB of the 50. SIGKILL cannot be caught, so
            // no destructor or cleanup gets to tidy up, as in a real crash or power cut.
            if (written > (8u << 20)) ::raise(SIGKILL);
        });
        VantrelDocWriter writer(doc.doc, at("big.vdw").c_str(), kNoAddInfo, false, false);
        writer.Write(false, true);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the save run to its end, the child would have left through _exit(0) and this would fail.
    // The test therefore cannot pass without a real interruption.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was to be killed in the middle";
    // Compared inside EXPECT_TRUE, so a mismatch does not print a megabyte of bytes.
    EXPECT_TRUE(bytesOf(at("big.vdw")) == before);
    EXPECT_FALSE(QFile::exists(dir.filePath("big.vdw.bak")));
}

TEST_F(DocumentFilesTest, AFailedAutosaveLeavesNoFile) {
    // A document whose Write refuses at once, so the writer has its target but gets no content.
    struct Failing final : VantrelDocument {
        Failing() : VantrelDocument(false) {}
        SysDocumentType GetDocumentType() const override { return kFragment; }
        bool Write(o1::Catalog&, bool) override { return false; }
    };
    auto* doc = new Failing();
    {
        VantrelDocWriter writer(doc, at("auto.asd").c_str(), kNoAddInfo, false, false);
        EXPECT_FALSE(writer.Write(true, false));
    }
    doc->Release();
    EXPECT_FALSE(QFile::exists(dir.filePath("auto.asd")));
    // Hidden files are counted as well, so a temporary file left beside the target under another
    // name would also be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// The document and its preview information are two interfaces on one reference count. The count
// goes 1, 2 for the preview, 3 for the document itself, then 2, 1 and 0 with the three releases.
TEST_F(DocumentFilesTest, DocumentBaseCountsReferencesAndAnswersItsTwoFaces) {
    TestDocument::destroyed = 0;
    auto* doc = new TestDocument();
    IfSomething* preview = doc->QueryInterface(kIfDocPreviewInfo);
    EXPECT_EQ(preview, &doc->Preview());
    EXPECT_EQ(doc->RefCount(), 2u);
    // An unknown number gives null and must leave the count alone, since the caller has nothing to
    // release.
    EXPECT_EQ(doc->QueryInterface(5), nullptr);
    EXPECT_EQ(doc->RefCount(), 2u);
    EXPECT_EQ(doc->QueryInterface(kIfDocument), doc);
    EXPECT_EQ(doc->Release(), 2u);
    // Releasing through the preview lowers the document's own count, from 2 to 1, and so keeps the
    // document alive for the last release.
    EXPECT_EQ(preview->Release(), 1u);
    EXPECT_EQ(doc->Release(), 0u);
    EXPECT_EQ(TestDocument::destroyed, 1);

    DocPtr a(new TestDocument()), b(new TestDocument());
    const std::u16string nameA = a->GetFileName(true).u16(), nameB = b->GetFileName(true).u16();
    EXPECT_EQ(nameA.rfind(u"Text0x", 0), 0u);
    EXPECT_NE(nameA, nameB);
    EXPECT_TRUE(a->GetFileName(false).empty());

    // Writable and read-only are not opposites here: type 3 counts as read-only yet may be
    // written. Types 4 and 1 refuse writing, and 0 is the one that is not read-only.
    struct OpenCase {
        ReadOnlyFileOpenType type;
        bool writable;
    } opens[] = {{3, true}, {4, false}, {1, false}, {0, true}};
    for (const OpenCase& c : opens) {
        a->SetDocumentFileOpenType(c.type, false);
        EXPECT_EQ(a->IsWritable(), c.writable) << c.type;
        EXPECT_EQ(a->IsReadOnly(), c.type != 0);
    }
    EXPECT_EQ(a->MakeUniqueVarName().u16(), u"v1");
    // A name already in use lifts the counter: after "v41" the next one is "v42". "v4x" has more
    // than digits after the v, so it is ignored; taken as 4, it could have pulled the counter back
    // and produced "v5".
    a->AnalyzeUniqueVarName(o1::string(u"v41"));
    a->AnalyzeUniqueVarName(o1::string(u"v4x"));
    EXPECT_EQ(a->MakeUniqueVarName().u16(), u"v42");
}

// Each letter is a switch for one type, capital for on and small for off. In "bCvR" the b is type
// 28 and off, C is 35 and R is 41, both on. The answer 63 means that no further type is on.
TEST_F(DocumentFilesTest, SortingLettersTurnTypesOnAndOff) {
    DocPtr doc(new TestDocument());
    EXPECT_EQ(doc->FirstAutoSortObjTypes(), 63);
    doc->sortLetters = o1::string(u"bCvR");
    EXPECT_FALSE(doc->IsAutoSortObjTypes(28));
    EXPECT_TRUE(doc->IsAutoSortObjTypes(35));
    EXPECT_EQ(doc->FirstAutoSortObjTypes(), 35);
    EXPECT_EQ(doc->NextAutoSortObjTypes(35), 41);
    EXPECT_EQ(doc->NextAutoSortObjTypes(41), 63);
    // The answer tells whether anything changed: the first call turns b into B, and the second
    // finds it on already and returns false.
    EXPECT_TRUE(doc->SetAutoSortObjTypes(28, true));
    EXPECT_FALSE(doc->SetAutoSortObjTypes(28, true));
    EXPECT_EQ(doc->sortLetters.u16(), u"BCvR");
    EXPECT_TRUE(doc->SetAutoSortObjTypes(41, false));
    EXPECT_EQ(doc->sortLetters.u16(), u"BCvr");
}

// The entries of a document written at a given container version.
struct Entries {
    bool file114 = false, counterIn114 = false, comments = false, regimes = false, stamps = false;
};

// Stores the document in memory for the given version, then opens the result as a bare catalog, so
// the entries are seen as they lie in the container and not through the document's reader.
Entries writtenAt(TestDocument* doc, std::int32_t version) {
    o1::membuf buffer;
    {
        VantrelDocWriter writer(doc, buffer, kNoAddInfo, false);
        writer.GetCatalog().setVersion(version);
        EXPECT_TRUE(writer.Write(false, false)) << std::hex << version;
    }
    buffer.seek(0);
    o1::Catalog c(buffer, o1::Catalog::kRead);
    Entries e;
    if (o1::FileEntry* f = c.root()->findFile(o1::EntryName(kStylesEntry))) {
        e.file114 = true;
        // The styles name takes 4 bytes plus 2 for each character, so anything longer also holds
        // the counter. For the five letters used below the limit is 4 + 10 = 14 bytes.
        e.counterIn114 = f->size() > 4 + 2 * doc->GetStylesName().length();
    }
    if (o1::DirEntry* info = c.root()->findDir(o1::EntryName(u"_VD_I"))) {
        e.comments = info->findFile(o1::EntryName(u"_DI_C")) != nullptr;
        e.regimes = info->findDir(o1::EntryName(u"_SA_DN")) != nullptr;
    }
    e.stamps = c.root()->findDir(o1::EntryName(u"_DUS_D")) != nullptr;
    return e;
}

TEST_F(DocumentFilesTest, EntriesFollowTheVersionTheContainerIsStoredFor) {
    DocPtr doc(new TestDocument());
    doc->SetStylesName(o1::string(u"стили"));
    doc->GetDocInfo()->SetAuthor(o1::string(u"Иванов"));
    // The versions sit in pairs around the limits: the counter appears between 0x08000158 and
    // 0x08000159, the regimes between 0x0B000022 and 0x0B000023. Changing what a version stores
    // means changing its row.
    struct Case {
        std::int32_t version;
        bool file114, counter, regimes, stamps;
    } cases[] = {{0x0800012A, false, false, false, false}, {0x08000158, true, false, false, false},
                 {0x08000159, true, true, false, false},  {0x0B000016, true, true, false, true},
                 {0x0B000022, true, true, false, true},   {0x0B000023, true, true, true, true}};
    for (const Case& c : cases) {
        const Entries e = writtenAt(doc.doc, c.version);
        EXPECT_EQ(e.file114, c.file114) << std::hex << c.version;
        EXPECT_EQ(e.counterIn114, c.counter) << std::hex << c.version;
        EXPECT_EQ(e.regimes, c.regimes) << std::hex << c.version;
        EXPECT_EQ(e.stamps, c.stamps) << std::hex << c.version;
        EXPECT_TRUE(e.comments);
    }
    // The comments entry is there for the author, the organisation or the comments; with all three
    // empty it is left out, even at the current version.
    doc->GetDocInfo()->SetAuthor({});
    doc->GetDocInfo()->SetOrganisation({});
    doc->GetDocInfo()->Comments().clear();
    EXPECT_FALSE(writtenAt(doc.doc, o1::defaultVersion()).comments);
}

// The container has a valid type number and one entry but no information record. Reading must fail
// and must also clear the regime the caller passed in.
TEST_F(DocumentFilesTest, ReadingWithoutInformationFailsAndLeavesRegimeTypeZero) {
    o1::membuf buffer;
    {
        o1::Catalog c(buffer, o1::Catalog::kCreate, o1::EntryName(3));
        c.create(o1::EntryName(u"Content"), 0, o1::defaultVersion());
    }
    buffer.seek(0);
    TestReader reader(buffer, kNoDocument, false);
    // Values other than zero, so the two checks below show that the failed read reset them.
    ReadingRegime regime(SAType{6, 1});
    EXPECT_FALSE(reader.Read(regime, true));
    EXPECT_EQ(regime.GetRegime().kind, 0);
    EXPECT_EQ(regime.GetRegime().mode, 0);
}

TEST_F(DocumentFilesTest, InformationRecordAutosaveEntryAndStamps) {
    VantrelDocInfo info(true);
    info.SetAuthor(o1::string(u"Петров"));
    info.Comments() = {o1::string(u"первая"), o1::string(u"вторая")};
    info.SetOrganisation(o1::string(u"Завод"));
    // Without a path the name is built from the number, here 7. The next call passes a path, which
    // is used as it is and the number is ignored.
    info.PrepareAutosavedDocName(nullptr, 7);
    EXPECT_EQ(info.GetAutosavedName().u16(), u"$$$NONAME7");
    info.PrepareAutosavedDocName(u"/w/чертёж.vdw", 7);
    o1::membuf buffer;
    {
        o1::Catalog c(buffer, o1::Catalog::kCreate, o1::EntryName(3));
        ASSERT_TRUE(info.Write(c, true, nullptr));
        EXPECT_TRUE(VantrelDocInfo::CheckAutosavedDocument(c));
    }
    buffer.seek(0);
    {
        o1::Catalog c(buffer, o1::Catalog::kRead);
        // Separators and the state-file number come from the options, as the reader's record does.
        VantrelDocInfo back(true);
        ASSERT_TRUE(back.Read(c, true));
        EXPECT_TRUE(back == info);
        // A record read from an autosave is marked new, since the document has not been saved
        // under its own name yet.
        EXPECT_TRUE(back.IsNew());
        o1::string name;
        VantrelDocInfo::GetAutosavedDocName(c, name);
        EXPECT_EQ(name.u16(), u"/w/чертёж.vdw");
        EXPECT_EQ(AutosaveEntryName() & 0xF000, 0xF000);
    }
    o1::membuf plain;
    {
        o1::Catalog c(plain, o1::Catalog::kCreate, o1::EntryName(3));
        ASSERT_TRUE(info.Write(c, false, nullptr));
        // An ordinary save clears the new mark on the record being written and stores no autosave
        // name, so the file cannot be taken for an autosave.
        EXPECT_FALSE(info.IsNew());
        EXPECT_FALSE(VantrelDocInfo::CheckAutosavedDocument(c));
        EXPECT_EQ(c.root()->findDir(o1::EntryName(u"_VD_I"))->findFile(o1::EntryName(u"_DI_N")), nullptr);
    }
    plain.seek(0);
    o1::Catalog c(plain, o1::Catalog::kRead);
    VantrelDocInfo back(false);
    // Set beforehand to show that reading an ordinary file clears the mark and does not merely
    // leave it false.
    back.SetNew(true);
    ASSERT_TRUE(back.Read(c, true));
    EXPECT_FALSE(back.IsNew());

    DocumentUpdateStamps stamps;
    stamps.SetUpdateStamp(5, 1);
    // A second stamp for the same key replaces the first: three calls leave two stamps, and key 5
    // holds 9. Keys may be negative.
    stamps.SetUpdateStamp(5, 9);
    stamps.SetUpdateStamp(-2, 3);
    EXPECT_EQ(stamps.Count(), 2u);
    std::uint32_t value = 0;
    EXPECT_TRUE(stamps.GetUpdateStamp(5, value));
    EXPECT_EQ(value, 9u);
    EXPECT_FALSE(stamps.RemoveUpdateStamp(77));
    o1::membuf old;
    {
        o1::Catalog w(old, o1::Catalog::kCreate, o1::EntryName(3));
        // One below 0x0B000016, the version at which the stamps were found in the table above.
        // Write still succeeds but creates no directory.
        w.setVersion(0x0B000015);
        EXPECT_TRUE(stamps.Write(w));
        EXPECT_EQ(w.root()->findDir(o1::EntryName(u"_DUS_D")), nullptr);
    }
    old.seek(0);
    o1::Catalog r(old, o1::Catalog::kRead);
    DocumentUpdateStamps unchanged = stamps;
    // A container without stamps is no error, and whatever the object held before stays. A caller
    // who wants an empty set must start with one.
    EXPECT_TRUE(unchanged.Read(r));
    EXPECT_TRUE(unchanged == stamps);
}

TEST_F(DocumentFilesTest, DocumentWrittenReadAndWrittenAgainIsByteIdentical) {
    DocPtr doc(new TestDocument(kFragment));
    doc->content = "тело документа";
    doc->SetStylesName(o1::string(u"Стили.lyt"));
    doc->GetDocInfo()->SetAuthor(o1::string(u"Сидоров"));
    doc->GetDocInfo()->Comments().push_back(o1::string(u"комментарий"));
    ASSERT_TRUE(doc->GetDocInfo()->Passwords().Protect(17.0, o1::string(u"пароль1"), o1::string(u"ключ"), false));
    doc->GetUpdateStamps()->SetUpdateStamp(1, 100);
    // Raises the counter to 1, which gives the read below a value other than the default to find.
    doc->MakeUniqueVarName();
    auto* list = CountedStorages::Create();
    const o1::string name(u"SYSTEM_PROPERTY_ADDITIONAL_FOR_X");
    auto* storage = CountedStorage::Create(&name);
    auto* item = CountedStorageItem::Create();
    item->SetValue(Variant(2.5));
    item->SetComment(o1::string(u"диаметр"));
    storage->Add(item);
    list->Add(storage);
    doc->GetUserLibDataStoragesMng()->Add(list);
    // Each Add has taken a reference of its own, so the creator's three are given back here; from
    // now on the objects live as long as the manager's list.
    item->Release();
    storage->Release();
    list->Release();
    ASSERT_TRUE(save(doc.doc, at("one.vdw")));
    TestReader reader(at("one.vdw").c_str(), kFragment, true, false);
    ReadingRegime regime(SAType{-1, 0});
    ASSERT_TRUE(reader.Read(regime, true));
    DocPtr back(reader.Take());
    EXPECT_EQ(back->GetUniqueCounter(), 1);
    EXPECT_EQ(back->GetStylesName().u16(), u"Стили.lyt");
    // Counts the lists in the manager, not the storages or items inside them.
    ASSERT_EQ(back->GetUserLibDataStoragesMng()->Count(), 1u);
    VantrelDocAddInfo preview;
    // Reading the document has moved about in the catalog, and the preview is looked up from the
    // root.
    reader.GetCatalog().SetRoot();
    ASSERT_TRUE(preview.ReadFromCatalog(reader.GetCatalog(), new ItDib()));
    ASSERT_NE(preview.GetImage(), nullptr);
    EXPECT_EQ(preview.GetImage()->Width(), 4);
    EXPECT_EQ((preview.GetCoordHPoint() == PreviewPoint{1, 2}), true);
    ASSERT_EQ(preview.GetInfoTipArray().size(), 2u);
    EXPECT_EQ(preview.GetInfoTipArray()[0]->u16(), u"подсказка");
    // The second tip was null when saved and comes back as null in its place, so positions in the
    // array keep their meaning. Check an element before using it.
    EXPECT_EQ(preview.GetInfoTipArray()[1], nullptr);
    ASSERT_TRUE(save(back.doc, at("two.vdw")));
    // Equality depends on the fixed clock: a save stamps its own time, and with a running clock
    // the two files would differ.
    EXPECT_TRUE(bytesOf(at("one.vdw")) == bytesOf(at("two.vdw")));

    // Another program lists the entries and finds the packed words.
    QString failure = suite::testing::CheckRequiredPythonModule("olefile", "python3-olefile");
    // A missing Python module fails the test rather than skipping it, and the text says what is
    // missing.
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import olefile,sys,struct\n"
                  "o = olefile.OleFileIO(sys.argv[1])\n"
                  "names = ['/'.join(e) for e in o.listdir(streams=True, storages=True)]\n"
                  "print('_VD_I' in names, '_VD_I/_DI_D' in names)\n"
                  "d = o.openstream('_VD_I/_DI_D').read()\n"
                  "print(*struct.unpack('<4H', d[-8:]))\n",
                  dir.filePath("one.vdw")});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    EXPECT_EQ(lines.value(0), "True True");
    const DateTime t = fixedClock();
    // The last eight bytes of the entry are four little-endian 16-bit words: date, time, date,
    // time. Both pairs were stamped by the stopped clock, so both equal its value.
    EXPECT_EQ(lines.value(1), QString("%1 %2 %3 %4").arg(t.Date()).arg(t.Time()).arg(t.Date()).arg(t.Time()));
}

// A document file made by the host program (the one the fuzz target starts from) is read, saved, read again and
// saved again: both reads hold the same document, and both saves the same bytes. (The first file's bytes differ
// from the saves': a save stamps its own time.)
TEST_F(DocumentFilesTest, AHostDocumentReadSavedAndReadAgainIsTheSameDocument) {
    // Copies of what is compared, so the document and its reader can be gone before the next file
    // is opened.
    struct Read {
        QByteArray content;
        std::u16string styles;
        long counter = 0;
        std::size_t storages = 0;
        std::unique_ptr<VantrelDocInfo> info;
        DocumentUpdateStamps stamps;
    };
    // Returns a value, so it can use EXPECT but not ASSERT. After a failed read info stays null,
    // and the callers check that before they go on.
    const auto read = [](const std::u16string& path) {
        Read r;
        TestReader reader(path.c_str(), kNoDocument, true, false);
        ReadingRegime regime(SAType{-1, 0});
        EXPECT_TRUE(reader.Read(regime, true));
        DocPtr doc(reader.Take());
        if (!doc.doc) return r;
        r.content = doc->content;
        r.styles = doc->GetStylesName().u16();
        r.counter = doc->GetUniqueCounter();
        r.storages = doc->GetUserLibDataStoragesMng()->Count();
        r.info = std::make_unique<VantrelDocInfo>(*doc->GetDocInfo());
        r.stamps = *doc->GetUpdateStamps();
        return r;
    };
    // An ASSERT in here leaves the lambda, not the test; a failed save shows up again when the
    // caller reads the target.
    const auto resave = [this](const std::u16string& from, const std::u16string& to) {
        TestReader reader(from.c_str(), kNoDocument, true, false);
        ReadingRegime regime(SAType{-1, 0});
        ASSERT_TRUE(reader.Read(regime, true));
        DocPtr doc(reader.Take());
        ASSERT_TRUE(save(doc.doc, to));
    };
    const std::u16string shipped = u16(QStringLiteral(SUITE_SOURCE_DIR "/ornil2/docfiles/fuzz/doc-seeds/text.vdw"));
    const Read first = read(shipped);
    ASSERT_NE(first.info, nullptr);
    ASSERT_FALSE(first.content.isEmpty());
    resave(shipped, at("one.vdw"));
    const Read second = read(at("one.vdw"));
    ASSERT_NE(second.info, nullptr);
    EXPECT_EQ(second.content, first.content);
    EXPECT_EQ(second.styles, first.styles);
    EXPECT_EQ(second.counter, first.counter);
    EXPECT_EQ(second.storages, first.storages);
    // Compared field by field, because the saved record carries a new time and the whole records
    // would differ. From the second read on they can be compared whole.
    EXPECT_EQ(second.info->GetAuthor().u16(), first.info->GetAuthor().u16());
    EXPECT_EQ(second.info->Comments().size(), first.info->Comments().size());
    EXPECT_TRUE(second.info->GetCreationTime() == first.info->GetCreationTime());
    EXPECT_TRUE(second.stamps == first.stamps);
    resave(at("one.vdw"), at("two.vdw"));
    const Read third = read(at("two.vdw"));
    ASSERT_NE(third.info, nullptr);
    EXPECT_TRUE(*third.info == *second.info);
    EXPECT_TRUE(bytesOf(at("two.vdw")) == bytesOf(at("one.vdw")));
}

TEST_F(DocumentFilesTest, PreviewOfOldVersionsAndEdgeValues) {
    VantrelDocAddInfo none;
    o1::membuf buffer;
    {
        o1::Catalog c(buffer, o1::Catalog::kCreate, o1::EntryName(3));
        // With nothing set there is nothing to store: the answer is false, and no empty entry is
        // left behind.
        EXPECT_FALSE(none.WriteToCatalog(c));
        EXPECT_EQ(c.root()->findFile(o1::EntryName(kPreviewEntry)), nullptr);
        // The temporary document lives to the end of this statement and is then released, while
        // the preview data made from it is used further down.
        std::unique_ptr<VantrelDocAddInfo> info(DocPtr(new TestDocument()).doc->CreateDefaultVantrelAddInfo(nullptr, nullptr));
        c.setVersion(0x06000019);
        ASSERT_TRUE(info->WriteToCatalog(c));
    }
    buffer.seek(0);
    o1::Catalog c(buffer, o1::Catalog::kRead);
    VantrelDocAddInfo back;
    // Set before reading to show that an old record, which has no such point, clears it instead of
    // leaving a stale value.
    back.SetCoordHPoint({5, 5});
    ASSERT_TRUE(back.ReadFromCatalog(c, new ItDib()));
    EXPECT_FALSE(back.IsCoordHPointDefined());
    EXPECT_TRUE(back.GetInfoTipArray().empty());
    EXPECT_NE(back.GetImage(), nullptr);
    // 3.78 dots per millimetre times 25.4 is 96.01, given as the whole number 96.
    EXPECT_EQ(VantrelDocAddInfo::DefaultResolution(3.78), 96);
}

TEST(DocumentBitmap, HeadersThatCannotBeLaidOutAreRefused) {
    // A 2 x 1 bitmap of 8 bits with a core header and three colours, then one with a 40-byte header.
    auto core = [](std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
        QByteArray b;
        b.append("BM");
        // With "BM" this makes the 14-byte file header; its size and offset fields stay zero.
        b.append(QByteArray(12, '\0'));
        auto put32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
        put32(headerSize);
        // The 12-byte header stores width and height in 16 bits each. The longer ones use 32 bits
        // and have 16 bytes written by then, so the zeros fill the remainder, 24 for a 40-byte
        // header.
        if (headerSize == 12) {
            put16(std::uint16_t(width)), put16(std::uint16_t(height)), put16(1), put16(8);
        } else {
            put32(std::uint32_t(width)), put32(std::uint32_t(height)), put16(1), put16(8);
            b.append(QByteArray(int(headerSize) - 16, '\0'));
        }
        // Colours take 3 bytes after the short header and 4 after the others. The filling starts
        // 1, 2, 3 and has no zero byte, so a colour read from the wrong place can be told.
        const int colours = headerSize == 12 ? 256 * 3 : 256 * 4;
        for (int i = 0; i < colours; ++i) b.append(char(i % 251 + 1));
        // Two pixels of 8 bits are padded to a 4-byte row. A height of -1 still gets one row, so
        // that case is refused for its header and not for missing data.
        b.append(QByteArray(4 * std::max(1, height), '\x07'));
        return b;
    };
    // Headers of 12 and 40 bytes are accepted; 108 and 124 are refused although their data is
    // complete. So are a zero width, a negative height and a wrong signature.
    struct Case {
        QByteArray bytes;
        bool ok;
    } cases[] = {{core(12, 2, 1), true},  {core(40, 2, 1), true},   {core(108, 2, 1), false},
                 {core(124, 2, 1), false}, {core(40, 0, 1), false},  {core(40, 2, -1), false},
                 {"BX" + core(40, 2, 1).mid(2), false}};
    for (const Case& c : cases) {
        ItDib dib;
        ItDib::ItMemoryIn in(c.bytes.constData(), std::size_t(c.bytes.size()));
        EXPECT_EQ(dib.Read(in, 0, true), c.ok) << c.bytes.left(24).toHex().toStdString();
    }
    ItDib dib;
    const QByteArray b = core(12, 2, 1);
    ItDib::ItMemoryIn in(b.constData(), std::size_t(b.size()));
    ASSERT_TRUE(dib.Read(in, 0, true));
    EXPECT_EQ(dib.NumColors(), 256);
    // A 3-byte colour has no fourth byte, so the top one must be zero and not the first byte of
    // the next colour.
    for (int i : {0, 100, 255}) EXPECT_EQ(dib.GetColor(i) >> 24, 0u) << i;
    // The first three bytes, 1, 2 and 3, fill the value from the low end, which gives 0x030201.
    EXPECT_EQ(dib.GetColor(0) & 0xFFFFFF, 0x030201u);
}

TEST(DocumentBitmap, AWrittenBitmapFileOpensInAnotherProgram) {
    QTemporaryDir dir;
    QImage picture(5, 3, QImage::Format_RGB32);
    // Three different channel values reveal swapped colours. The picture is of one colour, so the
    // order of the rows is not tested here.
    picture.fill(QColor(200, 100, 50));
    ItDib dib(*TDib::FromImage(picture));
    ItDib::ItMemoryOut out;
    ASSERT_TRUE(dib.Write(out, 0, true));
    QFile f(dir.filePath("p.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(out.bytes.data()), qint64(out.bytes.size()));
    // Closed before the other program starts, so no bytes are still waiting in the buffer.
    f.close();
    QString failure = suite::testing::CheckRequiredPythonModule("PIL", "python3-pil");
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "from PIL import Image\nimport sys\n"
                                      "i = Image.open(sys.argv[1]).convert('RGB')\n"
                                      "print(i.size[0], i.size[1], *i.getpixel((4, 2)))\n",
                                      f.fileName()});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "5 3 200 100 50");
}

class PackedDateText : public suite::testing::RussianLocaleTest {};

TEST_F(PackedDateText, DatesPackAsZipFilesStampThemAndShowInThePattern) {
    // The year sits above bit 9 and counts from 1980, so 106 (2006) is stored as 26. The month
    // takes the next four bits and the day the lowest five: 26 * 512 + 3 * 32 + 15 = 13423.
    const std::uint16_t date = GetPackDate(106, 3, 15);
    EXPECT_EQ(date >> 9, 26);
    EXPECT_EQ((date >> 5) & 15, 3);
    EXPECT_EQ(date & 31, 15);
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import zipfile,io,struct\nb = io.BytesIO()\n"
                                      "z = zipfile.ZipFile(b, 'w')\n"
                                      "z.writestr(zipfile.ZipInfo('a', (2006, 3, 15, 0, 0, 0)), 'x')\nz.close()\n"
                                      "print(struct.unpack('<H', b.getvalue()[12:14])[0])\n"});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed().toInt(), int(date));

    const DateTime t(GetPackDate(109, 3, 5), GetPackTime(12, 30, 45));
    // The seconds keep their five low bits: 45 is 32 + 13, so 13 is stored, and the texts below
    // show 13 as well.
    EXPECT_EQ(t.Time() & 31, 13);
    // Letters outside the pattern's fields are copied as they stand, and the time follows after a
    // space. An empty pattern leaves just that space and the time.
    struct Case {
        std::u16string pattern, text;
    } cases[] = {{u"d.M.yyyy", u"5.3.2009 12:30:13"},
                 {u"dd.MM.yy", u"05.03.09 12:30:13"},
                 {u"yyyy/MM/dd г.", u"2009/03/05 г. 12:30:13"},
                 {u"", u" 12:30:13"}};
    // The pattern is shared by the whole program, so it is kept here and put back after the loop.
    const std::u16string previousPattern = GetShortDatePattern();
    for (const Case& c : cases) {
        SetShortDatePattern(c.pattern);
        std::u16string text;
        t.PutDateTimeAsString(text);
        EXPECT_EQ(text, c.text) << QString::fromStdU16String(c.pattern).toStdString();
    }
    SetShortDatePattern(previousPattern);
    std::u16string today;
    EXPECT_TRUE(GetLocaleDateFormat(today));
    EXPECT_FALSE(today.empty());
}

} // namespace
} // namespace ornil2::testing
