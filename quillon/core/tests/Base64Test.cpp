/*
 * Checks the Base64 functions against fixed results, by round trips over random bytes, and against
 * the coreutils program. The encoder puts CR LF between lines of 76 characters, which hold 57
 * input bytes, and nothing after the last line.
 */
#include "platform/testing/RequiredTool.h"
#include "quillon/core/Base64Encoder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quillon;

TEST(QuillonBase64Test, LinesBreakAfterEvery57Bytes) {
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode(QByteArray()), QByteArray());

    const QByteArray line = Base64Encode(QByteArray(57, 'x'));
    EXPECT_EQ(line.size(), 76);
    EXPECT_FALSE(line.contains('\r'));

    const QByteArray two = Base64Encode(QByteArray(58, 'x'));
    ASSERT_EQ(two.size(), 76 + 2 + 4);
    EXPECT_EQ(two.mid(76, 2), "\r\n");
    // The size is four characters per started group of three bytes plus two per break: 115 bytes
    // give 39 * 4 + 2 * 2 = 160, while 114 bytes fill two lines exactly and give 152 + 2 = 154.
    for (int n : {1, 56, 114, 115, 1000})
        EXPECT_EQ(Base64Encode(QByteArray(n, 'y')).size(), (n + 2) / 3 * 4 + (n - 1) / 57 * 2) << n;
}

TEST(QuillonBase64Test, DecodingSkipsLineBreaksAndReturnsTheInput) {
    QByteArray data(1000, '\0');
    for (char& c : data)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    for (int n : {0, 1, 2, 3, 57, 58, 1000})
        EXPECT_EQ(Base64Decode(Base64Encode(data.left(n))), data.left(n)) << n;
    EXPECT_EQ(Base64Decode(" YW\r\nJj "), "abc");
    // Missing padding is accepted. A single character carries six bits, less than a byte, so it
    // decodes to nothing.
    EXPECT_EQ(Base64Decode("YWI"), "ab");
    EXPECT_EQ(Base64Decode("Y"), "");
}

TEST(QuillonBase64Test, AgreesWithCoreutilsBase64) {
    SUITE_REQUIRE_PROGRAM(tool, "base64", "coreutils");
    QByteArray data(4000, '\0');
    for (char& c : data)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));

    QProcess process;
    process.start(tool, {QStringLiteral("-w"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(data);
    // The program reads to the end of its input; without this close it would keep waiting and
    // waitForFinished would time out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    const QByteArray expected = process.readAllStandardOutput().trimmed();

    QByteArray ours = Base64Encode(data);
    ours.replace("\r\n", "");
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(Base64Decode(expected), data);
}
