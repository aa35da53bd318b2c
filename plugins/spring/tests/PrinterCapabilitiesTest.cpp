// The printer capability exchange of the spring plug-ins' printer layer with the print utility: the
// files in the user's runtime folder, their reading with the defaults, and what damaged, foreign or
// leftover files do.
#include "plugins/common/tests/TestApplication.h"
#include "plugins/spring/PrinterCapabilities.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace plugins::spring;

namespace {

// Two temporary folders replace the user's runtime folder and the running program's folder. The
// driver values differ from both the defaults and the values written to the files, so a result
// shows where it came from: a width of 2159 is the driver's, 2099 the default, and 2100 or 1480 a
// file's.
class PrinterCapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugins::testing::TestApplication();
        ASSERT_TRUE(runtime.isValid() && programs.isValid());
        // PrivateFolder refuses a folder that the group may enter, so the rights are set to the
        // owner's alone before it is asked.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // File names are appended to this text directly, so it has to end with a separator.
        folder = PrivateFolder(runtime.path());
        ASSERT_FALSE(folder.isEmpty());
        layer.folder = folder;
        layer.programPath = programs.filePath(QStringLiteral("host"));
        // A short interval keeps the tests that wait for the utility quick; the number of polls
        // times this interval bounds the wait.
        layer.pollIntervalMs = 10;
        driver.paperWidth = 2159;
        driver.paperHeight = 2794;
        driver.paperCount = 2;
        driver.paperNames = {QStringLiteral("Letter"), QStringLiteral("A4")};
        driver.paperNumbers[0] = 1;
        driver.paperNumbers[1] = 9;
        driver.defaultBin = 7;
        driver.binCount = 1;
        // Two names stand against a count of 1 on purpose: after writing and reading back the
        // count is 2, which shows that it follows the names in the bin file and not the number in
        // the capability file.
        driver.binNames = {QStringLiteral("По умолчанию"), QStringLiteral("Автовыбор")};
    }
    // Writes the lines as the exchange expects them: windows-1251 with CR LF after each. An empty
    // string gives a bare line end, while an empty list gives a file of no bytes, and the reader
    // treats the two differently. A failed assertion leaves only this helper, not the test that
    // called it.
    void write(const QString& name, const QStringList& lines) {
        QStringEncoder encoder("windows-1251");
        QByteArray bytes;
        for (const QString& line : lines) {
            bytes += QByteArray(encoder.encode(line)) + "\r\n";
        }
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A stand-in of the utility in the running program's folder: a shell script.
    void installUtility(const QByteArray& script) {
        QFile file(programs.filePath(UtilityProgramName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        // The script has to be complete and closed for writing before the layer starts it, as the
        // system may refuse to run a file that is still open for writing.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Hidden and System are needed to see every leftover: without System, QDir leaves out links
    // whose target is gone.
    QStringList filesLeft() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir runtime;
    QTemporaryDir programs;
    QString folder;
    PrinterCapabilityLayer layer;
    PrinterCapabilities driver;
};

// The six lines are paper width, paper height, paper count, a paper name, default bin and bin
// count. Each blank number takes its default on its own. The paper count stays at the default 17
// although three names are read, whereas the bin count follows the two names.
TEST_F(PrinterCapabilitiesTest, EmptyLinesTakeTheDefaultsAndTheNamesComeFromTheFiles) {
    write(CapabilityIdFile, {QString(), QString(), QString(), QString(), QString(), QString()});
    write(PaperNamesFile, {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Конверт DL")});
    write(BinNamesFile, {QStringLiteral("По умолчанию"), QStringLiteral("Лоток 1")});
    const PrinterCapabilities read = layer.Refresh(driver);
    EXPECT_EQ(layer.LastRead(), CapabilityRead::Read);
    EXPECT_FALSE(layer.UtilityStarted()) << "the files were there";
    EXPECT_EQ(read.paperWidth, 2099);
    EXPECT_EQ(read.paperHeight, 2969);
    EXPECT_EQ(read.paperCount, 17);
    EXPECT_EQ(read.defaultBin, 15);
    EXPECT_EQ(read.binCount, 2);
    EXPECT_EQ(read.paperNames, (QStringList{QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Конверт DL")}));
    EXPECT_EQ(read.binNames, (QStringList{QStringLiteral("По умолчанию"), QStringLiteral("Лоток 1")}));
    for (std::uint16_t number : read.paperNumbers) {
        ASSERT_EQ(number, 0) << "the paper numbers are zeroed";
    }
    // Reading uses the files up, so that the next Refresh cannot take old values for new ones.
    EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(u' ').toStdString();
}

// Blanks around a number are dropped, and 256 is the highest paper count accepted, since that many
// two-byte numbers fill the table. A name of 70 letters keeps its first 64.
TEST_F(PrinterCapabilitiesTest, NumbersOfTheFileAndNamesCutToTheirSlots) {
    write(CapabilityIdFile, {QStringLiteral("2100"), QStringLiteral(" 2970 "), QStringLiteral("256"), QStringLiteral("A4"),
                             QStringLiteral("7"), QStringLiteral("0")});
    write(PaperNamesFile, {QString(70, u'Ш')});
    write(BinNamesFile, {});  // an empty bin file keeps the default bin
    const PrinterCapabilities read = layer.Refresh(driver);
    ASSERT_EQ(layer.LastRead(), CapabilityRead::Read);
    EXPECT_EQ(read.paperWidth, 2100);
    EXPECT_EQ(read.paperHeight, 2970);
    EXPECT_EQ(read.paperCount, 256);
    EXPECT_EQ(read.paperNames, QStringList{QString(64, u'Ш')});
    // The file says 0 bins, yet the default bin's name remains and the count becomes 1.
    EXPECT_EQ(read.binNames, QStringList{QStringLiteral("По умолчанию")}) << "no bin names: the default bin alone";
    EXPECT_EQ(read.binCount, 1);
}

// A single bad line rejects the set as a whole: the width of 2100 in front of a bad count is not
// taken over either. A written zero is refused, unlike a blank line, which would take the default.
TEST_F(PrinterCapabilitiesTest, DamagedFilesAreDeletedAndTheDriverValuesKept) {
    const QStringList damaged[] = {
        {QStringLiteral("2100"), QStringLiteral("2970"), QStringLiteral("257")},  // past the 512-byte table
        {QStringLiteral("2100"), QStringLiteral("2970"), QStringLiteral("-1")},
        {QStringLiteral("21OO")},                                                 // not a number
        {QStringLiteral("2100"), QStringLiteral("2970"), QStringLiteral("4"), QString(), QString(), QStringLiteral("256")},
        {QStringLiteral("0"), QStringLiteral("2970")},
    };
    for (const QStringList& lines : damaged) {
        write(CapabilityIdFile, lines);
        // The names file is sound, but it has to go together with the rejected capability file and
        // must not replace the driver's names.
        write(PaperNamesFile, {QStringLiteral("A4")});
        const PrinterCapabilities read = layer.Refresh(driver);
        EXPECT_EQ(layer.LastRead(), CapabilityRead::Rejected) << lines.join(u',').toStdString();
        EXPECT_EQ(read.paperWidth, driver.paperWidth);
        EXPECT_EQ(read.paperNames, driver.paperNames);
        EXPECT_EQ(read.paperNumbers, driver.paperNumbers);
        EXPECT_TRUE(filesLeft().isEmpty());
    }
}

TEST_F(PrinterCapabilitiesTest, LinksForeignAndOversizedFilesAreNotRead) {
    QTemporaryDir elsewhere;
    QFile secret(elsewhere.filePath(QStringLiteral("secret")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // The content would be accepted in a regular file, so the rejection can only come from the
    // link.
    secret.write("2100\r\n2970\r\n");
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), folder + CapabilityIdFile));
    EXPECT_EQ(layer.Refresh(driver).paperWidth, driver.paperWidth);
    EXPECT_EQ(layer.LastRead(), CapabilityRead::Rejected);
    EXPECT_TRUE(QFile::exists(secret.fileName())) << "the link goes, not what it points to";
    EXPECT_TRUE(filesLeft().isEmpty());

    // The line itself is as long as the limit, and its CR LF takes the file two bytes over.
    write(CapabilityIdFile, {QString(CapabilityFileLimit, u'1')});
    EXPECT_EQ(layer.Refresh(driver).paperWidth, driver.paperWidth);
    EXPECT_EQ(layer.LastRead(), CapabilityRead::Rejected);

    // A folder others may enter, or a link in its place, is no exchange folder at all.
    EXPECT_TRUE(PrivateFolder(elsewhere.path() + QStringLiteral("/none")).isEmpty());
    // QTemporaryDir creates its folder for the owner alone, so the group's rights added here are
    // what makes PrivateFolder refuse it.
    QFile::setPermissions(elsewhere.path(), QFile::permissions(elsewhere.path()) | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    EXPECT_TRUE(PrivateFolder(elsewhere.path()).isEmpty());
    // The link leads to the very folder that is accepted below, so the target is not the reason
    // for the refusal.
    ASSERT_TRUE(QFile::link(runtime.path(), elsewhere.filePath(QStringLiteral("link"))));
    EXPECT_TRUE(PrivateFolder(elsewhere.filePath(QStringLiteral("link"))).isEmpty());
    EXPECT_EQ(PrivateFolder(runtime.path()), folder);
}

TEST_F(PrinterCapabilitiesTest, WithoutUtilityAndFilesTheDriverValuesStand) {
    const PrinterCapabilities read = layer.Refresh(driver);
    EXPECT_EQ(layer.LastRead(), CapabilityRead::NoFiles);
    EXPECT_FALSE(layer.UtilityStarted());
    EXPECT_EQ(read.paperWidth, driver.paperWidth);
    EXPECT_EQ(read.paperNames, driver.paperNames);
    // An empty folder is what PrivateFolder gives for a refused one; Refresh must then still hand
    // the driver's values back.
    layer.folder.clear();
    EXPECT_EQ(layer.Refresh(driver).paperWidth, driver.paperWidth);
}

TEST_F(PrinterCapabilitiesTest, UtilityIsStartedFromTheProgramFolderAndItsFilesRead) {
    // The script leaves without writing anything unless its first argument is Open, so a wrong
    // argument shows up as a failed read. The fixture does not set XDG_RUNTIME_DIR itself, but the
    // script's value has to lead to the fixture's folder for its file to be found.
    installUtility("[ \"$1\" = Open ] || exit 3\n"
                   "printf '2100\\r\\n2970\\r\\n3\\r\\nA4\\r\\n7\\r\\n0\\r\\n' > \"$XDG_RUNTIME_DIR/printID.Utm\"\n"
                   "pwd > \"$XDG_RUNTIME_DIR/started-in\"\n");
    const PrinterCapabilities read = layer.Refresh(driver);
    EXPECT_TRUE(layer.UtilityStarted());
    EXPECT_EQ(layer.LastRead(), CapabilityRead::Read);
    EXPECT_EQ(read.paperWidth, 2100);
    EXPECT_EQ(read.paperCount, 3);
    // The layer removes the files of the exchange, not others in the folder, so this one is still
    // there after Refresh.
    QFile started(folder + QStringLiteral("started-in"));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QFile::encodeName(programs.path())) << "it runs in its own folder";
}

// Here a utility is installed, so leaving it alone is the layer's choice: it looks for the
// capability file first. Two lines are enough for a valid file.
TEST_F(PrinterCapabilitiesTest, LeftoverFileIsReadWithoutStartingTheUtility) {
    installUtility("touch \"$XDG_RUNTIME_DIR/utility-ran\"\n");
    write(CapabilityIdFile, {QStringLiteral("1480"), QStringLiteral("2100")});
    const PrinterCapabilities read = layer.Refresh(driver);
    EXPECT_FALSE(layer.UtilityStarted());
    EXPECT_EQ(read.paperWidth, 1480);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("utility-ran")));
}

TEST_F(PrinterCapabilitiesTest, HangingUtilityIsEndedAfterItsPollsWhileTheEventLoopRuns) {
    // A utility left to finish would mark it after its 30 s; one ended by the layer never does.
    installUtility("sleep 30\ntouch \"$XDG_RUNTIME_DIR/utility-finished\"\n");
    // Five polls of 10 ms end the wait after about 50 ms, far below the script's 30 s.
    layer.maxPolls = 5;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    // A zero timer fires whenever the event loop has nothing else to do. It can count during
    // Refresh only if the layer runs the loop while it waits instead of blocking.
    tick.start(0);
    const PrinterCapabilities read = layer.Refresh(driver);
    EXPECT_TRUE(layer.UtilityStarted());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("utility-finished"))) << "the layer waited for the utility";
    EXPECT_GT(ticks, 0) << "timers went on while the layer waited";
    EXPECT_EQ(read.paperWidth, driver.paperWidth);
}

// In the utility's own process Refresh works the other way round: it writes the driver's values
// for the plug-in to read. The program's file name decides which side it is on, so changing
// programPath is enough to switch.
TEST_F(PrinterCapabilitiesTest, InsideTheUtilityTheFilesAreWrittenWhole) {
    layer.programPath = programs.filePath(QStringLiteral("Kestrin"));  // the name compares without case
    ASSERT_TRUE(layer.InsideUtility());
    write(UtilityMarkFile, {QStringLiteral("x")});
    layer.Refresh(driver);
    EXPECT_FALSE(QFile::exists(folder + UtilityMarkFile));
    QFile id(folder + CapabilityIdFile);
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    // The bin count is written as the driver's 1, though the bin file has two names.
    EXPECT_EQ(id.readAll(), QByteArray("2159\r\n2794\r\n2\r\nLetter\r\n7\r\n1\r\n"));
    EXPECT_EQ(id.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The same QFile object is opened again further down, and opening one that is already open
    // fails.
    id.close();
    PrinterCapabilities read;
    ASSERT_EQ(ReadCapabilityFiles(folder, read), CapabilityRead::Read);
    EXPECT_EQ(read.paperNames, driver.paperNames);
    EXPECT_EQ(read.binNames, driver.binNames);
    EXPECT_EQ(read.binCount, 2);

    // A second run while the capability file is there leaves it as it is (the paper names file goes,
    // as the utility deletes it at every start).
    layer.Refresh(driver);
    // The changed width marks the next run: had that run rewritten the file, its first line would
    // be 1 instead of 2159.
    driver.paperWidth = 1;
    layer.Refresh(driver);
    ASSERT_TRUE(id.open(QIODevice::ReadOnly));
    EXPECT_TRUE(id.readAll().startsWith("2159\r\n"));
    EXPECT_FALSE(QFile::exists(folder + PaperNamesFile));
}

TEST_F(PrinterCapabilitiesTest, QtPrintSupportGivesThePaperOfThePrinter) {
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    const PrinterCapabilities c = QtPrinterCapabilities(printer);
    // Sizes are in tenths of a millimetre, so A4 with 210 by 297 mm gives 2100 by 2970.
    EXPECT_EQ(c.paperWidth, 2100);
    EXPECT_EQ(c.paperHeight, 2970);
    EXPECT_GT(c.paperCount, 0);
    EXPECT_LE(c.paperCount, PrinterCapabilities::PaperTableSize);
    EXPECT_EQ(c.paperNames.size(), c.paperCount);
    EXPECT_EQ(c.binNames.value(0), QStringLiteral("По умолчанию"));
    // The layer puts a paper size read from the files on the printer.
    write(CapabilityIdFile, {QStringLiteral("1480"), QStringLiteral("2100")});
    layer.PreparePrinter(printer);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
}

}  // namespace
