// Style library files: entries named by style numbers, listing, adding and replacing, rewriting and
// renaming, libraries of another kind and damaged entries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <cstring>
#include <memory>

#include "ornil2/drawing/styles/tests/StylesFixture.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// The protected reading of one entry, for the damaged-entry tests.
struct OpenLibrary : WsLibStyle {
    using WsLibStyle::ReadStyle;
    using WsLibStyle::WsLibStyle;
};

// Records the window messages a library that cannot be opened sends.
class MessageWindow : public QObject {
public:
    // Message number and text, in the order of arrival.
    std::vector<std::pair<unsigned, std::u16string>> messages;
    bool event(QEvent* e) override {
        // Any event from QEvent::User upward is cast without a check, so only WindowMessageEvent
        // may be sent to this window in that range.
        if (e->type() >= QEvent::User) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            const auto* text = reinterpret_cast<const char16_t*>(m->LParam());
            // The text is copied at once, since the pointer is only borrowed from the event; a
            // null pointer is recorded as an empty string.
            messages.emplace_back(m->Message(), text ? std::u16string(text) : std::u16string());
            return true;
        }
        return QObject::event(e);
    }
};

class StyleLibraryTest : public StylesTest {
protected:
    o1::string lib;
    void SetUp() override {
        StylesTest::SetUp();
        lib = libraryPath("styles.lib");
    }
    // Opens the fixture's library, creating it when opened for writing. The result is null if the
    // library is refused, and the file stays open as long as the returned object lives.
    std::unique_ptr<WsLibStyle> open(bool forWrite, const char16_t* type = kCurveLibraryType) {
        return std::unique_ptr<WsLibStyle>(OpenStyleLibrary(lib, type, nullptr, 0, forWrite, false, nullptr));
    }
    // Adds styles of these numbers, each named after its number.
    void addStyles(std::initializer_list<double> numbers) {
        // The library is closed when this method returns, so a test can read the file or open it
        // again right away.
        auto library = open(true);
        ASSERT_NE(library, nullptr);
        for (double n : numbers) {
            // %g drops trailing zeros, giving "стиль 7" for 7 and "стиль 7.5" for 7.5.
            std::unique_ptr<GrUserCurveStyle> style(newCurveStyle((u"стиль " + CFormat("%g", n)).c_str(), n));
            ASSERT_EQ(library->Add(style.get(), 0), resAdded);
        }
    }
    QByteArray fileBytes() const { return readFile(qs(lib.c_str())); }
};

TEST_F(StyleLibraryTest, EntriesAreNamedByTheNumberAndAnotherProgramListsThem) {
    addStyles({7, 7.5});
    auto library = open(false);
    ASSERT_NE(library, nullptr);
    // A floating-point argument looks an entry up by its style number; an int, as in the
    // round-trip test below, by its index. The literal must stay 7.0.
    EXPECT_NE(library->FindEntry(7.0, 0), nullptr);
    EXPECT_EQ(str(library->FindEntry(7.0, 0)->name().text()), u"7.000000");
    EXPECT_EQ(str(library->FindEntry(7.5, 0)->name().text()), u"7.500000");
    // The result is an index, not a number: 7.5 is the second entry, so 1. A number without an
    // entry gives -1.
    EXPECT_EQ(library->GetIntNumb(7.5, 0), 1);
    EXPECT_EQ(library->GetIntNumb(8, 0), -1);
    EXPECT_EQ(library->MaxIndex(0), 1);
    std::unique_ptr<WsStyle> back(library->Find(7.5, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(str(back->GetName()), u"стиль 7.5");
    // The library is closed before another process opens the file.
    library.reset();

    const QByteArray listing = python(
        "import olefile, sys\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "print(sorted('/'.join(e) for e in ole.listdir() if not e[-1].startswith('\\x03')))\n",
        {qs(lib.c_str())});
    EXPECT_EQ(listing.trimmed(), QByteArray("['7.000000', '7.500000']"));
}

TEST_F(StyleLibraryTest, TheFreeNumberIsTheSmallestWholeOneNoEntryTakes) {
    {
        auto library = open(true);
        ASSERT_NE(library, nullptr);
        // In a library without entries the first free number is 1, not 0.
        EXPECT_EQ(library->FreeDoubleNumb(0), 1);
    }
    addStyles({1, 2, 4, 2.5});
    auto library = open(false);
    // 1 and 2 are taken, 3 is the first gap; 2.5 and the 4 beyond the gap do not matter.
    EXPECT_EQ(library->FreeDoubleNumb(0), 3);
    EXPECT_EQ(NewFreeNumInStyleLibrary(lib, kCurveLibraryType, 0, nullptr), 3);
    o1::string missing = libraryPath("missing.lib");
    // A library that cannot be opened gives -1, which is not a usable style number.
    EXPECT_EQ(NewFreeNumInStyleLibrary(missing, kCurveLibraryType, 0, nullptr), -1.0);
}

TEST_F(StyleLibraryTest, ListingFillsWholeRecordsAndCountsEveryStyle) {
    addStyles({3, 12.75, 20});
    // Without a buffer the call only counts, which lets a caller size the buffer first.
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 1, nullptr, 0), 3);
    // Room for two records of 514 bytes while the library has three styles. The result stays 3, so
    // it is no measure of how many records were filled.
    std::vector<unsigned char> buffer(1028, 0xEE);
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 1, buffer.data(), unsigned(buffer.size())), 3);
    auto nameAt = [&](unsigned record) {
        std::u16string name;
        // A name is UTF-16 with the low byte first, ended by a zero unit, at the start of its
        // record.
        for (unsigned i = record * 514; buffer[i] || buffer[i + 1]; i += 2) name += char16_t(buffer[i] | buffer[i + 1] << 8);
        return name;
    };
    auto numberAt = [&](unsigned record) {
        std::int32_t n = 0;
        // The number takes the last four bytes of a record, 510 to 513. That offset is not a
        // multiple of four, so it is copied out instead of being read through a pointer.
        std::memcpy(&n, &buffer[record * 514 + 510], 4);
        return n;
    };
    EXPECT_EQ(nameAt(0), u"стиль 3");
    EXPECT_EQ(numberAt(0), 3);
    EXPECT_EQ(nameAt(1), u"стиль 12.75");
    EXPECT_EQ(numberAt(1), 12) << "the number cut toward zero";
    // Three ways to get -1: a library kind of 8, no path, and a kind that does not match the file.
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 8, nullptr, 0), -1);
    EXPECT_EQ(GetLibraryStylesArray(nullptr, 1, nullptr, 0), -1);
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 2, nullptr, 0), -1) << "a curve library is no hatch library";
}

TEST_F(StyleLibraryTest, ReplacingAStyleOfTheSameNameAsksAndCancelChangesNothing) {
    addStyles({5});
    const QByteArray before = fileBytes();
    auto library = open(true);
    // Same name and number as the stored style but another dash pattern, so the pattern tells
    // later which of the two the file holds.
    std::unique_ptr<GrUserCurveStyle> again(newCurveStyle(u"стиль 5", 5, {9, 1}));
    // The answer the message box will give; no real window asks.
    messages.service.answers = {IDCANCEL};
    EXPECT_EQ(library->Add(again.get(), 0), resNothing);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(messages.service.boxes[0].text, u"Объект \"стиль 5\" существует в библиотеке! Перезаписать?");
    // Closed first, so that anything the library might still write is in the file when it is
    // compared.
    library.reset();
    EXPECT_EQ(fileBytes(), before);

    library = open(true);
    messages.service.answers = {IDOK};
    EXPECT_EQ(library->Add(again.get(), 0), resReplaced);
    std::unique_ptr<WsStyle> back(library->Find(5.0, 0));
    ASSERT_NE(back, nullptr);
    // Length 9 comes from the new pattern {9, 1}, so the content was replaced and not just the
    // result code reported.
    EXPECT_EQ(static_cast<GrCurveStyle*>(back.get())->GetDash()->GetPatternLength(0, true), 9);
}

TEST_F(StyleLibraryTest, AStyleOfAnotherNameOnATakenNumberGetsANewNumberWhenTheUserSaysSo) {
    addStyles({1, 2});
    // The hook is a static member, so it is set before any library is opened. An answer of 6 makes
    // Add look for a free number.
    WsLibStyle::confirmReplaceFunc_m = [](const char16_t*, const char16_t*) { return 6; };
    auto library = open(true);
    std::unique_ptr<GrUserCurveStyle> other(newCurveStyle(u"другой", 1));
    EXPECT_EQ(library->Add(other.get(), 0), resAdded);
    // Numbers 1 and 2 are taken, so 3 is given, and it is written into the caller's style as well.
    EXPECT_EQ(other->GetNumber(), 3);
    EXPECT_TRUE(library->IsFindStyle(3, 0));
}

TEST_F(StyleLibraryTest, RenumberingOntoATakenNumberKeepsBothWhenTheAnswerIsNeither) {
    addStyles({1, 2});
    // An answer of 7 neither replaces the style at the number nor looks for another one.
    WsLibStyle::confirmReplaceFunc_m = [](const char16_t*, const char16_t*) { return 7; };
    auto library = open(true);
    std::unique_ptr<WsStyle> moved(library->Find(2.0, 0));
    // Only the copy in memory changes; the file keeps its entry 2 until RewriteLibStyle is called
    // with that old number.
    moved->SetNumber(1);
    EXPECT_EQ(library->RewriteLibStyle(moved.get(), 2, 0), resNothing);
    EXPECT_TRUE(library->IsFindStyle(1, 0));
    // Removing the old entry before asking would lose the style here, so the answer has to come
    // first.
    EXPECT_TRUE(library->IsFindStyle(2, 0)) << "the style at its old number is not lost";

    // An answer of 1 replaces: the style from 2 overwrites the one at 1, and entry 2 disappears.
    WsLibStyle::confirmReplaceFunc_m = [](const char16_t*, const char16_t*) { return 1; };
    EXPECT_EQ(library->RewriteLibStyle(moved.get(), 2, 0), resRenumbered);
    EXPECT_FALSE(library->IsFindStyle(2, 0));
    std::unique_ptr<WsStyle> at1(library->Find(1.0, 0));
    EXPECT_EQ(str(at1->GetName()), u"стиль 2");
}

TEST_F(StyleLibraryTest, RenamingWithoutARewriteTouchesNothing) {
    addStyles({1});
    const QByteArray before = fileBytes();
    // RenameLibrary needs a rewrite waiting to be finished; without one it returns false and makes
    // no backup.
    EXPECT_FALSE(WsLibStyle::RenameLibrary(lib));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(QFile::exists(qs(lib.c_str()) + ".bak"));
}

TEST_F(StyleLibraryTest, ARewrittenLibraryTakesThePlaceOfTheOldOneKeptAsBackup) {
    addStyles({1, 2});
    const QByteArray before = fileBytes();
    {
        // Opening for reading is enough, since a rewrite leaves the library alone and writes a new
        // file.
        auto library = open(false);
        ASSERT_TRUE(library->RewriteLibrary());
        // There is one temporary name for the whole class, so a second rewrite is refused until
        // the first has been renamed.
        EXPECT_FALSE(library->RewriteLibrary()) << "another rewrite waits for its rename";
        const QString temp = qs(WsLibStyle::TempName().c_str());
        // The copy lies in the library's own directory, so taking its place is a rename within one
        // directory.
        EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(qs(lib.c_str())).absolutePath());
        EXPECT_EQ(QFile::permissions(temp) & (QFile::ReadGroup | QFile::ReadOther), 0) << "a private copy";
    }
    // Called only after the library object is gone and the file is closed.
    ASSERT_TRUE(WsLibStyle::RenameLibrary(lib));
    EXPECT_TRUE(WsLibStyle::TempName().empty());
    // The backup is the old file itself, byte for byte.
    EXPECT_EQ(readFile(qs(lib.c_str()) + ".bak"), before);
    EXPECT_EQ(GetLibraryStylesArray(lib.c_str(), 1, nullptr, 0), 2);
    auto library = open(false);
    std::unique_ptr<WsStyle> back(library->Find(2.0, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(str(back->GetName()), u"стиль 2");
}

// What a library holds, entry by entry in the catalog's order: the entry's name, the name its record keeps and the
// style read from it, written out again as bytes.
struct LibraryContent {
    // The three lists run in parallel: one index describes one entry in each of them.
    std::vector<std::u16string> entries, recordNames;
    std::vector<std::vector<std::uint8_t>> styles;
    bool operator==(const LibraryContent&) const = default;
};

// A rewrite reads every style of the library and writes it into a new file that takes the library's place: read
// again, the library holds the same entries, records and styles.
TEST_F(StyleLibraryTest, ALibraryReadWrittenAndReadAgainHoldsTheSameStyles) {
    const auto contentOf = [this](const char16_t* type, unsigned dir) {
        LibraryContent content;
        auto library = open(false, type);
        EXPECT_NE(library, nullptr);
        // ASSERT cannot be used in a lambda that returns a value, so the failure is recorded above
        // and an empty content is returned.
        if (!library) return content;
        // MaxIndex is the last valid index, not a count, hence the <=.
        for (int i = 0; i <= library->MaxIndex(dir); ++i) {
            // The int index chooses the lookup by position; a double would search for a style of
            // that number.
            o1::Entry* entry = library->FindEntry(i, dir);
            const StyleFileEntry* record = StyleRecordOf(entry);
            std::unique_ptr<WsStyle> style(library->Find(i, dir));
            EXPECT_NE(style, nullptr) << i;
            content.entries.push_back(str(entry->name().text()));
            // A missing record still adds a "-", so the lists keep the same length.
            content.recordNames.push_back(record ? str(record->GetStyleName()) : u"-");
            content.styles.push_back(style ? written(style.get()) : std::vector<std::uint8_t>());
        }
        return content;
    };
    std::uint16_t date = 0, time = 0;
    const auto roundTrip = [&](const char16_t* type, unsigned dir) {
        const LibraryContent first = contentOf(type, dir);
        {
            // The scope closes the library before the rename below.
            auto library = open(false, type);
            ASSERT_NE(library, nullptr);
            ASSERT_TRUE(library->RewriteLibrary());
        }
        ASSERT_TRUE(WsLibStyle::RenameLibrary(lib));
        // Written within one tick of the packed clock (two seconds), the records' stamps are alike and so is the
        // whole file.
        if (GetPackDate() == date && GetPackTime() == time) {
            EXPECT_TRUE(fileBytes() == readFile(qs(lib.c_str()) + ".bak"));
        }
        const LibraryContent second = contentOf(type, dir);
        EXPECT_EQ(second.entries, first.entries);
        EXPECT_EQ(second.recordNames, first.recordNames);
        EXPECT_TRUE(second.styles == first.styles);
    };

    // Taken before the entries are written. If the clock still shows the same tick after the
    // rename, the stamps of both files fall within it and the bytes can be compared.
    date = GetPackDate(), time = GetPackTime();
    {
        auto library = open(true);
        ASSERT_NE(library, nullptr);
        // Three different cases: a solid line without dashes, a fractional number with fractional
        // dashes, and an empty name with a pen of its own.
        std::unique_ptr<GrUserCurveStyle> plain(newCurveStyle(u"сплошная", 1, {}));
        std::unique_ptr<GrUserCurveStyle> dashes(newCurveStyle(u"штрих-пунктир «тонкая»", 12.75, {6, 1.5f, 0.5f, 1.5f}));
        std::unique_ptr<GrUserCurveStyle> wide(newCurveStyle(u"", 3, {10, 3}));
        GrPen pen(RGB(255, 0, 128), 4, 1.4f, PS_DASH);
        wide->SetPen(pen);
        for (WsStyle* style : std::initializer_list<WsStyle*>{plain.get(), dashes.get(), wide.get()})
            ASSERT_EQ(library->Add(style, 0), resAdded);
    }
    {
        SCOPED_TRACE("curves");
        roundTrip(kCurveLibraryType, 0);
    }

    // The same path is used for a text library next, and a curve library there would be refused.
    // The .bak of the curve round trip remains, so the second rename also meets an existing
    // backup.
    ASSERT_TRUE(QFile::remove(qs(lib.c_str())));
    date = GetPackDate(), time = GetPackTime();
    {
        auto library = open(true, kTextLibraryType);
        ASSERT_NE(library, nullptr);
        TeTextStyle heading(7, 0.8f, u"Arial", RGB(1, 2, 3), 8, 1, true, true, false, u"Заголовок", 1, 2, 3, 4, 5,
                            1058);
        heading.GetPosTab().Add(TeTabs(20, 1, 2));
        heading.SetExtended(true);
        heading.GetTextStyleExtFromAttay(3) = TeTextStyleExt{true, 2, 1, 3, 1033};
        heading.SetNumber(2);
        // A style with default contents, next to one whose tabs and extended data are filled in.
        TeTextStyle body;
        body.SetNumber(5);
        ASSERT_EQ(library->Add(&heading, 0), resAdded);
        ASSERT_EQ(library->Add(&body, 0), resAdded);
    }
    {
        SCOPED_TRACE("texts");
        roundTrip(kTextLibraryType, 0);
    }
}

TEST_F(StyleLibraryTest, AFailedRenameGivesTheLibraryItsNameBack) {
    addStyles({1});
    const QByteArray before = fileBytes();
    {
        auto library = open(false);
        ASSERT_TRUE(library->RewriteLibrary());
    }
    // The copy is gone before it can take the library's place.
    ASSERT_TRUE(QFile::remove(qs(WsLibStyle::TempName().c_str())));
    // The copy is missing, so the rename fails and the library is back under its own name with its
    // old bytes, without a backup beside it.
    EXPECT_FALSE(WsLibStyle::RenameLibrary(lib));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_FALSE(QFile::exists(qs(lib.c_str()) + ".bak"));
    // The failed attempt also clears the temporary name, so it no longer counts as a waiting
    // rewrite.
    EXPECT_TRUE(WsLibStyle::TempName().empty());
}

TEST_F(StyleLibraryTest, ALibraryOfAnotherKindIsRefusedUnlessItIsOlderThanRootNames) {
    {
        auto hatch = open(true, kHatchLibraryType);
        ASSERT_NE(hatch, nullptr);
    }
    const QByteArray before = fileBytes();
    // Opened for writing, where a wrong refusal would do damage: the kind is checked before the
    // file is changed.
    EXPECT_EQ(open(true, kCurveLibraryType), nullptr);
    EXPECT_EQ(fileBytes(), before) << "a refused library is not written";
    EXPECT_NE(open(false, u""), nullptr) << "an empty type takes any library";

    o1::string old = libraryPath("old.lib");
    {
        o1::Catalog catalog(old, o1::Catalog::kReadWrite, o1::EntryName(kHatchLibraryType));
        // In a catalog of this version the root name is not held against the requested type: it
        // says hatch, yet opening it as a curve library works.
        catalog.setVersion(0x05300000);
    }
    std::unique_ptr<WsLibStyle> accepted(OpenStyleLibrary(old, kCurveLibraryType, nullptr, 0, false, false, nullptr));
    EXPECT_NE(accepted, nullptr);
}

TEST_F(StyleLibraryTest, ARefusedLibraryIsReportedToTheWindowOrByTheLibraryMessage) {
    { open(true, kHatchLibraryType); }
    MessageWindow window;
    EXPECT_EQ(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, false, true, &window), nullptr);
    // The messages are posted, not sent, so they reach the window only when the event queue is
    // emptied here.
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].first, 1565u);
    // The first message carries the path of the library; the second follows it under the next
    // number.
    EXPECT_EQ(window.messages[0].second, lib.u16());
    EXPECT_EQ(window.messages[1].first, 1566u);

    // With no window to notify, the same failure goes to a message box.
    EXPECT_EQ(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, false, true, nullptr), nullptr);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(messages.service.boxes[0].text, u"Ошибка открытия библиотеки\n\"" + lib.u16() + u"\"");
    // The sixth argument asks for a report. With false the result is still null, but the number of
    // boxes stays at one.
    EXPECT_EQ(OpenStyleLibrary(lib, kCurveLibraryType, nullptr, 0, false, false, nullptr), nullptr);
    EXPECT_EQ(messages.service.boxes.size(), 1u) << "no report unless asked";
}

TEST_F(StyleLibraryTest, ADamagedEntryReadsNothingAndSaysSo) {
    addStyles({1});
    {
        o1::Catalog catalog(lib, o1::Catalog::kReadWrite);
        o1::FileEntry* entry = catalog.root()->findFile(o1::EntryName(StyleEntryName(1)));
        ASSERT_NE(entry, nullptr);
        o1::writer* out = catalog.openw(entry);
        // The data stops two letters into the class name, so the reader runs out before it knows
        // what to create.
        const std::uint8_t cut[] = {2, 22, 0, 0, 0, 'c', 0, 'l', 0};
        out->putln(cut, sizeof cut);
        catalog.close();
    }
    OpenLibrary library(lib, 0, false, kCurveLibraryType);
    o1::Catalog::MCError error = o1::Catalog::mcOk;
    // FindEntry returns the general entry type while ReadStyle takes a file entry; the cast holds
    // because a style is stored as a file.
    auto* entry = static_cast<o1::FileEntry*>(library.FindEntry(1.0, 0));
    std::unique_ptr<WsStyle> style(library.ReadStyle(entry, &error, true));
    EXPECT_EQ(style, nullptr);
    // The failure is reported in three ways: a null style, the error code and a message box.
    EXPECT_EQ(error, o1::Catalog::mcBadReadAfter);
    ASSERT_EQ(messages.service.boxes.size(), 1u);
    EXPECT_EQ(messages.service.boxes[0].text, u"Bad read instream after read");
    // A null entry is a valid argument: it gives null and an error code of its own, different from
    // that of damaged data.
    EXPECT_EQ(library.ReadStyle(nullptr, &error, true), nullptr);
    EXPECT_EQ(error, o1::Catalog::mcNoSource);
}

} // namespace
} // namespace ornil2
