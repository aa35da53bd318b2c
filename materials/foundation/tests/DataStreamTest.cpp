/*
 * Fixes the byte layout that TDataStream writes and the checksum taken over it. Values are
 * appended as fixed-width little-endian numbers and zero-closed texts, so equal sequences of
 * writes give equal bytes and equal checksums. The position decides where the next write lands,
 * but the checksum runs over the whole content wherever the position stands.
 */
#include "materials/foundation/Crc64.h"
#include "materials/foundation/DataStream.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace materials;

namespace {
void WriteSampleValues(TDataStream& stream) {
    stream.WriteInteger(-2);
    stream.WriteInt64(0x0102030405060708LL);
    stream.WriteDouble(1.5);
    stream.WriteString(QStringLiteral("Сталь"));
    stream.WriteBoolean(true);
    stream.WriteFloat(-0.25);
}
}  // namespace

TEST(DataStreamTest, ValuesAreLaidOutLittleEndianWithZeroClosedTexts) {
    TDataStream stream;
    stream.WriteInteger(0x11223344);
    stream.WriteBoolean(true);
    stream.WriteBoolean(false);
    stream.WriteString(QByteArray("ab"));
    stream.WriteDouble(1.0);
    // An integer and a boolean take four bytes each, the text its two letters and a closing zero,
    // and the double eight bytes: 4 + 4 + 4 + 3 + 8 = 23.
    const QByteArray expected = QByteArray::fromHex("44332211" "01000000" "00000000" "616200" "000000000000f03f");
    EXPECT_EQ(stream.Data().toHex(), expected.toHex());
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(DataStreamTest, ChecksumCoversTheWholeContentWhateverThePosition) {
    TDataStream a;
    TDataStream b;
    WriteSampleValues(a);
    WriteSampleValues(b);
    b.SetPosition(3);
    EXPECT_EQ(a.GetCheckSum(), b.GetCheckSum());
    EXPECT_EQ(a.GetCheckSum(), Crc64(a.Data()));
    // Bytes 3 to 6 are replaced, the last byte of the first integer and the first three of the
    // 64-bit value, so the size stays while the checksum changes.
    b.WriteInteger(7);  // overwrites in place, at the position
    EXPECT_EQ(b.Size(), a.Size());
    EXPECT_NE(a.GetCheckSum(), b.GetCheckSum());
}

TEST(DataStreamTest, EmptyTextsCountEachOneZeroByte) {
    TDataStream one;
    one.WriteString(QString());
    TDataStream three;
    for (int i = 0; i < 3; ++i) three.WriteString(QString());
    EXPECT_EQ(one.Size(), 1);
    EXPECT_EQ(three.Size(), 3);
    EXPECT_NE(one.GetCheckSum(), three.GetCheckSum());

    // The streams hold 61 62 00 63 00 and 61 00 62 63 00: equal in length and letters, different
    // only in where the closing zero stands.
    TDataStream split1, split2;  // "ab"+"c" is not "a"+"bc"
    split1.WriteString(QStringLiteral("ab"));
    split1.WriteString(QStringLiteral("c"));
    split2.WriteString(QStringLiteral("a"));
    split2.WriteString(QStringLiteral("bc"));
    EXPECT_NE(split1.GetCheckSum(), split2.GetCheckSum());
}

TEST(DataStreamTest, ResetEmptiesAndChecksumOfNothingIsAllOnes) {
    TDataStream stream;
    WriteSampleValues(stream);
    stream.Reset();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.GetCheckSum(), -1);
}

TEST(DataStreamTest, BitmapChangesTheChecksum) {
    // Both filled images share size and format, so only the pixel colours can make their checksums
    // differ.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    TDataStream red, blue, none;
    red.WriteBitmap(image);
    image.fill(Qt::blue);
    blue.WriteBitmap(image);
    none.WriteBitmap(QImage());
    EXPECT_NE(red.GetCheckSum(), blue.GetCheckSum());
    EXPECT_EQ(none.Size(), 1);  // an empty bitmap is the empty text
}
