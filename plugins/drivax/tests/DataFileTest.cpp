/*
 * Checks the INI data file that carries a calculation's inputs and results, from the parser up to
 * reading and writing a whole state. Most tests write a file into a temporary folder, read it into
 * a state or write a state over it, and compare the members or the text. The remaining ones cover
 * the settings for the number of decimals, taken from a module and a user folder, and the
 * permissions of the private result file.
 */
#include "platform/testing/CaseName.h"
#include "plugins/common/PluginError.h"
#include "plugins/drivax/DataFile.h"
#include "plugins/drivax/IniFile.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plugins::drivax {
namespace {

// Gives each test a temporary folder of its own, which QTemporaryDir deletes together with the
// files in it.
class DrivaxDataFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + u'/' + name; }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty text, so a check for expected content fails on
    // it.
    QString read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir_;
};

TEST_F(DrivaxDataFileTest, SavedInputsComeBackWithTheBeltTypeAsNumberOrName) {
    DriveState written = testing::WorkedExampleState();
    written.Zmax = 4;
    written.TypeBelt = 0;
    WriteDataFile(written, path(QStringLiteral("in.drivax_dat")));
    EXPECT_TRUE(read(QStringLiteral("in.drivax_dat")).contains(QStringLiteral("TypeBelt=0\n")));

    DriveState s;
    ReadDataFile(s, path(QStringLiteral("in.drivax_dat")));
    EXPECT_EQ(s.A_, 500);
    EXPECT_EQ(s.U_, 2);
    EXPECT_EQ(s.Zmax, 4);
    EXPECT_EQ(s.TypeBelt, 0);
    EXPECT_EQ(s.N1, 1440);
    EXPECT_EQ(s.Kf, 1.2);
    EXPECT_EQ(s.N, 3);

    write(QStringLiteral("named.drivax_dat"), "[IniData]\nTypeBelt=tbCordFabric\n");
    // Starting from 1 makes sure that the 0 below comes from the name in the file and is not left
    // over from the read before.
    s.TypeBelt = 1;
    ReadDataFile(s, path(QStringLiteral("named.drivax_dat")));
    EXPECT_EQ(s.TypeBelt, 0);
    write(QStringLiteral("other.drivax_dat"), "[IniData]\nTypeBelt=ремень\n");
    ReadDataFile(s, path(QStringLiteral("other.drivax_dat")));
    EXPECT_EQ(s.TypeBelt, 0);  // unknown values leave it
}

TEST_F(DrivaxDataFileTest, MissingFileAndMissingKeysGiveTheDefaults) {
    // The state starts with other values, so the defaults seen below must have been set by the
    // read itself.
    DriveState s = testing::WorkedExampleState();
    s.SubjectText = QStringLiteral("old");
    ReadDataFile(s, path(QStringLiteral("none.drivax_dat")));
    EXPECT_EQ(s.A_, 0);
    EXPECT_EQ(s.U_, 1);
    EXPECT_EQ(s.Zmax, 6);
    EXPECT_EQ(s.TypeBelt, 1);
    EXPECT_EQ(s.Kf, 1);
    EXPECT_EQ(s.D1, 90);
    EXPECT_TRUE(s.SubjectText.isEmpty());

    // Covers several things at once: CRLF line ends, subject lines whose keys are out of order, a
    // decimal comma, and a value that is no number.
    write(QStringLiteral("part.drivax_dat"),
          "[SubjectCalc]\r\nS2=Привод конвейера\r\nS1=лента 2\r\n[IniData]\r\nN1=960,5\r\nD1=abc\r\n");
    ReadDataFile(s, path(QStringLiteral("part.drivax_dat")));
    EXPECT_EQ(s.SubjectText, QStringLiteral("Привод конвейера\nлента 2"));  // file order, not key order
    EXPECT_EQ(s.N1, 960.5);
    // A key that is there but holds no number gives 0, whereas an absent D1 gives the default 90,
    // as above.
    EXPECT_EQ(s.D1, 0);
    EXPECT_EQ(s.Kf, 1);
}

TEST_F(DrivaxDataFileTest, UnreadableFileIsReportedAndChangesNothing) {
    // A folder at that path exists but cannot be read as a file, which is an error, unlike an
    // absent file, which gives the defaults.
    QDir(dir_.path()).mkdir(QStringLiteral("folder.drivax_dat"));
    DriveState s = testing::WorkedExampleState();
    EXPECT_THROW(ReadDataFile(s, path(QStringLiteral("folder.drivax_dat"))), PluginError);
    EXPECT_EQ(s.A_, 500);
    EXPECT_EQ(s.N, 3);
}

TEST_F(DrivaxDataFileTest, ResultFileHoldsOnlyCalculationAndInputSections) {
    // The old file has a subject section and a D1 among its inputs. Neither may survive, since
    // writing replaces the whole content instead of merging into it; the count of one D1 below,
    // the one in CalcData, shows this.
    write(QStringLiteral("host.tas"), "[SubjectCalc]\nS1=x\n[IniData]\nD1=125\nA_=500\n");
    DriveState s = testing::WorkedExampleState();
    s.Section.NAME = QStringLiteral("A");
    s.Section.NTD = QStringLiteral("ГОСТ 1284.1-89");
    s.D1 = 125.5;
    s.Z = 2;
    WriteDataFile(s, path(QStringLiteral("host.tas")));
    const QString text = read(QStringLiteral("host.tas"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[CalcData]\nNameBelt=A\nNtdBelt=ГОСТ 1284.1-89\nZ=2\nA=")));
    EXPECT_TRUE(text.contains(QStringLiteral("D1=125.50000000\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n[IniData]\nA_=500.00000000\nU_=2.00000000\nZmax=6\nTypeBelt=1\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("SubjectCalc")));
    EXPECT_FALSE(text.contains(QStringLiteral("PUL_R")));
    EXPECT_EQ(text.count(QStringLiteral("D1=")), 1);

    // With no decimals 125.5 is written rounded, as 126 and without a decimal point.
    s.SizeDecimalSave = 0;
    WriteDataFile(s, path(QStringLiteral("host.tas")));
    EXPECT_TRUE(read(QStringLiteral("host.tas")).contains(QStringLiteral("\nD1=126\n")));
}

TEST_F(DrivaxDataFileTest, IniKeysCompareWithoutCaseAndKeepTheirPlace) {
    IniFile ini;
    // The second A_ replaces the value of the first but adds no line. Blanks around a key and its
    // value are dropped.
    ini.Parse(QStringLiteral("[iNIdata]\nA_=1\nzmax = 3 \nA_=2\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("IniData"), QStringLiteral("ZMAX"), {}), QStringLiteral("3"));
    // The new value goes to the existing key, and the file's own spelling of section and key
    // stays, so iNIdata and A_ come out as they were read.
    ini.SetValue(QStringLiteral("INIDATA"), QStringLiteral("a_"), QStringLiteral("5"));
    EXPECT_EQ(ini.Text(), QStringLiteral("[iNIdata]\nA_=5\nzmax=3\n"));
}

// A data file of 100,000 subject lines and 100,000 other sections is read in time proportional to its size (a
// search of the keys read so far for each new one took most of a minute before the window showed); the last line
// read of a key twice still wins.
TEST_F(DrivaxDataFileTest, AFileOfManyKeysAndSectionsIsReadInLinearTime) {
    QByteArray text = "[SubjectCalc]\n";
    for (int i = 0; i < 100000; ++i) {
        text += "Line" + QByteArray::number(i) + "=subject " + QByteArray::number(i) + "\n";
    }
    for (int i = 0; i < 100000; ++i) {
        text += "[Other" + QByteArray::number(i) + "]\nKey=" + QByteArray::number(i) + "\n";
    }
    // Both sections come up again in other letter case and must join the earlier ones: LINE7
    // replaces the value of Line7, and a_=250 replaces A_=1.
    text += "[IniData]\nA_=1\n[subjectcalc]\nLINE7=last\n[INIDATA]\na_=250\n";
    write(QStringLiteral("many.drivax_dat"), text);
    QElapsedTimer timer;
    timer.start();
    DriveState s;
    ReadDataFile(s, path(QStringLiteral("many.drivax_dat")));
    // A few seconds on a quiet machine, in proportion to the keys (twice the keys, twice the time); the search of
    // the keys read so far took 48 s. The bound leaves room for a machine busy with other builds.
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_DOUBLE_EQ(s.A_, 250.0);
    const QStringList lines = s.SubjectText.split(u'\n');
    // Still 100,000 lines, because the repeated LINE7 changes an entry instead of adding one.
    ASSERT_EQ(lines.size(), 100000);
    EXPECT_EQ(lines[7], QStringLiteral("last"));
    EXPECT_EQ(lines[99999], QStringLiteral("subject 99999"));
}

// One row of the table: the text of the two settings files, then the expected decimals for saving,
// the expected return value and the expected decimals for editing.
struct DecimalsCase {
    QByteArray moduleIni;  // empty: no file
    QByteArray userIni;
    int save;
    bool read;
    int edit = 4;
};
class DrivaxDecimalsConfigTest : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(DrivaxDecimalsConfigTest, PerUserFileWinsAndOutOfRangeFallsBack) {
    QTemporaryDir module;
    QTemporaryDir user;
    // Empty text writes no file at all, which is a different case from a file without the key.
    const auto put = [](const QTemporaryDir& d, const QByteArray& text) {
        if (!text.isEmpty()) {
            QFile f(d.path() + QStringLiteral("/Kestrum.Ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Config_Murtex]\n" + text);
        }
    };
    put(module, GetParam().moduleIni);
    put(user, GetParam().userIni);
    DriveState s;
    s.ModuleFolder = module.path() + u'/';
    s.UserFolder = user.path() + u'/';
    // The return value tells whether a settings file was found, not whether its values were
    // usable: a file with 9 still gives true, with 8 decimals as the fallback.
    EXPECT_EQ(ReadDecimalsConfig(s), GetParam().read);
    EXPECT_EQ(s.SizeDecimalSave, GetParam().save);
    EXPECT_EQ(s.SizeDecimalEdit, GetParam().edit);
}
// The user file replaces the module file as a whole. In the last row it sets only SizeDecimalEdit,
// so saving goes back to the default 8 and does not take the module's 3.
INSTANTIATE_TEST_SUITE_P(Table, DrivaxDecimalsConfigTest, ::testing::Values(
    DecimalsCase{"", "", 8, false}, DecimalsCase{"SizeDecimalSave=9\n", "", 8, true},
    DecimalsCase{"SizeDecimalSave=-1\n", "", 8, true}, DecimalsCase{"SizeDecimalSave=3\n", "", 3, true},
    DecimalsCase{"SizeDecimalSave=3\n", "SizeDecimalSave=0\n", 0, true},
    DecimalsCase{"SizeDecimalSave=3\n", "SizeDecimalEdit=2\n", 8, true, 2}),
    [](const auto& info) { return suite::testing::CaseName(info.index, info.param.moduleIni, info.param.userIni); });

TEST(DrivaxRuntimeFolderTest, ResultFileIsPrivateAndFresh) {
    const QString a = CreateRuntimeResultFile();
    const QString b = CreateRuntimeResultFile();
    EXPECT_NE(a, b);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link in place of the file would show its own
    // mode.
    ASSERT_EQ(::lstat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The last character, the closing slash, is cut off because with it lstat would follow a
    // symbolic link to the folder.
    ASSERT_EQ(::lstat(QFile::encodeName(PrivateRuntimeFolder().chopped(1)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QFile::remove(a);
    QFile::remove(b);
}

}  // namespace
}  // namespace plugins::drivax
