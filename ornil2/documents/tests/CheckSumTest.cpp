/*
 * Checks the checksum builder: its nested named sums, the way each kind of value is mixed in, and
 * the conversion of version numbers. Values go into the sum opened last, or into a working sum
 * when none is open. Many checks feed two builders differently and compare the results as hex
 * text, which needs no stored digests. The last test runs a Python script as an independent
 * reference and compares after every step.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

#include "platform/testing/RequiredTool.h"
#include "ornil2/documents/CheckSum.h"
#include "platform/testing/Waiting.h"

namespace ornil2 {
namespace {

QString hexOf(const SumInfo* sum) {
    return QByteArray(reinterpret_cast<const char*>(sum->GetData()), sum->GetSize()).toHex();
}

// Owns one result and releases it at the end. It must not be copied, since both copies would
// release the same pointer.
struct CheckSum {
    CheckSumResult* p = GetCheckSumImp();
    ~CheckSum() { p->Release(); }
    CheckSumResult* operator->() { return p; }
    QString current() { return hexOf(p->GetCurrentSum()); }
    QString name() { return QString::fromUtf16(p->GetCurrentSum()->GetName()); }
};

TEST(CheckSumTest, NamedSumsNestAndTheWorkingSumIsHidden) {
    CheckSum sum;
    EXPECT_EQ(sum.name(), "__WORK_TYPESUM__");
    // A new sum is 16 zero bytes, shown as 32 digits.
    EXPECT_EQ(sum.current(), QString(32, '0'));
    std::vector<SumInfo*> sums;
    sum->GetSums(sums);
    EXPECT_TRUE(sums.empty());
    sum->OpenSum(u"A");
    sum->AddInt(7, 0, nullptr);
    const QString a = sum.current();
    // Opened inside the first sum; closing it again with nothing added must leave the first one's
    // bytes as they were.
    sum->OpenSum(u"B");
    EXPECT_EQ(sum.name(), "B");
    sum->CloseSum();
    EXPECT_EQ(sum.name(), "A");
    EXPECT_EQ(sum.current(), a);
    sum->CloseSum();
    EXPECT_EQ(sum.name(), "__WORK_TYPESUM__");
    // With only the working sum left, a further close has no effect.
    sum->CloseSum();
    EXPECT_EQ(sum.name(), "__WORK_TYPESUM__");
    // An open name continues its sum.
    sum->OpenSum(u"A");
    EXPECT_EQ(sum.current(), a);
    sum->CloseSum();
    sum->GetSums(sums);
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(QString::fromUtf16(sums[0]->GetName()), "A");
    // Listed although nothing was ever added to it.
    EXPECT_EQ(QString::fromUtf16(sums[1]->GetName()), "B");
    // GetSums() gives the caller a reference to each sum, to be released here.
    for (SumInfo* s : sums) s->Release();
    EXPECT_EQ(sum->GetVersion(), 0x0D001016);
}

TEST(CheckSumTest, NumbersAndTexts) {
    CheckSum zero, tiny, huge, edge;
    zero->AddDouble(0, 0, nullptr);
    tiny->AddDouble(1e-10, 0, nullptr);
    huge->AddDouble(2e8, 0, nullptr);
    edge->AddDouble(1e8, 0, nullptr);
    // Values too close to zero or too large count as 0: 1e-10 and 2e8 give the sum of 0, while 1e8
    // is still within the limit.
    EXPECT_EQ(tiny.current(), zero.current());
    EXPECT_EQ(huge.current(), zero.current());
    EXPECT_NE(edge.current(), zero.current());
    // Nine decimals are written; in that form 1e-10 and 0 look alike.
    EXPECT_EQ(QString::fromStdU16String(CheckSumNumberText(1.5)), "1.500000000");
    // Five characters with length -1 mix five bytes ("ab" of "abcde" and half of "c").
    CheckSum five, bytes;
    five->AddString(u"abcde", -1, 0, nullptr);
    // UTF-16 text as it lies in memory on a little-endian machine, low byte first.
    const char raw[] = {'a', 0, 'b', 0, 'c'};
    bytes->AddData(raw, 5, 0, nullptr);
    EXPECT_EQ(five.current(), bytes.current());
    // Length 0 mixes nothing but still shifts: the same as no data.
    CheckSum shifted, nothing;
    // Both start from the same non-zero bytes, because shifting an all-zero sum would show
    // nothing.
    shifted->AddInt(0x01010101, 0, nullptr);
    nothing->AddInt(0x01010101, 0, nullptr);
    shifted->AddString(u"abcde", 0, 0, nullptr);
    nothing->AddData(raw, 0, 0, nullptr);
    EXPECT_EQ(shifted.current(), nothing.current());
    // Sums add byte by byte without mixing.
    CheckSum target;
    // Added to an all-zero sum, the other sum must come out unchanged, which mixing would not
    // give.
    target->AddSum(*five.p);
    EXPECT_EQ(target.current(), five.current());
    target->ResetSum();
    EXPECT_EQ(target.current(), QString(32, '0'));
}

TEST(CheckSumTest, VersionConversions) {
    // Of the positive versions tried, 0x0A001023 and 0x0B000000 are kept, while 0x0A001022, one
    // too low, and 0x0E000000 become 0x0D001016, the version a new builder reports. 0 and -20 end
    // there too. -1 stands for 0x0A001023, and -3 passes through unchanged.
    EXPECT_EQ(ConvertCheckSumVersion(-3), -3);
    EXPECT_EQ(ConvertCheckSumVersion(0x0B000000), 0x0B000000);
    EXPECT_EQ(ConvertCheckSumVersion(0x0E000000), 0x0D001016);
    EXPECT_EQ(ConvertCheckSumVersion(0), 0x0D001016);
    EXPECT_EQ(ConvertCheckSumVersion(-1), 0x0A001023);
    EXPECT_EQ(ConvertCheckSumVersion(-20), 0x0D001016);
    EXPECT_EQ(ConvertCheckSumVersion(0x0A001022), 0x0D001016);
    EXPECT_EQ(ConvertCheckSumVersion(0x0A001023), 0x0A001023);
    EXPECT_EQ(ConvertCheckSumResultVersion(1), -1);
    EXPECT_EQ(ConvertCheckSumResultVersion(7), -16);
    EXPECT_EQ(ConvertCheckSumResultVersion(8), 0);
    // Whatever short number 1 to 7 turn into, converting it again must give a positive version; -3
    // would fail here because it stays negative.
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(ConvertCheckSumVersion(ConvertCheckSumResultVersion(n)) > 0, true);
    CheckSum sum;
    EXPECT_EQ(sum->SetVersion(0), 0x0D001016);
    // SetVersion() returns the version after conversion, not the number passed in.
    EXPECT_EQ(sum->SetVersion(-5), 0x0B000031);
}

// The sums agree with a script written from the mixing steps alone.
TEST(CheckSumTest, AgreesWithTheReferenceScript) {
    // The steps build on one another: only "reset" clears the sum, so a wrong step also spoils the
    // results after it up to the next reset.
    const QStringList script = {"int 5",         "double 1e8",    "string abcdef -1", "bool 1",   "short -2",
                                "uint 4294967295", "data 01ff80c3", "double -3.25",    "string xy 3", "double 1e-10",
                                "reset",         "int -1",        "int 123456789",    "double 12345.678901234"};
    SUITE_REQUIRE_PROGRAM(python3, "python3", "python3");
    QProcess python;
    python.start(python3, {QStringLiteral(ORNIL2_DOCUMENTS_TESTS_DIR) + "/checksum_reference.py"});
    ASSERT_TRUE(python.waitForStarted(suite::testing::kDeadlineMs));
    python.write(script.join('\n').toUtf8() + '\n');
    // Tells the script that its input has ended; a script still waiting for more would run into
    // the time limit below.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One result per step is expected. The check guards the indexing below and shows the script's
    // error output when it fails.
    ASSERT_EQ(expected.size(), script.size()) << python.readAllStandardError().toStdString();
    CheckSum sum;
    for (int i = 0; i < script.size(); ++i) {
        const QStringList w = script[i].split(' ');
        if (w[0] == "int") sum->AddInt(w[1].toInt(), 0, nullptr);
        if (w[0] == "uint") sum->AddUInt(w[1].toUInt(), 0, nullptr);
        if (w[0] == "short") sum->AddShort(std::int16_t(w[1].toShort()), 0, nullptr);
        if (w[0] == "bool") sum->AddBool(w[1] != "0", 0, nullptr);
        if (w[0] == "double") sum->AddDouble(w[1].toDouble(), 0, nullptr);
        if (w[0] == "string") sum->AddString(w[1].toStdU16String().c_str(), w[2].toInt(), 0, nullptr);
        if (w[0] == "data") {
            const QByteArray b = QByteArray::fromHex(w[1].toLatin1());
            sum->AddData(b.constData(), int(b.size()), 0, nullptr);
        }
        if (w[0] == "reset") sum->ResetSum();
        EXPECT_EQ(sum.current(), expected[i]) << script[i].toStdString();
    }
}

} // namespace
} // namespace ornil2
