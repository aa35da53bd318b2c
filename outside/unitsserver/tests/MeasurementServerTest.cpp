/*
 * Runs the catalogue server on files written to a temporary folder and on the catalogue found from
 * the test program's own folder. WriteCatalogue() produces the input and ErrorFor() turns the
 * expected exception into text that a test can search. Tests that use the default constructor need
 * MEASUREMENT_SERVER_CATALOGUE unset at the start and a catalogue in some folder at or above the
 * executable.
 */
#include "outside/unitsserver/MeasurementServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using outside::unitsserver::EMeasurementServerError;
using outside::unitsserver::TMeasurementServer;

namespace {

class MeasurementServerTest : public ::testing::Test {
protected:
    // The name is fixed, so a second call within one test replaces the first file. The local QFile
    // closes on return, which puts the bytes on disk before the server reads them.
    QString WriteCatalogue(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("каталог.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The server's error for the file, which must name the file.
    std::string ErrorFor(const QString& path) {
        try {
            TMeasurementServer(path).XML();
        } catch (const EMeasurementServerError& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(path), -1) << e.what();
            return e.what();
        }
        // A non-fatal failure is used because the fatal ASSERT macros cannot stand in a function
        // that returns a value; the empty string then fails the caller's search too.
        ADD_FAILURE() << "served";
        return {};
    }

    // GoogleTest builds a new fixture for each test, so files do not leak from one test to the
    // next; the folder is removed with the fixture.
    QTemporaryDir dir_;
};

TEST_F(MeasurementServerTest, ServesTheShippedCatalogue) {
    const QString xml = TMeasurementServer().XML();
    EXPECT_TRUE(xml.contains(QStringLiteral("<MNatureCol>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Name=\"Безразмерные\"")));
}

TEST_F(MeasurementServerTest, ServesTheFileItWasGivenAsText) {
    const QString path = WriteCatalogue("<MNatureCol><MNature ID=\"L\" Name=\"Длина\"/></MNatureCol>");
    EXPECT_EQ(TMeasurementServer(path).XML(), QStringLiteral("<MNatureCol><MNature ID=\"L\" Name=\"Длина\"/></MNatureCol>"));
}

TEST_F(MeasurementServerTest, CatalogueFileComesFromTheEnvironmentWhenNamedThere) {
    const QString path = WriteCatalogue("<MNatureCol/>");
    // The variable belongs to the whole process, so it has to be unset before other tests build a
    // default server. EXPECT below, unlike ASSERT, lets a failing run still reach qunsetenv().
    qputenv(outside::unitsserver::kCatalogueEnvironmentVariable, path.toUtf8());
    EXPECT_EQ(TMeasurementServer().CataloguePath(), path);
    qunsetenv(outside::unitsserver::kCatalogueEnvironmentVariable);
    EXPECT_NE(TMeasurementServer().CataloguePath(), path);
}

// The shipped catalogue is found from the program's own folder (the build's copy at the top of the build tree),
// never in the source tree; a program with none beside it gets an error naming every place looked at.
TEST_F(MeasurementServerTest, CatalogueIsLookedForFromTheProgramsFolderUpwards) {
    const QString found = TMeasurementServer().CataloguePath();
    EXPECT_TRUE(found.endsWith(QStringLiteral("/share/engineering-suite/units-catalogue.xml"))) << found.toStdString();
    EXPECT_NE(found, QStringLiteral(SUITE_SOURCE_DIR "/outside/unitsserver/data/units-catalogue.xml"));
    QDir top = QFileInfo(found).dir();
    // The file lies in <top>/share/engineering-suite, so two steps up give <top>. The slash added
    // in the check below lets /b match /b/tests but not /build/tests.
    top.cd(QStringLiteral("../.."));
    const QString program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    EXPECT_TRUE(program.startsWith(top.absolutePath() + u'/')) << found.toStdString();

    const QString bin = dir_.filePath(QStringLiteral("prefix/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QStringList searched = outside::unitsserver::CatalogueSearchPaths(bin);
    // Fatal, since the list is indexed below: bin, prefix and at least one folder above them.
    ASSERT_GE(searched.size(), 3);
    EXPECT_EQ(searched[0], bin + QStringLiteral("/share/engineering-suite/units-catalogue.xml"));
    EXPECT_EQ(searched[1], dir_.filePath(QStringLiteral("prefix/share/engineering-suite/units-catalogue.xml")));
    EXPECT_EQ(searched.last(), QStringLiteral("/share/engineering-suite/units-catalogue.xml"));
    // Holds only while no folder above the temporary one has a catalogue. Construction must
    // succeed here; the error is due from XML().
    const TMeasurementServer missing = TMeasurementServer::ForProgramIn(bin);
    EXPECT_TRUE(missing.CataloguePath().isEmpty());
    try {
        missing.XML();
        ADD_FAILURE() << "served without a catalogue";
    } catch (const EMeasurementServerError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Справочник единиц измерения не найден."))) << e.what();
        EXPECT_TRUE(message.contains(searched[0])) << e.what();
        EXPECT_TRUE(message.contains(searched[1])) << e.what();
    }
    // QFile::copy() does not create folders, so the target folder comes first. With the file under
    // prefix and still none under bin, the second candidate must win.
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("prefix/share/engineering-suite"))));
    QFile::copy(found, searched[1]);
    EXPECT_EQ(TMeasurementServer::ForProgramIn(bin).CataloguePath(), searched[1]);
    EXPECT_EQ(TMeasurementServer::ForProgramIn(bin).XML(), TMeasurementServer().XML());
}

TEST_F(MeasurementServerTest, MissingFileIsNamedInTheError) {
    EXPECT_NE(ErrorFor(dir_.filePath(QStringLiteral("нет.xml"))).find("файл не найден"), std::string::npos);
}

TEST_F(MeasurementServerTest, MalformedFilesAreNamedInTheError) {
    EXPECT_NE(ErrorFor(WriteCatalogue("<MNatureCol>\n<MNature ID=\"L\">\n</MNatureCol>")).find("строка 3"),
              std::string::npos);
    // No bytes at all decode without error, so it is the parser that refuses the empty file.
    EXPECT_NE(ErrorFor(WriteCatalogue("")).find("ошибка XML"), std::string::npos);
    EXPECT_NE(ErrorFor(WriteCatalogue("<Units/>")).find("MNatureCol"), std::string::npos);
    // The bytes FF and FE cannot occur in UTF-8; the decoder reports them before the XML is
    // parsed.
    EXPECT_NE(ErrorFor(WriteCatalogue("<MNatureCol Name=\"\xff\xfe\"/>")).find("UTF-8"), std::string::npos);
}

TEST_F(MeasurementServerTest, DirectoryInPlaceOfTheFileIsAnError) {
    // A folder passes the exists() check and fails in open(). The reason is Qt's own wording, so
    // only the path in the message is checked, inside ErrorFor().
    ErrorFor(dir_.path());
}

}  // namespace
