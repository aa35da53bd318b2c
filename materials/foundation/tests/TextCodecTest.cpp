/*
 * Checks the codec that packs a byte stream into text symbols of a chosen bit width, and the
 * bitmap storage built on it. Round trips over generated bytes cover widths 1 to 7, then fixed
 * inputs pin the alphabet, the partial last symbol and what decoding does to a buffer that already
 * holds data. The last test sends pictures, then damaged picture bytes, through the same seven-bit
 * text.
 */
#include "materials/foundation/TextCodec.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/DamagedPictures.h"

#include <QElapsedTimer>

using namespace materials;

namespace {
QByteArray CodecSampleBytes(int length) {
    QByteArray bytes;
    // The bytes depend only on the index, so a failing length can be reproduced and shorter
    // samples are prefixes of longer ones.
    for (int i = 0; i < length; ++i) bytes.append(char((i * 73 + 41) ^ (i >> 1)));
    return bytes;
}
}  // namespace

class TextCodecRoundTripTest : public ::testing::TestWithParam<int> {};

TEST_P(TextCodecRoundTripTest, DecodingGivesTheBytesBackForEveryLength) {
    const int n = GetParam();
    for (int length = 0; length <= 64; ++length) {
        const QByteArray bytes = CodecSampleBytes(length);
        const QString text = EncodeStreamToText(bytes, n);
        // Rounds up to whole symbols: one byte at 3 bits gives (8 + 2) / 3 = 3, and no bytes give
        // no symbols.
        EXPECT_EQ(text.size(), (length * 8 + n - 1) / n) << "n " << n << " length " << length;
        QByteArray decoded;
        DecodeTextToStream(text, decoded, n);
        // Also proves that padding adds no byte: at 7 bits one byte takes two symbols, and 6 of
        // their 14 bits are spare.
        EXPECT_EQ(decoded.toHex(), bytes.toHex()) << "n " << n << " length " << length;
    }
}
INSTANTIATE_TEST_SUITE_P(BitsPerSymbol, TextCodecRoundTripTest, ::testing::Range(1, 8),
    [](const auto& info) { return suite::testing::CaseName(info.param, "bits"); });

TEST(TextCodecTest, SevenBitsMakeTwoSymbolsOfOneByteAndEightOfSeven) {
    const QString one = EncodeStreamToText(QByteArray("\xFF", 1), 7);
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(one[1], QLatin1Char('B'));  // the last bit alone, right-aligned: value 1
    EXPECT_EQ(EncodeStreamToText(CodecSampleBytes(7), 7).size(), 8);
    // A width of 9 encodes exactly as 7 does.
    EXPECT_EQ(EncodeStreamToText(CodecSampleBytes(7), 9), EncodeStreamToText(CodecSampleBytes(7), 7));
}

TEST(TextCodecTest, AlphabetStartsWithBase64AndUsesAllHundredTwentyEightSymbols) {
    // Six bits a symbol over these bytes give the Base64 text without padding.
    EXPECT_EQ(EncodeStreamToText(QByteArray("Man"), 6), QStringLiteral("TWFu"));
    // 128 groups of seven bits holding 0 to 127: 112 bytes.
    QByteArray all(112, '\0');
    // Packs each value highest bit first. For v = 1 only bit 6 is set, at stream position 13,
    // which is mask 0x04 in byte 1.
    for (int v = 0; v < 128; ++v)
        for (int bit = 0; bit < 7; ++bit)
            if (v & (64 >> bit)) all[(v * 7 + bit) / 8] = char(all[(v * 7 + bit) / 8] | (0x80 >> ((v * 7 + bit) % 8)));
    QSet<QChar> symbols;
    const QString text = EncodeStreamToText(all, 7);
    for (QChar c : text) symbols.insert(c);
    EXPECT_EQ(symbols.size(), 128);
    for (QChar c : text) EXPECT_FALSE(c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\'') << int(c.unicode());
}

TEST(TextCodecTest, DecodingOverwritesFromTheStartAndKeepsTheTail) {
    QByteArray stream("0123456789");
    // Three symbols carry 21 bits for these 16, and the 5 left over must not disturb the '2' that
    // follows.
    DecodeTextToStream(EncodeStreamToText(QByteArray("ab"), 7), stream, 7);
    EXPECT_EQ(stream, QByteArray("ab23456789"));
    DecodeTextToStream(QString(), stream, 7);
    EXPECT_EQ(stream, QByteArray("ab23456789"));
}

TEST(TextCodecTest, BitmapRoundTripAndEmptyCases) {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    // Row 1 of 4 would become row 2 if the picture came back upside down.
    image.setPixel(2, 1, qRgb(200, 100, 50));
    const QString text = BitmapToText(image);
    ASSERT_FALSE(text.isEmpty());
    QImage loaded;
    ASSERT_TRUE(TextToBitmap(loaded, text));
    EXPECT_EQ(loaded.size(), image.size());
    EXPECT_EQ(loaded.pixel(2, 1), image.pixel(2, 1));

    EXPECT_TRUE(BitmapToText(QImage()).isEmpty());
    // Empty text clears the target as well as returning false, unlike the damaged data below,
    // which must leave it alone.
    EXPECT_FALSE(TextToBitmap(loaded, QString()));
    EXPECT_TRUE(loaded.isNull());
    QImage kept = image;
    EXPECT_FALSE(TextToBitmap(kept, EncodeStreamToText(QByteArray("not a bitmap"), 7)));
    // Damaged bitmaps kept as text (the pictures of sortament instances' states) are refused quickly, without a
    // picture made of memory never written, and the picture held stays; one that is also a harmless picture (runs
    // that skip pixels) is read with the skipped pixels in its first colour.
    suite::testing::WarmUpPictureDecoders();
    for (const suite::testing::DamagedPicture& damaged : suite::testing::DamagedPictures()) {
        SCOPED_TRACE(damaged.name);
        suite::testing::SoilFreeMemory();
        const suite::testing::PeakMemory peak;
        QImage held = image;
        const bool read = TextToBitmap(held, EncodeStreamToText(damaged.bytes, 7));
        EXPECT_LT(peak.GrownMiB(), 64);
        // A null expected picture marks an entry that must be refused.
        EXPECT_EQ(read, !damaged.picture.isNull());
        EXPECT_TRUE(read ? suite::testing::ReadAsItMayBe(damaged, held) : held == image);
    }
}
