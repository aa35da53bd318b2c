#include "outside/unitsserver/MeasurementServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using outside::unitsserver::EMeasurementServerError;
using outside::unitsserver::TMeasurementServer;

namespace {

class MeasurementServerTest : public ::testing::Test {
protected:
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
        ADD_FAILURE() << "served";
        return {};
    }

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
    qputenv(outside::unitsserver::kCatalogueEnvironmentVariable, path.toUtf8());
    EXPECT_EQ(TMeasurementServer().CataloguePath(), path);
    qunsetenv(outside::unitsserver::kCatalogueEnvironmentVariable);
    EXPECT_NE(TMeasurementServer().CataloguePath(), path);
}

TEST_F(MeasurementServerTest, MissingFileIsNamedInTheError) {
    EXPECT_NE(ErrorFor(dir_.filePath(QStringLiteral("нет.xml"))).find("файл не найден"), std::string::npos);
}

TEST_F(MeasurementServerTest, MalformedFilesAreNamedInTheError) {
    EXPECT_NE(ErrorFor(WriteCatalogue("<MNatureCol>\n<MNature ID=\"L\">\n</MNatureCol>")).find("строка 3"),
              std::string::npos);
    EXPECT_NE(ErrorFor(WriteCatalogue("")).find("ошибка XML"), std::string::npos);
    EXPECT_NE(ErrorFor(WriteCatalogue("<Units/>")).find("MNatureCol"), std::string::npos);
    EXPECT_NE(ErrorFor(WriteCatalogue("<MNatureCol Name=\"\xff\xfe\"/>")).find("UTF-8"), std::string::npos);
}

TEST_F(MeasurementServerTest, DirectoryInPlaceOfTheFileIsAnError) {
    ErrorFor(dir_.path());
}

}  // namespace
