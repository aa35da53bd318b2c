/*
 * Fixes the byte format of writer and reader, the state bits that count as failure, the limits on
 * stored counts, and the text and hash functions. Some tests compare with bytes written out by
 * hand, because a change made alike in both directions would still pass a round trip. Failure
 * sticks to a stream: once it is set, later operations do nothing, so a series of them can be
 * checked once at the end.
 */
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "outside/ornil1/Hash.h"
#include "outside/ornil1/Stream.h"

using namespace outside::ornil1;

namespace {

// Each call writes to a new buffer, so the result holds just the bytes of that one lambda.
std::vector<std::uint8_t> bytesOf(const std::function<void(writer&)>& write) {
    membuf buf;
    writer out(buf, defaultVersion());
    write(out);
    EXPECT_TRUE(out.good());
    return buf.bytes();
}

} // namespace

TEST(Ornil1StreamEncoding, NumbersAreLittleEndianWithFixedWidths) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(bytesOf([](writer& w) { w << true << false; }), (Bytes{1, 0}));
    // -2 is 0xFFFE in 16 bits, stored low byte first.
    EXPECT_EQ(bytesOf([](writer& w) { w << short(-2); }), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(bytesOf([](writer& w) { w << 0x01020304u; }), (Bytes{4, 3, 2, 1}));
    // long is 32 bits in the host's files whatever the compiler makes of it.
    EXPECT_EQ(bytesOf([](writer& w) { w << -1L; }), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // The bit pattern of 1.0f is 0x3F800000, stored from its low end.
    EXPECT_EQ(bytesOf([](writer& w) { w << 1.0f; }), (Bytes{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(bytesOf([](writer& w) { w << 1.0; }), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(Ornil1StreamEncoding, TextIsCountThenUtf16Units) {
    using Bytes = std::vector<std::uint8_t>;
    // The count is in UTF-16 units, not bytes: 2 for the two letters, then 0x0041 and 0x0436, each
    // low byte first.
    EXPECT_EQ(bytesOf([](writer& w) { w << string(u"Aж"); }), (Bytes{2, 0, 0, 0, 'A', 0, 0x36, 0x04}));
    // A text that may be absent: a presence byte first.
    EXPECT_EQ(bytesOf([](writer& w) { w << static_cast<const string*>(nullptr); }), (Bytes{0}));
    // WriteTCHAR writes what a string writes, so either reads the other.
    EXPECT_EQ(bytesOf([](writer& w) { WriteTCHAR(w, u"Aж"); }), bytesOf([](writer& w) { w << string(u"Aж"); }));
}

TEST(Ornil1StreamRoundTrip, EveryPrimitiveReadsBackAsWritten) {
    membuf buf;
    {
        writer out(buf, defaultVersion());
        string text(u"Чертёж 1");
        // The reads below must follow this order exactly, as the stream holds no type marks to
        // resynchronise on.
        out << true << (unsigned char)200 << short(-300) << (unsigned short)60000 << -70000 << 4000000000u << -5L
            << 6UL << -7LL << 8.5f << -9.25 << text << &text << static_cast<string*>(nullptr);
        WriteCOUNT(out, 3);
        WriteTCHAR(out, u"путь");
        WriteSimpleName(out, 17140);
    }
    buf.seek(0);
    reader in(buf, defaultVersion());
    bool b; unsigned char uc; short s; unsigned short us; int i; unsigned u; long l; unsigned long ul;
    // `absent` starts at a valid address, so finding it null later proves the reader set it.
    long long ll; float f; double d; string text; string* present = nullptr; string* absent = &text;
    in >> b >> uc >> s >> us >> i >> u >> l >> ul >> ll >> f >> d >> text >> present >> absent;
    const std::uint32_t count = ReadCOUNT(in, false);
    // The caller owns the array, as it does the string behind `present`.
    std::unique_ptr<char16_t[]> tchar(ReadTCHAR(in));
    const std::uint16_t simple = ReadSimpleName(in);
    std::unique_ptr<string> owned(present);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(b, true); EXPECT_EQ(uc, 200); EXPECT_EQ(s, -300); EXPECT_EQ(us, 60000); EXPECT_EQ(i, -70000);
    EXPECT_EQ(u, 4000000000u); EXPECT_EQ(l, -5L); EXPECT_EQ(ul, 6UL); EXPECT_EQ(ll, -7LL);
    EXPECT_EQ(f, 8.5f); EXPECT_EQ(d, -9.25);
    EXPECT_TRUE(text == string(u"Чертёж 1"));
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(*present == text);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::u16string(tchar.get()), u"путь");
    EXPECT_EQ(simple, 17140);
    // Nothing left over means that each read took as many bytes as its write produced.
    EXPECT_EQ(in.bytesLeft(), 0u);
}

TEST(Ornil1StreamState, FailedOnlyWhenBitsOutsideZeroAndTwentyAreSet) {
    membuf buf;
    reader in(buf, 0);
    in.clear(1);
    EXPECT_TRUE(in.good());
    // Both ignored bits together still leave the stream good.
    in.clear(kStateNotOpen | 1);
    EXPECT_TRUE(in.good());
    in.clear(kStateNewerVersion);
    EXPECT_FALSE(in.good());
    in.clear();
    int v = 42;
    in >> v;  // nothing to read
    EXPECT_EQ(in.rdstate(), kStateFailed);
    EXPECT_EQ(v, 42) << "a value that could not be read leaves the target as it was";
}

TEST(Ornil1StreamState, LongOutsideThirtyTwoBitsFailsTheWriter) {
    membuf buf;
    writer out(buf, defaultVersion());
    // The value needs 33 bits; cut to 32 it would be stored as 0, so the writer fails instead.
    out << 0x100000000L;
    EXPECT_FALSE(out.good());
}

TEST(Ornil1StreamCounts, CountsBeyondTheBytesLeftAllocateNothing) {
    // A text claiming a billion characters in a stream of a few bytes.
    membuf buf(std::vector<std::uint8_t>{0x00, 0xCA, 0x9A, 0x3B, 'A', 0});
    reader in(buf, defaultVersion());
    string text(u"kept");
    in >> text;
    EXPECT_FALSE(in.good());
    EXPECT_TRUE(text == string(u"kept"));

    // Claims 5 items with two bytes left. With true as second argument the count is held against
    // the bytes left, and 0 comes back so that a caller allocates nothing.
    membuf countBuf(std::vector<std::uint8_t>{5, 0, 0, 0, 1, 2});
    reader counts(countBuf, defaultVersion());
    EXPECT_EQ(ReadCOUNT(counts, true), 0u);
    EXPECT_EQ(counts.rdstate() & kStateFailed, kStateFailed);

    // 0x80000000 is one above the limit, which holds even when the bytes left are not compared.
    membuf hugeBuf(std::vector<std::uint8_t>{0, 0, 0, 0x80});
    reader huge(hugeBuf, defaultVersion());
    EXPECT_EQ(ReadCOUNT(huge, false), 0u) << "counts stop at 0x7FFFFFFF";
    EXPECT_FALSE(huge.good());
}

TEST(Ornil1StreamState, AFailedStreamReadsAndWritesNothingMore) {
    membuf buf;
    writer out(buf, defaultVersion());
    out.setstate(kStateFailed);
    out << 1 << string(u"x");
    EXPECT_EQ(buf.size(), 0u);
}

TEST(Ornil1Text, EightBitFormIsWindows1251) {
    std::string all;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x98) all.push_back(char(c));  // 0x98 has no character in the code page
    // Qt's own decoder gives the expected text, independent of the table under test.
    QStringDecoder decode("windows-1251");
    const QString expected = decode(QByteArray::fromStdString(all));
    string text;
    text.set_str(all);
    EXPECT_EQ(QString::fromStdU16String(text.u16()), expected);
    EXPECT_EQ(text.get_str(), all);
    // Each character outside the code page becomes one question mark, so the length in characters
    // is kept.
    EXPECT_EQ(string(u"日本").get_str(), "??");
}

TEST(Ornil1Text, EditingOperations) {
    string s(u"  Деталь  ");
    s.strip(string::Both);
    EXPECT_TRUE(s == string(u"Деталь"));
    EXPECT_TRUE(string(s).to_upper() == string(u"ДЕТАЛЬ"));
    // Ё lies outside the А to Я range in Unicode, so shifting that range alone would miss it.
    EXPECT_TRUE(string(u"ЁЛКА Straße").to_lower() == string(u"ёлка straße"));
    EXPECT_EQ(s.find(string(u"таль")), 2u);
    EXPECT_EQ(s.find_first_of(string(u"xyz")), string::npos);
    // Works on a copy, as do the calls around it, so s is still the six letters at the end.
    EXPECT_TRUE(string(s).remove(2) == string(u"Де"));
    EXPECT_TRUE(string(s).remove(10, 3) == s) << "a position past the end removes nothing";
    EXPECT_TRUE(s.substr(99).empty());
    EXPECT_EQ(string(u"a").compare(string(u"b")), -1);
    EXPECT_EQ(string(u"b").compare(u"a"), 1);
    // The stored size: a four-byte count and six units of two bytes, 16 in all.
    EXPECT_EQ(s.size_of(), 4u + 2 * 6);
}

TEST(Ornil1Hashes, ValuesAreFixedBecauseFilesStoreThem) {
    EXPECT_EQ(Hash32("", 0), 2166136261u);
    EXPECT_EQ(Hash32("a", 1), 0xE40C292Cu);
    // The hash runs over the bytes of the UTF-16 units, low byte first, without the closing zero
    // unit.
    EXPECT_EQ(HashStr(u"a"), Hash32("a\0", 2));
    EXPECT_EQ(HashStr(nullptr), 0u);
    const std::uint32_t h = Hash32("_DI_A_MAIN", 10);
    // The short hash folds the two halves together: 0xE40C292C, for example, would give 0xE40C ^
    // 0x292C = 0xCD20.
    EXPECT_EQ(hash("_DI_A_MAIN"), std::uint16_t((h >> 16) ^ (h & 0xFFFF)));
}
