/*
 * Pins the CRC-64 routine by a known check value, by updating in pieces, by its hexadecimal form
 * and by comparison with the xz program. Crc64 takes a whole QByteArray, while UpdateCrc64 carries
 * a register that the caller owns from one piece to the next. The register starts at all ones and
 * gets no final inversion, so the checksum of no bytes is -1 and the comparison with xz needs the
 * inverted value.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "materials/foundation/Crc64.h"
#include "materials/foundation/DataStream.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"

using namespace materials;

TEST(Crc64Test, CheckValueAndEmptyInput) {
    // The expected number is the bitwise inverse of 0x995DC9BBDF1939FA, the well-known CRC-64/XZ
    // check value of these nine digits.
    EXPECT_EQ(static_cast<std::uint64_t>(Crc64(QByteArray("123456789"))), 0x66A2364420E6C605ULL);
    EXPECT_EQ(Crc64(QByteArray()), -1);
}

TEST(Crc64Test, UpdateInPiecesEqualsWhole) {
    const QByteArray bytes("The quick brown fox jumps over the lazy dog");
    // The caller must start the register at all ones, or the result differs from Crc64 over the
    // same bytes. The 43 bytes go in as 10, 0 and 33, and the piece of length 0 must leave the
    // register unchanged.
    std::uint64_t reg = ~std::uint64_t{0};
    UpdateCrc64(bytes.constData(), 10, reg);
    UpdateCrc64(bytes.constData() + 10, 0, reg);
    UpdateCrc64(bytes.constData() + 10, bytes.size() - 10, reg);
    EXPECT_EQ(static_cast<std::int64_t>(reg), Crc64(bytes));
}

struct CheckSumHexCase {
    std::int64_t checkSum;
    const char* hex;
    friend void PrintTo(const CheckSumHexCase& c, std::ostream* os) { *os << c.hex; }
};
class CheckSumToHexTest : public ::testing::TestWithParam<CheckSumHexCase> {};

TEST_P(CheckSumToHexTest, SixteenUpperCaseDigitsOfTheBitPattern) {
    EXPECT_EQ(CheckSumToHex(GetParam().checkSum), QString::fromLatin1(GetParam().hex));
}
// 255 shows the padding with leading zeros to 16 digits; -1 and INT64_MIN show that a negative
// checksum is written as its bit pattern, without a minus sign.
INSTANTIATE_TEST_SUITE_P(Table, CheckSumToHexTest,
                         ::testing::Values(CheckSumHexCase{-1, "FFFFFFFFFFFFFFFF"}, CheckSumHexCase{255, "00000000000000FF"},
                                           CheckSumHexCase{0, "0000000000000000"},
                                           CheckSumHexCase{0x66A2364420E6C605LL, "66A2364420E6C605"},
                                           CheckSumHexCase{INT64_MIN, "8000000000000000"}),
    suite::testing::NameOf<&CheckSumHexCase::hex>());

// xz stores the CRC-64 of the uncompressed data in each block: the inverted form of our checksum.
TEST(Crc64Test, AgreesWithXzCheckOfTheSameBytes) {
    SUITE_REQUIRE_PROGRAM(xz, "xz", "xz-utils");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int size : {1, 9, 1000, 70000}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes) b = char(QRandomGenerator::global()->bounded(256));
        QProcess compress;
        compress.start(xz, {QStringLiteral("--check=crc64"), QStringLiteral("-c")});
        compress.write(bytes);
        // End of input is what lets xz finish; without closing the channel it would wait for more
        // and waitForFinished would time out.
        compress.closeWriteChannel();
        ASSERT_TRUE(compress.waitForFinished(30000));
        const QString file = dir.filePath(QStringLiteral("data%1.xz").arg(size));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(compress.readAllStandardOutput());
        // Closing flushes the buffered bytes, so the second xz process reads a complete file.
        out.close();

        QProcess list;
        list.start(xz, {QStringLiteral("--robot"), QStringLiteral("--list"), QStringLiteral("-vv"), file});
        ASSERT_TRUE(list.waitForFinished(30000));
        QString check;
        for (const QString& line : QString::fromLatin1(list.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("block\t"))) {
                // The value stands in the field after the one that reads CRC64. Were that field
                // absent, indexOf would give -1, the first field "block" would be taken, and the
                // comparison below would fail.
                const QStringList fields = line.split(QLatin1Char('\t'));
                check = fields.value(fields.indexOf(QStringLiteral("CRC64")) + 1);
            }
        ASSERT_FALSE(check.isEmpty()) << "no block line for size " << size;
        EXPECT_EQ(check.toUpper(), CheckSumToHex(~Crc64(bytes))) << "size " << size;
    }
}
