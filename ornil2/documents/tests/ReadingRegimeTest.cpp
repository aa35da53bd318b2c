/*
 * Checks reading regimes and their lists as they are edited, copied, compared, asked for
 * sub-components and sent through the stored form of several versions, then the data bank that
 * keeps the current regime and lends out buffers. The stored-form tests write into a memory buffer
 * and read the bytes back under a version number chosen by the test. Positions count from 0 and
 * later steps use positions left by earlier ones, so the order of the steps inside a test matters.
 * The bank's test gives back its buffers and resets the regime at the end.
 */
#include <gtest/gtest.h>

#include <QString>

#include <string_view>

#include "ornil2/documents/HyperLink.h"
#include "ornil2/documents/ReadingRegime.h"

namespace ornil2 {
namespace {

namespace o1 = outside::ornil1;

// A null regime becomes the text "<null>", so an expectation on a missing entry fails with a
// readable value instead of dereferencing null.
QString name(const ReadingRegime* r) { return r ? QString::fromStdU16String(r->GetReadingRegimeName().u16()) : "<null>"; }

// The version is not taken from the bytes but handed to the reader, so the same bytes can be read
// as if an older or a newer version had stored them.
bool readBack(const std::vector<std::uint8_t>& bytes, std::int32_t version, ReadingRegimes& list) {
    o1::membuf buf(bytes.data(), bytes.size());
    o1::reader in(buf, version);
    return list.Read(in);
}

// A new list already holds four regimes at 0 to 3, so the first one added lands at 4. The entry at
// 3 can be neither deleted nor edited.
TEST(ReadingRegimesTest, NewListDeletionAndCurrent) {
    ReadingRegimes list;
    EXPECT_EQ(list.Current(), 0);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(name(list.Get(0)), QString::fromUtf8("Полный"));
    EXPECT_EQ(name(list.Get(1)), QString::fromUtf8("Пустой"));
    EXPECT_EQ(name(list.Get(2)), QString::fromUtf8("Упрощенный"));
    EXPECT_EQ(name(list.Get(3)), QString::fromUtf8("Габарит"));
    EXPECT_FALSE(list.Del(3));
    EXPECT_FALSE(list.IsEditable(3));
    // The accepted regime is created with new and never deleted here, while the refused duplicate
    // lives on the stack. Adding with true also makes the new entry current.
    auto* mine = new ReadingRegime(SAType{3, 1});
    mine->SetReadingRegimeName(o1::string(u"Мой"));
    ASSERT_TRUE(list.Add(*mine, true));
    EXPECT_EQ(list.Current(), 4);
    ReadingRegime duplicate(SAType{3, 1});
    duplicate.SetReadingRegimeName(o1::string(u"Мой"));
    EXPECT_FALSE(list.Add(duplicate, false));
    // Entry 4 is the current one when it is deleted; Current falls back to 3, the last position
    // left, and does not point past the end.
    EXPECT_TRUE(list.Del(4));
    EXPECT_EQ(list.Current(), 3);
    EXPECT_FALSE(list.Del(7));
    EXPECT_EQ(list.Get(9), nullptr);
    EXPECT_FALSE(list.SetCurrent(9));
    EXPECT_TRUE(list.SetCurrent(o1::string(u"Пустой")));
    EXPECT_EQ(list.Current(), 1);
    // Set: an empty name is refused and the name stays.
    ReadingRegime unnamed(SAType{4, 0});
    // The third argument decides what Set takes over: with 0 and 3 the nameless regime is refused,
    // with 1 its comment is accepted although the name is still empty.
    EXPECT_FALSE(list.Set(2, unnamed, 0));
    EXPECT_EQ(name(list.Get(2)), QString::fromUtf8("Упрощенный"));
    EXPECT_FALSE(list.Set(2, unnamed, 3));
    unnamed.SetComment(o1::string(u"комментарий"));
    EXPECT_TRUE(list.Set(2, unnamed, 1));
    EXPECT_EQ(list.Get(2)->GetComment(), o1::string(u"комментарий"));
    // Copies are equal, regimes built apart are not.
    ReadingRegimes copy = list;
    EXPECT_TRUE(copy == list);
    // Two new lists hold the same four names and still differ. Equality follows copying, not
    // content, so it cannot tell whether two separately built regimes look alike.
    EXPECT_FALSE(ReadingRegimes() == ReadingRegimes());
    ReadingRegime a(SAType{0, 0}), b(SAType{0, 0});
    EXPECT_FALSE(a == b);
    ReadingRegime c(a);
    EXPECT_TRUE(c == a);
    EXPECT_TRUE(c.IsEqual(a, true));
}

// The regime for children is derived from the parent's kind and mode and from the protect flag:
// {1, 1} gives {5, 2} with the flag and {5, 1} without it, {3, 3} gives {0, 3}, and {9, 3} passes
// unchanged.
TEST(ReadingRegimeTest, ChildrenAndSubComponents) {
    ReadingRegime r(SAType{1, 1});
    r.ProtectSubs(true);
    EXPECT_EQ(r.GetChildrenRegime(), (SAType{5, 2}));
    r.ProtectSubs(false);
    EXPECT_EQ(r.GetChildrenRegime(), (SAType{5, 1}));
    EXPECT_EQ(ReadingRegime(SAType{9, 3}).GetChildrenRegime(), (SAType{9, 3}));
    EXPECT_EQ(ReadingRegime(SAType{3, 3}).GetChildrenRegime(), (SAType{0, 3}));
    QgPath path;
    path.Add(7);
    // Two entries share one file: position 0 has an empty path, position 1 the path 7. A lookup
    // with path 7 finds the exact entry (kind 5); path 9 matches neither and falls back to the
    // entry with the empty path (kind 6). An unknown file gives null.
    r.AddSubComponent(*new ReadingRegime(SAType{6, 3}, u"/p/a.part", u"", QgPath()));
    r.AddSubComponent(*new ReadingRegime(SAType{5, 1}, u"/p/a.part", u"", path));
    r.ProtectSubs(true);
    ReadingRegime* exact = r.GetSubComponent(u"/p/a.part", u"", path);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->GetRegime().kind, 5);
    EXPECT_TRUE(exact->IsProtectSubs());  // handed out with the parent's flag
    QgPath other;
    other.Add(9);
    ReadingRegime* fallback = r.GetSubComponent(u"/p/a.part", u"", other);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetRegime().kind, 6);
    EXPECT_EQ(r.GetSubComponent(u"/p/b.part", u"", path), nullptr);
    EXPECT_EQ(r.GetSubComponent(5), nullptr);
    // The regime's own mode goes from 1 to 2, but its first component goes from 3 to 4, so
    // read-only is not one number for parent and component.
    r.SetFullReadOnly();
    EXPECT_EQ(r.GetRegime().mode, 2);
    EXPECT_EQ(r.GetSubComponent(0u)->GetRegime().mode, 4);
    // Removing position 0 moves the a.part entry with path 7 down to 0; the renaming check at the
    // end relies on that.
    r.RemoveIndSubComponent(0);
    EXPECT_EQ(r.SubComponentsCount(), 1u);
    // The component files are offered to a handler and listed once (the regime itself names no file).
    r.AddSubComponent(*new ReadingRegime(SAType{6, 0}, u"/p/b.part", u"", path));
    r.AddSubComponent(*new ReadingRegime(SAType{6, 0}, u"/p/b.part", u"", other));
    SPArray<VanDocExternalFileUse> files;
    // Without a handling parameter the call collects nothing, although the components name files.
    r.GetExternalFilesNames(files, nullptr);
    EXPECT_EQ(files.Count(), 0u);
    ExternalFilesHandlingParam param;
    // The handler returns a new name, or null to keep the old one. Of three components two share
    // b.part, so two files are listed; a.part is replaced, which sets changed and rewrites the
    // component itself.
    param.handler = [](VanDocExternalFileType type, const char16_t* name) -> const char16_t* {
        return type == kRegimeComponentFile && std::u16string_view(name).ends_with(u"a.part") ? u"/q/moved.part"
                                                                                               : nullptr;
    };
    r.GetExternalFilesNames(files, &param);
    ASSERT_EQ(files.Count(), 2u);
    EXPECT_TRUE(param.changed);
    EXPECT_EQ(r.GetSubComponent(0u)->GetFileName().GetAbsoluteFileName(), o1::string(u"/q/moved.part"));
}

// The same bytes are read twice. As version 0x0D00100C the fourth regime is added to the three
// stored; as 0x0D00100D the list stays as written, with three.
TEST(ReadingRegimesTest, GabaritJoinsOldLists) {
    // Three regimes, as lists stored before "Габарит" existed.
    o1::membuf buf;
    o1::writer out(buf, 0x0D00100C);
    std::vector<std::unique_ptr<ReadingRegime>> list;
    for (int kind : {0, 2, 1}) list.push_back(std::make_unique<ReadingRegime>(SAType{kind, 0}));
    ASSERT_TRUE(RegimeListIo::Write(out, list));
    // The current position follows the list. The joined regime goes to the end, at 3, so the
    // stored 2 still points at the same entry.
    out << 2;
    const std::vector<std::uint8_t> bytes = buf.take();
    ReadingRegimes three;
    ASSERT_TRUE(readBack(bytes, 0x0D00100C, three));
    ASSERT_EQ(three.Count(), 4);
    EXPECT_EQ(name(three.Get(3)), QString::fromUtf8("Габарит"));
    EXPECT_EQ(three.Current(), 2);
    ReadingRegimes asWritten;
    ASSERT_TRUE(readBack(bytes, 0x0D00100D, asWritten));
    EXPECT_EQ(asWritten.Count(), 3);
}

// Every field at both sides of each version threshold.
TEST(ReadingRegimeTest, FieldsByVersion) {
    // The values are picked so that a field lost in storage shows: a mode other than 0, and a path
    // of two names, which tells a fully stored path from one cut to its first name.
    ReadingRegime full(SAType{5, 3}, u"/work/comp.part", u"lib/part", [] {
        QgPath p;
        p.Add(11);
        p.Add(12);
        return p;
    }());
    full.SetReadingRegimeName(o1::string(u"Имя"));
    full.SetComment(o1::string(u"Комментарий"));
    full.AddSubComponent(*new ReadingRegime(SAType{6, 1}));
    // The flags say what must survive at that version. pathAll and pathFirst exclude each other;
    // with both false the path must come back empty.
    struct Case {
        std::int32_t version;
        bool comment, identity, mode, pathAll, pathFirst;
    } cases[] = {
        {0x0B000022, false, false, false, false, false}, {0x0B000023, false, true, false, false, false},
        {0x0C000033, false, true, false, false, false},  {0x0C000034, false, true, true, false, true},
        {0x0C000040, false, true, true, false, true},    {0x0C000041, true, true, true, false, true},
        {0x0C000047, true, true, true, false, true},     {0x0C000048, true, true, true, false, true},
        {0x0D00100D, true, true, true, false, true},     {0x0D00100E, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case is a file of its own: object numbers count from a flush.
        o1::spool::Reg::FlushRegistered();
        o1::membuf buf;
        o1::writer out(buf, c.version);
        o1::writeObjectPointer(out, &full);
        ASSERT_TRUE(out.good()) << std::hex << c.version;
        std::vector<std::uint8_t> bytes = buf.take();
        // Writing has numbered the objects already; the second flush lets the reader count from
        // the start, as the writer did.
        o1::spool::Reg::FlushRegistered();
        o1::membuf back(bytes.data(), bytes.size());
        o1::reader in(back, c.version);
        std::unique_ptr<ReadingRegime> r(o1::readOwnedPointer<ReadingRegime>(in));
        ASSERT_TRUE(in.good() && r) << std::hex << c.version;
        EXPECT_EQ(r->GetReadingRegimeName(), o1::string(u"Имя"));
        // The comparison's result is itself compared with the flag, so a field that comes back at
        // a version that should drop it fails as well.
        EXPECT_EQ(r->GetComment() == o1::string(u"Комментарий"), c.comment) << std::hex << c.version;
        EXPECT_EQ(r->GetIdName() == full.GetIdName(), c.identity) << std::hex << c.version;
        EXPECT_EQ(r->GetRegime().kind, 5);
        EXPECT_EQ(r->GetRegime().mode == 3, c.mode) << std::hex << c.version;
        EXPECT_EQ(r->GetFileName().GetAbsoluteFileName(), o1::string(u"/work/comp.part"));
        EXPECT_EQ(r->GetPathInLib(), o1::string(u"lib/part"));
        const QgPath& path = r->GetId().Path();
        if (c.pathAll) { EXPECT_EQ(path.Names(), (std::vector<std::uint32_t>{11, 12})); }
        if (c.pathFirst) { EXPECT_EQ(path.Names(), (std::vector<std::uint32_t>{11})); }
        if (!c.pathAll && !c.pathFirst) { EXPECT_TRUE(path.IsEmpty()); }
        ASSERT_EQ(r->SubComponentsCount(), 1u);
        EXPECT_EQ(r->GetSubComponent(0u)->GetRegime().kind, 6);
    }
}

// A list with a foreign object keeps its length: the hyperlink's place comes back as null and the
// positions after it would not shift. Get can therefore return null even for a position below
// Count.
TEST(ReadingRegimesTest, AnObjectOfAnotherClassIsStoredAsNullAndDamageKeepsWhatWasRead) {
    o1::membuf buf;
    o1::writer out(buf, o1::defaultVersion());
    out << static_cast<unsigned char>(1);
    o1::WriteCOUNT(out, 2);
    ReadingRegime r(SAType{0, 0});
    HyperLink link(1, u"ссылка");
    o1::writeObjectPointer(out, &r);
    o1::writeObjectPointer(out, &link);
    out << 0;
    std::vector<std::uint8_t> bytes = buf.take();
    ReadingRegimes list;
    ASSERT_TRUE(readBack(bytes, o1::defaultVersion(), list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_NE(list.Get(0), nullptr);
    EXPECT_EQ(list.Get(1), nullptr);
    // Cut short: the stream fails.
    bytes.resize(bytes.size() - 6);
    ReadingRegimes cut;
    EXPECT_FALSE(readBack(bytes, o1::defaultVersion(), cut));
}

// The indices 0 and 1 hold only if no buffer is in use when the test starts, which is why the four
// buffers are detached near the end.
TEST(DataBankTest, BuffersComeBackAndTheRegimeIsFull) {
    DataBankSys& bank = GetDataBank();
    EXPECT_EQ(name(&bank.GetCurrentReadinRegime()), QString::fromUtf8("Полный"));
    _Buffer& first = bank.GetBuffer();
    _Buffer& second = bank.GetBuffer();
    EXPECT_EQ(first.GetIndex(), 0);
    EXPECT_EQ(second.GetIndex(), 1);
    first.Buffer().putn("abc", 3);
    // Detaching sets the index to -1 but keeps the object: the next GetBuffer hands out the same
    // one, with index 0 again and its three bytes gone.
    bank.BufferDetach(first);
    EXPECT_EQ(first.GetIndex(), -1);
    _Buffer& again = bank.GetBuffer();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.GetIndex(), 0);
    EXPECT_EQ(again.Buffer().size(), 0u);
    int source = 0;
    // Asking twice with one source still gives two separate buffers; the source is not a key for
    // sharing.
    _Buffer& a = bank.GetBufferWithSource(&source);
    _Buffer& b = bank.GetBufferWithSource(&source);
    EXPECT_NE(&a, &b);
    for (_Buffer* buffer : {&again, &second, &a, &b}) bank.BufferDetach(*buffer);
    EXPECT_FALSE(bank.IsWorkUnderATS());
    bank.SetWorkUnderATS(true);
    EXPECT_TRUE(bank.IsWorkUnderATS());
    bank.SetWorkUnderATS(false);
    // The argument is a temporary that is gone when the name is read, so the bank cannot merely
    // refer to it. The last line sets kind 0 again, the regime the test started from.
    bank.SetCurrentReadinRegime(ReadingRegime(SAType{8, 0}));
    EXPECT_EQ(name(&bank.GetCurrentReadinRegime()), QString::fromUtf8("Габарит"));
    bank.SetCurrentReadinRegime(ReadingRegime(SAType{0, 0}));
}

} // namespace
} // namespace ornil2
